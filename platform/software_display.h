// What both display devices share: the game draws in software, so a device
// is a flip chain of pages in memory in the mode's own format, a 256-entry
// palette shown through a converter, the lock and hand-over state, and the
// capture of the visible page. A device adds how it opens, which modes it
// has, and how a page reaches the screen, through the hooks below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/display_convert.h"

class SoftwareDisplay : public DisplayDevice {
 public:
  SoftwareDisplay();

  // Every size 640, 800 and 1024 at 8, 15, 16, 24 and 32 bits.
  static std::vector<DisplayModeDesc> StandardModes();

  void Close() override;
  void RestoreMode() override;
  void ReleaseFlipChain() override;
  int PageCount() const override { return int(pages_.size()); }
  int GetPixelFormat(DisplayModeDesc* out) const override;
  int IsLost() const override { return lost_; }
  int Restore() override;
  int Lock(DisplayLockInfo* out) override;
  int Unlock() override;
  int Flip() override;
  int CreatePalette(const DisplayPaletteEntry entries[256]) override;
  int SetPaletteEntries(int first, int count, const DisplayPaletteEntry* entries) override;
  int GetPaletteEntries(int first, int count, DisplayPaletteEntry* out) const override;
  int AttachPalette() override;
  int HasPalette() const override { return hasPalette_; }
  void ReleasePalette() override;
  int IsPaletteScreen() const override;
  void GetSystemPalette(DisplayPaletteEntry out[256]) const override;
  int HandOverToDialog() override;
  int IsHandedOver() const override { return handedOver_; }
  int CaptureRgb(uint8_t* rgb, int width, int height, int pitch) const override;

 protected:
  // Makes m the mode set (format is DisplayFormatOf(m)); the old chain goes.
  void EnterMode(const DisplayModeDesc& m, int format);
  // Whether a flip chain of backBuffers may be made in the mode set.
  int FlipChainFits(int backBuffers) const { return modeSet_ && backBuffers >= 1 && backBuffers <= 8; }
  // The pages of a new chain, cleared, rows rowPadding bytes wider than
  // the pixels; the caller has released the old chain.
  void MakePages(int backBuffers, int rowPadding);
  // Pages in memory cannot be lost by themselves; the device says when.
  void MarkLost() {
    if (!pages_.empty()) lost_ = 1;
  }
  // Whether a picture of rgb, width x height, pitch fits the mode for ShowRgb.
  int ShowRgbFits(const uint8_t* rgb, int width, int height, int pitch) const;
  // The visible page as 32-bit pixels at dst, rows dstPitch bytes apart.
  void VisibleToXrgb(uint8_t* dst, int dstPitch) const;

  int open_ = 0;
  int modeSet_ = 0;
  DisplayModeDesc mode_;
  int format_ = -1;
  int pitch_ = 0;
  std::vector<std::vector<uint8_t>> pages_;
  size_t front_ = 0;
  int lost_ = 0;
  int locked_ = 0;
  int handedOver_ = 0;
  int presented_ = 0;  // a flip has shown a page since the chain was made
  uint64_t flips_ = 0;  // since the mode was set
  int hasPalette_ = 0;
  int paletteAttached_ = 0;
  DisplayPaletteEntry palette_[256];
  DisplayConverter converter_;

 private:
  // Gives back what the device holds beyond the pages, after the mode and
  // the palette are gone.
  virtual void CloseDevice() {}
  // Gives lost pages their memory back (1) or reports that it cannot (0).
  virtual int RestorePages() = 0;
  // Puts the new visible page on the screen, right after a flip.
  virtual int ShowVisiblePage() { return 1; }
  // The attached palette changed: an 8-bit screen shows it at once.
  virtual void PaletteChanged() {}
  // Refusals a device may add to a lock or a palette that would otherwise work.
  virtual int LockRefused() { return 0; }
  virtual int PaletteRefused() { return 0; }
};
