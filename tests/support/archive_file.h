// Damages an archive image the way a broken directory would: one entry's size
// field set to what the test wants it to claim (the directory is stored
// scrambled, from its first byte on).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/resfile.h"

inline void ArchiveSetEntrySize(std::vector<uint8_t>* archive, int32_t entry, int32_t size) {
  uint8_t* directory = archive->data() + ArchiveHeaderSize;
  const uint32_t through = uint32_t(entry + 1) * ArchiveEntrySize;
  ArchiveScrambleDirectory(directory, through);
  ArchiveEntry e;
  std::memcpy(&e, directory + size_t(entry) * ArchiveEntrySize, sizeof e);
  e.size = size;
  std::memcpy(directory + size_t(entry) * ArchiveEntrySize, &e, sizeof e);
  ArchiveScrambleDirectory(directory, through);
}
