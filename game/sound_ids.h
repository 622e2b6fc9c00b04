// The sound ids that more than one file plays, game and shell alike, and the
// UI sound point: sounds without a place of their own (menus, dialogs, the
// game flow, catches, music) play at this point of the play table.
#pragma once
#include <cstdint>

inline constexpr float UiSoundX = 510.0f, UiSoundY = 500.0f;

inline constexpr uint32_t SoundLaser = 20;
inline constexpr uint32_t SoundRocket = 32;
inline constexpr uint32_t SoundGameOverSpeech = 104;
inline constexpr uint32_t SoundInGameMusic = 200;
inline constexpr uint32_t SoundMenuMusic = 201;
