// Sprite frame packing: keeping a set's frames RDC-packed in memory, each by
// itself or each as its difference to the previous frame, packing and
// unpacking a whole set, and decoding one frame on demand through the set's
// one-frame cache (a forward-running animation costs one difference decode
// per new frame; stepping backwards replays from frame 0).
#pragma once
#include <cstdint>

struct SpriteSet;
struct SpriteObject;

inline constexpr uint8_t FrameDeltaMarkerDefault = 254;

int SpriteSetPack(SpriteSet* set, int32_t mode);
int SpriteSetUnpack(SpriteSet* set);
// Makes the plain pixels of one frame available (see SpriteSetFramePixels).
int SpriteSetDecodeFrame(SpriteSet* set, int32_t frame);
// Where the frame's plain pixels are after a successful decode: its own
// pixels when the set is not packed or the frame is stored plain, else the
// decode buffer. Null for a frame that does not exist.
const uint8_t* SpriteSetFramePixels(const SpriteSet* set, int32_t frame);
// The palette index at (x, y) relative to the frame's hotspot, or -1.
int32_t SpriteSetPixelAt(SpriteSet* set, int32_t frame, int32_t x, int32_t y);
// The same for what a sprite object shows: its set's current frame (0 or -1
// for an object without a set).
int SpriteObjectDecodeFrame(const SpriteObject* object);
int32_t SpriteObjectPixelAt(const SpriteObject* object, int32_t x, int32_t y);
// Copies every difference byte other than the marker onto the frame.
void FrameDeltaApply(const uint8_t* difference, uint8_t* frame, int32_t count, uint8_t marker);
// Builds the difference of `current` to `previous` into out. The marker is
// 254 unless a changed pixel holds 254, then a value no changed pixel holds;
// 0 when every value occurs among the changed pixels (store such a frame
// plain), else 1 with *marker set.
int FrameDeltaBuild(const uint8_t* previous, const uint8_t* current, int32_t count, uint8_t* out,
                    uint8_t* marker);
// Gives the set decode (and for DeltaRdc difference) buffers of at least its
// largest plain size plus the decode slack; a new decode buffer empties the cache.
int SpriteSetEnsureBuffers(SpriteSet* set);
