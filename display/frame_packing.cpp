/*
 * Packs a sprite set's frames in place and gives their plain pixels back, for the whole set or for
 * one frame on demand. Both paths share the set's decode buffer, which serves as compressor
 * output, as the previous frame and as the cache, so decodedFrame has to read -1 once the buffer
 * no longer holds a finished frame. A reader calls SpriteSetDecodeFrame first and
 * SpriteSetFramePixels after it. A frame that does not compress keeps its raw pixels and is marked
 * storedPlain, in either packing.
 */
#include "display/frame_packing.h"

#include <cstring>

#include "core/memory.h"
#include "core/rdc.h"
#include "core/resfile.h"
#include "display/renderer.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

// Gives 0 when every frame is empty, which SpriteSetEnsureBuffers treats as a failure.
int32_t LargestPlainSize(const SpriteSet* s) {
  int32_t largest = 0;
  for (int32_t i = 0; i < s->frameCount; ++i)
    if (s->frames[i].plainSize > largest) largest = s->frames[i].plainSize;
  return largest;
}

// Decodes a frame's stream into out; true only when it gives exactly the
// frame's plain size.
bool DecodeStream(const SpriteFrame& f, uint8_t* out, int32_t capacity) {
  return RdcDecompress(f.pixels, f.storedSize, out, capacity) == f.plainSize;
}

// Replaces a frame's pixels by a copy of `bytes`; false when memory is short.
bool ReplacePixels(SpriteFrame& f, const uint8_t* bytes, int32_t count) {
  // The copy is complete before the old block is freed, so a failed allocation leaves the frame as
  // it was. storedPlain is left to the caller, because the bytes may be a packed stream or plain
  // pixels.
  auto* p = static_cast<uint8_t*>(MemAlloc(size_t(count)));
  if (!p) return false;
  if (count) std::memcpy(p, bytes, size_t(count));
  MemFree(f.pixels);
  f.pixels = p;
  f.storedSize = count;
  return true;
}

// Lets a whole-set pass refuse a set with a missing frame before that pass has changed anything.
bool FramesHavePixels(const SpriteSet* s) {
  for (int32_t i = 0; i < s->frameCount; ++i)
    if (!s->frames[i].pixels) return false;
  return true;
}

// Replays frame k of a DeltaRdc set onto the running frame in the decode buffer.
bool ReplayDelta(SpriteSet* s, int32_t k) {
  // For k above 0 the decode buffer must already hold finished frame k - 1, unless frame k is
  // stored plain and overwrites it whole.
  const SpriteFrame& f = s->frames[k];
  if (f.storedPlain) {
    if (f.plainSize) std::memcpy(s->decodeBuffer, f.pixels, size_t(f.plainSize));
    return true;
  }
  // Frame 0 has no predecessor: its stream holds its own pixels, so no marker is applied.
  if (k == 0) return DecodeStream(f, s->decodeBuffer, s->decodeBufferSize);
  if (!DecodeStream(f, s->diffBuffer, s->decodeBufferSize)) return false;
  FrameDeltaApply(s->diffBuffer, s->decodeBuffer, f.plainSize, f.diffMarker);
  return true;
}

// Uses the decode buffer as the compressor's output. When memory runs out the set is destroyed,
// because earlier frames may be packed already while the set's packing field still calls them
// plain.
int PackRdc(SpriteSet* s) {
  for (int32_t i = 0; i < s->frameCount; ++i) {
    SpriteFrame& f = s->frames[i];
    int32_t r = RdcCompress(f.pixels, uint32_t(f.plainSize), s->decodeBuffer);
    // No usable stream: the frame keeps its pixel block and only its bookkeeping changes.
    if (r < 0 || f.plainSize == 0) {
      f.storedPlain = 1;
      f.storedSize = f.plainSize;
      continue;
    }
    f.storedPlain = 0;
    if (!ReplacePixels(f, s->decodeBuffer, r)) {
      SpriteSetDestroy(s);
      return 0;
    }
  }
  return 1;
}

