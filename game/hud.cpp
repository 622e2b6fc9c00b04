/*
 * Prints game state into text layers, clearing each layer before it is filled so that old text
 * does not remain. The game step drives the two side panels through HudRefresh, while the title,
 * the briefing and the locked-wave lines have calls of their own. The briefing and the locked-wave
 * lines share the full-screen layer, so printing one removes the other.
 */
#include "game/hud.h"

#include <cstdio>
#include <cstring>

#include "core/numeric.h"
#include "core/text.h"
#include "display/fonts.h"
#include "display/screen.h"
#include "display/text_layers.h"
#include "game/script/level_compiler.h"
#include "game/state.h"

namespace {

struct HudModule {
  uint32_t refreshes;
};
HudModule g_hud;

// Must match the step at which PaddleUpdate stops advancing sidePanelStep; a larger value here
// would keep the panels blank.
constexpr int32_t PanelsIn = 4;  // the side-panel step once the panels have slid in

// Where each element goes: on an 800-wide screen, and on any other.
struct HudSpot {
  int32_t x, y;
};
struct SkillWaveLayout {
  int32_t labelFont, digitFont;
  // beginner and otherSkill are two places for the same line: the longest name, BEGINNER, starts
  // further left than the others.
  HudSpot wave, skill, beginner, otherSkill, waveMission;
};
constexpr SkillWaveLayout kSkillWave[2] = {
    {FontMsg, FontDig1024, {4, 1}, {4, 38}, {2, 57}, {8, 57}, {8, 22}},
    {FontMsgSmall, FontDig800, {3, 1}, {3, 30}, {2, 45}, {6, 45}, {6, 17}},
};
struct ScoreLivesLayout {
  int32_t labelFont, digitFont;
  HudSpot score, lives, scoreValue, livesValue;
};
constexpr ScoreLivesLayout kScoreLives[2] = {
    {FontMsg, FontDig1024, {130, 1}, {130, 38}, {128, 22}, {128, 59}},
    {FontMsgSmall, FontDig800, {101, 1}, {101, 30}, {100, 18}, {100, 47}},
};

// 0 on an 800-wide screen, 1 on any other.
int32_t LayoutRow() { return ScreenView().width == 800 ? 0 : 1; }

// A design coordinate on this screen, rounded.
int32_t Scaled(double v) { return SaturateToInt32(v * ScreenView().artScale + 0.5); }

// Level texts come from script files: a copy with its terminator, whatever
// the record holds.
template <size_t N>
void CopyText(char (&out)[N + 1], const char (&in)[N]) {
  // Copies all N bytes, so a field filled to its last character still ends at out[N], and a
  // shorter text ends at its own terminator. The array types make the compiler reject a buffer
  // that is not exactly one longer.
  std::memcpy(out, in, N);
  out[N] = '\0';
}

void Print(TextLayer* t, int32_t font, HudSpot at, const char* text, int32_t alignment, int spacing) {
  // The layer holds the font, so it must be chosen before the text is printed.
  t->font = FontAt(font);
  TextLayerPrint(t, at.x, at.y, text, alignment, spacing);
}

}  // namespace

const char* HudSkillName(int32_t skill) {
  switch (skill) {
    case SkillBeginner: return "BEGINNER";
    case SkillNormal: return "NORMAL";
    case SkillExpert: return "EXPERT";
    case SkillHero: return "HERO";
    default: return "CRAZY";
  }
}

void HudRefresh() {
  // Counts calls, including those made while the panels are still sliding in and nothing is
  // printed.
  ++g_hud.refreshes;
  HudDrawPanels();
}

void HudDrawPanels() {
  HudDrawSkillWave();
  HudDrawScoreLives();
}

void HudDrawSkillWave() {
  TextLayer* t = HudTextLayer(HudLayerLeftPanel);
  TextLayerClear(t);
  const GameStateBlock& g = GameState();
  // Tested after the clear, so a panel that is not fully in stays blank.
  if (g.sidePanelStep != PanelsIn) return;
  const SkillWaveLayout& l = kSkillWave[LayoutRow()];
  Print(t, l.labelFont, l.wave, "WAVE", TextAlignLeft, 1);
  Print(t, l.labelFont, l.skill, "SKILL", TextAlignLeft, 1);
  const int32_t skill = CurrentSkill();
  Print(t, l.labelFont, skill == SkillBeginner ? l.beginner : l.otherSkill, HudSkillName(skill), TextAlignLeft, 0);
  char text[32];
  // Wave 3, mission 2 prints as 3.2. Two ints of up to 11 characters, the dot and the terminator
  // need 24 of the 32 bytes.
  std::snprintf(text, sizeof text, "%d.%d", int(g.wave), int(g.missionInWave));
  Print(t, l.digitFont, l.waveMission, text, TextAlignLeft, 1);
}

void HudDrawScoreLives() {
  TextLayer* t = HudTextLayer(HudLayerRightPanel);
  TextLayerClear(t);
  const GameStateBlock& g = GameState();
  if (g.sidePanelStep != PanelsIn) return;
  const ScoreLivesLayout& l = kScoreLives[LayoutRow()];
  Print(t, l.labelFont, l.score, "SCORE", TextAlignRight, 1);
  Print(t, l.labelFont, l.lives, "LIVES", TextAlignRight, 1);
  // Zero and negative scores print as a plain 0 and skip the grouping.
  Print(t, l.digitFont, l.scoreValue, g.score < 1 ? "0" : TextFormatGrouped("", g.score), TextAlignRight, 1);
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(g.lives));
  Print(t, l.digitFont, l.livesValue, text, TextAlignRight, 1);
}

void HudDrawMissionTitle() {
  TextLayer* t = HudTextLayer(HudLayerTopLine);
  TextLayerClear(t);
  char name[LevelTextSize + 1];
  CopyText(name, CurrentLevelView().name);
  // The centre of the banner: 250 of the layer on an 800-wide screen, 200 on
  // a 640-wide one, and so on for every width the art is scaled to.
  TextLayerPrint(t, Scaled(250.0), 0, name, TextAlignCentre, 0);
}

void HudDrawBriefing() {
  TextLayer* t = HudTextLayer(HudLayerFullScreen);
  TextLayerClear(t);
  for (const BriefingLine& line : CurrentLevelView().briefing) {
    char text[BriefingTextSize + 1];
    CopyText(text, line.text);
    // Empty lines are skipped; the others carry offsets from the design point 280, 245, so a line
    // at 10, 20 goes to 290, 265 before scaling.
    if (!text[0]) continue;
    TextLayerPrint(t, Scaled(280.0 + line.x), Scaled(245.0 + line.y), text, TextAlignLeft, 0);
  }
  TextLayerShow(t);
}

void HudDrawWaveLocked() {
  static const struct {
    const char* text;
    int32_t x, y;
  } kLines[] = {
      {"Wave not yet available.", 230, 400},
      {"Complete previous waves", 230, 430},
      {"to unlock this wave.", 230, 460},
  };
  TextLayer* t = HudTextLayer(HudLayerFullScreen);
  TextLayerClear(t);
  for (const auto& line : kLines) TextLayerPrint(t, Scaled(line.x), Scaled(line.y), line.text, TextAlignLeft, 1);
  // The layer stays up after this call; WaveMenuClick clears and hides it on a click that no wave
  // button takes.
  TextLayerShow(t);
}

void HudDrawDigitCounter() {}

uint32_t HudRefreshCount() { return g_hud.refreshes; }
void HudReset() { g_hud = HudModule{}; }
