// The dialog templates of the program's resources: every dialog with its
// controls, ids and texts, laid out in pixels to fit a 640 x 480 screen.
// Captions that name the game are set from the string table when the dialog
// opens.
#pragma once
#include <cstdint>

#include "platform/dialogs/dialog_manager.h"

// Control ids shared by the procedures and the templates.
inline constexpr int32_t IdcHelp = 99;
inline constexpr int32_t IdcText200 = 200;
// OPTIONS
inline constexpr int32_t IdcMusicOn = 50;
inline constexpr int32_t IdcEffectsOn = 51;
inline constexpr int32_t IdcDisplayNudge = 60;
inline constexpr int32_t IdcMusicLevel = 1000;
inline constexpr int32_t IdcEffectsLevel = 1001;
inline constexpr int32_t IdcResolutionLow = 500;
inline constexpr int32_t IdcResolutionHigh = 501;
inline constexpr int32_t IdcQualityLow = 600;
inline constexpr int32_t IdcQualityMedium = 601;
inline constexpr int32_t IdcQualityHigh = 602;
// TOPDIALOG: row r has name text 30 + r, edit 40 + r, score text 50 + r.
inline constexpr int32_t IdcTopName = 30;
inline constexpr int32_t IdcTopEdit = 40;
inline constexpr int32_t IdcTopScore = 50;
inline constexpr int32_t IdcResetScores = 10;
// ABOUT
inline constexpr int32_t IdcAboutTitle = 200;
inline constexpr int32_t IdcAboutVersion = 202;
inline constexpr int32_t IdcAboutLink = 210;
// KEYBOARDDIALOG: binding buttons 1001 + 10 x action, 1101 + 10 x action.
inline constexpr int32_t IdcBindingP1 = 1001;
inline constexpr int32_t IdcBindingP2 = 1101;
inline constexpr int32_t IdcRestoreDefaults = 4;
// KEYSDIALOG
inline constexpr int32_t IdcKeysAction = 100;
inline constexpr int32_t IdcKeysPlayer = 101;
// DEBUG_VIDEO_MODE: radios 500..514.
inline constexpr int32_t IdcDebugModeFirst = 500;
inline constexpr int32_t DebugModeCount = 15;

const DialogLayout& OptionsTemplate();
const DialogLayout& NewVideoModeTemplate();
const DialogLayout& TopDialogTemplate();
const DialogLayout& ResetScoreTemplate();
const DialogLayout& AboutTemplate();
const DialogLayout& SendScoreTemplate();
const DialogLayout& KeyboardDialogTemplate();
const DialogLayout& KeysDialogTemplate();
const DialogLayout& RestoreKeysTemplate();
const DialogLayout& DebugVideoModeTemplate();
