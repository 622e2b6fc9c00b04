#include "platform/headless/headless_display.h"

#include <cstring>

namespace {
// What restored page memory holds: not the old picture, and not a clean
// black either, so that a renderer relying on either shows it at once.
constexpr uint8_t kRestoredByte = 0xA5;
}  // namespace

std::vector<DisplayModeDesc> HeadlessDisplay::AllModes() {
  std::vector<DisplayModeDesc> modes;
  static const int kSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  static const int kDepths[5] = {8, 15, 16, 24, 32};
  for (const auto& size : kSizes)
    for (int depth : kDepths) modes.push_back(DisplayModeMake(size[0], size[1], depth));
  return modes;
}

HeadlessDisplay::HeadlessDisplay() {
  config_.modes = AllModes();
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

HeadlessDisplay::HeadlessDisplay(const HeadlessDisplayConfig& config) : config_(config) {
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

int HeadlessDisplay::Consume(int& counter) {
  if (counter < 0) return 1;
  if (counter > 0) {
    --counter;
    return 1;
  }
  return 0;
}

int HeadlessDisplay::Open() {
  if (Consume(config_.failOpen)) return 0;
  open_ = 1;
  return 1;
}

void HeadlessDisplay::Close() {
  if (!open_) return;
  RestoreMode();
  ReleasePalette();
  exclusive_ = 0;
  open_ = 0;
}

int HeadlessDisplay::EnumerateModes(DisplayModeCallback callback, void* context) {
  if (!open_ || !callback) return 0;
  for (const DisplayModeDesc& m : config_.modes)
    if (!callback(m, context)) break;
  return 1;
}

int HeadlessDisplay::SetExclusive() {
  if (!open_ || Consume(config_.failExclusive)) return 0;
  exclusive_ = 1;
  return 1;
}

int HeadlessDisplay::FindListedMode(int width, int height, int bits, DisplayModeDesc* out) const {
  // A 16-bit request on hardware that only has 5:5:5 gets 5:5:5, as a real
  // card does; a 15-bit request needs a 5:5:5 mode.
  const DisplayModeDesc* fallback = nullptr;
  for (const DisplayModeDesc& m : config_.modes) {
    if (m.width != width || m.height != height) continue;
    int depth = DisplayModeDepth(m);
    if (depth == bits) {
      *out = m;
      return 1;
    }
    if (bits == 16 && depth == 15 && !fallback) fallback = &m;
  }
  if (fallback) {
    *out = *fallback;
    return 1;
  }
  return 0;
}

int HeadlessDisplay::SetMode(int width, int height, int bits) {
  if (!open_) return 0;
  DisplayModeDesc m;
  if (!FindListedMode(width, height, bits, &m)) return 0;
  int depth = DisplayModeDepth(m);
  if (depth >= 0 && depth < 64 && (config_.failModeDepths >> depth) & 1) return 0;
  int format = DisplayFormatOf(m);
  if (format < 0) return 0;
  ReleaseFlipChain();
  mode_ = m;
  format_ = format;
  modeSet_ = 1;
  flips_ = 0;
  return 1;
}

void HeadlessDisplay::RestoreMode() {
  ReleaseFlipChain();
  modeSet_ = 0;
  mode_ = DisplayModeDesc{};
  format_ = -1;
}

int HeadlessDisplay::CreateFlipChain(int backBuffers, int videoMemory) {
  if (!modeSet_ || backBuffers < 1 || backBuffers > 8) return 0;
  if (config_.maxBackBuffers >= 0 && backBuffers > config_.maxBackBuffers) return 0;
  if (videoMemory && config_.refuseVideoMemory) return 0;
  if (Consume(config_.failFlipChain)) return 0;
  ReleaseFlipChain();
  pitch_ = mode_.width * DisplayFormatBytes(format_) + config_.pitchPadding;
  pages_.assign(size_t(backBuffers) + 1, std::vector<uint8_t>(size_t(pitch_) * size_t(mode_.height), 0));
  front_ = 0;
  return 1;
}

void HeadlessDisplay::ReleaseFlipChain() {
  pages_.clear();
  front_ = 0;
  lost_ = 0;
  locked_ = 0;
  presented_ = 0;
  handedOver_ = 0;
  pitch_ = 0;
}

int HeadlessDisplay::GetPixelFormat(DisplayModeDesc* out) const {
  if (!modeSet_ || !out) return 0;
  *out = mode_;
  return 1;
}

int HeadlessDisplay::Restore() {
  if (pages_.empty()) return 0;
  if (lost_) {
    for (auto& page : pages_) std::memset(page.data(), kRestoredByte, page.size());
    lost_ = 0;
  }
  return 1;
}

int HeadlessDisplay::Lock(DisplayLockInfo* out) {
  if (!out || pages_.empty() || lost_ || locked_) return 0;
  if (Consume(config_.failLock)) return 0;
  locked_ = 1;
  out->pixels = pages_[(front_ + 1) % pages_.size()].data();
  out->pitch = pitch_;
  out->width = mode_.width;
  out->height = mode_.height;
  return 1;
}

int HeadlessDisplay::Unlock() {
  if (!locked_) return 0;
  locked_ = 0;
  return 1;
}

int HeadlessDisplay::Flip() {
  if (pages_.empty() || lost_ || locked_) return 0;
  front_ = (front_ + 1) % pages_.size();
  presented_ = 1;
  handedOver_ = 0;
  ++flips_;
  return 1;
}

int HeadlessDisplay::CreatePalette(const DisplayPaletteEntry entries[256]) {
  if (!open_ || !entries || Consume(config_.failPalette)) return 0;
  std::memcpy(palette_, entries, sizeof palette_);
  hasPalette_ = 1;
  paletteAttached_ = 0;
  return 1;
}

int HeadlessDisplay::SetPaletteEntries(int first, int count, const DisplayPaletteEntry* entries) {
  if (!hasPalette_ || !entries || first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
  std::memcpy(palette_ + first, entries, size_t(count) * sizeof *entries);
  if (paletteAttached_) converter_.SetPaletteRange(first, count, entries);
  return 1;
}

int HeadlessDisplay::GetPaletteEntries(int first, int count, DisplayPaletteEntry* out) const {
  if (!hasPalette_ || !out || first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
  std::memcpy(out, palette_ + first, size_t(count) * sizeof *out);
  return 1;
}

int HeadlessDisplay::AttachPalette() {
  if (!hasPalette_ || pages_.empty()) return 0;
  paletteAttached_ = 1;
  converter_.SetPalette(palette_);
  return 1;
}

void HeadlessDisplay::ReleasePalette() {
  hasPalette_ = 0;
  paletteAttached_ = 0;
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

int HeadlessDisplay::IsPaletteScreen() const { return modeSet_ && format_ == kDisplayIndexed8; }

void HeadlessDisplay::GetSystemPalette(DisplayPaletteEntry out[256]) const { DisplaySystemPalette(out); }

int HeadlessDisplay::HandOverToDialog() {
  if (!open_) return 0;
  handedOver_ = 1;
  return 1;
}

int HeadlessDisplay::CaptureRgb(uint8_t* rgb, int width, int height, int pitch) const {
  if (!rgb || !presented_ || pages_.empty() || width != mode_.width || height != mode_.height || pitch < width * 3)
    return 0;
  converter_.ToRgb(format_, pages_[front_].data(), pitch_, rgb, pitch, width, height);
  return 1;
}

int HeadlessDisplay::ShowRgb(const uint8_t* rgb, int width, int height, int pitch) {
  if (!rgb || !handedOver_ || !modeSet_ || width != mode_.width || height != mode_.height || pitch < width * 3)
    return 0;
  shownRgb_.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    std::memcpy(shownRgb_.data() + size_t(y) * size_t(width) * 3, rgb + ptrdiff_t(y) * pitch, size_t(width) * 3);
  return 1;
}

const uint8_t* HeadlessDisplay::Page(int index) const {
  if (index < 0 || size_t(index) >= pages_.size()) return nullptr;
  return pages_[size_t(index)].data();
}

std::vector<uint32_t> HeadlessDisplay::VisibleXrgb() const {
  std::vector<uint32_t> out;
  if (pages_.empty()) return out;
  out.resize(size_t(mode_.width) * size_t(mode_.height));
  converter_.ToXrgb(format_, pages_[front_].data(), pitch_, reinterpret_cast<uint8_t*>(out.data()), mode_.width * 4,
                    mode_.width, mode_.height);
  return out;
}
