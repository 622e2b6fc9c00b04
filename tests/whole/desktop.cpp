/*
 * Runs the game in a window on a private X server and compares what the window shows with
 * reference pictures. XServer starts Xvfb and puts its display in the environment, which the
 * xdotool and xwd runs then inherit, so it has to come before any of them. GameCopy starts the
 * game in a folder of its own and drives it by keys, clicks and signals. Screenshots pass through
 * ParseXwd and reference files through ReadPng into the same Picture form, and Fit gives the scale
 * and margins by which Compare, Unscale and ClickScreen relate screen pixels to window pixels.
 */
#include "desktop.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/headless/png_file.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string; ScoreFile relies on that when it checks
// the length.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each byte goes through uint8_t first, since a signed char of 0xFF would widen to 0xFFFFFFFF and
// swamp the others. The caller makes sure that four bytes are there.
uint32_t Big32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// The value is put together unsigned and converted last, so FF FF FF FF gives -1.
int32_t Little32(const std::string& b, size_t at) {
  return int32_t(uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
                 (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24));
}

// Overwrites four bytes in place and does not lengthen the string: 1 becomes 01 00 00 00.
void PutLittle32(std::string& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = char(uint8_t(v >> (8 * k)));
}

// A channel of a pixel value by its mask, widened to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // With no bit set, the search for the lowest one would never end properly.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  int bits = 0;
  while ((mask >> (shift + bits)) & 1u) ++bits;
  const uint32_t v = (pixel & mask) >> shift;
  // Mask 0xFF0000 has shift 16 and 8 bits, so pixel 0x123456 gives 0x12. Wider channels keep their
  // top 8 bits.
  if (bits >= 8) return v >> (bits - 8);
  // The top bits are repeated below so that full stays full: 5 bits of 31 give 248 | 7 = 255,
  // where the shift alone would stop at 248.
  return (v << (8 - bits)) | (v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0));
}

// The largest difference of the three channels, not their sum: 0x102030 against 0x10252C differ by
// 0, 5 and 4, giving 5. The top byte is ignored.
int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = std::abs(int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu));
    if (d > worst) worst = d;
  }
  return worst;
}

// Where a screen pixel's centre falls in the window.
void WindowPixel(const Letterbox& box, const Picture& window, int x, int y, int* wx, int* wy) {
  *wx = int(std::floor(box.left + (x + 0.5) * box.scale));
  *wy = int(std::floor(box.top + (y + 0.5) * box.scale));
  // Rounding must not lead outside the picture, because the result is used as an index.
  if (*wx < 0) *wx = 0;
  if (*wy < 0) *wy = 0;
  if (*wx >= window.width) *wx = window.width - 1;
  if (*wy >= window.height) *wy = window.height - 1;
}

// The pointers lead into the caller's strings, which must stay unchanged while the array is in
// use. The null at the end is what exec takes as the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

// In the child, before exec: it goes when the test goes, with the usual
// signal dispositions whatever the test process had.
void ChildSetUp(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no signal will come; the changed parent pid shows
  // it.
  if (getppid() != parent) _exit(127);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  // Blocked signals stay blocked across exec, and a program that inherited a blocked SIGTERM would
  // not react to it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A signal's death follows the shell's convention, so SIGKILL gives 137. No real exit is negative,
// which leaves -1 free for "no status".
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The environment of the tools: the test's own, which names our display.
std::vector<std::string> OwnEnvironment() {
  // Read afresh at each call, so it has the DISPLAY that XServer set.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::stringstream list(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(list, dir, ':')) {
    // An empty entry would mean the current folder; it is passed over.
    if (dir.empty()) continue;
    const std::string file = dir + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
  }
  return {};
}

// Gives a list for a message, such as "Xvfb, xwd", or an empty string when nothing is lacking.
std::string MissingTools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (FindProgram(tool).empty()) missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

