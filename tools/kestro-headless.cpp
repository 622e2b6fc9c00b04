// kestro-headless DATA_DIR: the whole program on the headless backends,
// deterministic. AppMain runs as the game does, with one virtual clock behind
// every time source (frame clock, tick count, sleeps, the 50 ms timer), a
// fixed start time and so a fixed random seed, in a temporary copy of the
// data folder (DATA_DIR itself is never written).
//
// The default run: start-up, a key on the start-up picture, 15 s idle in the
// main menu, the attract demo until it ends by itself, back in the main
// menu, quit. One digest line per second of game time and a final one. The
// options, which choose other runs, are in the usage below.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/app_state.h"
#include "app/commands.h"
#include "app/score_file.h"
#include "core/random.h"
#include "display/image_buffer.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/state.h"
#include "game/units/unit_table.h"
#include "display/screen.h"
#include "platform/clock.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_sound.h"
#include "platform/headless/png_file.h"
#include "platform/messages.h"
#include "tools/headless/input_script.h"
#include "tools/tool_common.h"

namespace fs = std::filesystem;

namespace {

// The virtual clock with the pace of a display: a frame's short sleep (the
// game sleeps 1 ms after each present, the flip waits for the display)
// ends at the next 60 Hz refresh, so game time moves as on a real screen.
// Every other sleep lasts exactly as asked.
class FrameClock final : public PlatformClock {
 public:
  explicit FrameClock(VirtualClock* inner) : inner_(inner) {}
  uint32_t TickCount() override { return inner_->TickCount(); }
  uint64_t PerfCounter() override { return inner_->PerfCounter(); }
  uint64_t PerfFrequency() override { return inner_->PerfFrequency(); }
  void Sleep(uint32_t milliseconds) override {
    uint64_t until = inner_->NowMicroseconds() + uint64_t(milliseconds) * 1000;
    if (milliseconds == kFrameSleepMs) {
      // The first refresh at or after the sleep's end.
      uint64_t k = (until * kRefreshHz + 999999) / 1000000;
      while (Refresh(k) < until) ++k;
      until = Refresh(k);
    }
    inner_->AdvanceMicroseconds(until - inner_->NowMicroseconds());
  }

