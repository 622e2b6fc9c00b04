// A clean platform layer on the headless backend and a virtual clock, with a
// main window whose procedure records every message it receives.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/headless_platform.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"

struct Seen {
  WindowId window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
};

class PlatformTest : public ::testing::Test {
 protected:
  static PlatformTest* current;
  VirtualClock clock{1000000};
  HeadlessPlatform headless{&clock};
  std::vector<Seen> seen;
  // Runs first for every message; returning true means handled (result 0 or
  // what `result` says), else the default procedure runs.
  std::function<bool(WindowId, uint32_t, WParam, LParam, LResult*)> hook;

  static LResult Proc(WindowId w, uint32_t m, WParam wp, LParam lp) {
    current->seen.push_back({w, m, wp, lp});
    LResult r = 0;
    if (current->hook && current->hook(w, m, wp, lp, &r)) return r;
    return DefaultWindowProc(w, m, wp, lp);
  }

  void SetUp() override {
    current = this;
    ClockInstall(&clock);
    PlatformBackendInstall(&headless);
    PlatformReset();
    ASSERT_EQ(WindowCreate("Test", 800, 600, &Proc), 1);
  }
  void TearDown() override {
    PlatformReset();
    PlatformBackendInstall(nullptr);
    ClockInstall(nullptr);
    current = nullptr;
  }

  // Retrieves and dispatches everything waiting now; returns what was taken.
  std::vector<uint32_t> Drain() {
    std::vector<uint32_t> taken;
    PlatformMessage m;
    while (PeekMessage(&m, PM_REMOVE)) {
      taken.push_back(m.message);
      if (m.message == WM_QUIT) break;
      DispatchMessage(m);
    }
    return taken;
  }

  std::vector<uint32_t> SeenMessages() const {
    std::vector<uint32_t> out;
    for (const Seen& s : seen) out.push_back(s.message);
    return out;
  }
};
