// Capsules and bonuses: the capsules released by destroyed units, their fall
// and catch, and the choice of a bonus kind.
//
// Until the capsule module lands no capsule falls: the count is whatever a
// test sets, the choice never finds a kind, and clearing only forgets the
// count.
#pragma once
#include <cstdint>

// Active capsules of a kind, or of all kinds for -1.
int32_t CapsulesCount(int32_t kind);
// 1 when a kind was chosen; without one the output is 4 ("Paddle Repair").
int32_t BonusChooseKind(int32_t* kind);
// Removes every falling capsule, with a pop effect when asked.
void CapsulesClear(int32_t pop);
void CapsulesUpdate();

// Test hooks of the placeholder: capsules said to be falling, and the calls
// of CapsulesClear and CapsulesUpdate since the last reset.
struct CapsulesStubState {
  int32_t falling;
  uint32_t clears;
  uint32_t updates;
};
CapsulesStubState& CapsulesStub();
void CapsulesStubReset();
