#include "game/script/actions.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_system.h"
#include "core/random.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/effects.h"
#include "game/hud.h"
#include "game/state.h"
#include "game/script/level_scripts_internal.h"
#include "game/unit_hits.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table.h"
#include "game/units/unit_types.h"

namespace {

// RESTORETIME, the duration in seconds of a revived unit's fly-in.
struct ActionsGlobals {
  float restoreTime;
};
ActionsGlobals g_globals{RestoreTimeDefault};

constexpr int32_t LoopTimeOutMs = 1000;
// Counted loop passes one frame runs at most.
constexpr uint32_t LoopPassesPerFrame = 10000;
constexpr int32_t RepeatTimeMin = 1100;
constexpr int32_t RepeatTimeMax = 1000000;
constexpr uint32_t DeleteSound = 5;
constexpr uint32_t SpawnSound = 29;
constexpr uint32_t AreaClearedSound = 100;
constexpr uint32_t DeleteEffect = 11;
constexpr uint32_t SpawnEffect = 17;
constexpr int32_t RingType = 38;
constexpr int32_t DefenderType = 19;
constexpr int32_t BossType = 60;
constexpr int TransformDraws = 8000;
constexpr float BallsLowY = 300.0f;

bool IndexInList(int32_t i) { return i >= 0 && i < LevelActionCount; }

// A type a unit may take: in the table, loaded and with a sprite set slot.
bool TypeUsable(int32_t t) {
  const UnitTypeRecord* row = UnitTypeRow(t);
  return row && row->loaded && row->spriteSet >= 0 && row->spriteSet < SpriteSetSlotCount;
}

SpriteSet* SetOf(int32_t spriteSet) {
  return (spriteSet >= 0 && spriteSet < SpriteSetSlotCount) ? SpriteSetTable() + spriteSet : nullptr;
}

// Attaches the unit's sprite set (and the boss's six part sets) without
// palette lookups.
void AttachSets(UnitRecord& u) {
  int parts = u.type == BossType ? UnitBossParts : 0;
  for (int k = 0; k <= parts; ++k) {
    SpriteObject* o = SpriteObjectAt(u.spriteObject + k);
    if (!o) continue;
    if (SpriteSet* s = SetOf(u.typeData.spriteSet + k)) SpriteObjectSetSprite(s, o);
    o->paletteLut = nullptr;
  }
}

void HideUnit(UnitRecord& u, bool withParts) {
  int parts = withParts ? UnitBossParts : 0;
  for (int k = 0; k <= parts; ++k) SpriteObjectHide(SpriteObjectAt(u.spriteObject + k));
}

void EffectAtUnit(const UnitRecord& u, uint32_t type) {
  EffectSpawn(type, u.x + u.flyInX, u.y + u.flyInY, u.z, 0, 0, 0, 0);
}

void UnitSound(uint32_t slot) { SoundPlayAt(slot, UnitSoundX, UnitSoundY, 0, 0, 0); }

void RemoveUnit(UnitRecord& u) {
  u.state = UnitRemoved;
  HideUnit(u, u.type == BossType);
  EffectAtUnit(u, DeleteEffect);
  UnitSound(DeleteSound);
}

void ClearBoss(UnitRecord& u) {
  u.hitCount = 0;
  u.hitToggle = 0;
  u.bossPhase = 0;
  u.bossPartsGone = 0;
  for (int k = 0; k < UnitBossParts; ++k) {
    u.partState[k] = 0;
    u.partActive[k] = 0;
    u.partFrame[k] = 0;
    u.partTimer[k] = 0;
  }
  u.bossTimer = 0;
}

bool InGroups(const UnitRecord& u, const ActionRecord& r) {
  return u.group == r.a || u.group == r.b || u.group == r.c || u.group == r.d;
}

void MoveGroup(int32_t group, float dx, float dy) {
  for (UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || u.group != group) continue;
    UnitMoveToStart(&u, u.x + dx, u.y + dy);
    u.homeX += dx;
    u.homeY += dy;
  }
}

void DefendersStop() {
  GameStateBlock& g = GameState();
  g.defenderAimFlag = 0;
  g.defenderPeriod = uint32_t(g.AITime0);
}

// What the loop test of ENDLOOP and ENDLOOPON did.
enum LoopJump : int { LoopLeft = 0, LoopCountedPass = 1, LoopRepeat = 2 };

