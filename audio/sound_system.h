// The sound system: owns the 256 sound slots (SoundId 0..255), each with its
// decoded PCM and its static buffer on the platform sound device, the
// built-in sound table that fills them at start-up, and the pan, volume,
// restart and loop rules of a play request. Effects are 0..99, spoken
// announcements 100..118 (one at a time), the in-game music loop 200 and the
// menu music loop 201. The device mixes the buffers by itself; nothing here
// mixes. Without a device every play and stop call does nothing and reports
// success, so the game runs silently.
//
// The user's switches and levels come through a reader hook that the shell
// fills (defaults: music and effects on, both levels 1); the pan and volume
// scales are the sound tunables, which the tunables list registers.
#pragma once
#include <cstdint>

#include "audio/wac_sound.h"

inline constexpr int SoundSlotCount = 256;

// The pan and volume scales of a sound played at a point and the size of
// the sound field (the two "SoundScaleSizeX" values).
struct SoundTunables {
  float SoundScale;  // read by nothing
  float SoundPanoScale;
  float SoundVolumeScale;
  int32_t fieldWidth;
  int32_t fieldHeight;
};
const SoundTunables& SoundTunablesView();
// Back to the built-in values (0.02, 4.0, 0.01, 900, 600).
void SoundTunablesInit();
// Enters the five values in the tunables registry under the file's names
// (the volume scale twice, and both sizes under "SoundScaleSizeX"), so the
// tunables file can change them.
void SoundTunablesRegister();

// The options the sound system reads: levels 0 loudest, 9 and above silent.
struct SoundOptions {
  int32_t musicOn;
  int32_t effectsOn;
  int32_t effectsLevel;
  int32_t musicLevel;
};
// Read at every play request; null restores the built-in defaults.
void SoundSetOptionsReader(SoundOptions (*reader)());
// Called before each row is loaded so the loading picture moves on.
void SoundSetLoadingTickHook(void (*hook)());

// One row of the built-in sound table: every row names a ".WAC" file.
struct SoundTableRow {
  int32_t id;
  const char* path;
  uint32_t music;  // 1 on the two music rows, read by nothing
};
inline constexpr int SoundTableRowCount = 54;
const SoundTableRow* SoundTable();

// Opens the installed device (SoundDeviceGet) and sets up the listener.
// 1, or 0 without a device: the system then stays silent.
int SoundInit();
// Decodes and loads every table row; a file read once serves every row that
// names it. 1 when every row loaded, else 0; rows that fail stay silent.
// The in-game music starts as soon as its row is loaded.
int SoundLoadAll();
// Plays a slot; pan -10000..10000, volume in hundredths of a decibel (0 full).
// 1, or 0 for a slot of 256 or more or a device error.
int SoundPlay(uint32_t slot, int32_t pan, int32_t volume, int32_t restart, int32_t loop);
// Plays slot at the play-table point (x, y); z is ignored.
int SoundPlayAt(uint32_t slot, float x, float y, float z, int32_t restart, int32_t loop);
// Stops a playing slot and rewinds it; an idle slot is left where it is.
int SoundStop(uint32_t slot);
// 1 while the slot's buffer plays.
int SoundIsPlaying(uint32_t slot);
// Stops every playing slot (0 on the first error).
int SoundStopAll();
// Stops everything and releases every buffer; the decoded sounds are freed.
void SoundShutdown();

// Loads a decoded sound into a slot's buffer (a new buffer at the sound's
// rate, 16 bits). 1 or 0. The sound stays the caller's.
int SoundSlotLoadPcm(const PcmSound* sound, uint32_t slot);
// Copies size bytes of src into the slot's buffer from its start.
int SoundSlotFillFromMemory(uint32_t slot, const void* src, uint32_t size);

// What a slot holds: its device buffer (0 when none) and its decoded sound.
uint32_t SoundSlotBuffer(uint32_t slot);
const PcmSound* SoundSlotSound(uint32_t slot);
// 1 after a successful SoundInit.
int SoundIsOk();

// Forgets every slot and the device, frees the decoded sounds and restores
// the default hooks (buffers on the device are not touched).
void SoundSystemReset();
