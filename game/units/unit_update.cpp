/*
 * Advances the units by one frame and puts their sprites on the screen. UnitsUpdate first handles
 * the freeze, the script actions and the level clock, then takes the live slots in order through
 * hue, queued damage, motion, projection, animation and sprite placement. Motion comes before
 * projection and animation before the choice of frame, so that a sprite shows this frame's state.
 * The last shot of the dragon head and of the switch head is remembered in one state shared by all
 * units, not per unit. A separate routine at the end builds pixel lookups from a palette.
 */
#include "game/units/unit_update.h"

#include <algorithm>
#include <cmath>

#include "core/float_math.h"
#include "core/numeric.h"
#include "core/random.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "game/hud.h"
#include "game/projection.h"
#include "game/script/actions.h"
#include "game/state.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table.h"
#include "game/units/unit_table_internal.h"
#include "game/units/unit_types.h"

namespace {

UnitUpdateState g_update{-1, 0};

constexpr int32_t AnimIntervalDefault = 50;
constexpr int32_t LevelTimeCounted = 1000000;
constexpr int32_t HeadShotFirst = 10, HeadShotLast = 14;
constexpr int32_t SwitchFramesPerRun = 61;
constexpr int32_t SwitchShotFirst = 32, SwitchShotEnd = 36;
constexpr uint32_t SwitchShotPeriodMs = 1000;
constexpr uint32_t BossPartStepMs = 50;
constexpr uint32_t BossTriggerRaisedMs = 500;
constexpr uint32_t BossTriggerLoweredMs = 2000;
constexpr int32_t BossPartX[UnitBossParts] = {13, 89, 166, 242, 308, 374};
constexpr int32_t BossOffsetX = -241, BossOffsetY = -35;
constexpr int32_t FiringDepthShift = 10;
constexpr float RowNearTail = 384.0f, RowNear = -166.636f, RowFar = 1625.822f;

// Takes 64-bit input, so sums and differences of 32-bit values can be formed without overflow
// before they are limited.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return int32_t(std::max<int64_t>(lo, std::min<int64_t>(hi, v))); }

int32_t AddMs(int32_t a, uint32_t b) { return Clamp(int64_t(a) + int64_t(b), INT32_MIN, INT32_MAX); }
// Screen positions and depths of far-off points are saturated; offsets keep
// them at the bounds instead of overflowing.
int32_t Offset(int32_t a, int32_t b) { return Clamp(int64_t(a) + int64_t(b), INT32_MIN, INT32_MAX); }

// The fly-in offset is added so that the shot leaves from where the unit is drawn, not from its
// place in the playfield.
void Shot(const UnitRecord& u) {
  UnitFireShot(u.typeData.projectileType, u.typeData.shotMode, u.x + float(u.typeData.shotDx) + u.flyInX,
               u.y + float(u.typeData.shotDy) + u.flyInY);
}

void HueStep(UnitRecord& u, uint32_t dtMs, float dtS) {
  const ScreenDescriptor& s = ScreenView();
  if (u.type >= UnitTypeBigFirst || s.bytesPerPixel < 2) return;
  HueWobbleUpdate(&u.hue, dtMs, dtS);
  const void* luts = nullptr;
  size_t entry = 0;
  if (s.bytesPerPixel == 2 && u.typeData.hueLuts16) {
    luts = u.typeData.hueLuts16;
    entry = sizeof(uint16_t);
  } else if ((s.bytesPerPixel == 3 || s.bytesPerPixel == 4) && u.typeData.hueLuts32) {
    luts = u.typeData.hueLuts32;
    entry = sizeof(uint32_t);
  }
  if (!luts) return;
  float h = u.hue.angle;
  // Brings a negative angle into the range of the lookups, which are 4 degrees apart: -8 becomes
  // 352 and picks lookup 88. An angle of 360 would give 90, one past the end, and the test below
  // turns that into 0.
  if (h < 0) h += 360.0f;
  int32_t index = SaturateToInt32(double(h) * 0.25);
  if (index < 0 || index >= UnitHueLutCount) index = 0;
  SpriteObject* o = SpriteObjectAt(u.spriteObject);
  if (!o) return;
  // The offset is in bytes, so the entry size has to match the lookup chosen above: lookup 88
  // starts at 88 * 256 * 2 = 45056 with 2-byte entries.
  o->paletteLut = static_cast<const uint8_t*>(luts) + size_t(index) * 256 * entry;
  SpriteObjectInvalidate(o);
}

// Counts down to a delayed hit, where a delay of 0 means none is waiting. The hit lands in the
// frame that uses up the delay: with 30 ms left and frames of 16 ms, the first leaves 14 and the
// second strikes. It runs during a freeze too.
void QueuedDamageStep(int32_t slot, UnitRecord& u, uint32_t dtMs) {
  if (u.queuedDamageDelay == 0) return;
  if (u.queuedDamageDelay > dtMs) {
    u.queuedDamageDelay -= dtMs;
    return;
  }
  u.queuedDamageDelay = 0;
  float speed;
  int32_t points = 0, second;
  int destroyed = UnitHit(slot, -1, u.x, u.y, u.queuedDamageAmount, &speed, &points, &second);
  u.queuedDamageAmount = 0;
  if (destroyed) {
    ScoreAdd(points);
    HudRefresh();
  }
}

// Takes just one branch per frame, in order of priority: sequence, start of fire, fire, periodic
// animation, then the one for the kind of motion. Whatever is further down waits, so the periodic
// timer, for instance, stands still while a unit fires.
void Animate(UnitRecord& u, uint32_t dtMs) {
  const AnimDescriptor* a = u.typeData.anims;
  int32_t finished = 0;
  auto step = [&](int n) { return AnimStep(&u.animTimer, &u.animLoops, &u.animFrame, &u.animBackwards, a[n], dtMs, &finished); };
  if (u.sequenceOn) {
    UnitSequenceFrame(&u);
  } else if (u.fireStarting) {
    if (!step(UnitAnimFireStart)) {
      // Only the starting flag is dropped. If firing is set as well, the next call goes on with
      // the fire animation from its first frame.
      u.fireStarting = 0;
      u.animFrame = a[UnitAnimFire].first;
    }
  } else if (u.firing) {
    if (!step(UnitAnimFire)) {
      u.firing = 0;
      u.animFrame = a[UnitAnimPathMove].first;
      // The dragon head shoots during the animation, so its cooldown is started here and keeps the
      // test below from adding a closing shot. Other types fire their single shot at this point.
      if (u.type == UnitTypeDragonHead && u.shotCooldown == 0) u.shotCooldown = UnitShotCooldownMs;
      if (u.shotCooldown == 0) {
        Shot(u);
        u.shotCooldown = UnitShotCooldownMs;
      }
    } else if (u.type == UnitTypeDragonHead && u.animFrame != g_update.lastHeadShotFrame && u.shotCooldown == 0 &&
               u.animFrame >= HeadShotFirst && u.animFrame <= HeadShotLast) {
      // Fires once for each new frame from 10 to 14. The cooldown is not started here, since that
      // would block the remaining shots of the burst; the remembered frame alone prevents a second
      // shot while the same frame is showing.
      Shot(u);
      g_update.lastHeadShotFrame = u.animFrame;
    }
  } else if (u.periodicRunning) {
    if (!step(UnitAnimPeriodic)) {
      u.periodicRunning = 0;
      u.animFrame = a[UnitAnimPathMove].first;
    }
  } else if (u.state == UnitPathByMoveCPath) {
    if (!step(UnitAnimPathMove)) u.animFrame = a[UnitAnimPathMove].first;
    if (u.typeData.periodicInterval > 0) {
      u.periodicTimer += dtMs;
      if (u.periodicTimer > uint32_t(u.typeData.periodicInterval)) {
        u.periodicTimer = 0;
        u.periodicRunning = 1;
        u.animFrame = a[UnitAnimPeriodic].first;
      }
    }
  } else if (u.state == UnitPathByWait) {
    if (!step(UnitAnimPathWait)) u.animFrame = a[UnitAnimPathWait].first;
  } else {
    if (!step(UnitAnimIdle)) u.animFrame = a[UnitAnimIdle].first;
  }
}

// Runs the six parts, each on its own timer, and then picks a part to attack. A raised part climbs
// from frame 0 to 3 and jumps to 8; at rest it then follows the ball within frames 4 to 12, or
// stays at 15 in the boss phase. A lowered part counts back to 0, and a broken one is left as it
// is.
void BossStep(UnitRecord& u, uint32_t dtMs) {
  const BallRecord& ball = GameState().BallTable[0];
  for (int k = 0; k < UnitBossParts; ++k) {
    if (u.partState[k] == 2) continue;
    u.partTimer[k] += dtMs;
    // The time must exceed 50 ms and the surplus is dropped, so with frames of 16 ms a part steps
    // every 64 ms.
    if (u.partTimer[k] <= BossPartStepMs) continue;
    u.partTimer[k] = 0;
    int32_t& f = u.partFrame[k];
    bool shot = false;
    if (u.partState[k] == 0) {
      if (f > 0) --f;
    } else if (u.partActive[k]) {
      if (u.bossPhase) {
        // An attack in the boss phase starts at 15 and goes through 14 and 13; the next step
        // shoots and shows frame 8. The step after that returns to 15 and ends the attack.
        if (f == 8) {
          f = 15;
          u.partActive[k] = 0;
        } else if (--f < 13) {
          f = 8;
          shot = true;
        }
      } else if (++f > 15) {
        f = 8;
        u.partActive[k] = 0;
        shot = true;
      }
    } else if (f < 3) {
      if (++f >= 3) f = 8;
    } else if (u.bossPhase) {
      f = 15;
    } else {
      float angle = MathAtan2F(ball.y - 60.0f, ball.x - 170.0f * float(k) + 85.0f);
      // Maps the angle to the ball onto nine positions and reverses them, giving a target frame
      // from 4 to 12. An angle of pi gives 9.5, is held at 8 and becomes frame 4; -pi/2 gives -4,
      // is held at 0 and becomes 12. The part moves one frame per step towards it.
      int32_t t = Clamp(SaturateToInt32(double(angle / 3.14159265358979f * 9.0f + 0.5f)), 0, 8);
      t = Clamp(8 - t, 0, 8) + 4;
      if (f < t) ++f;
      else if (f > t) --f;
    }
    if (shot) UnitFireShot(u.typeData.projectileType, u.typeData.shotMode, 85.0f + 170.0f * float(k), 60.0f);
  }
  u.bossTimer += dtMs;
  if (u.bossPhase) {
    if (u.bossTimer > BossTriggerRaisedMs) {
      int32_t k = RandomInt(UnitBossParts);
      // Only a part at its rest frame can start an attack. If the random pick is not at rest, the
      // timer is not reset, so another pick follows in the next frame.
      if (u.partFrame[k] == 15) {
        u.partActive[k] = 1;
        u.partFrame[k] = 15;
        u.bossTimer = 0;
      }
    }
  } else if (u.bossTimer > BossTriggerLoweredMs) {
    int32_t k = RandomInt(UnitBossParts);
    if (u.partFrame[k] == 8) {
      u.partActive[k] = 1;
      u.partFrame[k] = 13;
      u.bossTimer = 0;
    }
  }
}

// Destructible targets of the groups below the unit's own: the dragon's
// tail segments still in front of this one. Counted in one walk (a group id
// comes from the script and may be large).
int32_t TailSegmentsAhead(int32_t group) {
  int32_t n = 0;
  for (const UnitRecord& v : UnitTableWritable().units)
    if (UnitIsLive(v) && UnitIsTargetable(v) && UnitIsDestructible(v) && v.group >= 0 && v.group < group) ++n;
  return n;
}

// Folds the twelve animation frames 0 to 11 onto six drawn ones that run up and back down.
// Forwards, 2 gives 2 and 7 gives 4; backwards, 2 gives 3 and 7 gives 2.
int32_t FoldTailFrame(int32_t f, bool backwards) {
  if (backwards) {
    if (f <= 5) return 5 - f;
    if (f <= 10) return f - 5;
    if (f == 11) return 5;
    return 0;
  }
  if (f <= 5) return f;
  if (f <= 11) return 11 - f;
  return 0;
}

void UpdateUnit(int32_t slot, UnitRecord& u, uint32_t dtMs, float dtS) {
  HueStep(u, dtMs, dtS);
  QueuedDamageStep(slot, u, dtMs);
  // Stops at 0 explicitly, because the unsigned difference would wrap round to a huge cooldown.
  u.shotCooldown = u.shotCooldown > dtMs ? u.shotCooldown - dtMs : 0;
  u.flyInX = u.flyInY = 0;
  // The offset shrinks in a straight line to 0 as the time runs out: a start of 200 with 0.5 s
  // left of 2 s gives 50. The test on the total guards the division.
  if (u.flyInLeft > 0 && u.flyInTotal > 0.001f) {
    u.flyInLeft -= dtS;
    if (u.flyInLeft < 0) {
      u.flyInLeft = 0;
    } else {
      u.flyInX = u.flyInStartX * u.flyInLeft / u.flyInTotal;
      u.flyInY = u.flyInStartY * u.flyInLeft / u.flyInTotal;
    }
  }
  UnitMove(&u, dtS);
  // The queued hit or the motion may have removed the unit, and its sprite must then not be placed
  // again.
  if (!UnitIsLive(u)) return;

  WorldPoint w = PlayfieldToWorld(u.x + u.flyInX, u.y + u.flyInY, u.z);
  CameraProjectPoint(w, PlayCameraView(), &u.screenX, &u.screenY, &u.depth);

  Animate(u, dtMs);

  const UnitTypeRecord& t = u.typeData;
  int32_t row = 0;
  if (t.rows > 1) {
    // Picks the sprite row from the depth in the world, in a straight line between the near and
    // far bounds. At the near bound r is 0 and the last row is taken, 17 of 18; at the far bound r
    // is 17 and row 0 is taken. Points beyond the bounds are limited further down.
    float r = u.type == UnitTypeDragonTail ? (RowNearTail - w.y) * float(t.rows - 1) / (RowNearTail - RowFar)
                           : (RowNear - w.y) * float(t.rows - 1) / (RowNear - RowFar);
    row = SaturateToInt32(double(r));
    row = Clamp(int64_t(t.rows) - 1 - row, INT32_MIN, INT32_MAX);
  }
  if (u.firing) u.depth = Offset(u.depth, FiringDepthShift);
  row = Clamp(row, 0, t.rows > 0 ? t.rows - 1 : 0);
  if (u.type == UnitTypeBoss) BossStep(u, dtMs);

  // Frames are numbered row by row. For type 0, with 6 frames per row, row 17 and animation frame
  // 2 give 17 * 6 + 2 = 104 when the bank offset is 0.
  int64_t base = int64_t(row) * t.framesPerRow + u.bankOffset;
  int64_t frame;
  if (u.type == UnitTypeDragonTail) {
    frame = base + FoldTailFrame(u.animFrame, u.animBackwards != 0);
    // With no segment left in front, this one takes the second half of its 12-frame row.
    if (TailSegmentsAhead(u.group) == 0) frame += 6;
  } else if (u.type == UnitTypeSerpent) {
    frame = u.hitCount;
  } else if (u.type >= UnitTypeToggleFirst && u.type <= UnitTypeToggleLast) {
    // With the toggle off the unit shows frame 0 of its row; the animations of these types use
    // only frames 1 and 2.
    frame = base + (u.hitToggle ? u.animFrame : 0);
  } else {
    frame = base + u.animFrame;
  }
  SpriteObject* o = SpriteObjectAt(u.spriteObject);
  if (u.type == UnitTypeShield) {
    SpriteObjectHide(o);
    return;
  }
  if (u.type >= UnitTypeSwitchHead && u.type <= UnitTypeSwitchLast) {
    // These types take their frame from the progress along the path and ignore the animation frame
    // and the row. Without a usable duration they show frame 0.
    int32_t f = u.duration > 0.0001f ? SaturateToInt32(double(u.pathTime / u.duration * float(SwitchFramesPerRun))) : 0;
    frame = f;
    uint32_t now = GameState().clockNowRounded;
    if (u.type == UnitTypeSwitchHead && f >= SwitchShotFirst && f < SwitchShotEnd && now - g_update.lastSwitchShotTime > SwitchShotPeriodMs) {
      Shot(u);
      g_update.lastSwitchShotTime = now;
    }
  }
  if (u.type == UnitTypeBoss) {
    // The parts use the six objects after the boss's own, in the same order as UnitsReset hides
    // them.
    for (int k = 0; k < UnitBossParts; ++k) SpriteObjectSetFrame(SpriteObjectAt(u.spriteObject + 1 + k), u.partFrame[k]);
  } else {
    SpriteObjectSetFrame(o, Clamp(frame, INT32_MIN, INT32_MAX));
  }

  int32_t sx = u.screenX, sy = u.screenY;
  if (u.type == UnitTypeBoss) {
    // Body and parts share one offset from the projected point, so they move as one; the first
    // part lies at 13 - 241 = -228. The body's depth is one less than that of its parts.
    SpriteObjectPlace(o, Offset(sx, BossOffsetX), Offset(sy, BossOffsetY), Offset(u.depth, -1));
    for (int k = 0; k < UnitBossParts; ++k) {
      SpriteObject* part = SpriteObjectAt(u.spriteObject + 1 + k);
      if (u.partState[k] == 2)
        SpriteObjectHide(part);
      else
        SpriteObjectPlace(part, Offset(sx, BossPartX[k] + BossOffsetX), Offset(sy, BossOffsetY), u.depth);
    }
  } else {
    SpriteObjectPlace(o, sx, sy, u.depth);
  }
}

}  // namespace