// The loop test of ENDLOOP and ENDLOOPON; a LoopJump.
int LoopTest(LevelRecord& L, const ActionRecord& r) {
  L.endOfLoopSeen = 1;
  if (r.a != -1) {
    const int32_t groups[4] = {r.a, r.b, r.c, r.d};
    bool allOn = true, allGone = true;
    for (int32_t g : groups) {
      if (!UnitGroupAllOn(g)) allOn = false;
      if (UnitGroupCountAlive(g) != 0) allGone = false;
    }
    if ((r.opcode == ActionEndLoopOn && allOn) || allGone) {
      ++L.commandIndex;
      return 0;
    }
  }
  L.passCounter = int32_t(uint32_t(L.passCounter) + 1u);
  ++L.commandIndex;
  L.loopEnd = L.commandIndex;
  L.loopLeft = 1;
  if (UnitsCountLooped() == 0 || UnitsCountAliveNonDefenders() == 0) return 0;
  bool startOk = IndexInList(L.loopStart);
  if (L.passCounter < L.loopCount) {
    if (L.loopDone != 1 && startOk) {
      L.commandIndex = L.loopStart;
      L.loopLeft = 0;
      return LoopCountedPass;
    }
    return LoopLeft;
  }
  int32_t left = GameState().levelTimeLeft;
  if (L.loopDone == 0 && left < RepeatTimeMax && left >= RepeatTimeMin && startOk) {
    L.passCounter = int32_t(uint32_t(L.passCounter) - 1u);
    L.commandIndex = L.loopStart;
    L.loopLeft = 0;
    return LoopRepeat;
  }
  return LoopLeft;
}

}  // namespace


int ActionsReset(int32_t) {
  UnitsReset(0);
  LevelRecord& L = CurrentLevelRecord();
  L.loopStart = -1;
  L.loopEnd = -1;
  L.loopLeft = 0;
  L.loopSeen = 0;
  L.endOfLoopSeen = 0;
  L.loopDone = 0;
  L.listEnded = 0;
  L.endTimer = 0;
  UnitMotionSetPathTime(PathTimeDefault);
  g_globals.restoreTime = RestoreTimeDefault;
  return 1;
}

