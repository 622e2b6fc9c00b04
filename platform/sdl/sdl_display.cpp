#include "platform/sdl/sdl_display.h"

#include <cstring>

std::vector<DisplayModeDesc> SdlDisplay::OfferedModes() {
  std::vector<DisplayModeDesc> modes;
  static const int kSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  static const int kDepths[5] = {8, 15, 16, 24, 32};
  for (const auto& size : kSizes)
    for (int depth : kDepths) modes.push_back(DisplayModeMake(size[0], size[1], depth));
  return modes;
}

SdlDisplay::SdlDisplay(SDL_Window* window) : window_(window) {
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

SdlDisplay::~SdlDisplay() { Close(); }

int SdlDisplay::Open() {
  if (open_) return 1;
  if (!window_) return 0;
  // A renderer the window's owner made is shared, not taken over.
  renderer_ = SDL_GetRenderer(window_);
  ownsRenderer_ = renderer_ == nullptr;
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return 0;
  open_ = 1;
  return 1;
}

void SdlDisplay::Close() {
  if (!open_) return;
  RestoreMode();
  ReleasePalette();
  if (renderer_ && ownsRenderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  open_ = 0;
}

int SdlDisplay::EnumerateModes(DisplayModeCallback callback, void* context) {
  if (!callback) return 0;
  for (const DisplayModeDesc& m : OfferedModes())
    if (!callback(m, context)) break;
  return 1;
}

// Full screen is the window's own business; there is nothing to take.
int SdlDisplay::SetExclusive() { return open_; }

int SdlDisplay::SetMode(int width, int height, int bits) {
  if (!open_) return 0;
  for (const DisplayModeDesc& m : OfferedModes()) {
    if (m.width != width || m.height != height || DisplayModeDepth(m) != bits) continue;
    ReleaseFlipChain();
    mode_ = m;
    format_ = DisplayFormatOf(m);
    modeSet_ = 1;
    return 1;
  }
  return 0;
}

void SdlDisplay::RestoreMode() {
  ReleaseFlipChain();
  modeSet_ = 0;
  mode_ = DisplayModeDesc{};
  format_ = -1;
}

int SdlDisplay::MakeTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, mode_.width,
                               mode_.height);
  if (!texture_) return 0;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  SDL_RenderSetLogicalSize(renderer_, mode_.width, mode_.height);
  return 1;
}

int SdlDisplay::CreateFlipChain(int backBuffers, int /*videoMemory*/) {
  if (!modeSet_ || backBuffers < 1 || backBuffers > 8) return 0;
  ReleaseFlipChain();
  if (!MakeTexture()) return 0;
  pitch_ = mode_.width * DisplayFormatBytes(format_);
  pages_.assign(size_t(backBuffers) + 1, std::vector<uint8_t>(size_t(pitch_) * size_t(mode_.height), 0));
  front_ = 0;
  return 1;
}

void SdlDisplay::ReleaseFlipChain() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  pages_.clear();
  front_ = 0;
  lost_ = 0;
  locked_ = 0;
  presented_ = 0;
  handedOver_ = 0;
  pitch_ = 0;
}

int SdlDisplay::GetPixelFormat(DisplayModeDesc* out) const {
  if (!modeSet_ || !out) return 0;
  *out = mode_;
  return 1;
}

void SdlDisplay::NotifyRenderReset() {
  if (pages_.empty()) return;
  // The renderer has already dropped the texture's contents; ours is stale.
  lost_ = 1;
}

void SdlDisplay::EventHook(const SDL_Event& event, void* display) {
  if (display && (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET))
    static_cast<SdlDisplay*>(display)->NotifyRenderReset();
}

int SdlDisplay::Restore() {
  if (pages_.empty()) return 0;
  if (lost_) {
    if (!MakeTexture()) return 0;
    lost_ = 0;
  }
  return 1;
}

int SdlDisplay::Lock(DisplayLockInfo* out) {
  if (!out || pages_.empty() || lost_ || locked_) return 0;
  locked_ = 1;
  out->pixels = pages_[(front_ + 1) % pages_.size()].data();
  out->pitch = pitch_;
  out->width = mode_.width;
  out->height = mode_.height;
  return 1;
}

