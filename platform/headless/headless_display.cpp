#include "platform/headless/headless_display.h"

#include <cstring>

namespace {
// What restored page memory holds: not the old picture, and not a clean
// black either, so that a renderer relying on either shows it at once.
constexpr uint8_t kRestoredByte = 0xA5;
}  // namespace

HeadlessDisplay::HeadlessDisplay() { config_.modes = AllModes(); }

HeadlessDisplay::HeadlessDisplay(const HeadlessDisplayConfig& config) : config_(config) {}

int HeadlessDisplay::Open() {
  if (HeadlessFailNow(config_.failOpen)) return 0;
  open_ = 1;
  return 1;
}

int HeadlessDisplay::EnumerateModes(DisplayModeCallback callback, void* context) {
  // Listing needs no open device, but a device that cannot be had at all
  // has no modes to list either.
  if (!callback || config_.failOpen < 0) return 0;
  for (const DisplayModeDesc& m : config_.modes)
    if (!callback(m, context)) break;
  return 1;
}

int HeadlessDisplay::SetExclusive() {
  if (!open_ || HeadlessFailNow(config_.failExclusive)) return 0;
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
  EnterMode(m, format);
  return 1;
}

int HeadlessDisplay::CreateFlipChain(int backBuffers, int videoMemory) {
  if (!FlipChainFits(backBuffers)) return 0;
  if (config_.maxBackBuffers >= 0 && backBuffers > config_.maxBackBuffers) return 0;
  if (videoMemory && config_.refuseVideoMemory) return 0;
  if (HeadlessFailNow(config_.failFlipChain)) return 0;
  ReleaseFlipChain();
  MakePages(backBuffers, config_.pitchPadding);
  return 1;
}

int HeadlessDisplay::RestorePages() {
  for (auto& page : pages_) std::memset(page.data(), kRestoredByte, page.size());
  return 1;
}

int HeadlessDisplay::ShowRgb(const uint8_t* rgb, int width, int height, int pitch) {
  if (!modeSet_ || !ShowRgbFits(rgb, width, height, pitch)) return 0;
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
  VisibleToXrgb(reinterpret_cast<uint8_t*>(out.data()), mode_.width * 4);
  return out;
}
