// kestro-mkdata SOURCE_DIR OUT_DIR [--loose]: the whole game folder from the
// sources. Everything is made in memory first and written into a fresh
// folder beside OUT_DIR, which replaces OUT_DIR only once complete, so a
// failure never leaves a half-written game folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/resfile.h"
#include "tools/mkdata/mkdata.h"

namespace fs = std::filesystem;
using namespace mkdata;

namespace {

// The stream also decides the exit status: help that was asked for goes to stdout and gives 0, a
// wrong command line goes to stderr and gives 2.
int Usage(FILE* to) {
  std::fprintf(to,
               "usage: kestro-mkdata [--loose] [--sheets DIR] SOURCE_DIR OUT_DIR\n"
               "  Builds the game folder OUT_DIR from the sources in SOURCE_DIR: KESTRO.DAT\n"
               "  with every resource, and Kestro.DAC (the tunables) beside it.\n"
               "  --loose  writes the resources as files under OUT_DIR/RES instead; the\n"
               "           archive then holds only a marker entry (the game needs one).\n"
               "  --sheets DIR  also writes a PNG contact sheet of every sprite set and\n"
               "           picture into DIR, to review the art.\n"
               "  Exit status: 0 done, 1 a source is missing or malformed, 2 usage.\n");
  return to == stdout ? 0 : 2;
}

// The "MFILE" archive of the resources, in name order.
std::vector<uint8_t> ArchiveBytes(const std::map<std::string, std::vector<uint8_t>>& files) {
  std::vector<ArchiveEntry> dir;
  size_t dataSize = 0;
  for (const auto& [name, bytes] : files) {
    // One byte of the name field stays free for the terminating zero, which the zeroed entry below
    // supplies.
    if (name.size() > size_t(ArchiveNameSize - 1)) Fail(name, "name too long for the archive");
    ArchiveEntry e{};
    std::memcpy(e.name, name.data(), name.size());
    e.hash = ArchiveNameHash(e.name);
    // Offsets count from the start of the data and not of the file: entries of 100 and 50 bytes
    // get offsets 0 and 100.
    e.offset = int32_t(dataSize);
    e.size = int32_t(bytes.size());
    dir.push_back(e);
    dataSize += bytes.size();
  }
  std::vector<uint8_t> out(ArchiveHeaderSize, 0);
  std::memcpy(out.data(), "MFILE", 5);
  PutU32At(out, 16, ArchiveVersion);
  PutU32At(out, 20, uint32_t(dir.size()));
  std::vector<uint8_t> dirBytes(dir.size() * ArchiveEntrySize);
  // Copies the structs as they lie in memory, so ArchiveEntry must be exactly ArchiveEntrySize
  // bytes, without extra padding.
  std::memcpy(dirBytes.data(), dir.data(), dirBytes.size());
  ArchiveScrambleDirectory(dirBytes.data(), uint32_t(dirBytes.size()));
  out.insert(out.end(), dirBytes.begin(), dirBytes.end());
  for (const auto& kv : files) out.insert(out.end(), kv.second.begin(), kv.second.end());
  return out;
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail(path.string(), std::strerror(errno));
  // An empty resource counts as written without calling fwrite, as data() of an empty vector may
  // be null.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here. It stands first
  // in the condition so the file is closed even after a failed write.
  if (std::fclose(f) != 0 || !ok) Fail(path.string(), "cannot write");
}

// Resource names use backslashes; turned into slashes, RES\ANIM\BALL.IMG becomes nested folders
// below root.
fs::path LoosePath(const fs::path& root, const std::string& name) {
  std::string p = name;
  for (char& c : p)
    if (c == '\\') c = '/';
  return root / p;
}

void Build(const std::string& src, const std::string& outDir, bool loose) {
  if (!fs::is_directory(src)) Fail(src, "not a folder");
  // All builders run before the output folder is touched, so a bad source leaves an existing
  // OUT_DIR as it was.
  Output out;
  BuildTables(src, out);
  BuildScripts(src, out);
  BuildSprites(src, out);
  BuildBall(src, out);
  BuildFonts(src, out);
  BuildPictures(src, out);
  BuildSounds(src, out);

  fs::path final = fs::path(outDir);
  // "out/" has an empty file name. Without this step the temporary folder would be out/.partial,
  // inside the very folder that is removed before the rename.
  if (final.filename().empty()) final = final.parent_path();
  fs::path tmp = final;
  tmp += ".partial";
  std::error_code ec;
  // Clears what an interrupted run may have left, so stale files do not end up in the new folder.
  fs::remove_all(tmp, ec);
  fs::create_directories(tmp);
  try {
    if (loose) {
      for (const auto& [name, bytes] : out.resources) WriteAll(LoosePath(tmp, name), bytes);
      std::map<std::string, std::vector<uint8_t>> marker;
      const char text[] = "Resources are loose files under RES.\n";
      // The length leaves out the string's terminating zero.
      marker["LOOSE.TXT"] = std::vector<uint8_t>(text, text + sizeof text - 1);
      WriteAll(tmp / "KESTRO.DAT", ArchiveBytes(marker));
    } else {
      WriteAll(tmp / "KESTRO.DAT", ArchiveBytes(out.resources));
    }
    // These files are written in both modes, beside the archive and not inside it.
    for (const auto& [name, bytes] : out.loose) WriteAll(LoosePath(tmp, name), bytes);
  } catch (...) {
    fs::remove_all(tmp, ec);
    throw;
  }
  fs::remove_all(final, ec);
  // Both folders share a parent, so this is a rename and not a copy. If the old folder could not
  // be fully removed, the rename onto it fails and is reported below.
  fs::rename(tmp, final, ec);
  if (ec) {
    fs::remove_all(tmp, ec);
    Fail(final.string(), "cannot replace the folder");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool loose = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return Usage(stdout);
    if (!std::strcmp(argv[i], "--loose")) {
      loose = true;
    } else if (!std::strcmp(argv[i], "--sheets") && i + 1 < argc) {
      // Has to be set before Build runs, since the builders read it to decide whether to write
      // sheets. A --sheets without a DIR after it falls through to the usage error.
      g_sheetDir = argv[++i];
    } else if (argv[i][0] == '-') {
      return Usage(stderr);
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() != 2) return Usage(stderr);
  try {
    Build(args[0], args[1], loose);
  } catch (const Failure& f) {
    std::fprintf(stderr, "kestro-mkdata: %s: %s\n", f.what.c_str(), f.why.c_str());
    return 1;
  }
  return 0;
}
