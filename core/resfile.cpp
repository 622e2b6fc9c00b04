/*
 * Opens a name as either an entry of a mounted archive or a plain disk file, and serves both
 * through one handle. A handle with a stream owns a disk file; one without it holds a slot, an
 * entry index and its own position. All entries of an archive share the slot's single stream, so
 * each archive read first seeks to the place worked out from the handle. Mounting decodes and
 * checks the directory once, and lookups then run on the copy in memory.
 */
#include "core/resfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/memory.h"
#include "core/resfile_internal.h"
#include "platform/files.h"

namespace {

ArchiveTable g_archives{};

inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool NamesEqualNoCase(const char* a, const char* b) {
  while (*a && *b) {
    if (AsciiUpper(*a) != AsciiUpper(*b)) return false;
    ++a;
    ++b;
  }
  // Equal only when both strings end together: "ab" against "abc" stops at NUL against 'c' and
  // gives false.
  return *a == *b;
}

// The slot and entry a handle names, or null when the handle is not a valid
// archive entry.
const ArchiveEntry* HandleEntry(const ResFile* f) {
  // Checked again on each use, because the archive may have been closed since the handle was
  // opened; a cleared slot has no stream and a count of 0.
  if (f->slot < 0 || f->slot >= ArchiveSlotCount) return nullptr;
  if (f->entry < 0 || f->entry >= 65536) return nullptr;
  const ArchiveSlot& s = g_archives.slots[f->slot];
  if (!s.stream || f->entry >= s.count) return nullptr;
  return &s.directory[f->entry];
}

// Absolute position of an entry byte in the archive file; 64-bit because
// offset and size are not checked against the archive's length.
long long EntryFilePos(const ResFile* f, const ArchiveEntry* e) {
  const ArchiveSlot& s = g_archives.slots[f->slot];
  // Entry offsets count from the end of the directory, not from the start of the archive file.
  return (long long)s.dataStart + e->offset + f->position;
}

bool SeekStream(FILE* stream, long long pos) {
  if (pos < 0) return false;
  return fseeko(stream, (off_t)pos, SEEK_SET) == 0;
}

// Target of a seek within an entry, or -1 when refused.
long long EntrySeekTarget(const ResFile* f, const ArchiveEntry* e, int32_t offset, int origin) {
  long long target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = (long long)f->position + offset; break;
    case 2: target = (long long)e->size + offset; break;
    default: return -1;
  }
  // The end itself is a valid target, from which reads return nothing. In an entry of 100 bytes,
  // origin 2 with offset -10 gives 90, offset 0 gives 100, and offset 1 is refused.
  if (target < 0 || target > e->size) return -1;
  return target;
}

void ClearSlot(ArchiveSlot& s) {
  if (s.stream) std::fclose(s.stream);
  MemFree(s.directory);
  // Zeroing is what frees the slot: a null stream marks it as unused for mounting, lookup and
  // handle checks. It also makes clearing an empty slot harmless.
  std::memset(&s, 0, sizeof s);
}

}  // namespace

const ArchiveTable& ArchiveTableView() { return g_archives; }

ArchiveTable& ArchiveTableInternal() { return g_archives; }

void ArchiveTableReset() {
  for (ArchiveSlot& s : g_archives.slots) ClearSlot(s);
}

// Letters are folded to upper case just as NamesEqualNoCase does; if the two differed, lookups
// would miss names that compare equal. Going through int8_t sign-extends bytes above 0x7F the same
// way whether or not the platform's char is signed.
uint32_t ArchiveNameHash(const char* name) {
  uint32_t h = 0x71A416C3u;
  for (const char* p = name; *p; ++p) {
    int8_t c = int8_t(*p);
    if (c >= 'a' && c <= 'z') c = int8_t(c - 'a' + 'A');
    uint32_t u = uint32_t(int32_t(c));
    h = h * 37u + (u ^ u << 3 ^ u << 7 ^ u << 12 ^ u << 15 ^ u << 21 ^ u << 25);
  }
  return h;
}

// The same call scrambles and unscrambles, since XOR undoes itself. Only the low byte of each key
// word takes part: byte 5 uses word 1, so it is XORed with 0x05 ^ 0x3C = 0x39.
void ArchiveScrambleDirectory(uint8_t* block, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) block[i] ^= uint8_t(i ^ keys::ArchiveDirectoryKey[i % 4]);
}

