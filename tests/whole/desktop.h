// The real game on a private X server, for the tests of the SDL game: an
// Xvfb of its own on a free display, copies of the game each in a folder of
// their own (a copy of the sample data, a private runtime folder, a data
// home), driven as a player drives them (xdotool keys and clicks, signals,
// a window closed or killed from outside) and looked at (xwd pictures,
// the score file).
//
// Without Xvfb, xdotool or xwd the tests skip, saying which is missing;
// under CI=true a missing tool is a failure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// The path of a program on $PATH, empty when there is none.
std::string FindProgram(const std::string& name);
// The tools the tests need that are missing, named; empty when all are there.
std::string MissingTools();

// 0x00RRGGBB pixels, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// A picture of xwd's format (ZPixmap, 24 or 32 bits per pixel, any masks).
bool ParseXwd(const std::string& bytes, Picture* out);
bool ReadPng(const std::string& path, Picture* out);
bool WritePng(const std::string& path, const Picture& picture);

// How the game's screen of w x h sits in a window of W x H: scaled evenly to
// fit, centred (as the SDL backend draws it).
struct Letterbox {
  double scale = 1, left = 0, top = 0;
};
Letterbox Fit(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// How far the window's picture is from the screen's: each screen pixel is
// read at its centre in the window. A pixel differs when a channel is off by
// more than the tolerance; `worstRow` is the row with the most of them.
struct PictureDiff {
  long differing = 0, total = 0;
  int worstRow = -1;
  long worstRowCount = 0;
  int worstColumn = -1;
  long worstColumnCount = 0;
  std::string Describe() const;
};
PictureDiff Compare(const Picture& screen, const Picture& window, int tolerance);
// The screen as the window shows it, read back at the screen's size.
Picture Unscale(const Picture& window, int screenWidth, int screenHeight);
// A picture to look at: the pixels that differ in red on a dimmed copy.
Picture DiffPicture(const Picture& screen, const Picture& window, int tolerance);

// A child process, ended (SIGKILL) with the test if the test dies.
struct Spawned {
  int pid = -1;
};
// env: NAME=VALUE strings, the whole environment of the child.
Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
              const std::string& output);
// The exit status (0..255), 128 + the signal for a child killed by one, or
// -1 when it had not ended within timeoutMs.
int WaitExit(int pid, int timeoutMs);
// Runs a program to its end: its status; its standard output in *out.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr, int timeoutMs = 20000);

// An Xvfb of this test's own at 1280 x 1024 x 24 on a display nobody uses.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool Up() const { return pid_ > 0; }
  const std::string& Display() const { return display_; }
  const std::string& Failure() const { return failure_; }
  // The tools' environment names this display.
  std::string Xdotool(const std::vector<std::string>& args, int* status = nullptr) const;
  Picture Screenshot() const;
  // WM_DELETE_WINDOW to the window, as a window manager's close button sends.
  bool SendCloseRequest(unsigned long window) const;

 private:
  int pid_ = -1;
  std::string display_, failure_;
};

// The score file's fields the tests read.
struct ScoreFileView {
  bool present = false;
  int32_t resolution = -1, depth = -1;
  int32_t continueLives = 0, continueWave = 0, continueMission = 0, continueMissionCounter = 0;
};

// One copy of the game in a folder of its own.
class GameCopy {
 public:
  GameCopy(const XServer& x, const std::string& name);
  ~GameCopy();
  GameCopy(const GameCopy&) = delete;
  GameCopy& operator=(const GameCopy&) = delete;

  // A score file asking for this mode (resolution and depth indices) before
  // the start.
  void StoreMode(int32_t resolution, int32_t depth);
  // The game's $PATH (the test's own unless set).
  void SetPath(const std::string& path) { path_ = path; }
  const std::string& Folder() const { return root_; }

  bool Start(const std::vector<std::string>& args = {});
  int Pid() const { return pid_; }
  // The game's window (by its process) once it is shown: 0 when none came.
  unsigned long Window(int timeoutMs = 15000);
  // The window of the game's title made by another process than `notPid`
  // (the copy a restart started): its window and process.
  unsigned long OtherWindow(int notPid, int* pid, int timeoutMs = 20000);
  void TakeOver(int pid) { pid_ = pid; }

  void Key(const std::string& keys) const;
  // A click at a point of the 800 x 600 design space on a screen of w x h.
  void ClickDesign(int designX, int designY, int screenWidth, int screenHeight);
  // A click at a point of the game's screen of w x h.
  void ClickScreen(int x, int y, int screenWidth, int screenHeight);
  void Signal(int signal) const;
  bool Alive() const;
  int WaitExit(int timeoutMs = 15000);
  std::string Errors() const;
  ScoreFileView ScoreFile() const;
  void WindowSize(int* width, int* height);

 private:
  const XServer& x_;
  std::string root_, path_;
  int pid_ = -1;
  unsigned long window_ = 0;
};

// The pictures kestro-headless shows in a mode ("800x600x16") at the game
// times given, the start-up picture dismissed by a key at 500 ms.
struct Shot {
  int atMs;
  std::string path;
};
bool HeadlessShots(const std::string& mode, const std::vector<Shot>& shots);

// Where the pictures of a failed comparison are kept.
std::string KeepFolder();

}  // namespace desktop