int SdlDisplay::Unlock() {
  if (!locked_) return 0;
  locked_ = 0;
  return 1;
}

int SdlDisplay::UploadVisiblePage() {
  if (!texture_ || pages_.empty()) return 0;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return 0;
  converter_.ToXrgb(format_, pages_[front_].data(), pitch_, static_cast<uint8_t*>(pixels), pitch, mode_.width,
                    mode_.height);
  SDL_UnlockTexture(texture_);
  return 1;
}

int SdlDisplay::DrawFrame() {
  if (!texture_) return 0;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0;
}

int SdlDisplay::PresentTexture() {
  if (!DrawFrame()) return 0;
  SDL_RenderPresent(renderer_);
  return 1;
}

int SdlDisplay::Flip() {
  if (pages_.empty() || lost_ || locked_) return 0;
  front_ = (front_ + 1) % pages_.size();
  presented_ = 1;
  handedOver_ = 0;
  if (!UploadVisiblePage()) return 0;
  return PresentTexture();
}

// Shows the visible page again, as a palette change does on real hardware.
int SdlDisplay::Represent() {
  if (!presented_ || handedOver_ || lost_) return 1;
  return UploadVisiblePage() && PresentTexture();
}

int SdlDisplay::CreatePalette(const DisplayPaletteEntry entries[256]) {
  if (!open_ || !entries) return 0;
  std::memcpy(palette_, entries, sizeof palette_);
  hasPalette_ = 1;
  paletteAttached_ = 0;
  return 1;
}

int SdlDisplay::SetPaletteEntries(int first, int count, const DisplayPaletteEntry* entries) {
  if (!hasPalette_ || !entries || first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
  std::memcpy(palette_ + first, entries, size_t(count) * sizeof *entries);
  if (!paletteAttached_) return 1;
  converter_.SetPaletteRange(first, count, entries);
  if (format_ == kDisplayIndexed8) Represent();
  return 1;
}

int SdlDisplay::GetPaletteEntries(int first, int count, DisplayPaletteEntry* out) const {
  if (!hasPalette_ || !out || first < 0 || count < 0 || first > 256 || count > 256 - first) return 0;
  std::memcpy(out, palette_ + first, size_t(count) * sizeof *out);
  return 1;
}

int SdlDisplay::AttachPalette() {
  if (!hasPalette_ || pages_.empty()) return 0;
  paletteAttached_ = 1;
  converter_.SetPalette(palette_);
  if (format_ == kDisplayIndexed8) Represent();
  return 1;
}

void SdlDisplay::ReleasePalette() {
  hasPalette_ = 0;
  paletteAttached_ = 0;
  DisplaySystemPalette(palette_);
  converter_.SetPalette(palette_);
}

int SdlDisplay::IsPaletteScreen() const { return modeSet_ && format_ == kDisplayIndexed8; }

void SdlDisplay::GetSystemPalette(DisplayPaletteEntry out[256]) const { DisplaySystemPalette(out); }

int SdlDisplay::HandOverToDialog() {
  if (!open_) return 0;
  handedOver_ = 1;
  return 1;
}

int SdlDisplay::CaptureRgb(uint8_t* rgb, int width, int height, int pitch) const {
  if (!rgb || !presented_ || pages_.empty() || width != mode_.width || height != mode_.height || pitch < width * 3)
    return 0;
  converter_.ToRgb(format_, pages_[front_].data(), pitch_, rgb, pitch, width, height);
  return 1;
}

int SdlDisplay::ShowRgb(const uint8_t* rgb, int width, int height, int pitch) {
  if (!rgb || !handedOver_ || !texture_ || lost_ || width != mode_.width || height != mode_.height ||
      pitch < width * 3)
    return 0;
  void* pixels = nullptr;
  int tpitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &tpitch) != 0) return 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = rgb + ptrdiff_t(y) * pitch;
    uint32_t* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + ptrdiff_t(y) * tpitch);
    for (int x = 0; x < width; ++x)
      d[x] = 0xFF000000u | (uint32_t(s[3 * x]) << 16) | (uint32_t(s[3 * x + 1]) << 8) | s[3 * x + 2];
  }
  SDL_UnlockTexture(texture_);
  return PresentTexture();
}
