// Shared by the two files of the archive module (resfile.cpp, archive_tools.cpp):
// the writable mount table, which the extractor sets aside while it mounts the
// archive it unpacks alone. No other folder includes this header.
#pragma once
#include "core/resfile.h"

ArchiveTable& ArchiveTableInternal();
