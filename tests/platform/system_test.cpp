/*
 * Tests the process-level services against the real system: the single-instance lock and its
 * request to come to the front, the command line, restarting, folders and web pages. The instance
 * tests use real lock files and sockets under names unique to the process, and remove the lock
 * files themselves. Opened pages and window raises are instead read from the fixture's headless
 * state. Several tests change process-wide state, such as the environment or the working folder,
 * and have to put it back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform_fixture.h"

namespace {

// The process id keeps test runs that share a machine from taking each other's locks.
std::string UniqueName(const char* what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

// Has to match the name the lock code builds, user id included; otherwise the test would hold or
// remove a different file.
std::string LockPath(const std::string& name) {
  return InstanceRuntimeFolder() + "/kestro-" + name + "-" + std::to_string(getuid()) + ".lock";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

class SystemTest : public PlatformTest {
 protected:
  void TearDown() override {
    SystemReset();
    PlatformTest::TearDown();
  }
};

TEST_F(SystemTest, SecondCopyAsksTheFirstToComeToTheFront) {
  std::string name = UniqueName("front");
  EXPECT_EQ(InstanceAskRunningToFront(name.c_str()), 0);  // nobody yet
  ASSERT_EQ(InstanceLockAcquire(name.c_str()), 1);
  EXPECT_EQ(InstanceLockHeld(), 1);

  Drain();
  // Starts from a minimized window, so that the request has a visible effect to check.
  WindowShow(kMainWindow, WindowShowCommand::Minimize);
  // This process plays both copies, so the request has to return before it is served: the raise
  // only happens in the Drain that follows.
  EXPECT_EQ(InstanceAskRunningToFront(name.c_str()), 1);
  Drain();  // the message retrieval serves the request
  EXPECT_EQ(headless.raises, 1);
  EXPECT_EQ(WindowIsMinimized(kMainWindow), 0);
  EXPECT_EQ(InputIsActive(), 1);

  InstanceLockRelease();
  EXPECT_EQ(InstanceAskRunningToFront(name.c_str()), 0);
  struct stat st;
  // Releasing the lock also removes the socket, so a later copy finds nobody to ask.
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
  // The address has a fixed-size path field; strictly less leaves room for the terminating NUL
  // copied below.
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  std::vector<int> held;
  for (int i = 0; i < 64; ++i) {
    // Non-blocking, so that a full backlog makes connect fail and ends the loop instead of hanging
    // the test. The sockets stay open in held to keep their places taken.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
  }
  // A second copy asks in a child, so that a hang shows as a timeout.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // If the request hangs, the alarm signal kills the child and WIFEXITED is false. _exit leaves
    // without running the parent's test cleanup in the copy.
    alarm(5);
    InstanceAskRunningToFront(name.c_str());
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
  int other = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  // An flock belongs to the open file, not to the process, so a second open of the same path
  // conflicts even within this one.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // another copy holds it
  EXPECT_EQ(InstanceLockAcquire(name.c_str()), 0);
  EXPECT_EQ(InstanceLockHeld(), 0);
  close(other);  // the other copy ended (or crashed)
  EXPECT_EQ(InstanceLockAcquire(name.c_str()), 1);
  InstanceLockRelease();
  unlink(path.c_str());
}

TEST_F(SystemTest, LockNamesAreChecked) {
  // The name becomes part of a file path, so separators and other special characters are refused,
  // as are empty, null and overlong names.
  for (const char* bad : {"", "../x", "a b", "semi;colon", "slash/name"}) EXPECT_EQ(InstanceLockAcquire(bad), 0) << bad;
  EXPECT_EQ(InstanceLockAcquire(nullptr), 0);
  EXPECT_EQ(InstanceLockAcquire(std::string(65, 'a').c_str()), 0);
  EXPECT_EQ(InstanceAskRunningToFront("../x"), 0);
}

TEST_F(SystemTest, CommandLineIsTheTextAfterTheProgramName) {
  const char* argv[] = {"/usr/games/kestro", "/0", "/R", nullptr};
  CommandLineSet(3, argv);
  EXPECT_STREQ(CommandLineText(), "/0 /R");
  CommandLineSet(1, argv);
  EXPECT_STREQ(CommandLineText(), "");
}

// Started by the restart test as a copy of this program: writes its argument
// vector, NUL separated, to the file the parent names.
TEST(SystemChild, WritesItsArguments) {
  // The variable is the switch: in an ordinary run it is unset and the test skips itself.
  const char* out = getenv("KESTRO_TEST_CHILD_OUT");
  if (!out) GTEST_SKIP() << "only runs as the child of the restart test";
  std::string cmdline = ReadFile("/proc/self/cmdline");
  std::ofstream(out, std::ios::binary) << cmdline;
}

TEST_F(SystemTest, RestartSpawnsOurOwnExecutableWithoutAShell) {
  std::string out = "/tmp/" + UniqueName("restart") + ".out";
  unlink(out.c_str());
  // Set before the restart so that the child inherits it.
  setenv("KESTRO_TEST_CHILD_OUT", out.c_str(), 1);
  // Only the program name may reach the child; the old argument must not, as the expected text
  // shows.
  const char* argv[] = {"kestro-again", "--ignored", nullptr};
  CommandLineSet(2, argv);
  // The filter makes the child run just the test above. A shell would split or expand the last
  // argument, so its unchanged arrival shows that none was involved.
  const char* args[] = {"--gtest_filter=SystemChild.*", "/R", "a b; touch /tmp/never-$(id -u)", nullptr};
  ASSERT_EQ(ProcessRestartSelf(args), 1);
  int status = 0;
  ASSERT_GT(wait(&status), 0);
  unsetenv("KESTRO_TEST_CHILD_OUT");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string got = ReadFile(out);
  unlink(out.c_str());
  // Joined piece by piece because a single literal would be cut at its first NUL when converted to
  // a string.
  std::string want = std::string("kestro-again") + '\0' + "--gtest_filter=SystemChild.*" + '\0' + "/R" + '\0' +
                     "a b; touch /tmp/never-$(id -u)" + '\0';
  EXPECT_EQ(got, want);
  EXPECT_EQ(ProcessSpawn("/nonexistent/program", args, nullptr), 0);
  EXPECT_EQ(ProcessSpawn("/bin/true", nullptr, nullptr), 0);
}

TEST_F(SystemTest, InstallFolderFromTheEnvironmentThenTheExecutable) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink does not terminate its result, which is why one byte was held back above.
  exe[n] = 0;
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
  EXPECT_EQ(InstallFolderRead(buffer, exeFolder.size()), 0);  // no room for the NUL
  // A refusal also empties the buffer, so the folder from the previous call does not linger in it.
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
  // The working folder belongs to the whole process, so later tests need the old one back.
  ASSERT_EQ(WorkingFolderSet(before), 1);
}

TEST_F(SystemTest, OnlyTheGamesOwnPagesOpen) {
  const std::string host = std::string("https://") + kWebHost;
  std::string letters(kScoreReportLetters, 'a');
  // Repeats a mix of capitals, small letters and digits up to exactly the required length.
  for (size_t i = 0; i < letters.size(); ++i) letters[i] = "Ab3Zq9"[i % 6];

  struct Case {
    WebPage page;
    std::string report;
    bool nullReport;
    std::string address;  // empty: refused
  };
  // The bad reports drop one letter before adding a character, so their length is right and only
  // that character can cause the refusal.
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
    headless.pagesOpened.clear();
    EXPECT_EQ(PageOpen(c.page, report), c.address.empty() ? 0 : 1);
    if (c.address.empty())
      EXPECT_TRUE(headless.pagesOpened.empty());
    else
      EXPECT_EQ(headless.pagesOpened, std::vector<std::string>{c.address});
  }
  // The address is valid here, so the 0 comes from the failed start alone.
  headless.urlResult = 0;
  EXPECT_EQ(PageOpen(WebPage::Help, nullptr), 0);  // the browser could not be started
}