bool ParseXwd(const std::string& b, Picture* out) {
  // The fields read below end at byte 80, so this length covers them all. On failure the picture
  // is left as it was, which Screenshot uses to return an empty one.
  if (b.size() < 100) return false;
  const uint32_t headerSize = Big32(b, 0), version = Big32(b, 4), format = Big32(b, 8);
  const uint32_t width = Big32(b, 16), height = Big32(b, 20), byteOrder = Big32(b, 28);
  const uint32_t bitsPerPixel = Big32(b, 44), bytesPerLine = Big32(b, 48);
  const uint32_t red = Big32(b, 56), green = Big32(b, 60), blue = Big32(b, 64), colours = Big32(b, 76);
  // Version 7, ZPixmap, true colour of 24 or 32 bits: what Xvfb's screen gives.
  if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 ||
      width > 16384 || height > 16384)
    return false;
  // The pixels follow the header and a colour table of 12 bytes an entry. The sums are in size_t
  // so that large header values do not wrap at 32 bits.
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  // A row may be longer than its pixels because of padding, but not shorter, and the last row must
  // lie within the data.
  if (bytesPerLine < width * (bitsPerPixel / 8) || data + size_t(bytesPerLine) * height > b.size()) return false;
  out->width = int(width);
  out->height = int(height);
  out->pixels.assign(size_t(width) * height, 0);
  const size_t step = bitsPerPixel / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const size_t row = data + size_t(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t v = 0;
      for (size_t k = 0; k < step; ++k) {
        const uint32_t byte = uint8_t(b[row + x * step + k]);
        // The header is big-endian, but the pixels have their own order: with byteOrder 0 the
        // bytes 30 20 10 00 make 0x00102030, otherwise 00 10 20 30 do.
        v |= byteOrder == 0 ? byte << (8 * k) : byte << (8 * (step - 1 - k));
      }
      out->pixels[size_t(y) * width + x] = (Channel(v, red) << 16) | (Channel(v, green) << 8) | Channel(v, blue);
    }
  }
  return true;
}

bool ReadPng(const std::string& path, Picture* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set before the buffer is sized, as PNG_IMAGE_SIZE depends on it. libpng converts any kind of
  // file to these three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = int(image.width);
  out->height = int(image.height);
  out->pixels.resize(size_t(out->width) * size_t(out->height));
  for (size_t i = 0; i < out->pixels.size(); ++i)
    out->pixels[i] = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
  return true;
}

bool WritePng(const std::string& path, const Picture& p) {
  return !p.pixels.empty() && PngWriteXrgb(path.c_str(), p.pixels.data(), p.width, p.height) == 1;
}

// The smaller scale makes the whole screen fit, and the rest is split into equal margins. For
// 800x600 in 1280x1024 the scales are 1.6 and 1.707, so 1.6 is taken, with left 0 and top (1024 -
// 960) / 2 = 32.
Letterbox Fit(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  if (windowWidth <= 0 || windowHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return {};
  const double sx = double(windowWidth) / screenWidth, sy = double(windowHeight) / screenHeight;
  const double s = sx < sy ? sx : sy;
  return {s, (windowWidth - screenWidth * s) / 2, (windowHeight - screenHeight * s) / 2};
}

std::string PictureDiff::Describe() const {
  std::ostringstream s;
  s << differing << " of " << total << " pixels differ";
  // A negative row or column means that none had a difference, and its part is left out.
  if (worstRow >= 0) s << "; most in row " << worstRow << " (" << worstRowCount << ")";
  if (worstColumn >= 0) s << " and column " << worstColumn << " (" << worstColumnCount << ")";
  return s.str();
}

PictureDiff Compare(const Picture& screen, const Picture& window, int tolerance) {
  PictureDiff d;
  // Nothing is compared here and total is not filled in, so this result is no sign of a match.
  if (screen.pixels.empty() || window.pixels.empty()) return d;
  const Letterbox box = Fit(window.width, window.height, screen.width, screen.height);
  // A column's count is complete only after the last row, so all are kept, while one counter
  // serves for the rows.
  std::vector<long> columns(size_t(screen.width), 0);
  for (int y = 0; y < screen.height; ++y) {
    long row = 0;
    for (int x = 0; x < screen.width; ++x) {
      int wx = 0, wy = 0;
      WindowPixel(box, window, x, y, &wx, &wy);
      // A difference equal to the tolerance still counts as a match.
      if (ChannelDiff(screen.At(x, y), window.At(wx, wy)) > tolerance) {
        ++row;
        ++columns[size_t(x)];
      }
    }
    d.differing += row;
    // Among rows with equal counts the first is kept; the columns below follow the same rule.
    if (row > d.worstRowCount) {
      d.worstRowCount = row;
      d.worstRow = y;
    }
  }
  for (int x = 0; x < screen.width; ++x) {
    if (columns[size_t(x)] > d.worstColumnCount) {
      d.worstColumnCount = columns[size_t(x)];
      d.worstColumn = x;
    }
  }
  d.total = long(screen.width) * screen.height;
  return d;
}

// Takes the one window pixel at each screen pixel's centre, without blending, and so drops the
// margins. An empty window gives an empty picture.
Picture Unscale(const Picture& window, int screenWidth, int screenHeight) {
  Picture p;
  if (window.pixels.empty()) return p;
  const Letterbox box = Fit(window.width, window.height, screenWidth, screenHeight);
  p.width = screenWidth;
  p.height = screenHeight;
  p.pixels.resize(size_t(screenWidth) * size_t(screenHeight));
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      int wx = 0, wy = 0;
      WindowPixel(box, window, x, y, &wx, &wy);
      p.pixels[size_t(y) * size_t(screenWidth) + size_t(x)] = window.At(wx, wy);
    }
  return p;
}