 private:
  static constexpr uint64_t kRefreshHz = 60;
  static constexpr uint32_t kFrameSleepMs = 1;
  static uint64_t Refresh(uint64_t k) { return k * 1000000 / kRefreshHz; }
  VirtualClock* inner_;
};

struct Shot {
  uint64_t atMs;
  std::string path;
  int taken;
  // Renamed into place only when the whole run went well.
  std::shared_ptr<tool::OutputFile> file;
};

struct Run {
  VirtualClock* clock = nullptr;
  HeadlessPlatform* platform = nullptr;
  HeadlessDisplay* display = nullptr;
  HeadlessSound* sound = nullptr;
  uint64_t soundFrames = 0;  // output frames mixed so far
  uint64_t soundHash = 1469598103934665603ull;
  uint64_t startUs = 0;
  uint64_t nextDigestMs = 1000;
  uint64_t limitMs = 600000;
  std::vector<Shot> shots;
  std::string dataDir;
  AppServices real{};
  // The demo run's checkpoints.
  int demoSeen = 0, demoOver = 0, menuAfterDemo = 0;
  std::string scoreAtDemo;
  // The play run.
  int play = 0, playSkill = 0, playStarted = 0, livesAtStart = 0, lifeLost = 0;
  int32_t lastMouseX = -1;
  uint32_t nextClickMs = 0, newGameClicked = 0;
  int maxWave = 0, maxMission = 0;
  // The wave run (--wave, --keep-lives).
  int playWave = 0, playMissions = 0, keepLives = 0, livesGiven = 0, waveDone = 0;
  int scripted = 0, quitAsked = 0, overLimit = 0;
  // The first thing that went wrong, said once the run is over.
  std::string failedWhat, failedWhy;
  int32_t resolution = 1, depth = 4;  // the screen mode's indices
  uint64_t frames = 0;
  std::FILE* frameHashes = nullptr;  // written under a temporary name until the run is over
  uint64_t lastFlip = 0;
  // The pace of the run once the start-up is done (the first idle frame).
  std::chrono::steady_clock::time_point firstFrameWall;
  uint64_t firstFrameMs = 0;
};
Run r;

uint64_t GameMs() { return (r.clock->NowMicroseconds() - r.startUs) / 1000; }

uint64_t Fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The sound device mixes what the game time since the last frame holds,
// as a real device plays on while the game runs.
void MixSound() {
  const uint64_t rate = r.sound->Config().rate;
  const uint64_t due = (r.clock->NowMicroseconds() - r.startUs) * rate / 1000000;
  if (due <= r.soundFrames) return;
  r.sound->Render(uint32_t(std::min<uint64_t>(due - r.soundFrames, rate)));
  r.soundFrames = due;
  const std::vector<int16_t>& out = r.sound->Output();
  r.soundHash = Fnv(out.data(), out.size() * sizeof(int16_t), r.soundHash);
  r.sound->ClearOutput();
}

// The page's hash a word at a time (a byte-wise pass over a 32-bit page
// every second would cost the run a tenth of its time).
uint64_t PageHash() {
  const uint8_t* page = r.display->VisiblePage();
  if (!page || !r.display->ModeSet()) return 0;
  const DisplayModeDesc& mode = r.display->Mode();
  const size_t rowBytes = size_t(mode.width) * size_t((mode.bitCount + 7) / 8);
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int y = 0; y < mode.height; ++y) {
    const uint8_t* row = page + size_t(y) * size_t(r.display->Pitch());
    size_t i = 0;
    for (; i + 8 <= rowBytes; i += 8) {
      uint64_t w;
      std::memcpy(&w, row + i, 8);
      h = (h ^ w) * 0x100000001B3ull;
      h ^= h >> 29;
    }
    h = Fnv(row + i, rowBytes - i, h);
  }
  return h;
}

std::string FileHash(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "none";
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  char text[32];
  std::snprintf(text, sizeof(text), "%016" PRIx64, Fnv(bytes.data(), bytes.size()));
  return text;
}

void Digest(const char* label) {
  const GameStateBlock& g = GameState();
  std::printf("%s t=%" PRIu64 " screen=%d score=%d lives=%d wave=%d/%d", label, GameMs(), int(g.screen), g.score,
              g.lives, g.wave, g.missionInWave);
  std::printf(" paddle=%.1f balls=[", double(g.paddleX));
  int first = 1;
  for (int i = 0; i < BallCount; ++i) {
    const BallRecord& b = g.BallTable[i];
    if (!b.active) continue;
    std::printf("%s%d:%.1f,%.1f", first ? "" : " ", i, double(b.x), double(b.y));
    first = 0;
  }
  int units = 0;
  uint64_t unitHash = Fnv(nullptr, 0);
  for (int i = 0; i < UnitCount; ++i) {
    const UnitRecord& u = UnitTableView().units[i];
    if (!UnitIsLive(u)) continue;
    ++units;
    const int32_t at[3] = {i, int32_t(std::lround(u.x * 10)), int32_t(std::lround(u.y * 10))};
    unitHash = Fnv(at, sizeof(at), unitHash);
  }
  std::printf("] units=%d@%08" PRIx32 " random=%08" PRIx32 " page=%016" PRIx64 " sound=%08" PRIx32 "\n", units,
              uint32_t(unitHash ^ (unitHash >> 32)), RandomGetState(), PageHash(),
              uint32_t(r.soundHash ^ (r.soundHash >> 32)));
}

void RunFailed(const std::string& what, const std::string& why) {
  if (!r.failedWhy.empty()) return;
  r.failedWhat = what;
  r.failedWhy = why;
}

