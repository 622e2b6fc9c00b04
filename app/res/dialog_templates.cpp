/*
 * Describes the dialogs as constant arrays of controls and hands each out by reference, wrapped
 * with its name, caption and size. Layout takes the length from the array type, so a control can
 * be added without changing a count. Two macros work out the repeated rows of the score table and
 * the video mode list, where ids and positions grow by a fixed step from a base. Everything is
 * constexpr, so a template needs no set-up call and its reference stays valid for the whole run.
 */
#include "app/res/dialog_templates.h"

namespace {

using K = ControlKind;
constexpr uint32_t Tab = CtlTabStop;
constexpr uint32_t Grp = CtlGroupStart;
// A default button is a tab stop too, so rows with Def need no extra Tab.
constexpr uint32_t Def = CtlDefault | CtlTabStop;

// N is deduced from the array reference: kNewVideoMode gives 3. A plain pointer would not compile,
// which keeps the count and the array in step.
template <int32_t N>
constexpr DialogLayout Layout(const char* name, const char* caption, int16_t w, int16_t h,
                              const ControlLayout (&controls)[N]) {
  return DialogLayout{name, caption, w, h, controls, N};
}

// Each row is kind, id, text, x, y, width, height and flags. Only the first radio of a set carries
// Tab and Grp, and the set runs on until the next control with Grp. That is why the nudge check
// box has Grp as well: it ends the three colour depth radios. A radio inserted in a set should
// carry neither flag, or it would split the set.
constexpr ControlLayout kOptions[] = {
    {K::Group, -1, "Sound Volume", 8, 6, 344, 84, 0},
    {K::CheckBox, IdcMusicOn, "&Music", 20, 26, 92, 22, Tab},
    {K::Trackbar, IdcMusicLevel, nullptr, 120, 24, 220, 26, Tab},
    {K::CheckBox, IdcEffectsOn, "&Effects", 20, 56, 92, 22, Tab},
    {K::Trackbar, IdcEffectsLevel, nullptr, 120, 54, 220, 26, Tab},
    {K::Group, -1, "Graphics", 8, 96, 344, 138, 0},
    {K::Group, -1, "Resolution", 20, 114, 150, 84, 0},
    {K::Radio, IdcResolutionLow, "Low", 32, 132, 130, 20, Tab | Grp},
    {K::Radio, IdcResolutionHigh, "High", 32, 154, 130, 20, 0},
    {K::Group, -1, "Color Depth", 182, 114, 158, 84, 0},
    {K::Radio, IdcQualityLow, "Low", 194, 132, 136, 20, Tab | Grp},
    {K::Radio, IdcQualityMedium, "Medium", 194, 152, 136, 20, 0},
    {K::Radio, IdcQualityHigh, "High", 194, 172, 136, 20, 0},
    {K::CheckBox, IdcDisplayNudge, "Display &Nudge", 20, 206, 160, 22, Tab | Grp},
    {K::Button, IDOK, "OK", 62, 244, 80, 26, Def | Grp},
    {K::Button, IDCANCEL, "Cancel", 150, 244, 80, 26, Tab},
    {K::Button, IdcHelp, "Online &Help", 238, 244, 100, 26, Tab},
};

// The two buttons are centred: 62 + 80 + a gap of 16 + 80 + 62 makes the dialog's width of 300. A
// longer text has to fit the 276 x 40 area above them.
constexpr ControlLayout kNewVideoMode[] = {
    {K::Static, IdcText200, "To change Video Mode now press OK. To cancel changes press Cancel.", 12, 12, 276, 40, 0},
    {K::Button, IDOK, "OK", 62, 62, 80, 26, Def},
    {K::Button, IDCANCEL, "Cancel", 158, 62, 80, 26, Tab},
};

// Uses the same ids and places as kNewVideoMode; only the question differs.
constexpr ControlLayout kResetScore[] = {
    {K::Static, IdcText200, "Are you sure you want to delete all high scores?", 12, 12, 276, 40, 0},
    {K::Button, IDOK, "OK", 62, 62, 80, 26, Def},
    {K::Button, IDCANCEL, "Cancel", 158, 62, 80, 26, Tab},
};

constexpr ControlLayout kRestoreKeys[] = {
    {K::Static, IdcText200, "Are you sure you want to restore the default settings?", 12, 12, 276, 40, 0},
    {K::Button, IDOK, "OK", 62, 62, 80, 26, Def},
    {K::Button, IDCANCEL, "Cancel", 158, 62, 80, 26, Tab},
};

// One score row: rank, name, edit field and score, 23 pixels below the row before. The edit field
// covers the name text with a small margin, so the two share one place. Row 9 has ids 39, 49 and
// 59, with its texts at y = 46 + 9 * 23 = 253. The id bases are ten apart, so an eleventh row
// would give its name id 40, which is already the first row's edit field.
#define KESTRO_TOP_ROW(r, label)                                                                   \
  {K::Static, -1, label, 14, int16_t(46 + (r) * 23), 26, 20, CtlRight},                           \
      {K::Static, IdcTopName + (r), "", 48, int16_t(46 + (r) * 23), 150, 20, 0},                  \
      {K::Edit, IdcTopEdit + (r), nullptr, 46, int16_t(45 + (r) * 23), 154, 22, Tab},              \
      {K::Static, IdcTopScore + (r), "", 206, int16_t(46 + (r) * 23), 90, 20, CtlRight}

// The macro argument counts from 0 while the label shows the rank from 1. The last edit field ends
// at y 252 + 22 = 274, inside the group frame that ends at 296.
constexpr ControlLayout kTop[] = {
    {K::Group, -1, "High Scores", 8, 6, 300, 290, 0},
    {K::Static, -1, "Name", 48, 24, 150, 18, 0},
    {K::Static, -1, "Score", 206, 24, 90, 18, CtlRight},
    KESTRO_TOP_ROW(0, "1."), KESTRO_TOP_ROW(1, "2."), KESTRO_TOP_ROW(2, "3."), KESTRO_TOP_ROW(3, "4."),
    KESTRO_TOP_ROW(4, "5."), KESTRO_TOP_ROW(5, "6."), KESTRO_TOP_ROW(6, "7."), KESTRO_TOP_ROW(7, "8."),
    KESTRO_TOP_ROW(8, "9."), KESTRO_TOP_ROW(9, "10."),
    {K::Button, IdcResetScores, "&Reset High Scores", 8, 304, 136, 26, Tab},
    {K::Button, IDOK, "OK", 152, 304, 70, 26, Def},
    {K::Button, IdcHelp, "Online &Help", 228, 304, 80, 26, Tab},
};
#undef KESTRO_TOP_ROW

// The version line starts empty but has its own id, so its text can be set later. The lines with
// id -1 are fixed text.
constexpr ControlLayout kAbout[] = {
    {K::Static, IdcAboutTitle, "Kestro", 10, 10, 300, 20, CtlCentre},
    {K::Static, IdcAboutVersion, "", 10, 32, 300, 20, CtlCentre},
    {K::Static, IdcAboutLink, "https://www.kestro-arcade.example/", 10, 58, 300, 20, CtlCentre | CtlNotify | CtlLink},
    {K::Static, -1, "Copyright (c) the Kestro developers.", 10, 88, 300, 18, CtlCentre},
    {K::Static, -1, "All rights reserved.", 10, 106, 300, 18, CtlCentre},
    {K::Button, IDOK, "OK", 120, 134, 80, 26, Def},
};

// Yes and No carry IDOK and IDCANCEL, so the answers are told apart by the same ids as in the
// other confirmations.
constexpr ControlLayout kSendScore[] = {
    {K::Static, IdcText200, "Congratulations!", 12, 10, 316, 20, CtlCentre},
    {K::Static, 201, "You had beaten the first place in your local high score table!", 12, 34, 316, 36, 0},
    {K::Static, 203, "Do you like to send the Highest Score report to the Offical High Score Table?", 12, 74, 316, 36,
     0},
    {K::Static, 204, "This will open Internet browser window.", 12, 114, 316, 20, 0},
    {K::Button, IDOK, "&Yes", 72, 142, 86, 26, Def},
    {K::Button, IDCANCEL, "&No", 182, 142, 86, 26, Tab},
};


// Listed row by row, player 1 before player 2, with rows 30 pixels apart. A button's id is the
// player's base plus ten times the action: action 3 of player 2 is 1101 + 30 = 1131, at y 126. The
// six rows match the six bindings a player has in the key binding table, so the order here must
// stay that of the table.
constexpr ControlLayout kKeyboard[] = {
    {K::Static, -1, "Player 1", 146, 10, 130, 20, CtlCentre},
    {K::Static, -1, "Player 2", 284, 10, 130, 20, CtlCentre},
    {K::Button, IdcBindingP1 + 0, "P1 LF Key", 146, 36, 130, 24, Tab},
    {K::Button, IdcBindingP2 + 0, "P2 LF Key", 284, 36, 130, 24, Tab},
    {K::Button, IdcBindingP1 + 10, "P1 RF Key", 146, 66, 130, 24, Tab},
    {K::Button, IdcBindingP2 + 10, "P2 RF Key", 284, 66, 130, 24, Tab},
    {K::Button, IdcBindingP1 + 20, "P1 LN Key", 146, 96, 130, 24, Tab},
    {K::Button, IdcBindingP2 + 20, "P2 LN Key", 284, 96, 130, 24, Tab},
    {K::Button, IdcBindingP1 + 30, "P1 UN Key", 146, 126, 130, 24, Tab},
    {K::Button, IdcBindingP2 + 30, "P2 UN Key", 284, 126, 130, 24, Tab},
    {K::Button, IdcBindingP1 + 40, "P1 RN Key", 146, 156, 130, 24, Tab},
    {K::Button, IdcBindingP2 + 40, "P2 RN Key", 284, 156, 130, 24, Tab},
    {K::Button, IdcBindingP1 + 50, "P1 Start Key", 146, 186, 130, 24, Tab},
    {K::Button, IdcBindingP2 + 50, "P2 Start Key", 284, 186, 130, 24, Tab},
    {K::Static, -1, "Left Flipper", 10, 38, 130, 20, 0},
    {K::Static, -1, "Right Flipper", 10, 68, 130, 20, 0},
    {K::Static, -1, "Nudge from Left", 10, 98, 130, 20, 0},
    {K::Static, -1, "Nudge Up", 10, 128, 130, 20, 0},
    {K::Static, -1, "Nudge from Right", 10, 158, 130, 20, 0},
    {K::Static, -1, "Start", 10, 188, 130, 20, 0},
    {K::Button, IdcRestoreDefaults, "Restore &Defaults...", 10, 226, 130, 26, Tab},
    {K::Button, IDOK, "OK", 166, 226, 74, 26, Def},
    {K::Button, IDCANCEL, "Cancel", 248, 226, 74, 26, Tab},
    {K::Button, IdcHelp, "Online &Help", 330, 226, 84, 26, Tab},
};

// Cancel is the only button. The two texts have ids because they name the action and player, which
// change with the key being set.
constexpr ControlLayout kKeys[] = {
    {K::Static, IdcKeysAction, "Press a New Key for Left Flipper", 10, 12, 240, 20, CtlCentre},
    {K::Static, IdcKeysPlayer, "Player 1", 10, 34, 240, 20, CtlCentre},
    {K::Button, IDCANCEL, "Cancel", 90, 62, 80, 26, Def},
};

// Fills columns of five, top to bottom: index 7 is column 1, row 2, so x = 12 + 140 = 152, y = 12
// + 44 = 56 and id 507. Only index 0 gets Tab and Grp, which makes all the radios one set.
#define KESTRO_MODE(i, text) \
  {K::Radio, IdcDebugModeFirst + (i), text, int16_t(12 + ((i) / 5) * 140), int16_t(12 + ((i) % 5) * 22), 132, 20, \
   uint32_t((i) == 0 ? (Tab | Grp) : 0)}
// The index is five times the resolution's place plus the depth's place, so 800 * 600 * 16 is 5 +
// 2 = 7. Reordering the entries would change which id stands for which mode.
constexpr ControlLayout kDebugMode[] = {
    KESTRO_MODE(0, "640 * 480 * 8"),    KESTRO_MODE(1, "640 * 480 * 15"),   KESTRO_MODE(2, "640 * 480 * 16"),
    KESTRO_MODE(3, "640 * 480 * 24"),   KESTRO_MODE(4, "640 * 480 * 32"),   KESTRO_MODE(5, "800 * 600 * 8"),
    KESTRO_MODE(6, "800 * 600 * 15"),   KESTRO_MODE(7, "800 * 600 * 16"),   KESTRO_MODE(8, "800 * 600 * 24"),
    KESTRO_MODE(9, "800 * 600 * 32"),   KESTRO_MODE(10, "1024 * 768 * 8"),  KESTRO_MODE(11, "1024 * 768 * 15"),
    KESTRO_MODE(12, "1024 * 768 * 16"), KESTRO_MODE(13, "1024 * 768 * 24"), KESTRO_MODE(14, "1024 * 768 * 32"),
    {K::Button, IDOK, "OK", 170, 126, 80, 26, Def | Grp},
};
#undef KESTRO_MODE

constexpr DialogLayout kOptionsLayout = Layout("OPTIONS", "Options", 360, 280, kOptions);
constexpr DialogLayout kNewVideoModeLayout = Layout("NEWVIDEOMODE", "New Video Mode", 300, 98, kNewVideoMode);
constexpr DialogLayout kTopLayout = Layout("TOPDIALOG", "", 316, 338, kTop);
constexpr DialogLayout kResetScoreLayout = Layout("RESETSCORE", "Reset High Scores", 300, 98, kResetScore);
constexpr DialogLayout kAboutLayout = Layout("ABOUT", "About", 320, 168, kAbout);
constexpr DialogLayout kSendScoreLayout = Layout("SENDSCORE", "", 340, 176, kSendScore);
constexpr DialogLayout kKeyboardLayout = Layout("KEYBOARDDIALOG", "Change Controls", 424, 260, kKeyboard);
// The caption here is null, while TOPDIALOG and SENDSCORE pass an empty string, so code that reads
// captions has to accept both.
constexpr DialogLayout kKeysLayout = Layout("KEYSDIALOG", nullptr, 260, 96, kKeys);
constexpr DialogLayout kRestoreKeysLayout = Layout("RESTOREKEYS", "Restore Defaults", 300, 98, kRestoreKeys);
constexpr DialogLayout kDebugModeLayout = Layout("DEBUG_VIDEO_MODE", "Debug Set Video Mode", 432, 160, kDebugMode);

}  // namespace

const DialogLayout& OptionsTemplate() { return kOptionsLayout; }
const DialogLayout& NewVideoModeTemplate() { return kNewVideoModeLayout; }
const DialogLayout& TopDialogTemplate() { return kTopLayout; }
const DialogLayout& ResetScoreTemplate() { return kResetScoreLayout; }
const DialogLayout& AboutTemplate() { return kAboutLayout; }
const DialogLayout& SendScoreTemplate() { return kSendScoreLayout; }
const DialogLayout& KeyboardDialogTemplate() { return kKeyboardLayout; }
const DialogLayout& KeysDialogTemplate() { return kKeysLayout; }
const DialogLayout& RestoreKeysTemplate() { return kRestoreKeysLayout; }
const DialogLayout& DebugVideoModeTemplate() { return kDebugModeLayout; }