Picture DiffPicture(const Picture& screen, const Picture& window, int tolerance) {
  Picture shown = Unscale(window, screen.width, screen.height);
  for (size_t i = 0; i < shown.pixels.size() && i < screen.pixels.size(); ++i) {
    // Differences become red and the rest the screen at a quarter of its brightness: 0x808080
    // turns into 0x202020. The mask removes bits shifted in from the channel above, as red 1 would
    // otherwise add 0x40 to green.
    if (ChannelDiff(screen.pixels[i], shown.pixels[i]) > tolerance)
      shown.pixels[i] = 0xFF0000u;
    else
      shown.pixels[i] = (screen.pixels[i] >> 2) & 0x3F3F3Fu;
  }
  return shown;
}

// The result tells only that the fork worked: a program that cannot be run shows up later as exit
// status 127. The child changes folder before it opens the output and runs the program, so with a
// folder given both paths should be absolute.
Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
              const std::string& output) {
  // Built before the fork, so that the child need not allocate memory between fork and exec.
  std::vector<char*> args = Pointers(argv), envp = Pointers(env);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ChildSetUp(parent);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    // Appending keeps what earlier runs wrote to the same file.
    const int out = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // execve does not search PATH, hence FindProgram in the callers.
    execve(args[0], args.data(), envp.data());
    // _exit rather than exit: the test's own buffers and exit handlers must not run a second time
    // in the child.
    _exit(127);
  }
  return {int(pid)};
}

// Gives the decoded status, or -1 if the time ran out or the process is no child to wait for. A
// status can be collected only once, so a second call for the same pid gives -1. A timeout of 0
// looks once without sleeping.
int WaitExit(int pid, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_t(pid), &status, WNOHANG);
    if (done == pid_t(pid)) return DecodeStatus(status);
    if (done < 0) return -1;
    if (Clock::now() >= deadline) return -1;
    Pause(10);
  }
}

int Run(const std::vector<std::string>& argv, std::string* out, int timeoutMs) {
  char name[] = "/tmp/kestro-desktop-out-XXXXXX";
  // Output goes to a file because a child could fill a pipe and block while this process merely
  // waits for it to end.
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  close(fd);
  const Spawned child = Spawn(argv, OwnEnvironment(), "", name);
  int status = child.pid > 0 ? WaitExit(child.pid, timeoutMs) : -1;
  // A child that overran its time is killed and collected, but the result stays -1. What it wrote
  // until then is still handed back, standard error included.
  if (child.pid > 0 && status == -1) {
    kill(child.pid, SIGKILL);
    WaitExit(child.pid, 5000);
  }
  if (out) *out = ReadWhole(name);
  unlink(name);
  return status;
}

// ---- The X server ----