void TakeShot(Shot& s) {
  const std::vector<uint32_t> px = r.display->VisibleXrgb();
  const DisplayModeDesc& mode = r.display->Mode();
  s.file = std::make_shared<tool::OutputFile>(s.path);
  if (!s.file->Open()) return RunFailed(s.path, s.file->why());
  s.file->CloseStream();
  if (px.empty()) return RunFailed(s.path, "no page on the screen to take");
  if (!PngWriteXrgb(s.file->TempPath().c_str(), px.data(), mode.width, mode.height))
    RunFailed(s.path, "the PNG could not be written");
}

// The play run reached what it must: the second mission of wave 1 (a
// mission ended) and a life lost.
bool PlayDone();

// The wave run: a start at the chosen wave as its thumbnail on the
// wave-select screen starts it (wave 1 is a new game); done once the next
// wave is reached or, after the last wave, the game has been won.
bool WaveRun() { return r.playWave != 0; }

void WaveRunStart() {
  std::printf("wave select: wave %d\n", r.playWave);
  if (r.playWave == 1)
    GameNew();
  else
    GameStartAtWave(1, r.playWave - 1, 0);
}

// Called every idle frame of the wave run once play started.
void WaveRunWatch() {
  GameStateBlock& g = GameState();
  if (r.keepLives && g.screen == GameScreenPlaying && g.lives < r.livesAtStart) {
    r.livesGiven += r.livesAtStart - g.lives;
    std::printf("life given back t=%" PRIu64 " wave=%d/%d (%d so far)\n", GameMs(), g.wave, g.missionInWave,
                r.livesGiven);
    g.lives = r.livesAtStart;
  }
  if (r.waveDone) return;
  // The last wave ends with the game won: the flow leaves play for the
  // main menu with the wave counted one further.
  if (g.wave > r.playWave) {
    r.waveDone = 1;
    std::printf("wave done t=%" PRIu64 " wave=%d score=%d lives-given=%d\n", GameMs(), r.playWave, g.score,
                r.livesGiven);
  } else if (r.playMissions && g.wave == r.playWave && g.missionInWave > r.playMissions) {
    r.waveDone = 1;
    std::printf("missions done t=%" PRIu64 " wave=%d/%d score=%d lives-given=%d\n", GameMs(), g.wave,
                r.playMissions, g.score, r.livesGiven);
  }
}

// A play run that wins the game meets the name entry of a new high score
// and the offer to send a first place: a name is typed and the offer
// declined, as a player would answer them.
void AnswerPlayDialogs(DialogDriver* driver) {
  driver->On("TOPDIALOG", [](WindowId) {
    std::printf("high score entry t=%" PRIu64 "\n", GameMs());
    DialogDriver::Type("HEADLESS");
    DialogDriver::Key(VK_RETURN);
  });
  driver->On("SENDSCORE", [](WindowId) { DialogDriver::Key(VK_ESCAPE); });
}

bool PlayDone() {
  if (WaveRun()) return r.waveDone != 0;
  return r.lifeLost && (r.maxWave > 1 || r.maxMission >= 2);
}

// The end of the run as a player ends it: the window closed in the main
// menu, the pause menu's Quit in play.
void Quit() {
  if (r.quitAsked) return;
  r.quitAsked = 1;
  if (GameState().screen == GameScreenPlaying)
    PostMessage(kMainWindow, WM_COMMAND, WParam(AppCommandPauseQuit), 0);
  else
    r.platform->ScriptClose(uint32_t(r.clock->NowMicroseconds() / 1000));
}

// The demo run: the checkpoints on the way, and the quit once the main
// menu is back after the demo.
void WatchDemo() {
  const GameStateBlock& g = GameState();
  if (g.screen == GameScreenDemo && !r.demoSeen) {
    r.demoSeen = 1;
    // The demo saved the score file as it started.
    r.scoreAtDemo = FileHash("Kestro.SCO");
    std::printf("demo starts t=%" PRIu64 " wave=%d/%d score-file=%s\n", GameMs(), g.wave, g.missionInWave,
                r.scoreAtDemo.c_str());
  }
  if (r.demoSeen && !r.demoOver && !GameFlowView().demoUnderWay && g.screen != GameScreenDemo) {
    r.demoOver = 1;
    std::printf("demo ends t=%" PRIu64 "\n", GameMs());
  }
  if (r.demoOver && g.screen == GameScreenMainMenu && !r.menuAfterDemo) {
    r.menuAfterDemo = 1;
    std::printf("main menu t=%" PRIu64 "\n", GameMs());
    // A scripted run ends where its script ends it.
    if (!r.scripted) Quit();
  }
}