void ActionsRun(uint32_t frameMs) {
  LevelRecord& L = CurrentLevelRecord();
  if (GameState().levelTimeLeft < LoopTimeOutMs && L.loopLeft == 0) {
    L.waiting = 0;
    L.loopLeft = 1;
    if (IndexInList(L.loopEnd)) L.commandIndex = L.loopEnd;
  }
  if (L.waiting) {
    if (UnitsAnyMoving()) return;
    // Signed: a negative wait from a script ends at once.
    if (int64_t(L.waitTime) > int64_t(frameMs)) {
      L.waitTime = int32_t(int64_t(L.waitTime) - int64_t(frameMs));
      return;
    }
    L.waiting = 0;
  }
  // Counted passes all run in this frame. Only what could run for ever is
  // spread over frames: the repeat while time is left (the first repeat runs
  // on here, a second waits for the next frame), and a count so large that a
  // body that never waits would hold the frame.
  int repeats = 0;
  uint32_t passes = 0;
  for (;;) {
    if (L.listEnded == 1) return;
    if (!IndexInList(L.commandIndex)) {
      UnitsReturnHome();
      L.commandIndex = 0;
      L.waiting = 1;
      L.waitTime = 1;
      return;
    }
    const ActionRecord& r = L.actions[L.commandIndex];
    switch (r.opcode) {
      case ActionEndLevel:
        L.endOfLoopSeen = 1;
        L.listEnded = 1;
        ++L.commandIndex;
        return;
      case ActionLoop:
        L.loopSeen = 1;
        L.endOfLoopSeen = 0;
        L.loopDone = 0;
        L.passCounter = 0;
        L.loopLeft = 0;
        L.loopEnd = -1;
        L.loopCount = r.a;
        ++L.commandIndex;
        L.loopStart = L.commandIndex;
        UnitsClearLoopMarks();
        continue;
      case ActionEndLoop:
      case ActionEndLoopOn:
        switch (LoopTest(L, r)) {
          case LoopCountedPass:
            if (++passes > LoopPassesPerFrame) return;
            break;
          case LoopRepeat:
            if (++repeats > 1) return;
            break;
          default:
            break;
        }
        continue;
      case ActionAddUnit:
        UnitSpawn(r);
        break;
      case ActionHiddenAddUnit:
        if (GameState().continuedGame) UnitSpawn(r);
        break;
      case ActionResetRelPathPos: ActionResetRelPathPosCommand(r); break;
      case ActionResetXPathPos: ActionResetXPathPosCommand(r); break;
      case ActionResetYPathPos: ActionResetYPathPosCommand(r); break;
      case ActionMove: ActionMoveCommand(r); break;
      case ActionMoveRings: ActionMoveRingsCommand(r); break;
      case ActionMoveDefenders: ActionMoveDefendersCommand(r); break;
      case ActionDeleteRings: ActionDeleteRingsCommand(r); break;
      case ActionDeleteDefenders: ActionDeleteDefendersCommand(r); break;
      case ActionTransformToRings: ActionTransformToRingsCommand(r); break;
      case ActionMoveCPath: ActionMoveCPathCommand(r); break;
      case ActionSetCPath: ActionSetCPathCommand(r); break;
      case ActionSetCPath2: ActionSetCPath2Command(r); break;
      case ActionWait: {
        int armed = ActionWaitCommand(r);
        ++L.commandIndex;
        if (armed) return;
        continue;
      }
      case ActionFire: UnitGroupStartFiring(r.a); break;
      case ActionFireFast: UnitGroupFireNow(r.a); break;
      case ActionReturn: ActionReturnCommand(r); break;
      case ActionRestore:
        if (IndexInList(L.loopStart)) {
          if (int64_t(L.passCounter) < int64_t(L.loopCount) - 1) ActionRestoreCommand(r, L.passCounter);
        } else {
          ActionRestoreCommand(r, L.passCounter);
        }
        break;
      case ActionDelete: ActionDeleteCommand(r); break;
      case ActionPathTime: UnitMotionSetPathTime(r.seconds); break;
      case ActionRestoreTime: g_globals.restoreTime = r.seconds; break;
      case ActionStartPos:
        L.startX = r.x;
        L.startY = r.y;
        break;
      case ActionSetCSeq: ActionSetCSeqCommand(r); break;
      case ActionTransformToType: ActionTransformToTypeCommand(r); break;
      case ActionWaitBallsLow:
        if (ActionWaitBallsLowCommand()) {
          ++L.commandIndex;
          continue;
        }
        L.waiting = 1;
        L.waitTime = 1;
        return;
      default:
        ++L.commandIndex;
        L.waiting = 1;
        L.waitTime = 1;
        return;
    }
    ++L.commandIndex;
  }
}

int LevelCheckDone() {
  GameStateBlock& g = GameState();
  LevelRecord& L = CurrentLevelRecord();
  if (g.screen == GameScreenGameOver) return 0;
  int32_t ended = L.listEnded;
  if (L.loopSeen == 1 && UnitsCountAliveNonDefenders() == 0) {
    g.freezeTime = 0;
    L.loopDone = 1;
  }
  if (L.endOfLoopSeen == 1) {
    if (UnitsCountLooped() == 0) {
      g.freezeTime = 0;
      L.loopDone = 1;
    }
    if (UnitsCountAliveNonDefenders() == 0) g.freezeTime = 0;
  }
  if (ended != 1) return 0;
  g.freezeTime = 0;
  L.endTimer = int32_t(std::min<int64_t>(int64_t(L.endTimer) + int64_t(g.gameFrameWholeMs), INT32_MAX));
  if (L.endTimer <= L.endDelay) return 0;
  SoundPlayAt(AreaClearedSound, UnitSoundX, UnitSoundY, 0, 1, 0);
  HudRefresh();
  return 1;
}