XServer::XServer() {
  const std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) {
    failure_ = "no Xvfb";
    return;
  }
  // Numbers from 100 up, away from the low ones people start servers on by
  // hand; the start depends on the process, so tests run side by side seldom
  // try the same one. Xvfb refuses a number in use and the next is tried;
  // -displayfd says when the server is ready.
  const int first = 100 + int(getpid() % 500);
  for (int attempt = 0; attempt < 200 && pid_ < 0; ++attempt) {
    // The numbers run from 100 to 599 and wrap: with first = 598 the fourth attempt takes (498 +
    // 3) % 500 = 1, display 101.
    const int number = 100 + (first - 100 + attempt) % 500;
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      ChildSetUp(parent);
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string display = ":" + std::to_string(number), fd = std::to_string(fds[1]);
      // Without -noreset the server would reset whenever its last client left, as happens between
      // single xdotool runs.
      execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
            "-displayfd", fd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must give up its writing end, or the read below would not see the end of the pipe
    // when Xvfb exits.
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      break;
    }
    std::string said;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // The server writes its display number and a newline once it accepts clients. Polling in steps
    // of 100 ms lets the deadline be noticed.
    while (said.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;  // it ended: the number is taken
      said.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (said.find('\n') != std::string::npos) {
      pid_ = int(pid);
      display_ = ":" + std::to_string(number);
    } else {
      // Covers a server that is merely slow as well as one that has ended; it is collected before
      // the next number is tried.
      kill(pid, SIGKILL);
      WaitExit(int(pid), 5000);
    }
  }
  if (pid_ < 0) {
    failure_ = "Xvfb did not start on any free display";
    return;
  }
  // Replaces the test process's own DISPLAY, from which xdotool, xwd and later children learn
  // where to connect.
  setenv("DISPLAY", display_.c_str(), 1);
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  // SIGTERM first gives Xvfb the chance to remove its lock file and socket; SIGKILL would leave
  // them behind.
  kill(pid_, SIGTERM);
  if (WaitExit(pid_, 5000) < 0) {
    kill(pid_, SIGKILL);
    WaitExit(pid_, 5000);
  }
}

std::string XServer::Xdotool(const std::vector<std::string>& args, int* status) const {
  std::vector<std::string> argv{FindProgram("xdotool")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  const int s = Run(argv, &out);
  if (status) *status = s;
  return out;
}

Picture XServer::Screenshot() const {
  std::string bytes;
  Picture p;
  // Any failure leaves the picture empty, a case that Compare and Unscale accept.
  if (Run({FindProgram("xwd"), "-root", "-silent"}, &bytes) == 0) ParseXwd(bytes, &p);
  return p;
}

// ---- The game ----

GameCopy::GameCopy(const XServer& x, const std::string& name) : x_(x) {
  std::string tmpl = "/tmp/kestro-sdl-" + name + "-XXXXXX";
  root_ = mkdtemp(tmpl.data()) ? tmpl : "";
  std::error_code ec;
  // The game works on a copy, so files it writes do not alter the sample data.
  fs::copy(KESTRO_SAMPLE_DATA, root_ + "/work", fs::copy_options::recursive, ec);
  for (const char* sub : {"/runtime", "/data", "/home"}) fs::create_directories(root_ + sub, ec);
  // The XDG rules want the runtime folder open to its owner alone.
  chmod((root_ + "/runtime").c_str(), 0700);
  const char* path = getenv("PATH");
  path_ = path ? path : "/usr/bin:/bin";
}

GameCopy::~GameCopy() {
  // A timeout of 0 only asks whether the game has ended. The process goes before its folder does,
  // so that it cannot write there during the removal.
  if (pid_ > 0 && WaitExit(0) == -1) {
    kill(pid_, SIGKILL);
    desktop::WaitExit(pid_, 5000);
  }
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void GameCopy::StoreMode(int32_t resolution, int32_t depth) {
  // A score file of the game's layout with nothing but the options set.
  std::string file(2952, '\0');
  for (size_t at : {size_t(0), size_t(1568), size_t(2624), size_t(2936)}) std::memcpy(&file[at], "Kestro", 6);
  PutLittle32(file, 16, 1);
  const uint32_t options[8] = {uint32_t(resolution), uint32_t(depth), 1, 1, 1, 1, 1, 1};
  // Resolution lands at byte 20 and depth at 24, the places from which ScoreFile reads them.
  for (size_t i = 0; i < 8; ++i) PutLittle32(file, 20 + 4 * i, options[i]);
  std::ofstream(root_ + "/work/Kestro.SCO", std::ios::binary) << file;
}

bool GameCopy::Start(const std::vector<std::string>& args) {
  std::vector<std::string> argv{KESTRO_GAME};
  argv.insert(argv.end(), args.begin(), args.end());
  // The environment is made up from nothing instead of inherited, so the game finds its home and
  // data folders under root_ and does not touch the user's. The dummy driver spares it a sound
  // device.
  std::vector<std::string> env{"DISPLAY=" + x_.Display(),
                               "XDG_RUNTIME_DIR=" + root_ + "/runtime",
                               "XDG_DATA_HOME=" + root_ + "/data",
                               "HOME=" + root_ + "/home",
                               "PATH=" + path_,
                               "SDL_AUDIODRIVER=dummy"};
  // A sanitizer build's game reports as the tests do, but the libraries of
  // the window system keep what they allocate to the end.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* v = getenv(name);
    std::string value = v ? v : "";
    // Added after what is already set: "a=1" becomes "a=1:detect_leaks=0".
    if (std::string(name) == "ASAN_OPTIONS") value += std::string(value.empty() ? "" : ":") + "detect_leaks=0";
    env.push_back(std::string(name) + "=" + value);
  }
  const Spawned child = Spawn(argv, env, root_ + "/work", root_ + "/output");
  pid_ = child.pid;
  // An id from an earlier start means nothing for the new process.
  window_ = 0;
  return pid_ > 0;
}

unsigned long GameCopy::Window(int timeoutMs) {
  // Asked for each time: SDL makes its X window again when the renderer
  // wants another kind, so an id seen early may be gone.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // A game that has ended will show no window, so waiting stops at once.
  while (Clock::now() < deadline && Alive()) {
    int status = 0;
    std::istringstream ids(x_.Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid_)}, &status));
    unsigned long id = 0, last = 0;
    while (ids >> id) last = id;
    // Of several visible windows the last listed is taken. Text that is no number leaves last at 0
    // and leads to another try.
    if (status == 0 && last) return window_ = last;
    Pause(100);
  }
  return window_ = 0;
}

