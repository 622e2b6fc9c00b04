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
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/backend.h"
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

int ProcessSpawn(const char* path, const char* const* argv, int* pid) {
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
  pid_t child = 0;
  int rc = posix_spawn(&child, path, nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return 0;
  if (pid) *pid = int(child);
  return 1;
}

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

int PageOpen(WebPage page, const char* report) {
  std::string address = PageAddress(page, report);
  if (address.empty()) return 0;
  return Backend().UrlOpen(address.c_str()) ? 1 : 0;
}

void SystemReset() {
  InstanceLockRelease();
  g_sys.args.clear();
  g_sys.commandLine.clear();
}