// The play run: NEW GAME in the main menu on the chosen skill; the mouse
// keeps the paddle under the lowest ball and clicks to launch riding balls
// and to dismiss briefings. Once the second mission of wave 1 is reached
// the script lets go of the mouse, so the next ball is lost; the run ends
// when a life was lost and a mission ended.
void Play() {
  GameStateBlock& g = GameState();
  const uint32_t now = uint32_t(r.clock->NowMicroseconds() / 1000);
  const ScreenDescriptor& screen = ScreenView();
  if (!r.playStarted && g.screen == GameScreenWaveMenu) {
    // NEW GAME opened the wave-select screen: the first wave.
    if (WaveRun()) {
      WaveRunStart();
    } else {
      std::printf("wave select: wave 1\n");
      GameNew();
    }
  }
  if (!r.playStarted && g.screen != GameScreenPlaying) {
    if (g.screen != GameScreenMainMenu || GameMs() < 2000) return;
    if (!r.newGameClicked) {
      SetCurrentSkill(SkillLevel(r.playSkill));
      // The NEW GAME button, the first of the main menu.
      const int32_t x = screen.width / 2, y = screen.height * 261 / 600;
      r.platform->ScriptButton(now, MouseButton::Left, 1, x, y);
      r.platform->ScriptButton(now + 50, MouseButton::Left, 0, x, y);
      r.newGameClicked = now;
      return;
    }
    if (now - r.newGameClicked < 1000) return;
    // The click started nothing: the menu's command does not reach the
    // game flow yet.
    std::printf("new game from the menu did not start: started directly\n");
    GameNew();
  }
  if (!r.playStarted) {
    if (g.screen != GameScreenPlaying) return;
    r.playStarted = 1;
    r.livesAtStart = g.lives;
    std::printf("new game t=%" PRIu64 " skill=%d lives=%d wave=%d/%d\n", GameMs(), int(CurrentSkill()), g.lives,
                g.wave, g.missionInWave);
  }
  if (GameFlowView().briefingUp && now >= r.nextClickMs) {
    r.platform->ScriptKeyPress(now, VK_SPACE);
    r.nextClickMs = now + 500;
  }
  if (g.wave > r.maxWave || (g.wave == r.maxWave && g.missionInWave > r.maxMission)) {
    r.maxWave = g.wave;
    r.maxMission = g.missionInWave;
    std::printf("mission t=%" PRIu64 " wave=%d/%d score=%d lives=%d\n", GameMs(), g.wave, g.missionInWave, g.score,
                g.lives);
  }
  if (WaveRun()) WaveRunWatch();
  if (g.lives < r.livesAtStart && !r.lifeLost) {
    r.lifeLost = 1;
    std::printf("life lost t=%" PRIu64 " wave=%d/%d\n", GameMs(), g.wave, g.missionInWave);
  }
  if (PlayDone() || g.screen != GameScreenPlaying) {
    Quit();
    return;
  }
  const BallRecord* follow = nullptr;
  for (const BallRecord& b : g.BallTable)
    if (b.active && (!follow || b.y > follow->y)) follow = &b;
  if (!follow) return;
  const PlayPlaneRect& plane = PlayPlane();
  const float planeWidth = float(plane.Plane2Dx2 - plane.Plane2Dx1);
  if (planeWidth <= 0) return;
  float fraction = std::clamp((follow->x - float(plane.Plane2Dx1)) / planeWidth, 0.0f, 1.0f);
  if (!WaveRun() && r.maxWave == 1 && r.maxMission >= 2 && follow->lockTime == 0) fraction = fraction < 0.5f ? 1.0f : 0.0f;
  const int32_t x = int32_t(std::lround(fraction * float(screen.width - 1)));
  const int32_t y = screen.height / 2;
  if (x != r.lastMouseX) {
    r.platform->ScriptMouseMove(now, x, y);
    r.lastMouseX = x;
  }
  if (follow->lockTime > 0 && now >= r.nextClickMs) {
    r.platform->ScriptButton(now, MouseButton::Left, 1, x, y);
    r.platform->ScriptButton(now, MouseButton::Left, 0, x, y);
    r.nextClickMs = now + 300;
  }
}

