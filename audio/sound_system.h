// The sound system: owns the 256 sound slots (SoundId 0..255), each with its
// decoded PCM and its static buffer on the platform sound device (or a plain
// memory copy instead), the built-in sound table that fills them at
// start-up, and the pan, volume, restart and loop rules of a play request.
// Effects are 0..99, spoken announcements 100..118 (one at a time), the
// in-game music loop 200 and the menu music loop 201. The device mixes the
// buffers by itself; nothing here mixes. Without a device every play and
// stop call does nothing and reports success, so the game runs silently.
//
// Beside what the game plays it holds the rest of a sound library: RIFF/WAVE
// files into slots, empty stream slots, memory copies and their joins, and
// positioned play around the listener.
//
// The user's switches and levels come through a reader hook that the shell
// fills (defaults: music and effects on, both levels 1); the pan and volume
// scales are the sound tunables, which the tunables list registers.
#pragma once
#include <cstdint>

#include "audio/wac_sound.h"
#include "core/resfile.h"
#include "platform/sound.h"

inline constexpr int SoundSlotCount = 256;
// Slots a joined sound may play in; nothing else uses them.
inline constexpr uint32_t SoundJoinedFirstSlot = 251;
inline constexpr uint32_t SoundJoinedLastSlot = 254;
// An empty stream slot: five seconds of 16-bit mono at 22050 Hz.
inline constexpr uint32_t SoundStreamBytes = 220500;
inline constexpr uint32_t SoundPathSize = 256;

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

// One row of the built-in sound table. Every row of the game's table names
// a ".WAC" file to decode (compressed) and is flat, not a stream and not a
// memory copy.
struct SoundTableRow {
  int32_t id;
  uint32_t compressed;  // 1: a ".WAC" file decoded; 0: a RIFF/WAVE file
  const char* path;
  uint32_t music;       // 1 on the two music rows, read by nothing
  uint32_t threeD;      // the slot's buffer is made positioned
  uint32_t stream;      // an empty stream buffer instead of a file
  uint32_t memoryCopy;  // a plain heap block instead of a device buffer
};
inline constexpr int SoundTableRowCount = 54;
const SoundTableRow* SoundTable();

// One slot: the format and size of what it holds, its device buffer (0 when
// none), the same id again when that buffer is positioned, or a memory copy
// in place of a buffer, and the decoded sound it was filled from.
struct SoundSlot {
  uint32_t stereo;
  uint32_t rate;
  uint32_t byteSize;
  SoundBufferId buffer;
  SoundBufferId buffer3d;
  uint8_t* memoryCopy;  // MemAlloc block of byteSize bytes, or null
  PcmSound sound;
};
// Null for a slot of 256 or more.
const SoundSlot* SoundSlotView(uint32_t slot);

// Opens the installed device (SoundDeviceGet) and sets up the listener.
// 1, or 0 without a device: the system then stays silent.
int SoundInit();
// The device's listener, which stands in for a positioned primary buffer:
// 1 when there is one to place sounds around.
int SoundCreatePrimary3D();
// Decodes and loads every table row; a file read once serves every row that
// names it. 1 when every row loaded, else 0; rows that fail stay silent.
// The in-game music starts as soon as its row is loaded.
int SoundLoadAll();
// Plays a slot; pan -10000..10000, volume in hundredths of a decibel (0 full).
// 1, or 0 for a slot of 256 or more or a device error.
int SoundPlay(uint32_t slot, int32_t pan, int32_t volume, int32_t restart, int32_t loop);
// Plays slot at the play-table point (x, y); z is ignored.
int SoundPlayAt(uint32_t slot, float x, float y, float z, int32_t restart, int32_t loop);
// The same; the last argument is ignored.
int SoundPlayAtEx(uint32_t slot, float x, float y, float z, int32_t restart, int32_t loop, int32_t ignored);
// Centred at the user's effects level, never looping.
int SoundPlayPlain(uint32_t slot, int32_t restart);
// Stops a playing slot and rewinds it; an idle slot is left where it is.
int SoundStop(uint32_t slot);
// 1 while the slot's buffer plays.
int SoundIsPlaying(uint32_t slot);
// Stops every playing slot (0 on the first error).
int SoundStopAll();
// Stops everything and releases every buffer, memory copy and decoded sound.
void SoundShutdown();

