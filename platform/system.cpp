#include "platform/system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/window.h"

extern char** environ;

namespace {

struct SystemState {
  int lockFd = -1;
  int listenFd = -1;
  bool lockHeld = false;  // also true when no lock could be made at all
  std::string socketPath;
  std::vector<std::string> args;  // argv[0] first
  std::string commandLine;
};

SystemState g_sys;

// Written by the signal handler, so of the one type it may write.
volatile sig_atomic_t g_endRequested = 0;  // a SessionEnd, 0 while none

// SIGHUP: the terminal the game was started from went away.
constexpr int kWatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kWatchedCount = int(sizeof kWatchedSignals / sizeof kWatchedSignals[0]);

struct SessionState {
  bool delivered = false;
  bool watching = false;
  struct sigaction previous[kWatchedCount] = {};
  SessionLastWords lastWords = nullptr;
};

SessionState g_session;

void OnTerminationSignal(int) { SessionEndRequest(SessionEnd::Asked); }

bool ValidName(const char* name) {
  if (!name || !*name) return false;
  size_t n = 0;
  for (const char* p = name; *p; ++p, ++n) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok || n >= 64) return false;
  }
  return true;
}

// A folder that only we can write to: ours, a real folder, no group or other
// write bit. $XDG_RUNTIME_DIR normally is one.
bool PrivateFolder(const char* path) {
  if (!path || path[0] != '/') return false;
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

std::string BaseName(const char* name, const char* suffix) {
  return InstanceRuntimeFolder() + "/kestro-" + name + "-" + std::to_string(unsigned(getuid())) + suffix;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void StartListening(const char* name) {
  std::string path = BaseName(name, ".sock");
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return;
  // We hold the lock, so a socket left at this path is a crashed copy's;
  // only ever remove a socket that is ours.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return;
    unlink(path.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  mode_t old = umask(077);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (bound != 0 || listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  g_sys.listenFd = fd;
  g_sys.socketPath = path;
}

bool PeerIsUs(int fd) {
  ucred cred;
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

bool IsReportLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// ---- One running copy ----

std::string InstanceRuntimeFolder() {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (PrivateFolder(xdg)) return xdg;
  return "/tmp";
}

int InstanceAskRunningToFront(const char* name) {
  if (!ValidName(name)) return 0;
  sockaddr_un addr;
  if (!FillAddress(BaseName(name, ".sock"), &addr)) return 0;
  // Non-blocking: a copy that hangs stops accepting, and once its backlog
  // is full a blocking connect would hang this copy with it.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int found = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && PeerIsUs(fd)) {
    // The connection is the request; the byte only makes it visible to a
    // listener that reads. Nothing is awaited: the other copy may be busy.
    const char request = 'F';
    ssize_t sent = send(fd, &request, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;
    found = 1;
  }
  close(fd);
  return found;
}

int InstanceLockAcquire(const char* name) {
  if (!ValidName(name)) return 0;
  if (g_sys.lockHeld) return 1;
  std::string path = BaseName(name, ".lock");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid())) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    // No lock can be made here (a foreign file in the way, no folder): the
    // copy runs unguarded rather than not at all.
    g_sys.lockHeld = true;
    return 1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool busy = errno == EWOULDBLOCK;
    close(fd);
    if (busy) return 0;
    g_sys.lockHeld = true;
    return 1;
  }
  g_sys.lockFd = fd;
  g_sys.lockHeld = true;
  StartListening(name);
  return 1;
}

void InstanceLockRelease() {
  if (g_sys.listenFd >= 0) {
    close(g_sys.listenFd);
    g_sys.listenFd = -1;
    unlink(g_sys.socketPath.c_str());
    g_sys.socketPath.clear();
  }
  if (g_sys.lockFd >= 0) {
    close(g_sys.lockFd);  // the lock goes with the descriptor
    g_sys.lockFd = -1;
  }
  g_sys.lockHeld = false;
}

int InstanceLockHeld() { return g_sys.lockHeld ? 1 : 0; }

void InstanceServicePoll() {
  if (g_sys.listenFd < 0) return;
  for (int served = 0; served < 8; ++served) {
    int fd = accept4(g_sys.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    bool ours = PeerIsUs(fd);
    close(fd);
    if (ours) WindowRaise();
  }
}

// ---- Command line and restart ----

void CommandLineSet(int argc, const char* const* argv) {
  g_sys.args.clear();
  g_sys.commandLine.clear();
  for (int i = 0; argv && i < argc; ++i) {
    if (!argv[i]) break;
    g_sys.args.emplace_back(argv[i]);
    if (i >= 1) {
      if (i > 1) g_sys.commandLine += ' ';
      g_sys.commandLine += argv[i];
    }
  }
}

const char* CommandLineText() { return g_sys.commandLine.c_str(); }

namespace {

// quiet: the child's standard input, output and error are /dev/null.
int Spawn(const char* path, const char* const* argv, bool quiet, int* pid, int* error) {
  if (!path || !argv || !argv[0]) return 0;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return 0;
  // The child starts with no signal blocked and the usual dispositions,
  // whatever the game had set for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (quiet) {
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t child = 0;
  int rc = posix_spawn(&child, path, &files, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (error) *error = rc;
  if (rc != 0) return 0;
  if (pid) *pid = int(child);
  return 1;
}

}  // namespace

int ProcessSpawn(const char* path, const char* const* argv, int* pid) { return Spawn(path, argv, false, pid, nullptr); }

int ProcessRestartSelf(const char* const* args) {
  std::vector<const char*> argv;
  argv.push_back(g_sys.args.empty() ? "kestro" : g_sys.args[0].c_str());
  for (size_t i = 0; args && args[i]; ++i) argv.push_back(args[i]);
  argv.push_back(nullptr);
  return ProcessSpawn("/proc/self/exe", argv.data(), nullptr);
}

// ---- Folders ----

int InstallFolderRead(char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  std::string folder;
  const char* home = getenv("KESTRO_HOME");
  struct stat st;
  if (home && *home && stat(home, &st) == 0 && S_ISDIR(st.st_mode)) {
    folder = home;
  } else {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 0;
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash) return 0;
    *(slash == exe ? slash + 1 : slash) = 0;
    folder = exe;
  }
  if (folder.size() >= size) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return 1;
}

int WorkingFolderSet(const char* path) { return path && *path && chdir(path) == 0 ? 1 : 0; }

int WorkingFolderGet(char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (!getcwd(buffer, size)) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

int FolderWritable(const char* path) {
  if (!path || !*path) return 0;
  std::string probe = std::string(path) + "/.kestro-write-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return 0;
  close(fd);
  unlink(probe.c_str());
  return 1;
}

std::string UserDataFolder(const char* name) {
  if (!name || !*name) return {};
  std::string base;
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (xdg && xdg[0] == '/') base = xdg;
  else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
  else return {};
  const std::string folder = base + "/" + name;
  // Each folder on the way, as mkdir -p makes them; one already there is fine.
  for (size_t at = folder.find('/', 1); ; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (at == std::string::npos) break;
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return folder;
}

// ---- Web pages ----

std::string PageAddress(WebPage page, const char* report) {
  std::string address = std::string("https://") + kWebHost;
  switch (page) {
    case WebPage::Home:
      if (report) return {};
      return address + "/";
    case WebPage::Help:
      if (report) return {};
      return address + "/help/ks";
    case WebPage::MoreGames:
      if (report) return {};
      return address + "/index.php?refering_game=ks";
    case WebPage::ScoreTable: {
      if (!report) return {};
      size_t n = 0;
      while (n <= kScoreReportLetters && report[n] && IsReportLetter(report[n])) ++n;
      if (n != kScoreReportLetters || report[n] != 0) return {};
      return address + "/hisco.php?sc=" + std::string(report, n);
    }
  }
  return {};
}

int PageOpen(WebPage page, const char* report, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  std::string address = PageAddress(page, report);
  if (address.empty()) {
    *why = "the address was refused";
    return 0;
  }
  return Backend().UrlOpen(address.c_str(), why) ? 1 : 0;
}

int PageOpenerReady(std::string* why) {
  std::string ignored;
  return Backend().UrlOpenerReady(why ? why : &ignored) ? 1 : 0;
}

namespace {

constexpr char kOpener[] = "xdg-open";

std::string FindOnPath(const char* name) {
  const char* path = getenv("PATH");
  std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    start = end + 1;
    // Never a program from the working folder (the game's data) or one
    // relative to it.
    if (dir.empty() || dir[0] != '/') continue;
    const std::string file = dir + "/" + name;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return file;
  }
  return {};
}

std::string OpenerFailure(int status) {
  if (WIFSIGNALED(status)) return std::string(kOpener) + " was stopped by signal " + std::to_string(WTERMSIG(status));
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string text = std::string(kOpener) + " failed with status " + std::to_string(code);
  // Its documented statuses.
  if (code == 3) text += " (no program to open web pages is set up)";
  if (code == 4) text += " (the browser could not open it)";
  return text;
}

}  // namespace

int DesktopOpenerFound(std::string* why) {
  if (!FindOnPath(kOpener).empty()) return 1;
  if (why) *why = std::string("no program to open web pages was found (") + kOpener + " is not installed)";
  return 0;
}

int DesktopOpen(const char* address, std::string* why) {
  std::string ignored;
  if (!why) why = &ignored;
  const std::string opener = FindOnPath(kOpener);
  if (opener.empty()) return DesktopOpenerFound(why);
  if (!address || !*address) {
    *why = "no address to open";
    return 0;
  }
  const char* argv[] = {kOpener, address, nullptr};
  int pid = 0, error = 0;
  if (!Spawn(opener.c_str(), argv, true, &pid, &error)) {
    *why = std::string(kOpener) + " could not be started: " + std::strerror(error);
    return 0;
  }
  // The opener hands the address on and ends; what it says is the only word
  // on whether the page opens. Real time, whatever clock the game runs on:
  // this waits for a real process.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DesktopOpenWaitMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_t(pid), &status, WNOHANG);
    if (done == pid_t(pid)) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 1;
      *why = OpenerFailure(status);
      return 0;
    }
    if (done < 0 && errno != EINTR) return 1;  // reaped elsewhere: nothing more to learn
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still busy: it runs the browser in its own place, which is success as
  // far as anyone can tell. It is reaped whenever it ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid_t(pid), &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 1;
}

// ---- The end of the session ----

void SessionSignalsWatch() {
  if (g_session.watching) return;
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // The handler goes with the first signal: a second one ends the program
  // as it always did, should the orderly quit hang.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int i = 0; i < kWatchedCount; ++i) {
    sigaction(kWatchedSignals[i], &action, &g_session.previous[i]);
    // A signal the program was started to ignore (nohup, a background job)
    // stays ignored.
    if (g_session.previous[i].sa_handler == SIG_IGN) sigaction(kWatchedSignals[i], &g_session.previous[i], nullptr);
  }
  g_session.watching = true;
}

void SessionEndRequest(SessionEnd reason) {
  if (g_endRequested == 0) g_endRequested = sig_atomic_t(reason);
}

void SessionEndPoll() {
  const sig_atomic_t reason = g_endRequested;
  if (reason == 0 || g_session.delivered || !WindowExists(kMainWindow)) return;
  if (PostMessage(kMainWindow, WM_ENDSESSION, 1, LParam(reason))) g_session.delivered = true;
}

void SessionSetLastWords(SessionLastWords lastWords) { g_session.lastWords = lastWords; }

void SessionLost(const char* why) {
  // The last words may meet the dead connection again (a report that ends
  // up in it): the second time round nothing more is tried.
  static volatile sig_atomic_t entered = 0;
  if (!entered) {
    entered = 1;
    if (SessionLastWords words = g_session.lastWords) words(why ? why : "");
    InstanceLockRelease();
  }
  std::fflush(nullptr);
  _exit(0);
}

void SystemReset() {
  InstanceLockRelease();
  g_sys.args.clear();
  g_sys.commandLine.clear();
  if (g_session.watching) {
    for (int i = 0; i < kWatchedCount; ++i) sigaction(kWatchedSignals[i], &g_session.previous[i], nullptr);
  }
  g_session = SessionState{};
  g_endRequested = 0;
}
