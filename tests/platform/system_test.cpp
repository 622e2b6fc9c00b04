/*
 * Exercises the program's dealings with the operating system for real: lock files and sockets,
 * child processes, signals, environment variables and the working folder. Window and browser
 * effects are instead read from the fixture's headless backend, where requests and signals take
 * effect once Drain has run the message loop. Child processes stand in where a call could hang or
 * would end the program, and they report through exit statuses and files. Names carry the process
 * id so that runs side by side do not meet. Since the environment and the working folder belong to
 * the whole process, tests put back what they change there.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform_fixture.h"

namespace {

std::string UniqueName(const char* what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

// Has to match the path that InstanceLockAcquire uses, because a test takes this very file first
// and expects the lock to be refused. The socket next to it differs only in its ending.
std::string LockPath(const std::string& name) {
  return InstanceRuntimeFolder() + "/kestro-" + name + "-" + std::to_string(getuid()) + ".lock";
}

// Binary and by stream buffer, so NUL bytes survive. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

class SystemTest : public PlatformTest {
 protected:
  // The system layer is reset first, while the fixture's window and backend still stand.
  void TearDown() override {
    SystemReset();
    PlatformTest::TearDown();
  }
};

// One process plays both copies: it holds the lock and then asks itself. The request is accepted
// at once, but the window only comes up when the messages are drained.
TEST_F(SystemTest, SecondCopyAsksTheFirstToComeToTheFront) {
  std::string name = UniqueName("front");
  EXPECT_EQ(InstanceAskRunningToFront(name.c_str()), 0);  // nobody yet
  ASSERT_EQ(InstanceLockAcquire(name.c_str()), 1);
  EXPECT_EQ(InstanceLockHeld(), 1);

  Drain();
  WindowShow(kMainWindow, WindowShowCommand::Minimize);
  EXPECT_EQ(InstanceAskRunningToFront(name.c_str()), 1);
  Drain();  // the message retrieval serves the request
  EXPECT_EQ(headless.raises, 1);
  EXPECT_EQ(WindowIsMinimized(kMainWindow), 0);
  EXPECT_EQ(InputIsActive(), 1);

  InstanceLockRelease();
  EXPECT_EQ(InstanceAskRunningToFront(name.c_str()), 0);
  struct stat st;
  // Releasing the lock also removes the socket; lstat failing shows that no entry is left. The
  // lock file is deleted by the test itself.
  EXPECT_NE(lstat((InstanceRuntimeFolder() + "/kestro-" + name + "-" + std::to_string(getuid()) + ".sock").c_str(), &st), 0);
  unlink(LockPath(name).c_str());
}

TEST_F(SystemTest, AskingAHungCopyNeverBlocks) {
  std::string name = UniqueName("hung");
  ASSERT_EQ(InstanceLockAcquire(name.c_str()), 1);
  // The first copy stops serving requests: fill its backlog.
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock = InstanceRuntimeFolder() + "/kestro-" + name + "-" + std::to_string(getuid()) + ".sock";
  // The path and its NUL must fit the fixed array in the socket address, or the copy below would
  // run past it.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  std::vector<int> held;
  // Nothing drains messages here, so connections pile up unaccepted. Being non-blocking, a connect
  // to a full backlog fails instead of waiting, and that ends the loop.
  for (int i = 0; i < 64; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
  }
  // A second copy asks in a child, so that a hang shows as a timeout.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGALRM kills a child that hangs, so it shows as signalled and not as exited. The answer to
    // the request does not matter, only that it returns.
    alarm(5);
    InstanceAskRunningToFront(name.c_str());
    // Leaves without running the exit handlers and flushing the buffers that the child inherited
    // from the test program.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the request blocked on a copy that does not accept";
  for (int fd : held) close(fd);
  InstanceLockRelease();
  unlink(LockPath(name).c_str());
}

TEST_F(SystemTest, LockHeldElsewhereRefusesThisCopy) {
  std::string name = UniqueName("lock");
  std::string path = LockPath(name);
  // flock belongs to the open file, not to the process, so a descriptor opened separately
  // conflicts just as another program's would.
  int other = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // another copy holds it
  EXPECT_EQ(InstanceLockAcquire(name.c_str()), 0);
  EXPECT_EQ(InstanceLockHeld(), 0);
  // Closing the only descriptor drops the lock although the file stays. What counts is the lock
  // and not the existence of the file, so a crash leaves nothing that blocks the next start.
  close(other);  // the other copy ended (or crashed)
  EXPECT_EQ(InstanceLockAcquire(name.c_str()), 1);
  InstanceLockRelease();
  unlink(path.c_str());
}

// The name becomes part of a path, so separators, blanks and punctuation are refused, as are null,
// an empty name and 65 letters. Asking applies the check as well as locking.
TEST_F(SystemTest, LockNamesAreChecked) {
  for (const char* bad : {"", "../x", "a b", "semi;colon", "slash/name"}) EXPECT_EQ(InstanceLockAcquire(bad), 0) << bad;
  EXPECT_EQ(InstanceLockAcquire(nullptr), 0);
  EXPECT_EQ(InstanceLockAcquire(std::string(65, 'a').c_str()), 0);
  EXPECT_EQ(InstanceAskRunningToFront("../x"), 0);
}

TEST_F(SystemTest, CommandLineIsTheTextAfterTheProgramName) {
  const char* argv[] = {"/usr/games/kestro", "/0", "/R", nullptr};
  CommandLineSet(3, argv);
  EXPECT_STREQ(CommandLineText(), "/0 /R");
  // The same array with a count of one: the count decides how far it is read, and the earlier text
  // is replaced.
  CommandLineSet(1, argv);
  EXPECT_STREQ(CommandLineText(), "");
}

// Started by the restart test as a copy of this program: writes its argument
// vector, NUL separated, to the file the parent names.
TEST(SystemChild, WritesItsArguments) {
  const char* out = getenv("KESTRO_TEST_CHILD_OUT");
  // In an ordinary run the variable is not set and the test skips itself.
  if (!out) GTEST_SKIP() << "only runs as the child of the restart test";
  std::string cmdline = ReadFile("/proc/self/cmdline");
  std::ofstream(out, std::ios::binary) << cmdline;
}

TEST_F(SystemTest, RestartSpawnsOurOwnExecutableWithoutAShell) {
  std::string out = "/tmp/" + UniqueName("restart") + ".out";
  unlink(out.c_str());
  setenv("KESTRO_TEST_CHILD_OUT", out.c_str(), 1);
  // Only the first entry carries over, as the new process's own name; "--ignored" must not turn up
  // in its arguments.
  const char* argv[] = {"kestro-again", "--ignored", nullptr};
  CommandLineSet(2, argv);
  // The filter keeps the child to the one test that writes its arguments. The last argument would
  // be split and run by a shell, so it must arrive unchanged.
  const char* args[] = {"--gtest_filter=SystemChild.*", "/R", "a b; touch /tmp/never-$(id -u)", nullptr};
  ASSERT_EQ(ProcessRestartSelf(args), 1);
  int status = 0;
  // The restarted copy is a child of this process, so it can be waited for, and its output is
  // complete before it is read.
  ASSERT_GT(wait(&status), 0);
  unsetenv("KESTRO_TEST_CHILD_OUT");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string got = ReadFile(out);
  unlink(out.c_str());
  // The NULs are appended one at a time, since a literal holding them would be cut at the first
  // when made into a string. The kernel ends each argument with one, the last included.
  std::string want = std::string("kestro-again") + '\0' + "--gtest_filter=SystemChild.*" + '\0' + "/R" + '\0' +
                     "a b; touch /tmp/never-$(id -u)" + '\0';
  EXPECT_EQ(got, want);
  // A program that cannot be started is reported to the caller as 0, and so is a missing argument
  // list.
  EXPECT_EQ(ProcessSpawn("/nonexistent/program", args, nullptr), 0);
  EXPECT_EQ(ProcessSpawn("/bin/true", nullptr, nullptr), 0);
}

TEST_F(SystemTest, InstallFolderFromTheEnvironmentThenTheExecutable) {
  char exe[4096];
  // readlink writes no NUL, hence the byte kept free and the terminator set by hand.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  // Takes the characters before the last slash, so the folder has no trailing one.
  std::string exeFolder(exe, std::string(exe).rfind('/'));

  char buffer[260];
  setenv("KESTRO_HOME", "/tmp", 1);
  ASSERT_EQ(InstallFolderRead(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "/tmp");
  setenv("KESTRO_HOME", "/nonexistent/kestro", 1);  // not a folder: the executable's
  ASSERT_EQ(InstallFolderRead(buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), exeFolder);
  unsetenv("KESTRO_HOME");
  ASSERT_EQ(InstallFolderRead(buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), exeFolder);
  // The size equals the length of the path, one short of what it needs. The buffer is then
  // emptied, not left with a shortened path.
  EXPECT_EQ(InstallFolderRead(buffer, exeFolder.size()), 0);  // no room for the NUL
  EXPECT_STREQ(buffer, "");
}

TEST_F(SystemTest, WorkingFolderFollowsChdir) {
  char before[4096], now[4096];
  ASSERT_EQ(WorkingFolderGet(before, sizeof before), 1);
  ASSERT_EQ(WorkingFolderSet("/"), 1);
  ASSERT_EQ(WorkingFolderGet(now, sizeof now), 1);
  EXPECT_STREQ(now, "/");
  EXPECT_EQ(WorkingFolderSet("/nonexistent/folder"), 0);
  EXPECT_EQ(WorkingFolderSet(""), 0);
  // Back to where the test began, because later tests share the working folder.
  ASSERT_EQ(WorkingFolderSet(before), 1);
}

TEST_F(SystemTest, OnlyTheGamesOwnPagesOpen) {
  const std::string host = std::string("https://") + kWebHost;
  std::string letters(kScoreReportLetters, 'a');
  // Capitals, small letters and digits in turn, at exactly the length a report must have.
  for (size_t i = 0; i < letters.size(); ++i) letters[i] = "Ab3Zq9"[i % 6];

  struct Case {
    // A null report and an empty one are different inputs, and a std::string cannot be null, so a
    // flag tells them apart.
    WebPage page;
    std::string report;
    bool nullReport;
    std::string address;  // empty: refused
  };
  // The bad reports drop one letter before adding the bad character. Their length stays right, so
  // it is the character that gets them refused.
  const Case cases[] = {
      {WebPage::Home, "", true, host + "/"},
      {WebPage::Help, "", true, host + "/help/ks"},
      {WebPage::MoreGames, "", true, host + "/index.php?refering_game=ks"},
      {WebPage::ScoreTable, letters, false, host + "/hisco.php?sc=" + letters},
      {WebPage::ScoreTable, "", true, ""},
      {WebPage::ScoreTable, letters.substr(1), false, ""},
      {WebPage::ScoreTable, letters + "a", false, ""},
      {WebPage::ScoreTable, letters.substr(1) + "&", false, ""},
      {WebPage::ScoreTable, letters.substr(1) + "/", false, ""},
      {WebPage::ScoreTable, letters.substr(1) + " ", false, ""},
      {WebPage::ScoreTable, letters.substr(1) + "\xC3", false, ""},
      {WebPage::Help, "x", false, ""},  // no text rides on the fixed pages
  };
  for (const Case& c : cases) {
    const char* report = c.nullReport ? nullptr : c.report.c_str();
    EXPECT_EQ(PageAddress(c.page, report), c.address) << c.report;
    // Emptied for each case, so that a refused page can be shown to have opened nothing.
    headless.pagesOpened.clear();
    EXPECT_EQ(PageOpen(c.page, report), c.address.empty() ? 0 : 1);
    if (c.address.empty())
      EXPECT_TRUE(headless.pagesOpened.empty());
    else
      EXPECT_EQ(headless.pagesOpened, std::vector<std::string>{c.address});
  }
  headless.urlResult = 0;
  EXPECT_EQ(PageOpen(WebPage::Help, nullptr), 0);  // the browser could not be started
}

namespace {

// A fake xdg-open in a folder of its own, first on $PATH while it lives: it
// writes its arguments (one per line) next to itself and then runs `body`.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& body) {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char dir[] = "/tmp/kestro-opener-XXXXXX";
    folder_ = mkdtemp(dir) ? dir : "";
    // The arguments are written before the body runs, so they are there even when the body kills
    // the script.
    const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + Args() + "\"\n" + body +
                               "\n";
    std::ofstream(folder_ + "/xdg-open") << script;
    chmod((folder_ + "/xdg-open").c_str(), 0755);
    const char* path = getenv("PATH");
    oldPath_ = path ? path : "";
    // Put in front of the old list, not in its place, so the script still finds programs such as
    // sleep.
    setenv("PATH", (folder_ + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() {
    setenv("PATH", oldPath_.c_str(), 1);
    unlink((folder_ + "/xdg-open").c_str());
    unlink(Args().c_str());
    // rmdir only removes an empty folder, so both files have to go first.
    rmdir(folder_.c_str());
  }
  std::string Args() const { return folder_ + "/args"; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_, oldPath_;
};

}  // namespace

TEST_F(SystemTest, DesktopOpenerTellsWhetherThePageOpened) {
  // The address reaches the opener as one argument, no shell in between.
  const std::string address = PageAddress(WebPage::MoreGames, nullptr) + "&x=$(id) 'y'";
  const struct {
    const char* body;
    int opened;
    const char* why;  // part of the reason given
  } cases[] = {
      {"exit 0", 1, ""},
      {"exit 3", 0, "status 3 (no program to open web pages"},
      {"exit 4", 0, "status 4"},
      {"kill -KILL $$", 0, "signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    FakeOpener opener(c.body);
    std::string why;
    EXPECT_EQ(DesktopOpenerFound(&why), 1);
    EXPECT_EQ(DesktopOpen(address.c_str(), &why), c.opened);
    if (!c.opened) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    EXPECT_EQ(ReadFile(opener.Args()), address + "\n");
  }
}

TEST_F(SystemTest, DesktopOpenerStillBusyCountsAsOpened) {
  // xdg-open runs some browsers in its own place until they end.
  FakeOpener opener("exec sleep 5");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(DesktopOpen("https://example.invalid/", nullptr), 1);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The opener outlives the wait, so the call has to use up the full waiting time before it may
  // count the page as opened.
  EXPECT_GE(waited, std::chrono::milliseconds(DesktopOpenWaitMs));
  EXPECT_LT(waited, std::chrono::milliseconds(DesktopOpenWaitMs + 2000));
}

TEST_F(SystemTest, NoDesktopOpenerIsSaidBeforeAnythingStarts) {
  FakeOpener opener("exit 0");
  const char* path = getenv("PATH");
  // Copied, because changing the variable can invalidate the pointer that getenv returned.
  const std::string saved = path ? path : "";
  // Neither missing from $PATH nor found through a relative entry (the
  // working folder holds the game's data, never its programs).
  const std::string previous = std::filesystem::current_path();
  // The working folder now holds an xdg-open that would run, so a search that followed relative
  // entries would find it.
  std::filesystem::current_path(opener.Folder());
  // An empty list, like an empty entry, traditionally means the working folder, so it is tried
  // next to the plain dot.
  for (const char* list : {"/nonexistent", ".:/nonexistent", ""}) {
    SCOPED_TRACE(list);
    setenv("PATH", list, 1);
    std::string why;
    EXPECT_EQ(DesktopOpenerFound(&why), 0);
    EXPECT_NE(why.find("xdg-open is not installed"), std::string::npos) << why;
    // Cleared so that the next check cannot pass on the reason left by the call before.
    why.clear();
    EXPECT_EQ(DesktopOpen("https://example.invalid/", &why), 0);
    EXPECT_NE(why.find("xdg-open is not installed"), std::string::npos) << why;
  }
  std::filesystem::current_path(previous);
  setenv("PATH", saved.c_str(), 1);
  // The script writes this file as its first act, so its absence proves that it was not started.
  EXPECT_NE(access(opener.Args().c_str(), F_OK), 0);  // it never ran
}

TEST_F(SystemTest, TerminationSignalsEndTheSessionOnceInOrder) {
  // A signal the program was started to ignore stays ignored.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old);
  SessionSignalsWatch();
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGINT, &old, nullptr);
  // Forgets the first watch, so the next one installs its handlers from a fresh state.
  SystemReset();

  // Before the main window exists the request waits for it.
  WindowDestroy(kMainWindow);
  SessionSignalsWatch();
  ASSERT_EQ(raise(SIGTERM), 0);  // the test lives on
  // There is no window to tell yet; this drain must not use up the request.
  Drain();
  ASSERT_EQ(WindowCreate("Test", 800, 600, &Proc), 1);
  // Drops the messages of the window's creation, so only what the pending request brings is
  // counted.
  seen.clear();
  Drain();
  ASSERT_EQ(raise(SIGINT), 0);  // a second request: nothing more
  Drain();
  size_t ends = 0;
  for (const Seen& s : seen) {
    // Other messages may arrive as well; only the session's end is counted, and it must come once
    // although two signals were raised.
    if (s.message != WM_ENDSESSION) continue;
    ++ends;
    EXPECT_EQ(s.wParam, 1u);
    EXPECT_EQ(SessionEnd(s.lParam), SessionEnd::Asked);
  }
  EXPECT_EQ(ends, 1u);
  // Should the orderly end hang, the next SIGTERM ends the program as ever.
  sigaction(SIGTERM, nullptr, &now);
  // The first SIGTERM put the default action back. SIGINT kept its handler, which is why raising
  // it above did not end the test.
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  // A closed terminal is a request too; it is still watched.
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL);
}

namespace {
// Global because the last words are a plain function that can carry no state of its own.
std::string g_lastWordsFile;
void WriteLastWords(const char* why) { std::ofstream(g_lastWordsFile) << why; }
}  // namespace

TEST_F(SystemTest, LostWindowSystemRunsTheLastWordsAndEndsWithStatusZero) {
  // In this style gtest starts the program afresh for the dying copy instead of only forking it,
  // so nothing set in memory here reaches it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dying copy runs this test again from the start: it takes the
  // parent's file name from the environment.
  const char* inherited = getenv("KESTRO_TEST_LAST_WORDS");
  // The copy has another process id and would make up another name, so the parent's choice is
  // handed down and taken over.
  g_lastWordsFile = inherited ? inherited : "/tmp/" + UniqueName("lastwords");
  setenv("KESTRO_TEST_LAST_WORDS", g_lastWordsFile.c_str(), 1);
  // Only the parent clears away an old file.
  if (!inherited) unlink(g_lastWordsFile.c_str());
  SessionSetLastWords(WriteLastWords);
  // The empty pattern accepts any error output; the exit status is what counts.
  EXPECT_EXIT(SessionLost("the display went away"), testing::ExitedWithCode(0), "");
  // Written by the copy before it ended and read here by the parent, which shows that the last
  // words ran and were given the reason.
  EXPECT_EQ(ReadFile(g_lastWordsFile), "the display went away");
  unlink(g_lastWordsFile.c_str());
  unsetenv("KESTRO_TEST_LAST_WORDS");
}