const UnitUpdateState& UnitUpdateView() { return g_update; }
void UnitUpdateReset() { g_update = UnitUpdateState{-1, 0}; }

// Moves an animation on by at most one frame per call; surplus time is dropped. Returns 1 while it
// plays and 0 when it has ended. The caller must then choose the next frame, because a backward
// run that starts from 0 ends at -1, and a negative frame ends the following step at once.
int AnimStep(int32_t* timer, int32_t* loops, int32_t* frame, int32_t* backwards, const AnimDescriptor& d,
             uint32_t dtMs, int32_t* finished) {
  *timer = AddMs(*timer, dtMs);
  int32_t interval = d.interval < 1 ? AnimIntervalDefault : d.interval;
  *finished = 0;
  if (*timer < interval) return 1;
  *timer = 0;
  if (*frame < 0 || d.first < 0 || d.last < 0) {
    *loops = 0;
    *backwards = 0;
    *finished = 1;
    return 0;
  }
  if (*backwards) {
    --*frame;
    if (*frame >= 0 && *frame >= d.first) return 1;
  } else {
    if (*frame < INT32_MAX) ++*frame;
    if (*frame <= d.last) return 1;
    *frame = d.last;
    // A ping-pong run turns round here and holds its last frame for one more interval. The cycle
    // counts as complete only when the way back passes the first frame.
    if (d.pingPong) {
      *backwards = 1;
      return 1;
    }
  }
  if (*loops < INT32_MAX) ++*loops;
  // The first cycle is not a repeat, so repeats = 10 plays 11 cycles in all.
  if (*loops <= d.repeats) {
    *frame = d.first;
    *backwards = 0;
    return 1;
  }
  *loops = 0;
  *backwards = 0;
  *finished = 1;
  return 0;
}

