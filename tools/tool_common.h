// The conventions every data tool follows, header-only because each
// tools/*.cpp is a program of its own:
// - `--help` (or `-h`) prints the usage on standard output and exits 0;
// - a usage error prints what is wrong and the usage on standard error and
//   exits 2;
// - a failure prints one line "tool: what: why" on standard error and exits 1
//   (0 only when the job was done);
// - informational lines only with `-v`, on standard output; text that a
//   library layer prints is kept off the terminal unless `-v` is given;
// - an output is never one of the inputs, never replaces anything but a
//   regular file, and is written under a temporary name beside it and renamed
//   at the end, so a failed run leaves no output, empty or partial.
#pragma once
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tool {

enum Exit : int { kOk = 0, kFailed = 1, kUsage = 2 };

struct Context {
  const char* name = "tool";
  const char* usage = "";
  int verbose = 0;
};
inline Context& Current() {
  static Context c;
  return c;
}
inline void Init(const char* name, const char* usage) {
  Current().name = name;
  Current().usage = usage;
}

inline int Help() {
  std::fputs(Current().usage, stdout);
  return kOk;
}

// "tool: message" (when given) and the usage, on standard error; exit 2.
inline int UsageError(const char* fmt = nullptr, ...) {
  if (fmt) {
    std::fprintf(stderr, "%s: ", Current().name);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
  }
  std::fputs(Current().usage, stderr);
  return kUsage;
}

// One option of a tool besides -h/--help and -v/--verbose, which every tool
// takes: its long name (without "--"), its id, a letter when it also has a
// one-letter form or a number from 256 when it has none, and whether it
// takes a value.
struct Option {
  const char* name;
  int id;
  bool hasValue = false;
};
inline constexpr int kLongOnly = 256;

// Reads the command line with getopt_long: options may stand before, among
// or after the operands, "--" ends them. Each option goes to take(id, value)
// (value null for an option without one), which returns "" or, when the
// value does not read, the message of the usage error. The operands land in
// *operands. Returns -1 to go on, or the exit status once --help was shown
// or a usage error reported.
template <class Take>
int ParseOptions(int argc, char** argv, std::initializer_list<Option> options, Take take,
                 std::vector<std::string>* operands) {
  std::vector<struct option> table;
  std::string letters = ":hv";  // ':' first: a missing value is told apart from an unknown option
  for (const Option& o : options) {
    table.push_back({o.name, o.hasValue ? required_argument : no_argument, nullptr, o.id});
    if (o.id < kLongOnly) {
      letters += char(o.id);
      if (o.hasValue) letters += ':';
    }
  }
  table.push_back({"help", no_argument, nullptr, 'h'});
  table.push_back({"verbose", no_argument, nullptr, 'v'});
  table.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // the messages are ours, naming the tool rather than argv[0]
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, letters.c_str(), table.data(), nullptr)) != -1) {
    // What the user wrote: the word of a long option, else the letter (a
    // letter inside a group "-xv" leaves the word before it in argv).
    const char* word = argv[optind - 1];
    const bool longWord = std::strncmp(word, "--", 2) == 0 && (c == ':' || optopt == 0 || std::strchr(word, '='));
    const std::string given = longWord ? std::string(word) : std::string("-") + char(optopt);
    if (c == 'h') return Help();
    if (c == 'v') {
      Current().verbose = 1;
    } else if (c == '?' && longWord && optopt) {
      return UsageError("option '%s' takes no value", given.substr(0, given.find('=')).c_str());
    } else if (c == '?') {
      return UsageError("unknown option '%s'", given.c_str());
    } else if (c == ':') {
      return UsageError("option '%s' needs a value", given.c_str());
    } else {
      const std::string why = take(c, optarg);
      if (!why.empty()) return UsageError("%s", why.c_str());
    }
  }
  operands->assign(argv + optind, argv + argc);
  return -1;
}