void UnitSpawn(const ActionRecord& r) {
  LevelRecord& L = CurrentLevelRecord();
  int32_t t = r.e;
  if (t < 0 || t >= UnitTypeCount) return;
  t = L.typeSubst[t];
  if (t < 0 || t >= UnitTypeCount) return;
  const UnitTypeRecord* types = UnitTypeTable();
  if (!types[t].loaded) {
    t = -1;
    for (int32_t k = 0; k < UnitTypeCount; ++k)
      if (types[k].loaded) {
        t = k;
        break;
      }
    if (t < 0) return;
  }
  if (types[t].spriteSet < 0 || types[t].spriteSet >= SpriteSetSlotCount) return;
  UnitRecord* u = nullptr;
  for (UnitRecord& slot : UnitTable().units)
    if (!slot.active) {
      u = &slot;
      break;
    }
  if (!u) return;
  u->active = 1;
  u->bonus = r.bonus;
  u->flyInX = u->flyInY = 0;
  u->flyInStartX = u->flyInStartY = 0;
  u->flyInLeft = 0;
  u->sequenceOn = 0;
  u->group = r.a;
  u->x = L.startX > 0 ? float(L.startX) : float(r.x);
  u->y = float(L.startY);
  u->previousX = u->x;
  u->previousY = u->y;
  u->homeX = u->targetX = float(r.x);
  u->homeY = u->targetY = float(r.y);
  u->state = UnitIdle;
  u->type = t;
  u->typeData = types[t];
  if (!UnitIsTargetable(*u)) {
    u->x = u->previousX = u->homeX;
    u->y = u->previousY = u->homeY;
  }
  u->z = 0;
  u->energy = L.enemyDefence * u->typeData.baseEnergy;
  ClearBoss(*u);
  u->phase = r.phase;
  u->pathIndex = r.path;
  u->overlayIndex = -1;
  u->periodicTimer = uint32_t(RandomInt(u->typeData.periodicInterval));
  u->animFrame = u->animLoops = u->animTimer = u->animBackwards = 0;
  u->firing = u->fireStarting = 0;
  u->shotCooldown = 0;
  u->periodicRunning = 0;
  u->queuedDamageDelay = 0;
  u->queuedDamageAmount = 0;
  AttachSets(*u);
  u->hue = HueWobbleDefault();
  u->hue.amplitude = u->hue.minAmplitude;
  u->hue.speed = u->hue.minSpeed;
  u->hue.rising = 1;
  if (UnitIsTargetable(*u)) UnitMoveToStart(u, float(r.x), float(r.y));
  EffectSpawn(SpawnEffect, u->x, u->y, u->z, 0, 0, 0, 0);
  UnitSound(SpawnSound);
}

int UnitsAnyMoving() {
  for (const UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && (u.state == UnitMoveTo || u.state == UnitPathByMoveCPath || u.state == UnitPathByWait))
      return 1;
  return 0;
}

int32_t UnitsCountMovingTargets() {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && UnitIsTargetable(u) && u.state != UnitIdle) ++n;
  return n;
}

int32_t UnitGroupCountAlive(int32_t group) {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && u.group == group) ++n;
  return n;
}

int UnitGroupAllOn(int32_t group) {
  for (const UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && u.group == group && u.hitToggle == 0) return 0;
  return 1;
}

void UnitsClearLoopMarks() {
  for (UnitRecord& u : UnitTable().units) u.loopMark = 0;
}

void UnitsReturnHome() {
  for (UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u)) UnitMoveToStart(&u, u.homeX, u.homeY);
}

void UnitsStartPathsOnWait() {
  for (UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && u.state == UnitIdle) UnitPathStart(&u, 1);
}

void UnitTransformToRing(UnitRecord* u) {
  if (!u) return;
  const UnitTypeRecord& ring = UnitTypeTable()[RingType];
  u->type = RingType;
  u->typeData = ring;
  u->energy = ring.baseEnergy;
  if (SpriteSet* s = SetOf(ring.spriteSet)) SpriteObjectSetSprite(s, SpriteObjectAt(u->spriteObject));
  EffectAtUnit(*u, DeleteEffect);
}

int ActionWaitCommand(const ActionRecord& r) {
  int armed;
  if (r.e == 0) {
    armed = 1;
  } else if (UnitsCountMovingTargets() >= 1) {
    UnitsStartPathsOnWait();
    armed = 1;
  } else {
    armed = r.a != 0;
  }
  if (armed) {
    LevelRecord& L = CurrentLevelRecord();
    L.waiting = 1;
    L.waitTime = r.a;
  }
  return armed;
}

int ActionWaitBallsLowCommand() {
  for (const BallRecord& b : GameState().BallTable)
    if (b.active && b.y < BallsLowY) return 0;
  return 1;
}

