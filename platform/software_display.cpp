/*
 * Runs the life of a software-drawn screen from mode to visible page. EnterMode records size and
 * format, MakePages allocates the chain, Lock lends out the page behind the visible one, and Flip
 * advances front_ and calls the device's hook to show it. Lost pages and an outstanding lock both
 * block Lock and Flip. The palette has two stages: palette_ holds the entries, and converter_
 * follows them once AttachPalette has run.
 */
#include "platform/software_display.h"

#include <cstring>

namespace {
// Comparing count with what is left after first avoids an overflowing sum. From 250, six entries
// pass and seven fail; first 256 with count 0 is a valid empty range.
int PaletteRangeValid(int first, int count) { return first >= 0 && count >= 0 && first <= 256 && count <= 256 - first; }
}  // namespace

SoftwareDisplay::SoftwareDisplay() {
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

std::vector<DisplayModeDesc> SoftwareDisplay::StandardModes() {
  std::vector<DisplayModeDesc> modes;
  static const int kSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  static const int kDepths[5] = {8, 15, 16, 24, 32};
  for (const auto& size : kSizes)
    for (int depth : kDepths) modes.push_back(DisplayModeMake(size[0], size[1], depth));
  return modes;
}

void SoftwareDisplay::Close() {
  if (!open_) return;
  // CloseDevice comes last because the two steps before it are virtual and may still need the
  // device.
  RestoreMode();
  ReleasePalette();
  CloseDevice();
  open_ = 0;
}

void SoftwareDisplay::EnterMode(const DisplayModeDesc& m, int format) {
  // The old pages are sized for the old mode, so they go before mode_ changes.
  ReleaseFlipChain();
  mode_ = m;
  format_ = format;
  modeSet_ = 1;
  flips_ = 0;
}

void SoftwareDisplay::RestoreMode() {
  ReleaseFlipChain();
  modeSet_ = 0;
  mode_ = DisplayModeDesc{};
  format_ = -1;
}

void SoftwareDisplay::MakePages(int backBuffers, int rowPadding) {
  pitch_ = mode_.width * DisplayFormatBytes(format_) + rowPadding;
  // The extra page is the visible one: two back buffers make three pages. With 2 bytes per pixel,
  // a width of 640 and 16 bytes of padding, each row takes 1296 bytes.
  pages_.assign(size_t(backBuffers) + 1, std::vector<uint8_t>(size_t(pitch_) * size_t(mode_.height), 0));
  front_ = 0;
}

void SoftwareDisplay::ReleaseFlipChain() {
  pages_.clear();
  front_ = 0;
  lost_ = 0;
  locked_ = 0;
  presented_ = 0;
  handedOver_ = 0;
  pitch_ = 0;
}

int SoftwareDisplay::GetPixelFormat(DisplayModeDesc* out) const {
  if (!modeSet_ || !out) return 0;
  *out = mode_;
  return 1;
}

int SoftwareDisplay::Restore() {
  if (pages_.empty()) return 0;
  if (lost_) {
    // On failure lost_ stays set, so Lock and Flip go on refusing and the caller can try again.
    if (!RestorePages()) return 0;
    lost_ = 0;
  }
  return 1;
}

int SoftwareDisplay::Lock(DisplayLockInfo* out) {
  if (!out || pages_.empty() || lost_ || locked_) return 0;
  if (LockRefused()) return 0;
  locked_ = 1;
  // The index wraps: with three pages and front_ at 2, drawing goes to page 0, which is also the
  // page the next Flip shows.
  out->pixels = pages_[(front_ + 1) % pages_.size()].data();
  out->pitch = pitch_;
  out->width = mode_.width;
  out->height = mode_.height;
  return 1;
}

int SoftwareDisplay::Unlock() {
  if (!locked_) return 0;
  locked_ = 0;
  return 1;
}

int SoftwareDisplay::Flip() {
  if (pages_.empty() || lost_ || locked_) return 0;
  front_ = (front_ + 1) % pages_.size();
  presented_ = 1;
  // A flip takes the screen back from a dialog, after which ShowRgbFits refuses until the next
  // hand-over.
  handedOver_ = 0;
  ++flips_;
  return ShowVisiblePage();
}

int SoftwareDisplay::CreatePalette(const DisplayPaletteEntry entries[256]) {
  if (!open_ || !entries || PaletteRefused()) return 0;
  std::memcpy(palette_, entries, sizeof palette_);
  hasPalette_ = 1;
  // The converter keeps its former colours until AttachPalette, even if another palette was
  // attached before.
  paletteAttached_ = 0;
  return 1;
}

int SoftwareDisplay::SetPaletteEntries(int first, int count, const DisplayPaletteEntry* entries) {
  if (!hasPalette_ || !entries || !PaletteRangeValid(first, count)) return 0;
  std::memcpy(palette_ + first, entries, size_t(count) * sizeof *entries);
  // Without an attached palette the change is only stored; AttachPalette later passes all 256
  // entries on.
  if (!paletteAttached_) return 1;
  converter_.SetPaletteRange(first, count, entries);
  PaletteChanged();
  return 1;
}

int SoftwareDisplay::GetPaletteEntries(int first, int count, DisplayPaletteEntry* out) const {
  if (!hasPalette_ || !out || !PaletteRangeValid(first, count)) return 0;
  std::memcpy(out, palette_ + first, size_t(count) * sizeof *out);
  return 1;
}

int SoftwareDisplay::AttachPalette() {
  if (!hasPalette_ || pages_.empty()) return 0;
  paletteAttached_ = 1;
  converter_.SetPalette(palette_);
  PaletteChanged();
  return 1;
}

void SoftwareDisplay::ReleasePalette() {
  hasPalette_ = 0;
  paletteAttached_ = 0;
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

int SoftwareDisplay::IsPaletteScreen() const { return modeSet_ && format_ == kDisplayIndexed8; }

void SoftwareDisplay::GetSystemPalette(DisplayPaletteEntry out[256]) const { DisplaySystemPalette(out); }

int SoftwareDisplay::HandOverToDialog() {
  if (!open_) return 0;
  handedOver_ = 1;
  return 1;
}

int SoftwareDisplay::CaptureRgb(uint8_t* rgb, int width, int height, int pitch) const {
  // Nothing is scaled, so the size must equal the mode's. A row needs three bytes per pixel, 1920
  // at width 640.
  if (!rgb || !presented_ || pages_.empty() || width != mode_.width || height != mode_.height || pitch < width * 3)
    return 0;
  converter_.ToRgb(format_, pages_[front_].data(), pitch_, rgb, pitch, width, height);
  return 1;
}

int SoftwareDisplay::ShowRgbFits(const uint8_t* rgb, int width, int height, int pitch) const {
  return rgb && handedOver_ && width == mode_.width && height == mode_.height && pitch >= width * 3;
}

// Reads the front page unchecked, so a chain must exist when this is called.
void SoftwareDisplay::VisibleToXrgb(uint8_t* dst, int dstPitch) const {
  converter_.ToXrgb(format_, pages_[front_].data(), pitch_, dst, dstPitch, mode_.width, mode_.height);
}
