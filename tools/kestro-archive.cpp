// kestro-archive: builds, unpacks and lists "MFILE" resource archives.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/resfile.h"
#include "platform/files.h"
#include "tools/tool_common.h"

namespace {

const char kUsage[] =
    "usage: kestro-archive [-v] build ARCHIVE LISTFILE\n"
    "       kestro-archive [-v] extract ARCHIVE [DIR]\n"
    "       kestro-archive [-v] list ARCHIVE\n"
    "  build    packs the files LISTFILE names (one a line, relative to the\n"
    "           current folder; ';' starts a comment line) into ARCHIVE\n"
    "  extract  writes every entry into DIR (default: the current folder),\n"
    "           keeping files that are already there\n"
    "  list     prints index, name, offset and size of every entry\n"
    "  -v       also prints each entry as it is added or written\n"
    "  Exit status: 0 done, 1 failed (a line on standard error says why),\n"
    "  2 usage error.\n";

// What the archive layer reports: progress and kept files are information;
// a skipped entry or a failed job makes the run fail.
std::string gSubject;
// Counts the notes OnNote treats as failures. Extract and Build turn a nonzero count into a failed
// exit status, even when the archive call itself reports success.
int gProblems = 0;

// Receives the archive layer's notes once main registers it. gSubject must be set before an
// archive job starts, because the failure lines name it.
void OnNote(int kind, const char* text) {
  if (kind == ArchiveNoteProgress || kind == ArchiveNoteKept) {
    tool::Info("%s", text);
    return;
  }
  ++gProblems;
  tool::Fail(gSubject, "%s", text);
}

// Joins a relative path to the current folder, so it must run before any chdir. When getcwd fails
// the path comes back as it was given.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// Mounts the archive and checks that every entry's bytes lie inside the
// file; 1 when it is whole (the archive then stays mounted in slot 0).
int MountWhole(const char* archive) {
  const std::string path = PlatformResolvePath(archive);
  if (const char* why = tool::InputProblem(path)) {
    tool::Fail(archive, "%s", why);
    return 0;
  }
  ArchiveTableReset();
  if (!ArchiveOpen(path.c_str())) {
    tool::Fail(archive, "not an archive, or its directory is cut short");
    return 0;
  }
  // The table was reset just before the open, so this archive sits in slot 0.
  const ArchiveSlot& s = ArchiveTableView().slots[0];
  int bad = 0;
  for (int32_t i = 0; i < s.count; ++i) {
    const ArchiveEntry& e = s.directory[i];
    // Summed in 64 bits because the 32-bit fields can overflow together: offset 2000000000 plus
    // size 2000000000 is 4000000000, past INT32_MAX. An entry ending exactly at the file size
    // passes.
    const int64_t end = int64_t(s.dataStart) + int64_t(e.offset) + int64_t(e.size);
    if (end > s.fileSize) {
      // Just the first five bad entries get their own line; with eight, five lines are followed by
      // one giving the total of 8.
      if (bad < 5)
        tool::Fail(archive, "entry %d '%s' ends at byte %lld, past the end of the file (%lld bytes): truncated or damaged",
                   i, e.name, (long long)end, (long long)s.fileSize);
      ++bad;
    }
  }
  if (bad > 5) tool::Fail(archive, "%d entries in all lie past the end of the file", bad);
  if (bad) {
    // On failure nothing stays mounted, so callers can return at once without a reset.
    ArchiveTableReset();
    return 0;
  }
  return 1;
}

int List(const char* archive) {
  if (!MountWhole(archive)) return tool::kFailed;
  const ArchiveSlot& s = ArchiveTableView().slots[0];
  for (int32_t i = 0; i < s.count; ++i)
    std::printf("%5d  %-63s  %10d  %10d\n", i, s.directory[i].name, s.directory[i].offset, s.directory[i].size);
  ArchiveTableReset();
  return tool::kOk;
}

int Extract(const char* archive, const char* folder) {
  if (folder) {
    struct stat st;
    if (stat(folder, &st) != 0) return tool::Fail(folder, "no such folder");
    if (!S_ISDIR(st.st_mode)) return tool::Fail(folder, "not a folder");
  }
  if (!MountWhole(archive)) return tool::kFailed;
  // The mount served the check alone: ArchiveExtract is given a path and mounts for itself, so the
  // table is emptied first.
  ArchiveTableReset();
  // Made absolute before chdir. With data.res in /work and DIR out, the path is fixed as
  // /work/data.res; left relative, it would be looked up inside out.
  const std::string path = Absolute(PlatformResolvePath(archive));
  if (folder && chdir(folder) != 0) return tool::Fail(folder, "cannot enter the folder");
  gSubject = archive;
  if (!ArchiveExtract(path.c_str())) return tool::Fail(archive, "cannot be mounted");
  return gProblems ? tool::kFailed : tool::kOk;
}

int Build(const char* archive, const char* list) {
  const std::string listPath = PlatformResolvePath(list);
  if (const char* why = tool::InputProblem(listPath)) return tool::Fail(list, "%s", why);
  const std::string out = PlatformResolvePath(archive);
  if (const char* why = tool::OutputProblem(out, {listPath})) return tool::Fail(archive, "%s", why);
  // The archive layer writes beside its target and renames; it writes here
  // under a name of our own, which becomes the archive only after it all went
  // well.
  tool::OutputFile file(out);
  FILE* fp = file.Open();
  if (!fp) return tool::Fail(archive, "%s", file.why().c_str());
  // ArchiveBuild takes a path rather than a stream, so the stream is closed before the archive is
  // written to TempPath by name.
  file.CloseStream();
  gSubject = archive;
  const int built = ArchiveBuild(file.TempPath().c_str(), list);
  // Tested before built, so a build that finishes but skipped an entry still fails, and returning
  // here leaves Commit uncalled.
  if (gProblems) return tool::kFailed;  // each problem has had its line
  if (!built) return tool::Fail(archive, "build failed");
  if (!file.Commit()) return tool::Fail(archive, "%s", file.why().c_str());
  return tool::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  tool::Init("kestro-archive", kUsage);
  std::vector<std::string> args;
  // A result of zero or more is an exit status to return straight away; a negative one means carry
  // on with the collected arguments.
  const int stop = tool::ParseOptions(argc, argv, {}, [](int, const char*) { return std::string(); }, &args);
  if (stop >= 0) return stop;
  ArchiveToolsSetReporter(OnNote);
  if (args.empty()) return tool::UsageError();
  const std::string& cmd = args[0];
  if (cmd == "build") {
    if (args.size() != 3) return tool::UsageError("build takes ARCHIVE and LISTFILE");
    return Build(args[1].c_str(), args[2].c_str());
  }
  if (cmd == "extract") {
    if (args.size() != 2 && args.size() != 3) return tool::UsageError("extract takes ARCHIVE and an optional DIR");
    return Extract(args[1].c_str(), args.size() == 3 ? args[2].c_str() : nullptr);
  }
  if (cmd == "list") {
    if (args.size() != 2) return tool::UsageError("list takes ARCHIVE");
    return List(args[1].c_str());
  }
  return tool::UsageError("unknown command '%s'", cmd.c_str());
}