// Chooses the frame by progress along the motion, stretched over the sequence's total time. With
// end times 100 and 300 and a total of 300, half way gives t = 150 and so the second step. From
// the end of the motion on, the last frame chosen stays.
void UnitSequenceFrame(UnitRecord* u) {
  if (!u || u->sequenceSlot < 0 || u->sequenceSlot >= SequenceTableSize) return;
  const SequenceRecord& s = LevelScriptsView().sequenceTable[u->sequenceSlot];
  if (s.stepCount == 0 || !s.steps) return;
  float g = u->duration > 0.001f ? u->pathTime / u->duration : 0.0f;
  if (g >= 1.0f) return;
  double t = double(g) * s.totalTime;
  int32_t frame = s.steps[0].frame;
  for (uint32_t i = 0; i < s.stepCount; ++i)
    if (double(s.steps[i].endTime) > t) {
      frame = s.steps[i].frame;
      break;
    }
  u->animFrame = frame;
}

// Stores the position with the fly-in offset included, for removed units too, since only the
// active flag is tested.
void UnitsStorePrevPositions() {
  for (UnitRecord& u : UnitTableWritable().units)
    if (u.active) {
      u.previousX = u.x + u.flyInX;
      u.previousY = u.y + u.flyInY;
    }
}

void UnitsUpdate() {
  GameStateBlock& g = GameState();
  uint32_t dtMs = g.gameFrameWholeMs;
  float dtS = g.gameFrameSeconds;
  UnitRecord* units = UnitTableWritable().units;
  // While time is frozen, only the hue and queued damage go on; script, level clock and motion
  // stand still. The frame that uses up the freeze runs in full: with 10 ms left and a frame of 16
  // ms, the units move for all 16.
  if (g.freezeTime > 0) {
    if (g.freezeTime > dtMs) {
      g.freezeTime -= dtMs;
      for (int32_t i = 0; i < UnitCount; ++i)
        if (UnitIsLive(units[i])) {
          HueStep(units[i], dtMs, dtS);
          QueuedDamageStep(i, units[i], dtMs);
        }
      return;
    }
    g.freezeTime = 0;
  }
  ActionsRun(dtMs);
  // A level time of 1000000 or more is not counted down, and a counted one stops at 0.
  if (g.levelTimeLeft < LevelTimeCounted)
    g.levelTimeLeft = int32_t(std::max<int64_t>(0, int64_t(g.levelTimeLeft) - int64_t(dtMs)));
  for (int32_t i = 0; i < UnitCount; ++i)
    if (UnitIsLive(units[i])) UpdateUnit(i, units[i], dtMs, dtS);
}

