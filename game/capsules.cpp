#include "game/capsules.h"

namespace {
CapsulesStubState gStub{};
}

int32_t CapsulesCount(int32_t) { return gStub.falling; }

int32_t BonusChooseKind(int32_t* kind) {
  if (kind) *kind = 4;
  return 0;
}

void CapsulesClear(int32_t) {
  gStub.falling = 0;
  ++gStub.clears;
}

void CapsulesUpdate() { ++gStub.updates; }

CapsulesStubState& CapsulesStub() { return gStub; }
void CapsulesStubReset() { gStub = CapsulesStubState{}; }
