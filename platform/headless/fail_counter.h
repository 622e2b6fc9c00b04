// The failure counters in the headless devices' scripts: a counter of N
// makes the next N calls fail, -1 makes every call fail.
#pragma once

// Whether this call fails; counts it down when it does.
inline int HeadlessFailNow(int& counter) {
  if (counter < 0) return 1;
  if (counter > 0) {
    --counter;
    return 1;
  }
  return 0;
}