int32_t OnIdle() {
  if (!r.frames) {
    r.firstFrameWall = std::chrono::steady_clock::now();
    r.firstFrameMs = GameMs();
  }
  const int32_t result = r.real.frameOnIdle();
  ++r.frames;
  if (r.frameHashes && r.display->FlipCount() != r.lastFlip) {
    r.lastFlip = r.display->FlipCount();
    std::fprintf(r.frameHashes, "flip %" PRIu64 " t=%" PRIu64 " page=%016" PRIx64 "\n", r.lastFlip, GameMs(), PageHash());
  }
  MixSound();
  const uint64_t ms = GameMs();
  for (Shot& s : r.shots)
    if (!s.taken && ms >= s.atMs) {
      TakeShot(s);
      s.taken = 1;
    }
  while (ms >= r.nextDigestMs) {
    Digest("second");
    r.nextDigestMs += 1000;
  }
  if (r.play)
    Play();
  else if (!r.quitAsked)
    WatchDemo();
  if (ms > r.limitMs && !r.overLimit) {
    r.overLimit = 1;
    RunFailed(r.dataDir, "still running after " + std::to_string(r.limitMs / 1000) + " s of game time");
    PostQuit(3);
  }
  return result;
}

// The mode of the run (800 x 600, 32 bits for the figures), whatever the
// score file says.
void ModeValidate(int32_t* resolution, int32_t* depth) {
  *resolution = r.resolution;
  *depth = r.depth;
  r.real.displayModeValidate(resolution, depth);
}

// "WxHxBITS" as the mode's resolution and depth indices.
bool ReadMode(const char* text, int32_t* resolution, int32_t* depth) {
  static const char* const kSizes[3] = {"640x480x", "800x600x", "1024x768x"};
  static const char* const kBits[5] = {"8", "15", "16", "24", "32"};
  for (int32_t i = 0; i < 3; ++i) {
    const size_t n = std::strlen(kSizes[i]);
    if (std::strncmp(text, kSizes[i], n) != 0) continue;
    for (int32_t d = 0; d < 5; ++d)
      if (std::strcmp(text + n, kBits[d]) == 0) {
        *resolution = i;
        *depth = d;
        return true;
      }
  }
  return false;
}

void ScriptEvents(const std::vector<ScriptEvent>& events, uint32_t baseMs) {
  HeadlessPlatform& p = *r.platform;
  for (const ScriptEvent& e : events) {
    const uint32_t at = baseMs + e.atMs;
    switch (e.kind) {
      case ScriptEventKind::Key: p.ScriptKeyPress(at, e.code); break;
      case ScriptEventKind::KeyDown: p.ScriptKey(at, e.code, 1); break;
      case ScriptEventKind::KeyUp: p.ScriptKey(at, e.code, 0); break;
      case ScriptEventKind::Char: p.ScriptChar(at, e.code); break;
      case ScriptEventKind::Move: p.ScriptMouseMove(at, e.x, e.y); break;
      case ScriptEventKind::Down: p.ScriptButton(at, MouseButton::Left, 1, e.x, e.y); break;
      case ScriptEventKind::Up: p.ScriptButton(at, MouseButton::Left, 0, e.x, e.y); break;
      case ScriptEventKind::RightDown: p.ScriptButton(at, MouseButton::Right, 1, e.x, e.y); break;
      case ScriptEventKind::RightUp: p.ScriptButton(at, MouseButton::Right, 0, e.x, e.y); break;
      case ScriptEventKind::Close: p.ScriptClose(at); break;
    }
  }
}