// Mounts an archive in the lowest free slot and returns 1, or 0 when no slot is free or the file
// is refused. Paths are not compared with those already mounted, so mounting one twice takes two
// slots.
int ArchiveOpen(const char* path) {
  if (!path || !*path) return 0;
  int slotIndex = -1;
  for (int i = 0; i < ArchiveSlotCount; ++i)
    if (!g_archives.slots[i].stream) {
      slotIndex = i;
      break;
    }
  if (slotIndex < 0) return 0;
  FILE* fp = PlatformOpenFile(path, "rb");
  if (!fp) return 0;

  uint8_t header[ArchiveHeaderSize];
  if (std::fread(header, 1, sizeof header, fp) != sizeof header) {
    std::fclose(fp);
    return 0;
  }
  fseeko(fp, 0, SEEK_END);
  const int64_t fileSize = int64_t(ftello(fp));
  // Measuring the size moved the stream to the end; the directory read below expects it just after
  // the header.
  fseeko(fp, ArchiveHeaderSize, SEEK_SET);
  char magic[17] = {};
  std::memcpy(magic, header, 16);
  // A stored count with its top bit set turns negative here and is refused by the count <= 0 test.
  int32_t count = int32_t(LoadU32(header + 20));
  if (std::strcmp(magic, "MFILE") != 0 || LoadU32(header + 16) != ArchiveVersion || count <= 0) {
    std::fclose(fp);
    return 0;
  }
  // count x 96 in 64 bits: a hostile count must not wrap into a small block,
  // nor ask for more memory than the file could fill.
  uint64_t dirBytes = uint64_t(count) * ArchiveEntrySize;
  if (int64_t(dirBytes) > fileSize - ArchiveHeaderSize) {
    std::fclose(fp);
    return 0;
  }
  auto* dir = static_cast<ArchiveEntry*>(MemAlloc(size_t(dirBytes)));
  if (!dir || std::fread(dir, 1, size_t(dirBytes), fp) != dirBytes) {
    MemFree(dir);
    std::fclose(fp);
    return 0;
  }
  ArchiveScrambleDirectory(reinterpret_cast<uint8_t*>(dir), uint32_t(dirBytes));
  for (int32_t i = 0; i < count; ++i) {
    ArchiveEntry& e = dir[i];
    // Later code relies on both being non-negative, as when it subtracts a position from a size or
    // adds up a file position.
    if (e.offset < 0 || e.size < 0) {
      MemFree(dir);
      std::fclose(fp);
      return 0;
    }
    // A name without its NUL is cut at 63 characters rather than read past.
    e.name[ArchiveNameSize - 1] = '\0';
    // Replaces whatever hash the file held, so that it matches the name as cut above.
    e.hash = ArchiveNameHash(e.name);
  }
  // The slot is filled only after the last check, so a refused archive leaves it free.
  ArchiveSlot& s = g_archives.slots[slotIndex];
  s.count = count;
  s.directory = dir;
  s.stream = fp;
  s.fileSize = fileSize;
  s.dataStart = int32_t(int64_t(ArchiveHeaderSize) + int64_t(dirBytes) > INT32_MAX
                            ? INT32_MAX
                            : ArchiveHeaderSize + int32_t(dirBytes));
  std::strncpy(s.path, path, sizeof s.path - 1);
  s.path[sizeof s.path - 1] = '\0';
  return 1;
}

// Clears the first slot whose path matches, ignoring case; an archive mounted twice needs two
// closes.
int ArchiveClose(const char* path) {
  if (!path) return 0;
  for (ArchiveSlot& s : g_archives.slots) {
    if (s.stream && NamesEqualNoCase(s.path, path)) {
      ClearSlot(s);
      return 1;
    }
  }
  return 0;
}