// Positioned play. Loudness 1..10 (10 full, each step below 4 dB quieter;
// 0 or less plays nothing). The slot needs a positioned buffer and plays only
// when idle; a buffer the platform took is reloaded from where it came from
// and played again. 1, or 0 for a slot without a positioned buffer, a slot of
// 256 or more or a device error.
int SoundPlay3D(uint32_t slot, SoundVector position, int32_t loudness, int32_t loop);
int SoundPlay3DAt(uint32_t slot, float x, float y, float z, int32_t loudness, int32_t loop);
// Places the listener, looking along front with top upwards, at this game's
// distance and rolloff factors.
int SoundListenerSet(SoundVector position, SoundVector front, SoundVector top);
inline constexpr float SoundListenerDistanceFactor = 0.0030816642f;
inline constexpr float SoundListenerRolloffFactor = 0.001f;

// Joins the memory copies of first and second into target's memory copy,
// cleared first: 0 when one of them has none or the target is too small.
int SoundJoin(uint32_t first, uint32_t second, uint32_t target);
// Copies a slot's memory copy into another slot's buffer, cleared first.
int SoundSlotFillFromSlot(uint32_t from, uint32_t to);
// Plays the memory copies of first and second one after the other, placed:
// in the first idle slot of 251..254 (which must hold positioned buffers,
// made for instance with SoundSlotCreateStream). 0 when none is idle.
int SoundPlayJoined(uint32_t first, uint32_t second, SoundVector position, int32_t loudness, int32_t loop);
int SoundPlayJoinedAt(uint32_t first, uint32_t second, float x, float y, float z, int32_t loudness, int32_t loop);

// Loading services. Buffers made after SoundLoadAll are positioned; during it
// each row says.
//
// A buffer of byteSize bytes (or a memory copy of that size) in a slot,
// replacing what it held. bits 8 or 16, blockAlign the bytes of one frame.
int SoundSlotCreateBuffer(uint32_t slot, uint32_t byteSize, uint32_t rate, uint16_t bits, uint16_t blockAlign,
                          uint32_t stereo, int32_t memoryCopy);
// Copies size bytes of src into the slot's buffer from its start (or its
// memory copy, which must not be larger than size).
int SoundSlotFillFromMemory(uint32_t slot, const void* src, uint32_t size);
// The same from an open file: byteCount bytes from offset (-1: from where the
// file stands). 0 on a short read.
int SoundSlotFillFromFile(uint32_t slot, ResFile* file, uint32_t byteCount, int32_t offset);
// Loads a decoded sound into a slot (a new buffer at the sound's rate,
// 16 bits, or with restore the slot's own buffer given back by the platform).
// 1 or 0. The sound stays the caller's.
int SoundSlotLoadPcm(const PcmSound* sound, uint32_t slot, int32_t restore = 0, int32_t memoryCopy = 0);
// An empty 16-bit mono 22050 Hz buffer of byteSize bytes.
int SoundSlotCreateStream(uint32_t slot, uint32_t byteSize, int32_t restore, int32_t memoryCopy);
// Reads a RIFF/WAVE file of PCM (8 or 16 bits, mono or stereo) into a slot.
// Anything else, or a file shorter than its header says, is refused (0).
int SoundLoadWave(const char* path, uint32_t slot, int32_t restore, int32_t memoryCopy);
// SoundLoadWave, remembering the path for a later restore (which takes the
// remembered one); a slot holding decoded samples is refilled from them first.
int SoundLoadFile(const char* path, uint32_t slot, int32_t restore, int32_t memoryCopy);

// What a slot holds: its device buffer (0 when none) and its decoded sound.
uint32_t SoundSlotBuffer(uint32_t slot);
const PcmSound* SoundSlotSound(uint32_t slot);
// 1 after a successful SoundInit.
int SoundIsOk();

// Forgets every slot and the device, frees the decoded sounds and memory
// copies and restores the default hooks (buffers on the device are not
// touched).
void SoundSystemReset();