const char kUsage[] =
    "usage: kestro-headless [-v] [OPTION]... DATA_DIR\n"
    "  Runs the whole game on the headless backends, deterministic, in a\n"
    "  temporary copy of the game folder DATA_DIR (which is never written), and\n"
    "  prints a digest line per second of game time and a final one. Without\n"
    "  options: the start-up picture dismissed, 15 s in the main menu, the\n"
    "  attract demo to its end, the main menu again, quit.\n"
    "  --shot MS:FILE.png   the visible page at game time MS as a PNG (repeatable)\n"
    "  --script FILE        the run's input from a scripted-input file instead of\n"
    "                       the demo's (lines \"MS VERB ARGS\", see\n"
    "                       tools/headless/input_script.h)\n"
    "  --play SKILL         a new game on skill 0..4, the mouse following the ball,\n"
    "                       until a life is lost and a mission ended\n"
    "  --wave N             with --play: the game starts at wave 1..9, as a click on\n"
    "                       its thumbnail starts it, and goes on until that wave's\n"
    "                       missions are done\n"
    "  --missions K         with --wave: the run ends once K missions are done\n"
    "  --keep-lives         with --play: a lost life is given back at once\n"
    "  --start MS           the virtual clock's start, and so the random seed\n"
    "                       (default 1000)\n"
    "  --limit SECONDS      give up after this much game time (default 600)\n"
    "  --keep               leave the run's temporary folder and name it\n"
    "  --frame-hashes FILE  a hash of the visible page after every idle frame that\n"
    "                       flipped, one line each\n"
    "  --mode WxHxBITS      the screen mode instead of 800x600x32 (640, 800 or 1024\n"
    "                       wide; 8, 15, 16, 24 or 32 bits)\n"
    "  -v                   also prints the run's pace at the end\n"
    "  Exit status: 0 the run went as asked, 1 failed (a line on standard error\n"
    "  says why), 2 usage error.\n";