void ActionMoveCommand(const ActionRecord& r) { MoveGroup(r.a, float(r.x), float(r.y)); }

void ActionMoveRingsCommand(const ActionRecord& r) {
  const PlayPlaneRect& p = PlayPlane();
  float x1 = float(p.Plane2Dx1), x2 = float(p.Plane2Dx2), y1 = float(p.Plane2Dy1), y2 = float(p.Plane2Dy2);
  for (UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || u.group != r.a) continue;
    float tx, ty;
    if (RandomInt(2) != 0) {
      tx = x1 + RandomFloat(x2 - x1);
      ty = y1;
    } else {
      tx = u.x >= (x1 + x2) * 0.5f ? x1 : x2;
      ty = y1 + RandomFloat((y2 - y1) * 0.6f);
    }
    UnitMoveToStart(&u, tx, ty);
    u.homeX = tx;
    u.homeY = ty;
  }
}

void ActionMoveDefendersCommand(const ActionRecord& r) {
  GameStateBlock& g = GameState();
  if (!g.defenderAimFlag) return;
  float lo = 0, hi = 0;
  int n = 0;
  for (const UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || u.group != r.a) continue;
    if (n == 0 || u.x < lo) lo = u.x;
    if (n == 0 || u.x > hi) hi = u.x;
    g.defenderRowY = u.y;
    ++n;
  }
  if (n == 0) return DefendersStop();
  float centre = (lo + hi) / 2;
  float half = (hi - lo) / 2;
  g.defenderRowX = centre;
  if (std::fabs(g.defenderTargetX - centre) < half * 0.5f) return DefendersStop();
  float step = float(g.AIMoveStepDX);
  if (g.defenderTargetX < centre) step = -step;
  const PlayPlaneRect& p = PlayPlane();
  if (centre - half - 20 + step < float(p.Plane2Dx1) || centre + half + 20 + step > float(p.Plane2Dx2))
    return DefendersStop();
  MoveGroup(r.a, step, 0);
}

void ActionDeleteRingsCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && u.group == r.a) RemoveUnit(u);
}

void ActionDeleteDefendersCommand(const ActionRecord&) {
  for (UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || (u.type != DefenderType && u.type != RingType)) continue;
    u.state = UnitRemoved;
    HideUnit(u, false);
    UnitSound(DeleteSound);
    EffectAtUnit(u, DeleteEffect);
  }
}

void ActionTransformToRingsCommand(const ActionRecord& r) {
  UnitRecord* units = UnitTable().units;
  int32_t count = 0, last = -1;
  for (int32_t i = 0; i < UnitCount; ++i)
    if (UnitIsLive(units[i]) && InGroups(units[i], r)) {
      ++count;
      last = i;
    }
  int32_t n = std::min(r.e, count);
  if (count > 0) UnitSound(DeleteSound);
  if (count == 0) return;
  bool chosen[UnitCount] = {};
  auto transform = [&](int32_t i) {
    UnitTransformToRing(&units[i]);
    chosen[i] = true;
    --n;
  };
  int draws = 0;
  for (; draws < TransformDraws; ++draws) {
    int32_t i = RandomInt(last + 1);
    if (UnitIsLive(units[i]) && InGroups(units[i], r) && !chosen[i]) {
      transform(i);
      if (n < 1) break;
    }
  }
  if (draws >= TransformDraws)
    for (int32_t i = 0; i < UnitCount && n >= 1; ++i)
      if (UnitIsLive(units[i]) && InGroups(units[i], r) && !chosen[i]) transform(i);
  for (int32_t i = 0; i < UnitCount; ++i) {
    UnitRecord& u = units[i];
    if (!UnitIsLive(u) || !InGroups(u, r) || chosen[i]) continue;
    bool boss = u.type == BossType;
    UnitTransformToRing(&u);
    u.state = UnitRemoved;
    HideUnit(u, boss);
    EffectAtUnit(u, DeleteEffect);
  }
}

void ActionTransformToTypeCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || u.group != r.a) continue;
    SpriteObjectHide(SpriteObjectAt(u.spriteObject));
    int32_t t = r.e;
    if (!TypeUsable(t)) continue;
    if (u.type >= UnitTypeSwitchHead && u.type <= UnitTypeShield && t >= UnitTypeSwitchFirst && t <= UnitTypeShield && SwitchHitFlag()) {
      if (t == UnitTypeShield) {
        UnitMotionSetPathTime(3.0f);
        u.duration = 3.0f;
        u.pathTime = 0;
      }
      SwitchHitFlagClear();
      t = 70;
    }
    u.type = t;
    u.typeData = UnitTypeTable()[t];
    SpriteObject* o = SpriteObjectAt(u.spriteObject);
    if (SpriteSet* s = SetOf(u.typeData.spriteSet)) SpriteObjectSetSprite(s, o);
    if (o) o->paletteLut = nullptr;
  }
}

void ActionMoveCPathCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || u.group != r.a) continue;
    u.loopMark = 1;
    UnitPathStart(&u, 0);
  }
}

void ActionDeleteCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && (r.a < 0 || u.group == r.a) && UnitIsTargetable(u)) RemoveUnit(u);
}

void ActionResetRelPathPosCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units) {
    if (!u.active || u.group != r.a) continue;
    u.flyInX = u.flyInY = 0;
    u.flyInStartX = u.flyInStartY = 0;
    u.previousX = u.homeX = u.startX = u.targetX = u.x;
    u.previousY = u.homeY = u.startY = u.targetY = u.y;
    u.phase = 0;
  }
}

void ActionResetXPathPosCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (u.active && u.group == r.a) u.previousX = u.homeX = u.startX = u.targetX = u.x;
}

void ActionResetYPathPosCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (u.active && u.group == r.a) u.previousY = u.homeY = u.startY = u.targetY = u.y;
}

void ActionSetCPathCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (u.active && u.group == r.a) u.pathIndex = r.path;
}

void ActionSetCPath2Command(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (u.active && u.group == r.a) {
      u.overlayIndex = r.path;
      u.overlayRepeats = r.e;
    }
}

void ActionRestoreCommand(const ActionRecord& r, int32_t pass) {
  if (r.e >= 0 && r.e != pass) return;
  if (r.guard >= 0 && UnitGroupCountDestructible(r.guard) <= 0) return;
  const LevelRecord& L = CurrentLevelView();
  float restoreTime = g_globals.restoreTime;
  for (UnitRecord& u : UnitTable().units) {
    if (!u.active || u.group != r.a || u.state != UnitRemoved || !TypeUsable(u.type)) continue;
    u.flyInTotal = u.flyInLeft = restoreTime;
    if (r.x >= 1 && r.y >= 1) {
      u.flyInStartX = float(r.x) - u.homeX;
      u.flyInStartY = float(r.y) - u.homeY;
    } else {
      u.flyInStartX = L.startX >= 1 ? float(L.startX) - u.homeX : 0.0f;
      u.flyInStartY = float(L.startY) - u.homeY;
    }
    u.flyInX = u.flyInStartX;
    u.flyInY = u.flyInStartY;
    u.state = UnitIdle;
    u.energy = L.enemyDefence * u.typeData.baseEnergy;
    ClearBoss(u);
    u.firing = u.fireStarting = 0;
    u.animBackwards = 0;
    u.periodicRunning = 0;
    AttachSets(u);
    u.hue = HueWobbleDefault();
  }
}

void ActionReturnCommand(const ActionRecord& r) {
  for (UnitRecord& u : UnitTable().units)
    if (UnitIsLive(u) && u.group == r.a) UnitMoveToStart(&u, u.homeX, u.homeY);
}

void ActionSetCSeqCommand(const ActionRecord& r) {
  const LevelRecord& L = CurrentLevelView();
  int32_t n = r.e;
  int32_t slot = (n >= 0 && n < LevelSequenceCount) ? L.sequenceMap[n] : -1;
  if (slot < 0 || slot >= SequenceTableSize) slot = -1;
  bool valid = slot >= 0 && LevelScriptsView().sequenceTable[slot].stepCount > 0 &&
               LevelScriptsView().sequenceTable[slot].steps != nullptr;
  for (UnitRecord& u : UnitTable().units) {
    if (!UnitIsLive(u) || !UnitIsTargetable(u) || u.group != r.a) continue;
    u.sequenceOn = valid ? 1 : 0;
    u.sequenceSlot = slot;
  }
}
