/*
 * Packs small sprite sets built in memory and checks that decoding, unpacking and repacking give
 * back the exact pixels. Frames start as plain byte vectors, which are copied into a set, packed
 * with RDC alone or as differences between frames, and then read back through the set's decode
 * buffer. That buffer holds one frame at a time, with its index in decodedFrame, so the order in
 * which a test asks for frames is part of what it checks. The sets live on the stack but own heap
 * memory, so each test destroys a set before refilling it or leaving.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/sprite_objects.h"
#include "display_world.h"

namespace {

// A set made in memory from plain frames of one size (or sizes given).
void MakeSet(SpriteSet* s, const std::vector<std::vector<uint8_t>>& frames, int32_t w, int32_t h,
             int32_t lastHeight = -1) {
  // The old contents are wiped without being freed, so the set must be fresh or already destroyed.
  std::memset(s, 0, sizeof *s);
  s->frameCount = int32_t(frames.size());
  ASSERT_EQ(SpriteSetAllocFrames(s, s->frameCount), 1);
  for (size_t i = 0; i < frames.size(); ++i) {
    SpriteFrame& f = s->frames[i];
    f.width = w;
    // Only the last frame can take the other height. Each source vector must hold at least width
    // times height bytes, since that many are copied whatever its length.
    f.height = (i + 1 == frames.size() && lastHeight >= 0) ? lastHeight : h;
    f.plainSize = f.storedSize = f.width * f.height;
    f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(f.plainSize)));
    std::memcpy(f.pixels, frames[i].data(), size_t(f.plainSize));
  }
}

// Runs of 16 equal bytes with values 20 to 27, which pack well and stay clear of 254. With seed 0,
// byte 40 is 20 + 2 = 22; with seed 1 it is 23, so neighbouring seeds differ in every byte.
std::vector<uint8_t> Smooth(int n, int seed) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(20 + (i / 16 + seed) % 8);
  return v;
}

// The same seed gives the same bytes, because the generator state is the by-value parameter.
std::vector<uint8_t> Noise(int n, uint32_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (auto& b : v) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return v;
}

}  // namespace

TEST(FramePacking, DeltaNeedsTwoFramesOfOneSize) {
  testworld::ResetAll();
  SpriteSet s;
  MakeSet(&s, {Smooth(1024, 0)}, 32, 32);
  EXPECT_EQ(SpriteSetPack(&s, FramePackingDeltaRdc), 0);
  EXPECT_EQ(s.packing, FramePackingNone);
  EXPECT_EQ(std::vector<uint8_t>(s.frames[0].pixels, s.frames[0].pixels + 1024), Smooth(1024, 0));
  SpriteSetDestroy(&s);

  // Two frames, 32 x 32 and 32 x 33: the count is now enough, but the sizes differ.
  MakeSet(&s, {Smooth(32 * 33, 0), Smooth(32 * 33, 1)}, 32, 32, 33);
  EXPECT_EQ(SpriteSetPack(&s, FramePackingDeltaRdc), 0);
  EXPECT_EQ(SpriteSetPack(&s, 3), 0);
  // Unpacking a set that is not packed succeeds and changes nothing.
  EXPECT_EQ(SpriteSetUnpack(&s), 1);
  EXPECT_EQ(s.frames[1].pixels[5], Smooth(32 * 33, 1)[5]);
  SpriteSetDestroy(&s);
}

TEST(FramePacking, DeltaCacheReplaysForwardAndFromTheStart) {
  testworld::ResetAll();
  std::vector<std::vector<uint8_t>> frames(8, Smooth(1024, 3));
  SpriteSet s;
  MakeSet(&s, frames, 32, 32);
  ASSERT_EQ(SpriteSetPack(&s, FramePackingDeltaRdc), 1);
  EXPECT_EQ(s.decodedFrame, -1);
  for (int i = 1; i < 8; ++i) {
    // The frames are all alike, so every difference consists of 1024 markers.
    EXPECT_LE(s.frames[i].storedSize, 5) << i;  // one run of markers
    EXPECT_EQ(s.frames[i].diffMarker, 254);
  }
  EXPECT_EQ(testworld::FramePixels(&s, 5), frames[5]);
  EXPECT_EQ(s.decodedFrame, 5);
  // The cache: a second decode of frame 5 does not touch the buffer.
  s.decodeBuffer[0] = 99;
  // The planted 99 cannot come from a decode, as these frames hold only 20 to 27. If it is still
  // there, nothing was written; the check of frame 3 below then shows it replaced.
  EXPECT_EQ(SpriteSetDecodeFrame(&s, 5), 1);
  EXPECT_EQ(s.decodeBuffer[0], 99);
  // Frame 3 after 5 replays from frame 0.
  EXPECT_EQ(testworld::FramePixels(&s, 3), frames[3]);
  EXPECT_EQ(SpriteSetDecodeFrame(&s, 8), 0);
  EXPECT_EQ(SpriteSetDecodeFrame(&s, -1), 0);
  SpriteSetDestroy(&s);
}

TEST(FramePacking, StoredPlainFrameIsCarriedIntoLaterFrames) {
  testworld::ResetAll();
  std::vector<std::vector<uint8_t>> frames;
  frames.push_back(Smooth(1024, 0));
  frames.push_back(Smooth(1024, 1));
  frames.push_back(Noise(1024, 7));  // incompressible: stored plain
  frames.push_back(frames[2]);
  frames[3][100] = 1;  // a small change to the noise frame
  frames.push_back(frames[3]);
  frames[4][900] = 2;
  for (int32_t mode : {FramePackingRdc, FramePackingDeltaRdc}) {
    SpriteSet s;
    MakeSet(&s, frames, 32, 32);
    ASSERT_EQ(SpriteSetPack(&s, mode), 1);
    EXPECT_EQ(s.frames[2].storedPlain, 1);
    if (mode == FramePackingDeltaRdc) {
      // Frame 3 repeats the noise except at byte 100, so its difference is nearly all markers and
      // packs, though the frame itself is noise.
      EXPECT_EQ(s.frames[3].storedPlain, 0);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(testworld::FramePixels(&s, i), frames[size_t(i)]) << mode << " " << i;
    // Going back from frame 4 to 1 and then forward to 4 passes the plain frame 2 again. In
    // difference mode frames 3 and 4 build on it, so it has to reach the decode buffer too.
    EXPECT_EQ(testworld::FramePixels(&s, 1), frames[1]);
    EXPECT_EQ(testworld::FramePixels(&s, 4), frames[4]);
    ASSERT_EQ(SpriteSetUnpack(&s), 1);
    EXPECT_EQ(s.packing, FramePackingNone);
    EXPECT_EQ(s.decodeBuffer, nullptr);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::vector<uint8_t>(s.frames[i].pixels, s.frames[i].pixels + 1024), frames[size_t(i)]);
    // Repacking in the other mode goes through the plain pixels.
    ASSERT_EQ(SpriteSetPack(&s, mode), 1);
    // This call starts from a set that is still packed, unlike the one before it, which starts
    // from plain pixels.
    ASSERT_EQ(SpriteSetPack(&s, mode == 1 ? 2 : 1), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(testworld::FramePixels(&s, i), frames[size_t(i)]);
    SpriteSetDestroy(&s);
  }
}

// A changed pixel of value 254 must survive the difference packing.
TEST(FramePacking, DeltaKeepsRealPixelsOfTheMarkerValue) {
  testworld::ResetAll();
  std::vector<std::vector<uint8_t>> frames(3, Smooth(1024, 0));
  for (int i = 0; i < 40; ++i) frames[1][size_t(i * 7)] = 254;
  // Every value among the changed pixels: no marker is free, so plain.
  for (int i = 0; i < 1024; ++i) frames[2][size_t(i)] = uint8_t(frames[1][size_t(i)] + 1 + (i % 255));
  SpriteSet s;
  MakeSet(&s, frames, 32, 32);
  ASSERT_EQ(SpriteSetPack(&s, FramePackingDeltaRdc), 1);
  EXPECT_EQ(s.frames[1].storedPlain, 0);
  // With 254 as marker, the changed pixels at 0, 7, 14 and so on would read as unchanged; pixel 0
  // would decode to 20 instead of 254.
  EXPECT_NE(s.frames[1].diffMarker, 254);
  // Each pixel of frame 2 is the one in frame 1 plus 1 to 255, modulo 256, so none is unchanged.
  EXPECT_EQ(s.frames[2].storedPlain, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(testworld::FramePixels(&s, i), frames[size_t(i)]);
  ASSERT_EQ(SpriteSetUnpack(&s), 1);
  EXPECT_EQ(std::vector<uint8_t>(s.frames[1].pixels, s.frames[1].pixels + 1024), frames[1]);
  SpriteSetDestroy(&s);

  // The writer makes the same choice, and the loader honours the frame's marker.
  std::vector<SpriteWriterFrame> wf;
  // The writer frames point into the vectors, so the loop must take references: a copy would be
  // gone before the write.
  for (auto& f : frames) wf.push_back({32, 32, 0, 0, 0, f.data(), false});
  SpriteWriterOptions o;
  o.packing = FramePackingDeltaRdc;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(SpriteWrite(wf.data(), 3, o, &bytes), 1);
  SpriteSet r{};
  ASSERT_EQ(SpriteSetParse(&r, bytes.data(), uint32_t(bytes.size())), 1);
  EXPECT_NE(r.frames[1].diffMarker, 254);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(testworld::FramePixels(&r, i), frames[size_t(i)]);
  SpriteSetDestroy(&r);
}

TEST(FramePacking, DeltaApplyAndPixelAt) {
  uint8_t frame[4] = {1, 2, 3, 4};
  const uint8_t diff[4] = {254, 9, 254, 8};
  // Marker bytes leave the frame's pixel alone and others replace it, so only 2 and 4 change.
  FrameDeltaApply(diff, frame, 4, 254);
  EXPECT_EQ(std::vector<uint8_t>(frame, frame + 4), (std::vector<uint8_t>{1, 9, 3, 8}));

  testworld::ResetAll();
  std::vector<uint8_t> px(6 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i);
  SpriteSet s;
  MakeSet(&s, {px, px}, 6, 4);
  s.frames[1].hotspotX = 2;
  s.frames[1].hotspotY = 1;
  ASSERT_EQ(SpriteSetPack(&s, FramePackingRdc), 1);
  // Coordinates count from the hotspot (2, 1), and each pixel's value is its own index: (0, 0) is
  // row 1, column 2, so 8.
  EXPECT_EQ(SpriteSetPixelAt(&s, 1, 0, 0), 1 * 6 + 2);
  EXPECT_EQ(SpriteSetPixelAt(&s, 1, -2, -1), 0);
  // Column 4 + 2 = 6 is just past the width of 6, and below, row 3 + 1 = 4 is just past the
  // height. Outside gives -1, because 0 is a real pixel value.
  EXPECT_EQ(SpriteSetPixelAt(&s, 1, 6 - 2, 0), -1);
  EXPECT_EQ(SpriteSetPixelAt(&s, 1, 0, 3), -1);
  EXPECT_EQ(SpriteSetPixelAt(&s, 2, 0, 0), -1);
  // Through an object showing frame 1 of the set.
  SpriteObject o{};
  o.sprite = &s;
  o.frame = 1;
  EXPECT_EQ(SpriteObjectDecodeFrame(&o), 1);
  EXPECT_EQ(SpriteObjectPixelAt(&o, 0, 0), 1 * 6 + 2);
  EXPECT_EQ(SpriteObjectPixelAt(&o, 6 - 2, 0), -1);
  o.sprite = nullptr;
  EXPECT_EQ(SpriteObjectDecodeFrame(&o), 0);
  EXPECT_EQ(SpriteObjectPixelAt(&o, 0, 0), -1);
  SpriteSetDestroy(&s);
}