// Reads the command line into the run; -1 to go on, else the exit status.
struct Args {
  std::string scriptFile, frameHashFile;
  uint64_t startMs = 1000, limitS = 600;
  int keep = 0;
};
int ReadArgs(int argc, char** argv, Args* a) {
  enum { kShot = tool::kLongOnly, kScript, kPlay, kWave, kMissions, kKeepLives, kStart, kLimit, kKeep, kFrameHashes, kMode };
  std::vector<std::string> operands;
  const int stop = tool::ParseOptions(
      argc, argv,
      {{"shot", kShot, true}, {"script", kScript, true}, {"play", kPlay, true}, {"wave", kWave, true},
       {"missions", kMissions, true}, {"keep-lives", kKeepLives}, {"start", kStart, true},
       {"limit", kLimit, true}, {"keep", kKeep}, {"frame-hashes", kFrameHashes, true},
       {"mode", kMode, true}},
      [&](int id, const char* value) -> std::string {
        uint64_t v = 0;
        switch (id) {
          case kShot: {
            const std::string text = value;
            const size_t colon = text.find(':');
            if (colon == std::string::npos || colon + 1 == text.size() ||
                !tool::ReadNumber(text.substr(0, colon).c_str(), 0, UINT32_MAX, &v))
              return "--shot takes MS:FILE.png";
            r.shots.push_back({v, fs::absolute(text.substr(colon + 1)).string(), 0, nullptr});
            return "";
          }
          case kScript: a->scriptFile = value; return "";
          case kFrameHashes: a->frameHashFile = fs::absolute(value).string(); return "";
          case kMode:
            if (!ReadMode(value, &r.resolution, &r.depth)) return "--mode takes WxHxBITS, e.g. 640x480x8";
            return "";
          case kKeepLives: r.keepLives = 1; return "";
          case kKeep: a->keep = 1; return "";
          case kPlay:
            if (!tool::ReadNumber(value, 0, SkillCount - 1, &v))
              return "--play takes a skill 0.." + std::to_string(SkillCount - 1);
            r.play = 1;
            r.playSkill = int(v);
            return "";
          case kWave:
            if (!tool::ReadNumber(value, 1, 9, &v)) return "--wave takes a wave 1..9";
            r.playWave = int(v);
            return "";
          case kMissions:
            if (!tool::ReadNumber(value, 1, 255, &v)) return "--missions takes a count 1..255";
            r.playMissions = int(v);
            return "";
          case kStart:
            if (!tool::ReadNumber(value, 0, UINT32_MAX / 2, &v)) return "--start takes a time in ms";
            a->startMs = v;
            return "";
          default:
            if (!tool::ReadNumber(value, 0, 100000, &v)) return "--limit takes seconds 0..100000";
            a->limitS = v;
            return "";
        }
      },
      &operands);
  if (stop >= 0) return stop;
  if (operands.empty()) return tool::UsageError("no DATA_DIR given");
  if (operands.size() > 1) return tool::UsageError("unexpected argument '%s'", operands[1].c_str());
  if ((r.playWave || r.keepLives) && !r.play) return tool::UsageError("--wave and --keep-lives go with --play");
  if (r.playMissions && !r.playWave) return tool::UsageError("--missions goes with --wave");
  r.dataDir = operands[0];
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  tool::Init("kestro-headless", kUsage);
  Args a;
  if (const int stop = ReadArgs(argc, argv, &a); stop >= 0) return stop;
  const std::string& dataDir = r.dataDir;
  std::vector<ScriptEvent> events;
  if (!a.scriptFile.empty()) {
    if (const char* why = tool::InputProblem(a.scriptFile, false)) return tool::Fail(a.scriptFile, "%s", why);
    std::ifstream in(a.scriptFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    int line = 0;
    if (!in || !InputScriptParse(text.str(), &events, &line))
      return tool::Fail(a.scriptFile, "line %d does not read", line);
  }
  std::error_code ec;
  const fs::path source = fs::absolute(dataDir, ec);
  if (ec || !fs::is_directory(source)) return tool::Fail(dataDir, "no such folder");
  if (!fs::exists(source / "KESTRO.DAT")) return tool::Fail(dataDir, "no KESTRO.DAT in it (not a game folder)");
  for (const Shot& s : r.shots)
    if (const char* why = tool::OutputProblem(s.path)) return tool::Fail(s.path, "%s", why);
  tool::OutputFile frameHashes(a.frameHashFile);
  if (!a.frameHashFile.empty()) {
    if (const char* why = tool::OutputProblem(a.frameHashFile)) return tool::Fail(a.frameHashFile, "%s", why);
    if (!(r.frameHashes = frameHashes.Open())) return tool::Fail(a.frameHashFile, "%s", frameHashes.why().c_str());
  }

  // The run's own folder: a copy of the data, so the game may write its
  // score file and nothing in DATA_DIR changes.
  std::string pattern = (fs::temp_directory_path() / "kestro-headless-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return tool::Fail(pattern, "no temporary folder: %s", std::strerror(errno));
  const fs::path work = pattern;
  fs::copy(source, work, fs::copy_options::recursive, ec);
  const fs::path previous = fs::current_path();
  if (ec || chdir(work.c_str()) != 0) {
    const std::string why = ec ? ec.message() : std::strerror(errno);
    fs::remove_all(work, ec);
    return tool::Fail(dataDir, "cannot be copied: %s", why.c_str());
  }
  const std::string scoreBefore = FileHash("Kestro.SCO");

  VirtualClock clock{a.startMs * 1000};
  FrameClock frameClock{&clock};
  HeadlessPlatform headless{&clock};
  HeadlessDisplay display;
  HeadlessSound sound;
  r.clock = &clock;
  r.platform = &headless;
  r.display = &display;
  r.sound = &sound;
  r.startUs = clock.NowMicroseconds();
  r.limitMs = a.limitS * 1000;
  ClockInstall(&frameClock);
  PlatformBackendInstall(&headless);

  AppReset();
  r.real = AppSetHooks(AppServices{});
  AppServices calls = r.real;
  calls.frameOnIdle = OnIdle;
  calls.displayModeValidate = ModeValidate;
  // One run at a time is not this tool's concern: parallel test runs must
  // not find each other.
  calls.findRunningInstance = [] { return 0; };
  calls.mutexCreate = [] { return 1; };
  calls.mutexRelease = [] {};
  calls.restartSelf = [] { return 0; };
  AppSetHooks(calls);

  DialogDriver dialogs;
  if (r.play) AnswerPlayDialogs(&dialogs);

  const uint32_t base = uint32_t(a.startMs);
  if (!a.scriptFile.empty()) {
    r.scripted = 1;
    ScriptEvents(events, base);
  } else {
    // A key on the start-up picture; the rest of the demo run follows what
    // the game shows (OnIdle).
    headless.ScriptKeyPress(base + 500, VK_SPACE);
  }

  const char* args[] = {"kestro"};
  const AppPlatform platform{&headless, &display, &sound};
  const auto wallStart = std::chrono::steady_clock::now();
  const int status = AppMain(1, args, platform);
  const auto wallEnd = std::chrono::steady_clock::now();
  const double wall = std::chrono::duration<double>(wallEnd - wallStart).count();
  const double startupWall =
      r.frames ? std::chrono::duration<double>(r.firstFrameWall - wallStart).count() : wall;

  const std::string scoreAfter = FileHash("Kestro.SCO");
  Digest("final");
  std::printf("status=%d score-file before=%s at-demo=%s after=%s\n", status, scoreBefore.c_str(),
              r.scoreAtDemo.empty() ? "none" : r.scoreAtDemo.c_str(), scoreAfter.c_str());
  const double gameSeconds = double(GameMs()) / 1000.0;
  const double runSeconds = double(GameMs() - r.firstFrameMs) / 1000.0, runWall = wall - startupWall;
  tool::Info("pace: %.1f s of game time in %.2f s (%.1fx); start-up %.2f s, then %.1f s of game time in %.2f s "
             "(%.1fx), %" PRIu64 " idle frames",
             gameSeconds, wall, wall > 0 ? gameSeconds / wall : 0.0, startupWall, runSeconds, runWall,
             runWall > 0 ? runSeconds / runWall : 0.0, r.frames);

  // What the process would leave to the system at its end: the full-screen
  // pictures the shell and the game flow keep, so a leak check sees only
  // real leaks.
  GamePicturesFree();
  AppReset();
  PlatformBackendInstall(nullptr);
  DisplayDeviceInstall(nullptr);
  SoundDeviceInstall(nullptr);
  ClockInstall(nullptr);
  if (chdir(previous.c_str()) != 0) RunFailed(previous.string(), "cannot return to the folder");
  if (a.keep)
    std::printf("the run's folder is %s\n", work.c_str());
  else
    fs::remove_all(work, ec);

  if (status != 0) RunFailed(dataDir, "the game ended with status " + std::to_string(status));
  if (!r.play && a.scriptFile.empty() && !r.menuAfterDemo) RunFailed(dataDir, "the demo did not lead back to the main menu");
  if (r.play && !PlayDone()) RunFailed(dataDir, "the game ended before the play run was done");
  for (const Shot& s : r.shots)
    if (!s.taken) RunFailed(s.path, "the run ended before game time " + std::to_string(s.atMs) + " ms");
  if (r.failedWhy.empty() && r.frameHashes && !frameHashes.Commit()) RunFailed(a.frameHashFile, frameHashes.why());
  for (const Shot& s : r.shots)
    if (r.failedWhy.empty() && s.file && !s.file->Commit()) RunFailed(s.path, s.file->why());
  r.frameHashes = nullptr;
  if (!r.failedWhy.empty()) return tool::Fail(r.failedWhat, "%s", r.failedWhy.c_str());
  return tool::kOk;
}