// Needs at least two frames of one size, since a difference is taken pixel by pixel. The refusals
// before the loop leave the frames untouched; a failure inside it destroys the set, as in PackRdc.
int PackDelta(SpriteSet* s) {
  if (s->frameCount < 2) return 0;
  for (int32_t i = 1; i < s->frameCount; ++i)
    if (s->frames[i].width != s->frames[i - 1].width || s->frames[i].height != s->frames[i - 1].height)
      return 0;
  const int32_t plain = s->frames[0].plainSize;
  auto* diff = static_cast<uint8_t*>(MemAlloc(size_t(plain)));
  auto* packed = static_cast<uint8_t*>(MemAlloc(size_t(plain)));
  if (!diff || !packed) {
    MemFree(diff);
    MemFree(packed);
    return 0;
  }
  int ok = 1;
  for (int32_t i = 0; i < s->frameCount; ++i) {
    SpriteFrame& f = s->frames[i];
    uint8_t marker = FrameDeltaMarkerDefault;
    bool haveDelta = true;
    // The first frame goes through the same compressor as its full pixels.
    if (i == 0) {
      if (plain) std::memcpy(diff, f.pixels, size_t(plain));
    } else {
      haveDelta = FrameDeltaBuild(s->decodeBuffer, f.pixels, plain, diff, &marker) != 0;
    }
    // Must come after the difference is built and before ReplacePixels frees the plain pixels: the
    // next frame is compared with this copy, as its predecessor's own block may be packed by then.
    if (plain) std::memcpy(s->decodeBuffer, f.pixels, size_t(plain));
    int32_t r = haveDelta && plain ? RdcCompress(diff, uint32_t(plain), packed) : -1;
    if (r < 0) {
      // Its own pixels, not its difference: also the way out when no
      // marker value is free.
      f.storedPlain = 1;
      f.storedSize = plain;
      continue;
    }
    f.storedPlain = 0;
    f.diffMarker = marker;
    if (!ReplacePixels(f, packed, r)) {
      ok = 0;
      break;
    }
  }
  MemFree(diff);
  MemFree(packed);
  if (!ok) SpriteSetDestroy(s);
  return ok;
}

}  // namespace

int SpriteSetEnsureBuffers(SpriteSet* s) {
  const int32_t largest = LargestPlainSize(s);
  if (largest < 1) return 0;
  int32_t slack = RendererView().decodeSlack;
  if (slack < 0) slack = 0;
  const int64_t want = int64_t(largest) + slack;
  if (want > INT32_MAX) return 0;
  // A buffer made before the frames grew (by a pass) is too small: renew it.
  if (s->decodeBuffer && s->decodeBufferSize < largest) {
    // Both buffers go together, because decodeBufferSize stands for the size of either.
    MemFree(s->decodeBuffer);
    MemFree(s->diffBuffer);
    s->decodeBuffer = s->diffBuffer = nullptr;
  }
  if (!s->decodeBuffer) {
    MemFree(s->diffBuffer);
    s->diffBuffer = nullptr;
    s->decodeBuffer = static_cast<uint8_t*>(MemAlloc(size_t(want)));
    if (!s->decodeBuffer) return 0;
    s->decodeBufferSize = int32_t(want);
    // The fresh buffer holds no frame, so SpriteSetDecodeFrame must not take it for a cached one.
    s->decodedFrame = -1;
  }
  // Checked apart from the decode buffer, which may date from before the set became DeltaRdc:
  // SpriteSetPack sets the packing only after its pass.
  if (s->packing == FramePackingDeltaRdc && !s->diffBuffer) {
    s->diffBuffer = static_cast<uint8_t*>(MemAlloc(size_t(s->decodeBufferSize)));
    if (!s->diffBuffer) return 0;
  }
  return 1;
}

int SpriteSetPack(SpriteSet* s, int32_t mode) {
  if (!s || !s->frames || s->frameCount < 1) return 0;
  if (s->packing == mode) return 1;
  if (mode != FramePackingRdc && mode != FramePackingDeltaRdc) return 0;
  // Changing from one packing to the other goes through plain pixels. If the second packing is
  // then refused, for example for unequal frame sizes, the set stays unpacked.
  if (s->packing != FramePackingNone && !SpriteSetUnpack(s)) return 0;
  if (!FramesHavePixels(s) || !SpriteSetEnsureBuffers(s)) return 0;
  int ok = mode == FramePackingRdc ? PackRdc(s) : PackDelta(s);
  if (!ok) return 0;
  s->packing = mode;
  // The pass used the decode buffer as scratch space, so its content is no valid cache.
  s->decodedFrame = -1;
  return 1;
}

int SpriteSetUnpack(SpriteSet* s) {
  if (!s || !s->frames || s->frameCount < 1) return 0;
  if (s->packing == FramePackingNone) return 1;
  if (s->packing != FramePackingRdc && s->packing != FramePackingDeltaRdc) return 0;
  if (!FramesHavePixels(s) || !SpriteSetEnsureBuffers(s)) return 0;
  if (s->packing == FramePackingDeltaRdc && s->frames[0].plainSize)
    std::memset(s->decodeBuffer, 0, size_t(s->frames[0].plainSize));
  // The loop overwrites the buffer and can return early, so the cache is declared empty first.
  s->decodedFrame = -1;
  for (int32_t i = 0; i < s->frameCount; ++i) {
    SpriteFrame& f = s->frames[i];
    if (s->packing == FramePackingRdc) {
      if (f.storedPlain) continue;
      if (!DecodeStream(f, s->decodeBuffer, s->decodeBufferSize)) return 0;
    } else {
      // Plain frames are replayed too, because the next difference builds on them.
      if (!ReplayDelta(s, i)) return 0;
      if (f.storedPlain) continue;
    }
    if (!ReplacePixels(f, s->decodeBuffer, f.plainSize)) {
      SpriteSetDestroy(s);
      return 0;
    }
    // Plain from here on, so a set left half-unpacked by a bad frame stays
    // consistent: the frames done read as stored plain.
    f.storedPlain = 1;
  }
  s->packing = FramePackingNone;
  MemFree(s->decodeBuffer);
  MemFree(s->diffBuffer);
  s->decodeBuffer = s->diffBuffer = nullptr;
  s->decodeBufferSize = 0;
  s->decodedFrame = -1;
  return 1;
}

