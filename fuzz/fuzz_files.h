// What the harnesses that read through the file layer share: a folder of the
// run's own for loose files (the fuzzer's corpus paths are relative to the
// working folder, which must stay where it is), and an archive mounted from
// memory, so that a loader also meets its bytes as an archive entry the way
// the game reads them from "KESTRO.DAT".
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/resfile.h"

namespace fuzzfiles {

struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/kestro-fuzz-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    path = name;
  }
  ~Folder() {
    for (const std::string& f : written) std::remove(f.c_str());
    rmdir(path.c_str());
  }
  std::vector<std::string> written;
};

inline Folder& RunFolder() {
  static Folder folder;
  return folder;
}

// Writes the bytes as a loose file of the run's folder; its full path, or an
// empty string when it cannot be written.
inline std::string WriteLoose(const char* name, const uint8_t* data, size_t size) {
  Folder& folder = RunFolder();
  std::string path = folder.path + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fclose(f) == 0;
  bool known = false;
  for (const std::string& w : folder.written) known = known || w == path;
  if (!known) folder.written.push_back(path);
  return ok ? path : std::string();
}

struct Entry {
  const char* name;  // as the loaders spell it, at most 63 characters
  const uint8_t* data;
  size_t size;
};

// Mounts an archive holding the entries (the only mount: the table is reset
// first); 1 when mounted. ArchiveTableReset unmounts it.
inline int MountEntries(const std::vector<Entry>& entries) {
  ArchiveTableReset();
  std::vector<uint8_t> bytes(size_t(ArchiveHeaderSize) + entries.size() * ArchiveEntrySize);
  std::memcpy(bytes.data(), "MFILE", 5);
  const uint32_t head[2] = {ArchiveVersion, uint32_t(entries.size())};
  for (int i = 0; i < 8; ++i) bytes[16 + size_t(i)] = uint8_t(head[i / 4] >> (8 * (i % 4)));
  int32_t offset = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    ArchiveEntry e{};
    std::strncpy(e.name, entries[i].name, ArchiveNameSize - 1);
    e.hash = ArchiveNameHash(e.name);
    e.offset = offset;
    e.size = int32_t(entries[i].size);
    offset += e.size;
    std::memcpy(bytes.data() + ArchiveHeaderSize + i * ArchiveEntrySize, &e, sizeof e);
  }
  ArchiveScrambleDirectory(bytes.data() + ArchiveHeaderSize, uint32_t(entries.size() * ArchiveEntrySize));
  for (const Entry& e : entries) bytes.insert(bytes.end(), e.data, e.data + e.size);
  const std::string path = WriteLoose("archive.dat", bytes.data(), bytes.size());
  return !path.empty() && ArchiveOpen(path.c_str());
}

}  // namespace fuzzfiles