// Mounted archives are searched before the disk, lower slots first, so an entry hides a disk file
// of the same name. The mode applies only to disk files. For an entry the stream stays null, which
// is how the other calls tell the two kinds apart.
int ResFileOpen(const char* name, const char* mode, ResFile* out) {
  if (!out || !name || !*name) return 0;
  *out = ResFile{nullptr, -1, -1, 0};
  uint32_t h = ArchiveNameHash(name);
  for (int si = 0; si < ArchiveSlotCount; ++si) {
    const ArchiveSlot& s = g_archives.slots[si];
    if (!s.stream) continue;
    // The limit of 65536 entries matches the one in HandleEntry; an entry found beyond it would
    // give a handle that every later call rejects.
    for (int32_t ei = 0; ei < s.count && ei < 65536; ++ei) {
      const ArchiveEntry& e = s.directory[ei];
      // The hash rules out most entries cheaply; the name comparison settles collisions.
      if (e.hash == h && NamesEqualNoCase(e.name, name)) {
        out->slot = si;
        out->entry = ei;
        out->position = 0;
        return 1;
      }
    }
  }
  FILE* fp = PlatformOpenFile(name, mode ? mode : "rb");
  if (!fp) return 0;
  out->stream = fp;
  return 1;
}

size_t ResFileRead(void* buffer, size_t elementSize, size_t count, ResFile* f) {
  if (!f || !buffer || elementSize == 0) return 0;
  if (f->stream) return std::fread(buffer, elementSize, count, f->stream);
  const ArchiveEntry* e = HandleEntry(f);
  if (!e) return 0;
  if (f->position < 0 || f->position >= e->size) return 0;
  uint64_t left = uint64_t(e->size - f->position);
  // Only whole elements are read from an entry. With 10 bytes left, a request for 5 elements of 4
  // bytes becomes 2, and the position moves by 8.
  if (uint64_t(count) > left / elementSize) count = size_t(left / elementSize);
  if (count == 0) return 0;
  FILE* stream = g_archives.slots[f->slot].stream;
  // Another handle on the same archive may have moved the shared stream, so its current position
  // cannot be relied on.
  if (!SeekStream(stream, EntryFilePos(f, e))) return 0;
  size_t got = std::fread(buffer, elementSize, count, stream);
  f->position += int32_t(got * elementSize);
  return got;
}

size_t ResFileReadXor(void* buffer, size_t elementSize, size_t count, ResFile* f) {
  size_t got = ResFileRead(buffer, elementSize, count, f);
  auto* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < got * elementSize; ++i) p[i] ^= keys::SoundXorKey;
  return got;
}

// At the end a disk file gives EOF, while an archive entry gives 0, the same value as a stored
// zero byte; a caller reading entries has to track the end by size or position.
int ResFileGetc(ResFile* f) {
  if (!f) return 0;
  if (f->stream) return std::fgetc(f->stream);
  const ArchiveEntry* e = HandleEntry(f);
  if (!e || f->position < 0 || f->position >= e->size) return 0;
  FILE* stream = g_archives.slots[f->slot].stream;
  if (!SeekStream(stream, EntryFilePos(f, e))) return 0;
  int c = std::fgetc(stream);
  if (c == EOF) return 0;
  f->position += 1;
  return c;
}

// Returns 0 on success, like fseek. For an entry only the handle's position changes; the shared
// stream is moved by the next read.
int ResFileSeek(ResFile* f, int32_t offset, int origin) {
  if (!f) return 1;
  if (f->stream) return std::fseek(f->stream, offset, origin);
  const ArchiveEntry* e = HandleEntry(f);
  if (!e) return 1;
  long long target = EntrySeekTarget(f, e, offset, origin);
  if (target < 0) return 1;
  f->position = int32_t(target);
  return 0;
}

int32_t ResFileTell(ResFile* f) {
  if (!f) return -1;
  if (f->stream) return int32_t(std::ftell(f->stream));
  return f->position;
}

