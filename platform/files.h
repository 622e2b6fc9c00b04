// Data file names on a case-sensitive file system. The game names its files
// with backslashes and in any case ("RES\TGA\BCKG_1.JPG"); these map such a
// name to a path that exists, resolving each component without regard to case.
#pragma once
#include <cstdio>
#include <string>

// Maps '\' to '/' and resolves every component case-insensitively against
// what exists on disk. A component that does not exist (a file about to be
// created) is kept as written. Never fails; the result may not exist.
std::string PlatformResolvePath(const char* name);

// fopen through PlatformResolvePath.
FILE* PlatformOpenFile(const char* name, const char* mode);

// mkdir of one folder (resolved the same way); 1 when created.
int PlatformMakeDirectory(const char* name);

// remove of one file (resolved the same way); 1 when removed.
int PlatformRemoveFile(const char* name);