unsigned long GameCopy::OtherWindow(int notPid, int* pid, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    // The pattern is anchored, so a window whose title merely contains the word is not taken.
    std::istringstream ids(x_.Xdotool({"search", "--name", "^Kestro$"}));
    std::string id;
    while (ids >> id) {
      const int owner = std::atoi(x_.Xdotool({"getwindowpid", id}).c_str());
      if (owner > 0 && owner != notPid) {
        *pid = owner;
        // From here on this object follows the process found: keys, signals and the destructor
        // concern it, and the caller has to look after the earlier one.
        pid_ = owner;
        window_ = std::strtoul(id.c_str(), nullptr, 10);
        return window_;
      }
    }
    Pause(100);
  }
  return 0;
}

// The words are keys pressed one after another: "Down Return" becomes two key arguments. No window
// is named, so they go to the one with the input focus.
void GameCopy::Key(const std::string& keys) const {
  std::vector<std::string> args{"key", "--delay", "60"};
  std::istringstream words(keys);
  std::string k;
  while (words >> k) args.push_back(k);
  x_.Xdotool(args);
}

void GameCopy::WindowSize(int* width, int* height) {
  *width = *height = 0;
  // Calling Window() also renews window_, which ClickScreen uses right after. With no window
  // found, both sizes stay 0.
  std::istringstream lines(x_.Xdotool({"getwindowgeometry", "--shell", std::to_string(Window())}));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("WIDTH=", 0) == 0) *width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) *height = std::atoi(line.c_str() + 7);
  }
}

void GameCopy::ClickScreen(int x, int y, int screenWidth, int screenHeight) {
  int w = 0, h = 0;
  WindowSize(&w, &h);
  const Letterbox box = Fit(w, h, screenWidth, screenHeight);
  // The same mapping as in WindowPixel: pixel 400,300 of 800x600 in a 1280x1024 window is clicked
  // at 640,512.
  const int wx = int(std::floor(box.left + (x + 0.5) * box.scale));
  const int wy = int(std::floor(box.top + (y + 0.5) * box.scale));
  x_.Xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(wx), std::to_string(wy)});
  // Leaves the game time to take in the motion before the button goes down.
  Pause(100);
  x_.Xdotool({"click", "1"});
}

void GameCopy::ClickDesign(int designX, int designY, int screenWidth, int screenHeight) {
  // Multiplying first keeps the integers useful: 400 * 1024 / 800 = 512, while 400 / 800 would
  // already be 0.
  ClickScreen(designX * screenWidth / 800, designY * screenHeight / 600, screenWidth, screenHeight);
}

