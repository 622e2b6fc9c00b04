// kestro-archive: builds, unpacks and lists "MFILE" resource archives.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/resfile.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kestro-archive build ARCHIVE LISTFILE | extract ARCHIVE [DIR] | list ARCHIVE\n");
  return 2;
}

std::string Absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

int List(const char* archive) {
  if (!ArchiveOpen(archive)) {
    std::fprintf(stderr, "kestro-archive: cannot mount '%s': missing, truncated or not an archive\n", archive);
    return 1;
  }
  const ArchiveSlot& s = ArchiveTableState().slots[0];
  for (int32_t i = 0; i < s.count; ++i)
    std::printf("%5d  %-63s  %10d  %10d\n", i, s.directory[i].name, s.directory[i].offset, s.directory[i].size);
  ArchiveTableReset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  if (cmd == "build" && argc == 4) {
    if (!ArchiveBuild(argv[2], argv[3])) {
      std::fprintf(stderr, "kestro-archive: building '%s' from '%s' failed\n", argv[2], argv[3]);
      return 1;
    }
    return 0;
  }
  if (cmd == "extract" && (argc == 3 || argc == 4)) {
    std::string archive = Absolute(argv[2]);
    if (argc == 4 && chdir(argv[3]) != 0) {
      std::fprintf(stderr, "kestro-archive: cannot enter folder '%s'\n", argv[3]);
      return 1;
    }
    if (!ArchiveExtract(archive.c_str())) {
      std::fprintf(stderr, "kestro-archive: cannot mount '%s': missing, truncated or not an archive\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (cmd == "list" && argc == 3) return List(argv[2]);
  return Usage();
}