// Builds a 256-entry lookup with a signed offset added to each colour channel. The output needs
// 512 bytes on 2-byte screens and 1024 on 3- and 4-byte ones. At other depths it returns 1 and
// writes nothing.
int PaletteBuildPixelLut(void* out, const uint8_t* palette, int32_t dr, int32_t dg, int32_t db) {
  if (!out) return 0;
  if (!palette) return 0;
  const ScreenDescriptor& s = ScreenView();
  const int32_t offsets[3] = {dr, dg, db};
  const int32_t bits[3] = {s.redBits, s.greenBits, s.blueBits};
  const int32_t shifts[3] = {s.redShift, s.greenShift, s.blueShift};
  const uint32_t masks[3] = {s.redMask, s.greenMask, s.blueMask};
  if (s.bytesPerPixel != 2 && s.bytesPerPixel != 3 && s.bytesPerPixel != 4) return 1;
  for (int i = 0; i < 256; ++i) {
    uint32_t px = 0;
    for (int c = 0; c < 3; ++c) {
      int64_t v = int64_t(palette[3 * i + c]) + offsets[c];
      int32_t drop = s.bytesPerPixel == 2 ? 8 - bits[c] : 0;
      if (drop < 0 || drop > 7) drop = 0;
      // Adds half a step so that the cut rounds to the nearest level: with 5 bits, 100 becomes 104
      // >> 3 = 13 instead of 12. The clamp must come after this, so that 254 + 4 is held at 255
      // and gives 31 rather than spilling over.
      if (s.bytesPerPixel == 2 && drop > 0) v += (int64_t(1) << drop) / 2;
      uint32_t b = uint32_t(Clamp(v, 0, 255)) >> drop;
      if (shifts[c] >= 0 && shifts[c] < 32) px |= (b << shifts[c]) & masks[c];
    }
    if (s.bytesPerPixel == 2)
      static_cast<uint16_t*>(out)[i] = uint16_t(px);
    else
      static_cast<uint32_t*>(out)[i] = px;
  }
  return 1;
}