int32_t ResFileSize(ResFile* f) {
  if (!f) return 0;
  if (f->stream) {
    // The size of a disk file is found by seeking to its end, so the caller's position is saved
    // and restored around it.
    long here = std::ftell(f->stream);
    if (here < 0 || std::fseek(f->stream, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(f->stream);
    std::fseek(f->stream, here, SEEK_SET);
    return end < 0 ? 0 : (end > INT32_MAX ? INT32_MAX : int32_t(end));
  }
  const ArchiveEntry* e = HandleEntry(f);
  return e ? e->size : 0;
}

int64_t ResFileBytesLeft(ResFile* f) {
  // A null handle gives position -1 and so returns 0 here, before the handle is dereferenced
  // below.
  const int32_t size = ResFileSize(f), at = ResFileTell(f);
  if (size < 0 || at < 0 || at > size) return 0;
  int64_t left = int64_t(size) - at;
  if (!f->stream) {
    // The mount does not check an entry against the archive's length, so a
    // damaged directory may claim bytes that are not there.
    const ArchiveEntry* e = HandleEntry(f);
    if (!e) return 0;
    // An entry claiming 1000 more bytes when the archive ends 300 bytes past the current position
    // yields 300.
    const int64_t held = g_archives.slots[f->slot].fileSize - EntryFilePos(f, e);
    if (held < left) left = held < 0 ? 0 : held;
  }
  return left;
}

// Hands out the underlying stream, positioned within the file or entry. For an entry this is the
// archive's shared stream: the caller must not close it, reads through it do not advance the
// handle and can run past the entry's end, and any other read from that archive moves it.
FILE* ResFileStream(ResFile* f, int32_t offset, int origin) {
  if (!f) return nullptr;
  if (f->stream) return std::fseek(f->stream, offset, origin) == 0 ? f->stream : nullptr;
  const ArchiveEntry* e = HandleEntry(f);
  if (!e) return nullptr;
  long long target = EntrySeekTarget(f, e, offset, origin);
  if (target < 0) return nullptr;
  f->position = int32_t(target);
  FILE* stream = g_archives.slots[f->slot].stream;
  return SeekStream(stream, EntryFilePos(f, e)) ? stream : nullptr;
}

// Returns fclose's result for a disk file and 1 for an entry, whose stream stays open because it
// belongs to the mounted slot.
int ResFileClose(ResFile* f) {
  if (!f) return EOF;
  if (f->stream) {
    int r = std::fclose(f->stream);
    // The handle forgets its stream, so a second close cannot close it again.
    *f = ResFile{nullptr, -1, -1, -1};
    return r;
  }
  *f = ResFile{nullptr, -1, -1, -1};
  return 1;
}

// The caller releases the block with MemFree. An empty file gives a non-null block with size 0, so
// null means failure, in which case outSize is left untouched.
void* ResFileLoadWhole(const char* name, uint32_t* outSize) {
  if (!name || !*name) return nullptr;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return nullptr;
  int32_t size = ResFileSize(&f);
  if (size < 0) size = 0;
  // A file that cannot be read whole is refused before allocating what its
  // size claims (an entry whose bytes lie past the archive's end).
  if (ResFileBytesLeft(&f) < size) {
    ResFileClose(&f);
    return nullptr;
  }
  auto* buf = static_cast<uint8_t*>(MemAlloc(size_t(size)));
  if (!buf) {
    ResFileClose(&f);
    return nullptr;
  }
  if (size > 0 && ResFileRead(buf, 1, size_t(size), &f) != size_t(size)) {
    MemFree(buf);
    ResFileClose(&f);
    return nullptr;
  }
  ResFileClose(&f);
  if (outSize) *outSize = uint32_t(size);
  return buf;
}

int ResFileExists(const char* name) {
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  ResFileClose(&f);
  return 1;
}

int DiskFileExists(const char* name) {
  FILE* fp = PlatformOpenFile(name, "rb");
  if (!fp) return 0;
  std::fclose(fp);
  return 1;
}

int PathHasWildcard(const char* name) {
  return name && (std::strchr(name, '*') || std::strchr(name, '?')) ? 1 : 0;
}

// A name found in a mounted archive counts as existing, so no disk file is made for it.
int FileExistsOrCreate(const char* name) {
  if (ResFileExists(name)) return 1;
  if (!name || !*name || PathHasWildcard(name)) return 0;
  FILE* fp = PlatformOpenFile(name, "wb");
  if (!fp) return 0;
  std::fclose(fp);
  return 1;
}

int PathCreateDirectories(const char* path) {
  if (!path || !*path) return 0;
  std::string p = path;
  // Makes each parent in turn: "a/b/c" makes "a", then "a/b", and the final call makes "a/b/c".
  // Starting at 1 avoids an empty prefix for a leading separator. Results for the parents are
  // ignored and only the last call decides; the last part becomes a directory too, so the path
  // must not end in a file name.
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i] == '\\' || p[i] == '/') PlatformMakeDirectory(p.substr(0, i).c_str());
  return PlatformMakeDirectory(path);
}