int SpriteSetDecodeFrame(SpriteSet* s, int32_t frame) {
  if (!s || frame < 0 || !s->frames || frame >= s->frameCount) return 0;
  const SpriteFrame& f = s->frames[frame];
  // Leaves the cache alone: a plain frame is read from its own pixels, and the decode buffer keeps
  // the frame it had.
  if (s->packing == FramePackingNone || f.storedPlain) return f.pixels ? 1 : 0;
  if (frame == s->decodedFrame && s->decodeBuffer) return 1;
  if (!f.pixels || !SpriteSetEnsureBuffers(s)) return 0;
  if (s->packing == FramePackingRdc) {
    if (!DecodeStream(f, s->decodeBuffer, s->decodeBufferSize)) {
      s->decodedFrame = -1;
      return 0;
    }
  } else if (s->packing == FramePackingDeltaRdc) {
    // With frame 3 cached, asking for 6 replays 4, 5 and 6, while asking for 2 replays 0, 1 and 2.
    // An empty cache (-1) also starts at 0. This is read after SpriteSetEnsureBuffers, which may
    // have emptied the cache.
    const int32_t from = frame > s->decodedFrame ? s->decodedFrame + 1 : 0;
    for (int32_t k = from; k <= frame; ++k) {
      if (!s->frames[k].pixels || !ReplayDelta(s, k)) {
        // The running frame may be half updated, so the next request has to start again from frame
        // 0.
        s->decodedFrame = -1;
        return 0;
      }
    }
  } else {
    return 0;
  }
  s->decodedFrame = frame;
  return 1;
}

const uint8_t* SpriteSetFramePixels(const SpriteSet* s, int32_t frame) {
  if (!s || frame < 0 || !s->frames || frame >= s->frameCount) return nullptr;
  const SpriteFrame& f = s->frames[frame];
  if (s->packing == FramePackingNone || f.storedPlain) return f.pixels;
  // The buffer is reused, so the pointer is good only until another frame is decoded into it or
  // the buffers are freed.
  return s->decodedFrame == frame ? s->decodeBuffer : nullptr;
}

int32_t SpriteSetPixelAt(SpriteSet* s, int32_t frame, int32_t x, int32_t y) {
  if (!SpriteSetDecodeFrame(s, frame)) return -1;
  const SpriteFrame& f = s->frames[frame];
  const uint8_t* pixels = SpriteSetFramePixels(s, frame);
  // With a hotspot at column 10, x = -10 reads column 0. The 64-bit sums cannot wrap round into
  // the valid range.
  const int64_t column = int64_t(x) + f.hotspotX;
  const int64_t row = int64_t(y) + f.hotspotY;
  if (!pixels || column < 0 || row < 0 || column >= f.width || row >= f.height) return -1;
  return pixels[row * f.width + column];
}

// The object is const, but the decode still changes the cache of its set, which other objects may
// point at too.
int SpriteObjectDecodeFrame(const SpriteObject* o) { return o ? SpriteSetDecodeFrame(o->sprite, o->frame) : 0; }

int32_t SpriteObjectPixelAt(const SpriteObject* o, int32_t x, int32_t y) {
  return o ? SpriteSetPixelAt(o->sprite, o->frame, x, y) : -1;
}

void FrameDeltaApply(const uint8_t* difference, uint8_t* frame, int32_t count, uint8_t marker) {
  for (int32_t i = 0; i < count; ++i)
    if (difference[i] != marker) frame[i] = difference[i];
}

int FrameDeltaBuild(const uint8_t* previous, const uint8_t* current, int32_t count, uint8_t* out,
                    uint8_t* marker) {
  // Only changed pixels matter here: an unchanged pixel of value 254 is written as the marker and
  // restored from the previous frame.
  bool used[256] = {};
  for (int32_t i = 0; i < count; ++i)
    if (current[i] != previous[i]) used[current[i]] = true;
  int m = FrameDeltaMarkerDefault;
  if (used[m]) {
    // A changed pixel of value 254 would read back as unchanged: take a value
    // that no changed pixel holds.
    m = -1;
    // Previous {5, 7} and current {5, 254} give marker 255 and the difference {255, 254}.
    for (int v = 255; v >= 0; --v)
      if (!used[v]) {
        m = v;
        break;
      }
    if (m < 0) return 0;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = current[i] != previous[i] ? current[i] : uint8_t(m);
  *marker = uint8_t(m);
  return 1;
}
