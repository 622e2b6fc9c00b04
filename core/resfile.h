// Resource files: the "MFILE" archive and its 16-slot mount table, the
// ResFile handle that reads an archive entry or a loose file through one
// stdio-like interface (archive first, then disk), the whole-file loader,
// the heap pair every subsystem uses, and the archive developer tools.
#pragma once
#include <cstdint>
#include <cstdio>

inline constexpr int ArchiveSlotCount = 16;
inline constexpr int ArchiveHeaderSize = 280;
inline constexpr int ArchiveEntrySize = 96;
inline constexpr int ArchiveNameSize = 64;
inline constexpr int ArchiveMaxEntries = 65535;
inline constexpr uint32_t ArchiveVersion = 0x100;

struct ArchiveEntry {
  char name[ArchiveNameSize];
  uint32_t hash;
  int32_t offset;  // from the first data byte
  int32_t size;
  uint8_t reserved[20];
};
static_assert(sizeof(ArchiveEntry) == ArchiveEntrySize);

struct ArchiveSlot {
  char path[260];
  int32_t count;
  ArchiveEntry* directory;  // MemAlloc block, unscrambled, hashes recomputed
  FILE* stream;             // null when the slot is free
  int32_t dataStart;
  int64_t fileSize;  // the archive's length, so that loads never allocate past it
};

// The mount table: the module's one home for its state.
struct ArchiveTable {
  ArchiveSlot slots[ArchiveSlotCount];
};
const ArchiveTable& ArchiveTableView();
// Closes every mount and clears the table (tests start from a clean world).
void ArchiveTableReset();

struct ResFile {
  FILE* stream = nullptr;  // loose file, or null for an archive entry
  int32_t slot = -1;
  int32_t entry = -1;
  int32_t position = 0;
};

int ArchiveOpen(const char* path);
int ArchiveClose(const char* path);
uint32_t ArchiveNameHash(const char* name);
void ArchiveScrambleDirectory(uint8_t* block, uint32_t length);

int ResFileOpen(const char* name, const char* mode, ResFile* out);
size_t ResFileRead(void* buffer, size_t elementSize, size_t count, ResFile* f);
size_t ResFileReadXor(void* buffer, size_t elementSize, size_t count, ResFile* f);
int ResFileGetc(ResFile* f);
int ResFileSeek(ResFile* f, int32_t offset, int origin);
int32_t ResFileTell(ResFile* f);
int32_t ResFileSize(ResFile* f);
// The bytes a read from the handle's position can still deliver: for an
// entry no more than the archive holds past that point, whatever its size
// field claims. Loaders measure header sizes against it before allocating.
int64_t ResFileBytesLeft(ResFile* f);
FILE* ResFileStream(ResFile* f, int32_t offset, int origin);
int ResFileClose(ResFile* f);
void* ResFileLoadWhole(const char* name, uint32_t* outSize);

int ResFileExists(const char* name);
int DiskFileExists(const char* name);
int PathHasWildcard(const char* name);
int FileExistsOrCreate(const char* name);

int PathCreateDirectories(const char* path);

// Developer tools (the game never calls them). Their messages go to the
// reporter, one line each with its kind, or to standard output without one.
enum ArchiveNoteKind : int {
  ArchiveNoteProgress = 0,  // an entry being added or written
  ArchiveNoteKept = 1,      // a file already there was kept
  ArchiveNoteSkipped = 2,   // an entry could not be added or written
  ArchiveNoteFailed = 3,    // the whole job failed
};
void ArchiveToolsSetReporter(void (*report)(int kind, const char* text));
int ArchiveBuild(const char* archivePath, const char* listFile);
// Extracts into the current folder; refuses entry names that would escape it.
int ArchiveExtract(const char* archivePath);