void GameCopy::Signal(int signal) const {
  // The test is essential, since kill with -1 would signal every process it may reach and with 0
  // the whole process group.
  if (pid_ > 0) kill(pid_, signal);
}

bool GameCopy::Alive() const {
  if (pid_ <= 0) return false;
  // A child that ended is a zombie until waited for: it counts as gone.
  siginfo_t info;
  // With WNOHANG, waitid succeeds even if nothing has ended; only si_pid tells the cases apart, so
  // it must start at zero.
  std::memset(&info, 0, sizeof info);
  // WNOWAIT leaves the status in place for a later WaitExit.
  if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) return false;
  // Also answers for a process taken over by OtherWindow, which need not be a child of the test.
  return kill(pid_, 0) == 0;
}

int GameCopy::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const int status = desktop::WaitExit(pid_, timeoutMs);
  // Once collected, the pid may be given to another process, so it is forgotten. After a timeout
  // it is kept for another try.
  if (status >= 0) pid_ = -1;
  return status;
}

// Holds both output streams of every start of this copy, as Spawn appends.
std::string GameCopy::Errors() const { return ReadWhole(root_ + "/output"); }

ScoreFileView GameCopy::ScoreFile() const {
  ScoreFileView v;
  std::string b = ReadWhole(root_ + "/work/Kestro.SCO");
  // The work folder comes first; the data folder given as XDG_DATA_HOME is read only if that file
  // is absent or too short.
  if (b.size() < 2952) b = ReadWhole(root_ + "/data/kestro/Kestro.SCO");
  if (b.size() < 2952) return v;
  v.present = true;
  v.resolution = Little32(b, 20);
  v.depth = Little32(b, 24);
  v.continueMissionCounter = Little32(b, 2640 + 12);
  v.continueLives = Little32(b, 2640 + 16);
  v.continueWave = Little32(b, 2640 + 20);
  v.continueMission = Little32(b, 2640 + 24);
  return v;
}

bool HeadlessShots(const std::string& mode, const std::vector<Shot>& shots) {
  char name[] = "/tmp/kestro-desktop-script-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  close(fd);
  int last = 0;
  std::vector<std::string> argv{KESTRO_HEADLESS, "--mode", mode, "--script", name};
  for (const Shot& s : shots) {
    argv.push_back("--shot");
    argv.push_back(std::to_string(s.atMs) + ":" + s.path);
    last = std::max(last, s.atMs);
  }
  argv.push_back(KESTRO_SAMPLE_DATA);
  // The script closes the program half a second after the latest shot: shots at 1200 and 3000 ms
  // give "3500 close".
  std::ofstream(name) << "500 key 32\n" << last + 500 << " close\n";
  const int status = Run(argv);
  unlink(name);
  bool all = status == 0;
  // A clean exit is not enough; each picture must also be there.
  for (const Shot& s : shots) all = all && fs::exists(s.path);
  return all;
}

std::string KeepFolder() {
  const char* dir = getenv("KESTRO_SCREENSHOT_DIR");
  // A variable that is set but empty counts as unset.
  const std::string folder = dir && *dir ? dir : "/tmp/kestro-sdl-game";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace desktop

// ---- Xlib, kept apart: its macros would meet the names above ----
#ifdef KESTRO_HAVE_X11
#include <X11/Xlib.h>

// Sends the message by which a window manager asks a program to close its window, so the game can
// end in its own way, unlike with Signal.
bool desktop::XServer::SendCloseRequest(unsigned long window) const {
  ::Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  // A window that went meanwhile is a failed send, not the test's end.
  static bool failed;
  // The flag is static because Xlib takes a plain function as handler, so the lambda cannot
  // capture; it is therefore cleared at each call.
  failed = false;
  XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = ::Window(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, ::Window(window), False, NoEventMask, &e) != 0;
  // Errors arrive asynchronously. This round trip brings in one for a vanished window while the
  // handler above is still installed; Xlib's default handler would end the process.
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return sent && !failed;
}
#else
// Without Xlib nothing can be sent, and the caller learns it from the result.
bool desktop::XServer::SendCloseRequest(unsigned long) const { return false; }
#endif
