// The display device in memory, for tests and tools: a scripted mode list,
// pages with an optionally padded pitch, and failures that a test can
// inject (no device, a mode per depth, the flip chain, locks, lost
// surfaces). The visible page and the presented frames are open to tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/headless/fail_counter.h"
#include "platform/software_display.h"

struct HeadlessDisplayConfig {
  // The modes listed, in this order. Defaults to every width 640, 800 and
  // 1024 at 8, 15, 16, 24 and 32 bits.
  std::vector<DisplayModeDesc> modes;
  // Failure counters: the next N calls fail; -1 makes every call fail.
  int failOpen = 0;
  int failExclusive = 0;
  int failFlipChain = 0;
  int failLock = 0;
  int failPalette = 0;
  // Depths (8, 15, 16, 24, 32) whose mode set fails although listed: bit d.
  uint64_t failModeDepths = 0;
  // Refuse flip chains with more back buffers than this (-1: no limit), and
  // flip chains in video memory.
  int maxBackBuffers = -1;
  int refuseVideoMemory = 0;
  // Extra bytes at the end of every page row.
  int pitchPadding = 0;
};

class HeadlessDisplay final : public SoftwareDisplay {
 public:
  HeadlessDisplay();
  explicit HeadlessDisplay(const HeadlessDisplayConfig& config);

  // Tests change the script at any time.
  HeadlessDisplayConfig& Config() { return config_; }
  static std::vector<DisplayModeDesc> AllModes() { return StandardModes(); }

  int Open() override;
  int EnumerateModes(DisplayModeCallback callback, void* context) override;
  int SetExclusive() override;
  int SetMode(int width, int height, int bits) override;
  int CreateFlipChain(int backBuffers, int videoMemory) override;
  int ShowRgb(const uint8_t* rgb, int width, int height, int pitch) override;

  // What a test looks at.
  void LoseSurfaces() { MarkLost(); }
  int IsOpen() const { return open_; }
  int IsExclusive() const { return exclusive_; }
  int ModeSet() const { return modeSet_; }
  const DisplayModeDesc& Mode() const { return mode_; }
  int Pitch() const { return pitch_; }
  int IsLocked() const { return locked_; }
  int PaletteAttached() const { return paletteAttached_; }
  int VisibleIndex() const { return int(front_); }
  int BackIndex() const { return pages_.empty() ? -1 : int((front_ + 1) % pages_.size()); }
  const uint8_t* Page(int index) const;
  const uint8_t* VisiblePage() const { return Page(int(front_)); }
  // Flips since the mode was set; pictures the dialog painter showed.
  uint64_t FlipCount() const { return flips_; }
  const std::vector<uint8_t>& ShownRgb() const { return shownRgb_; }
  // The visible page as 32-bit pixels through the attached palette.
  std::vector<uint32_t> VisibleXrgb() const;

 private:
  int FindListedMode(int width, int height, int bits, DisplayModeDesc* out) const;
  void CloseDevice() override { exclusive_ = 0; }
  int RestorePages() override;
  int LockRefused() override { return HeadlessFailNow(config_.failLock); }
  int PaletteRefused() override { return HeadlessFailNow(config_.failPalette); }

  HeadlessDisplayConfig config_;
  int exclusive_ = 0;
  std::vector<uint8_t> shownRgb_;
};