// A whole number min..max, decimal or hexadecimal after "0x" (a leading 0
// is not octal), without sign or spaces.
inline bool ReadNumber(const char* text, uint64_t min, uint64_t max, uint64_t* out) {
  if (!text) return false;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, base);
  if (errno || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

// One line "tool: what: why" on standard error; exit 1.
inline int Fail(const std::string& what, const char* fmt, ...) {
  std::fprintf(stderr, "%s: %s: ", Current().name, what.c_str());
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  return kFailed;
}

// An informational line, only with -v.
inline void Info(const char* fmt, ...) {
  if (!Current().verbose) return;
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fputc('\n', stdout);
}

// The folder part of a path ("." when it has none).
inline std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Why a file cannot serve as an input, or null when it can.
inline const char* InputProblem(const std::string& path, bool emptyIsAnError = true) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (access(path.c_str(), R_OK) != 0) return "cannot be read (permission denied)";
  if (emptyIsAnError && st.st_size == 0) return "empty file";
  return nullptr;
}

// Why a path cannot take an output written from the given inputs, or null.
inline const char* OutputProblem(const std::string& path, std::initializer_list<std::string> inputs = {}) {
  static std::string why;
  if (path.empty()) return "empty output name";
  struct stat st;
  const std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "no such folder '" + folder + "'";
    return why.c_str();
  }
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "exists and is not a regular file (left alone)";
    for (const std::string& in : inputs) {
      struct stat si;
      if (stat(in.c_str(), &si) == 0 && si.st_dev == st.st_dev && si.st_ino == st.st_ino)
        return "is the input file (would overwrite it)";
    }
  }
  return nullptr;
}

// An output written under a temporary name in its own folder; Commit
// renames it into place (re-checking that only a regular file or nothing is
// replaced). Destroyed without a Commit, it removes what it wrote.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The stream to write, or null (why() says why).
  FILE* Open() {
    temp_ = path_ + ".XXXXXX";
    int fd = mkstemp(&temp_[0]);
    if (fd < 0) {
      why_ = std::string("cannot create a file in its folder: ") + std::strerror(errno);
      temp_.clear();
      return nullptr;
    }
    fchmod(fd, 0666 & ~CurrentUmask());
    file_ = fdopen(fd, "wb");
    if (!file_) {
      close(fd);
      why_ = std::strerror(errno);
    }
    return file_;
  }
  // The temporary name, for a writer that opens the file by name itself
  // (after CloseStream).
  const std::string& TempPath() const { return temp_; }
  void CloseStream() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  // Closes the stream, checking that every byte reached the file; 1, or 0
  // with why() set and the temporary file gone. A writer of several files
  // finishes them all before it commits any, so that a full disk leaves
  // the old set whole.
  int Finish() {
    if (temp_.empty()) return 0;
    if (!file_) return 1;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const int flushErrno = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
      why_ = std::string("write failed: ") + std::strerror(flushErrno ? flushErrno : errno ? errno : EIO);
      Discard();
      return 0;
    }
    return 1;
  }
  // Finishes and renames into place; 1, or 0 with why() set.
  int Commit() {
    if (!Finish()) return 0;
    struct stat st;
    if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      why_ = "exists and is not a regular file (left alone)";
      Discard();
      return 0;
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      why_ = std::string("cannot rename into place: ") + std::strerror(errno);
      Discard();
      return 0;
    }
    temp_.clear();
    return 1;
  }
  void Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
  }
  const std::string& why() const { return why_; }

 private:
  static mode_t CurrentUmask() {
    mode_t m = umask(0);
    umask(m);
    return m;
  }
  std::string path_, temp_, why_;
  FILE* file_ = nullptr;
};

// Keeps what a library layer prints (on either stream) off the terminal
// while it lives, unless -v was given (or always, for work whose messages
// would only mislead).
class QuietLibrary {
 public:
  explicit QuietLibrary(bool always = false) {
    if (Current().verbose && !always) return;
    std::fflush(stdout);
    std::fflush(stderr);
    int null = open("/dev/null", O_WRONLY);
    if (null < 0) return;
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~QuietLibrary() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedOut_ >= 0) {
      dup2(savedOut_, 1);
      close(savedOut_);
    }
    if (savedErr_ >= 0) {
      dup2(savedErr_, 2);
      close(savedErr_);
    }
  }
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;

 private:
  int savedOut_ = -1, savedErr_ = -1;
};

}  // namespace tool
