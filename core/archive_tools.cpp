// The archive developer tools: the only writer of the "MFILE" format, and its
// unpacker. The game never calls them; kestro-archive does.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"
#include "core/resfile_internal.h"
#include "platform/files.h"

namespace {

void (*gReporter)(int kind, const char* text) = nullptr;

// A message of the tools: to the reporter when one is set, else a line on
// standard output.
void Report(int kind, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Report(int kind, const char* fmt, ...) {
  char text[768];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (gReporter) gReporter(kind, text);
  else std::printf("%s\n", text);
}

void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// An entry name that would land outside the extraction folder: "..", an
// absolute path or a drive letter. Returns the reason, or null when safe.
const char* UnsafeEntryName(const char* name) {
  if (!*name) return "an empty name";
  if (name[0] == '\\' || name[0] == '/') return "an absolute path";
  if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':')
    return "a drive letter";
  const char* p = name;
  while (*p) {
    const char* q = p;
    while (*q && *q != '\\' && *q != '/') ++q;
    if (q - p == 2 && p[0] == '.' && p[1] == '.') return "\"..\"";
    p = *q ? q + 1 : q;
  }
  return nullptr;
}

}  // namespace

void ArchiveToolsSetReporter(void (*report)(int kind, const char* text)) { gReporter = report; }

int ArchiveBuild(const char* archivePath, const char* listFile) {
  if (!archivePath || !*archivePath) return 0;
  uint32_t listSize = 0;
  auto* list = static_cast<char*>(ResFileLoadWhole(listFile, &listSize));
  if (!list) {
    Report(ArchiveNoteFailed, "Can't read list file '%s'", listFile ? listFile : "");
    return 0;
  }
  std::vector<ArchiveEntry> dir;
  std::vector<uint8_t> data;  // the data part; kept in memory instead of a temporary file
  bool ok = true;
  uint32_t i = 0;
  while (ok && i < listSize) {
    // Runs of CR and LF (and stray NUL bytes) between lines are skipped.
    while (i < listSize && (list[i] == '\r' || list[i] == '\n' || list[i] == '\0')) ++i;
    if (i >= listSize) break;
    uint32_t start = i;
    while (i < listSize && list[i] != '\r' && list[i] != '\n' && list[i] != '\0') ++i;
    std::string line(list + start, i - start);
    if (line.size() > 254) {
      Report(ArchiveNoteFailed, "String in list too long");
      ok = false;
      break;
    }
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == ';') continue;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.size() > ArchiveNameSize - 1) {
      Report(ArchiveNoteSkipped, "Name too long for the archive '%s' : SKIPPING", line.c_str());
      continue;
    }
    uint32_t size = 0;
    void* bytes = ResFileLoadWhole(line.c_str(), &size);
    Report(ArchiveNoteProgress, "Adding %s", line.c_str());
    if (!bytes) {
      Report(ArchiveNoteSkipped, "Can't read file '%s'", line.c_str());
      continue;
    }
    if (dir.size() >= size_t(ArchiveMaxEntries) || data.size() + size > size_t(INT32_MAX)) {
      Report(ArchiveNoteFailed, "Too many files in list");
      MemFree(bytes);
      ok = false;
      break;
    }
    ArchiveEntry e{};
    std::strncpy(e.name, line.c_str(), ArchiveNameSize - 1);
    e.hash = ArchiveNameHash(e.name);
    e.offset = int32_t(data.size());
    e.size = int32_t(size);
    dir.push_back(e);
    const auto* b = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), b, b + size);
    MemFree(bytes);
  }
  MemFree(list);
  if (!ok) return 0;
  if (dir.empty()) {
    Report(ArchiveNoteFailed, "No files in list");
    return 0;
  }

  uint8_t header[ArchiveHeaderSize] = {};
  std::memcpy(header, "MFILE", 5);
  StoreU32(header + 16, ArchiveVersion);
  StoreU32(header + 20, uint32_t(dir.size()));
  std::vector<uint8_t> dirBytes(dir.size() * ArchiveEntrySize);
  std::memcpy(dirBytes.data(), dir.data(), dirBytes.size());
  ArchiveScrambleDirectory(dirBytes.data(), uint32_t(dirBytes.size()));

  // Written to a temporary name and renamed, so a failed build never leaves
  // a half-written archive under the real name.
  std::string finalPath = PlatformResolvePath(archivePath);
  std::string tmpPath = finalPath + ".tmp";
  FILE* out = std::fopen(tmpPath.c_str(), "wb");
  if (!out) {
    Report(ArchiveNoteFailed, "Can't write temporary file");
    return 0;
  }
  bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
                 std::fwrite(dirBytes.data(), 1, dirBytes.size(), out) == dirBytes.size() &&
                 (data.empty() || std::fwrite(data.data(), 1, data.size(), out) == data.size());
  written = (std::fclose(out) == 0) && written;
  if (!written || std::rename(tmpPath.c_str(), finalPath.c_str()) != 0) {
    Report(ArchiveNoteFailed, "Can't write temporary file");
    std::remove(tmpPath.c_str());
    return 0;
  }
  return 1;
}

int ArchiveExtract(const char* archivePath) {
  ArchiveTable& table = ArchiveTableInternal();
  ArchiveTable saved = table;
  std::memset(&table, 0, sizeof table);
  if (!ArchiveOpen(archivePath)) {
    table = saved;
    return 0;
  }
  ArchiveSlot& s = table.slots[0];
  for (int32_t i = 0; i < s.count; ++i) {
    const char* name = s.directory[i].name;
    Report(ArchiveNoteProgress, "Writing %s ...", name);
    if (const char* why = UnsafeEntryName(name)) {
      Report(ArchiveNoteSkipped, "Unsafe name %s (%s) : SKIPPING...", name, why);
      continue;
    }
    if (DiskFileExists(name)) {
      Report(ArchiveNoteKept, "File %s already exist : SKIPPING...", name);
      continue;
    }
    uint32_t size = 0;
    void* bytes = ResFileLoadWhole(name, &size);
    if (!bytes) {
      Report(ArchiveNoteSkipped, "Can't load %s from resource", name);
      continue;
    }
    std::string folder = name;
    size_t cut = folder.find_last_of("\\/");
    if (cut != std::string::npos) PathCreateDirectories(folder.substr(0, cut).c_str());
    FILE* out = PlatformOpenFile(name, "wb");
    if (!out) {
      Report(ArchiveNoteSkipped, "Can't create %s", name);
      MemFree(bytes);
      continue;
    }
    const bool written = std::fwrite(bytes, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) {
      // A short file under the entry's name would pass for the real one.
      Report(ArchiveNoteSkipped, "Can't write %s", name);
      PlatformRemoveFile(name);
    }
    MemFree(bytes);
  }
  ArchiveClose(archivePath);
  table = saved;
  return 1;
}
