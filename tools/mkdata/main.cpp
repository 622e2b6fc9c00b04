// kestro-mkdata SOURCE_DIR OUT_DIR [--loose]: the whole game folder from the
// sources. Everything is made in memory first; then each file is written
// under a temporary name beside its place and, once all of them are
// complete, renamed into place. Nothing else in OUT_DIR is touched: the
// folder is the player's too (settings and high scores live there), so a
// file this tool no longer makes stays as well, since nothing tells it
// apart from one of the player's.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/resfile.h"
#include "tools/mkdata/mkdata.h"
#include "tools/tool_common.h"

namespace fs = std::filesystem;
using namespace mkdata;

namespace {

const char kUsage[] =
    "usage: kestro-mkdata [-v] [--loose] [--sheets DIR] SOURCE_DIR OUT_DIR\n"
    "  Builds the game folder OUT_DIR (made when missing) from the sources in\n"
    "  SOURCE_DIR: KESTRO.DAT with every resource, and Kestro.DAC (the tunables)\n"
    "  beside it. Only the files it makes are replaced; everything else in\n"
    "  OUT_DIR (the score file Kestro.SCO above all) is kept. OUT_DIR may not be\n"
    "  SOURCE_DIR or lie inside it.\n"
    "  --loose       writes the resources as files under OUT_DIR/RES instead; the\n"
    "                archive then holds only a marker entry (the game needs one).\n"
    "  --sheets DIR  also writes a PNG contact sheet of every sprite set, font\n"
    "                and picture into DIR (made when missing), to review the art.\n"
    "  -v            names every file written.\n"
    "  Exit status: 0 done, 1 failed (a source missing or malformed, or OUT_DIR\n"
    "  refused; one line on standard error says why), 2 usage error.\n";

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

// Resource names use backslashes; turned into slashes, RES\ANIM\BALL.IMG becomes nested folders
// below root.
fs::path LoosePath(const fs::path& root, const std::string& name) {
  std::string p = name;
  for (char& c : p)
    if (c == '\\') c = '/';
  return root / p;
}

// 1 when `inner` is `outer` or lies inside it (both real paths).
bool Within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// Refuses an OUT_DIR that is the sources or a folder inside them, which a
// build would fill with its output, and one that is not a folder.
void CheckOutputFolder(const std::string& src, const std::string& outDir) {
  std::error_code ec;
  const fs::path realSrc = fs::canonical(src, ec);
  if (ec) Fail(src, ec.message());
  const fs::path realOut = fs::weakly_canonical(fs::absolute(outDir), ec);
  if (ec) Fail(outDir, ec.message());
  if (Within(realOut, realSrc)) Fail(outDir, "is the source folder or lies inside it (" + src + ")");
  if (fs::exists(realOut) && !fs::is_directory(realOut)) Fail(outDir, "not a folder");
}

// The folders on the way to `folder` that do not exist yet, outermost first.
std::vector<fs::path> MissingFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
    missing.insert(missing.begin(), p);
    if (p == p.parent_path()) break;
  }
  return missing;
}

// Writes every file under its temporary name, then renames them all into
// place; a failure before the renames leaves OUT_DIR as it was (folders it
// made are taken away again while empty).
void WriteFolder(const fs::path& root, const std::map<fs::path, const std::vector<uint8_t>*>& files) {
  std::vector<fs::path> made;
  std::vector<std::unique_ptr<tool::OutputFile>> outputs;
  try {
    for (const auto& [path, bytes] : files) {
      for (const fs::path& folder : MissingFolders(path.parent_path())) {
        std::error_code ec;
        if (!fs::create_directory(folder, ec) && ec) Fail(folder.string(), "cannot make the folder: " + ec.message());
        made.push_back(folder);
      }
      if (const char* why = tool::OutputProblem(path.string())) Fail(path.string(), why);
      outputs.push_back(std::make_unique<tool::OutputFile>(path.string()));
      tool::OutputFile& out = *outputs.back();
      FILE* f = out.Open();
      if (!f) Fail(path.string(), out.why());
      if (!bytes->empty()) std::fwrite(bytes->data(), 1, bytes->size(), f);
      if (!out.Finish()) Fail(path.string(), out.why());
    }
  } catch (const Failure&) {
    outputs.clear();
    std::error_code ec;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ec);
    throw;
  }
  size_t i = 0;
  for (const auto& [path, bytes] : files) {
    if (!outputs[i++]->Commit()) Fail(path.string(), outputs[i - 1]->why());
    tool::Info("%s: %zu bytes", path.c_str(), bytes->size());
  }
  tool::Info("%s: %zu files written", root.c_str(), files.size());
}

void Build(const std::string& src, const std::string& outDir, bool loose) {
  if (!fs::is_directory(src)) Fail(src, "not a folder");
  CheckOutputFolder(src, outDir);
  const fs::path root(outDir);
  if (!g_sheetDir.empty()) {
    std::error_code ec;
    fs::create_directories(g_sheetDir, ec);
    if (!fs::is_directory(g_sheetDir)) Fail(g_sheetDir, ec ? "cannot make the folder: " + ec.message() : "not a folder");
  }
  Output out;
  BuildTables(src, out);
  BuildScripts(src, out);
  BuildSprites(src, out);
  BuildBall(src, out);
  BuildFonts(src, out);
  BuildPictures(src, out);
  BuildSounds(src, out);

  std::map<fs::path, const std::vector<uint8_t>*> files;
  std::vector<uint8_t> archive;
  if (loose) {
    for (const auto& [name, bytes] : out.resources) files[LoosePath(root, name)] = &bytes;
    std::map<std::string, std::vector<uint8_t>> marker;
    const char text[] = "Resources are loose files under RES.\n";
    marker["LOOSE.TXT"] = std::vector<uint8_t>(text, text + sizeof text - 1);
    archive = ArchiveBytes(marker);
  } else {
    archive = ArchiveBytes(out.resources);
  }
  files[root / "KESTRO.DAT"] = &archive;
  for (const auto& [name, bytes] : out.loose) files[LoosePath(root, name)] = &bytes;
  WriteFolder(root, files);
}

}  // namespace

int main(int argc, char** argv) {
  tool::Init("kestro-mkdata", kUsage);
  enum { kLoose = tool::kLongOnly, kSheets };
  bool loose = false;
  std::vector<std::string> args;
  const int stop = tool::ParseOptions(
      argc, argv, {{"loose", kLoose}, {"sheets", kSheets, true}},
      [&](int id, const char* value) {
        if (id == kLoose) loose = true;
        else g_sheetDir = value;
        return std::string();
      },
      &args);
  if (stop >= 0) return stop;
  if (args.size() != 2) return tool::UsageError("SOURCE_DIR and OUT_DIR are needed");
  try {
    Build(args[0], args[1], loose);
  } catch (const Failure& f) {
    return tool::Fail(f.what, "%s", f.why.c_str());
  }
  return tool::kOk;
}
