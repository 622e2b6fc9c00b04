// Sprite objects: defaults, placing with the art scale, frame changes and
// the two animation steps, hiding, hit tests, the windowed marking, and the
// detach of a destroyed set.
#include <gtest/gtest.h>

#include "tests/display/compose_world.h"
#include "display/renderer_testing.h"

using namespace composeworld;

namespace {

TEST(SpriteObjects, DefaultsAndArtScale) {
  struct Case {
    int width, height, x, y, wantX, wantY;
  };
  const Case cases[] = {{800, 600, 800, 600, 800, 600},   {640, 480, 800, 0, 640, 0},
                        {640, 480, 401, 300, 320, 240},   {640, 480, -3392, -3218, -2713, -2574},
                        {1024, 768, 800, 600, 1024, 768}};
  for (const Case& c : cases) {
    World w(c.width, c.height, Rgb565, 0);
    const SpriteObject* first = SpriteObjectAt(0);
    const SpriteObject* last = SpriteObjectAt(SpriteObjectCount - 1);
    EXPECT_EQ(SpriteObjectAt(SpriteObjectCount), nullptr);
    for (const SpriteObject* o : {first, last}) {
      EXPECT_EQ(o->layer, -1);
      EXPECT_EQ(o->clip[2], c.width - 1);
      EXPECT_EQ(o->clip[3], c.height - 1);
      EXPECT_EQ(o->loop, 1u);
      EXPECT_EQ(o->sprite, nullptr);
    }
    SpriteObject* o = SpriteObjectAt(500);
    SpriteObjectPlace(o, c.x, c.y, 2);  // no set: nothing
    EXPECT_EQ(o->layer, -1);
    Rng r{3};
    SpriteObjectSetSprite(w.MakeSet(1, 2, r), o);
    SpriteObjectPlace(o, c.x, c.y, 2);
    EXPECT_EQ(o->x, c.wantX);
    EXPECT_EQ(o->y, c.wantY);
    EXPECT_EQ(o->layer, 2);
  }
}

TEST(SpriteObjects, SetsFramesLayersAndHiding) {
  World w(800, 600, Rgb32, 0);
  Rng r{5};
  SpriteSet* a = w.MakeSet(1, 3, r);
  SpriteSet* b = w.MakeSet(2, 3, r);
  SpriteObject* o = SpriteObjectAt(40);
  SpriteObjectSetFrame(o, 1);  // no set yet
  EXPECT_EQ(o->frame, 0);
  SpriteObjectSetSprite(a, o);
  SpriteObjectSetFrame(o, 2);
  SpriteObjectSetSprite(a, o);  // the same set keeps the frame
  EXPECT_EQ(o->frame, 2);
  // With three frames, 3 is one past the end and -1 lies before the start; both are ignored, and 2
  // is the frame already shown.
  for (int bad : {3, -1, 2}) {
    SpriteObjectSetFrame(o, bad);
    EXPECT_EQ(o->frame, 2) << bad;
  }
  SpriteObjectSetSprite(b, o);
  EXPECT_EQ(o->frame, 0);
  EXPECT_EQ(b->decodedFrame, -1);
  SpriteObjectPlace(o, 10, 20, 3);
  SpriteObjectPlace(o, 10, 20, 4);  // same place, another layer: stored
  EXPECT_EQ(o->layer, 4);
  SpriteObjectHide(o);
  EXPECT_EQ(o->layer, -1);
  SpriteObjectSetLayer(o, -15500);  // a parked ball
  SpriteObjectHide(o);
  EXPECT_EQ(o->layer, -15500);
  // The address only has to be non-null, because the test looks at the zTest flag and draws
  // nothing through the buffer.
  SpriteObjectSetZBuffer(o, reinterpret_cast<int16_t*>(o));
  EXPECT_EQ(o->zTest, 1u);
  SpriteObjectSetZBuffer(o, nullptr);
  EXPECT_EQ(o->zTest, 0u);
  SpriteSetDestroy(b);  // every object showing it lets go
  EXPECT_EQ(o->sprite, nullptr);
}

TEST(SpriteObjects, AnimationSteps) {
  struct Case {
    int frames;
    bool loop, next;
    std::vector<int> want;
  };
  // Steps start at frame 0. With the loop on, they wrap at the ends. With it off, the next step
  // turns round at once (1, 2, 1, 0), but the previous step spends one call on the turn and so
  // shows the end frame twice (1, 2, 2, 1, 0, 0).
  const Case cases[] = {
      {3, true, true, {1, 2, 0, 1, 2, 0}},     {3, false, true, {1, 2, 1, 0, 1, 2}},
      {2, false, true, {1, 0, 1, 0}},          {1, true, true, {0, 0}},
      {3, true, false, {2, 1, 0, 2}},          {3, false, false, {1, 2, 2, 1, 0, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    World w(800, 600, Rgb32, 0);
    Rng r{9};
    SpriteObject* o = SpriteObjectAt(150);
    SpriteObjectSetSprite(w.MakeSet(1, c.frames, r), o);
    if (!c.loop) SpriteObjectLoopOff(o);
    // Backwards ping-pong starts moving forward: its flag 0 means forward.
    if (!c.next && !c.loop) o->direction = 0;
    std::vector<int> got;
    for (size_t i = 0; i < c.want.size(); ++i) {
      if (c.next)
        SpriteObjectNextFrame(o);
      else
        SpriteObjectPrevFrame(o);
      got.push_back(o->frame);
    }
    EXPECT_EQ(got, c.want) << c.frames << c.loop << c.next;
  }
}

TEST(SpriteObjects, HitTestAndClip) {
  World w(640, 480, Rgb565, 0);
  Rng r{4};
  SpriteSet* set = w.MakeSet(1, 1, r);
  SpriteFrame& f = set->frames[0];
  f.width = 10, f.height = 10, f.hotspotX = 0, f.hotspotY = 0;
  SpriteObject* o = SpriteObjectAt(20);
  SpriteObjectSetSprite(set, o);
  o->x = 100, o->y = 100, o->layer = 0;
  EXPECT_EQ(SpriteObjectHitTest(105, 105, o), 0);  // not drawn
  o->layer = 1;
  EXPECT_EQ(SpriteObjectHitTest(105, 105, o), 1);
  // The frame starts at 100 and is 10 wide, and its edge does not count: 100 misses, 109 still
  // hits.
  EXPECT_EQ(SpriteObjectHitTest(100, 105, o), 0);  // strictly inside
  EXPECT_EQ(SpriteObjectHitTest(109, 109, o), 1);
  // The corners are scaled, then held to the screen: -10 becomes 0, 125 x 0.8 = 100 and 131 x 0.8
  // = 104.8 gives 104. Point 105, a hit before, now lies outside the clip. The renderer's own draw
  // clip follows the object's.
  SpriteObjectSetClip(o, -10, 0, 125, 131);  // design pixels at 0.8
  EXPECT_EQ(o->clip[0], 0);
  EXPECT_EQ(o->clip[2], 100);
  EXPECT_EQ(o->clip[3], 104);
  EXPECT_EQ(SpriteObjectHitTest(105, 105, o), 0);
  EXPECT_EQ(RendererView().drawClip.right, 100);
  // Object 900 was not touched before, which shows that the call reaches beyond the object in use.
  // 5000 x 0.8 = 4000 is held to 639, the last column.
  SpriteObjectsSetClip(-5, -5, 5000, 5000);
  EXPECT_EQ(SpriteObjectAt(900)->clip[2], 639);
  EXPECT_EQ(SpriteObjectAt(900)->clip[0], 0);
}

TEST(SpriteObjects, WindowedMarkingOnlyWhenWindowed) {
  World w(800, 600, Rgb32, 0);
  Rng r{6};
  SpriteSet* set = w.MakeSet(1, 2, r);
  // With the redraw count at 0 and the GDI list empty, the entries counted below come from this
  // object alone.
  RendererStateForTest().fullRedrawCount = 0;
  GdiDirtyClear();
  SpriteObject* o = SpriteObjectAt(250);
  SpriteObjectSetSprite(set, o);
  SpriteObjectPlace(o, 100, 100, 1);
  EXPECT_EQ(DirtyRectsView().gdi[0].used, 0u);
  ComposerSetWindowed(1);
  // A move must mark both places: the old one to uncover what was behind, the new one to show the
  // sprite. Being far apart, they stay two entries.
  SpriteObjectPlace(o, 400, 400, 1);  // old and new places, far apart
  SpriteObjectInvalidate(o);
  EXPECT_EQ(DirtyRectsView().gdi[0].used, 1u);
  EXPECT_EQ(DirtyRectsView().gdi[1].used, 1u);
  EXPECT_EQ(DirtyRectsView().gdi[2].used, 0u);  // the invalidate merged into the new place
  // The windowed switch is not tied to this object or set, so it is turned off again for whatever
  // runs next.
  ComposerSetWindowed(0);
}

}  // namespace
