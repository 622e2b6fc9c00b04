#include "platform/sdl/sdl_display.h"

#include "platform/sdl/sdl_window.h"

SdlDisplay::SdlDisplay(SDL_Window* window) : window_(window) {}

SdlDisplay::SdlDisplay() : window_(nullptr) {}

void SdlDisplay::TakeWindow(SDL_Window* window) {
  if (window == window_) return;
  Close();
  window_ = window;
}

void SdlDisplay::WindowHook(SDL_Window* window, void* display) {
  if (display) static_cast<SdlDisplay*>(display)->TakeWindow(window);
}

SdlDisplay::~SdlDisplay() { Close(); }

int SdlDisplay::Open() {
  if (open_) return 1;
  if (!window_) window_ = SdlMainWindow();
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

void SdlDisplay::CloseDevice() {
  if (renderer_ && ownsRenderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

std::vector<DisplayModeDesc> SdlDisplay::ModesFitting(int desktopWidth, int desktopHeight) {
  std::vector<DisplayModeDesc> modes = StandardModes();
  if (desktopWidth <= 0 || desktopHeight <= 0) return modes;
  // A mode larger than the desktop could only be shown shrunk, losing
  // pixels of the picture; the choice of mode then falls to one that fits.
  std::erase_if(modes, [&](const DisplayModeDesc& m) { return m.width > desktopWidth || m.height > desktopHeight; });
  return modes;
}

std::vector<DisplayModeDesc> SdlDisplay::OfferedModes() {
  // The window goes full screen on the first display (it is made centred
  // there), so that display's desktop is the screen.
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return ModesFitting(0, 0);
  return ModesFitting(desktop.w, desktop.h);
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
    EnterMode(m, DisplayFormatOf(m));
    return 1;
  }
  return 0;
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
  if (!FlipChainFits(backBuffers)) return 0;
  ReleaseFlipChain();
  if (!MakeTexture()) return 0;
  MakePages(backBuffers, 0);
  return 1;
}

void SdlDisplay::ReleaseFlipChain() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  SoftwareDisplay::ReleaseFlipChain();
}

void SdlDisplay::NotifyRenderReset() {
  // The renderer has already dropped the texture's contents; ours is stale.
  MarkLost();
}

void SdlDisplay::EventHook(const SDL_Event& event, void* display) {
  if (display && (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET))
    static_cast<SdlDisplay*>(display)->NotifyRenderReset();
}

int SdlDisplay::UploadVisiblePage() {
  if (!texture_ || pages_.empty()) return 0;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return 0;
  VisibleToXrgb(static_cast<uint8_t*>(pixels), pitch);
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

// Shows the visible page again, as a palette change does on real hardware.
int SdlDisplay::Represent() {
  if (!presented_ || handedOver_ || lost_) return 1;
  return ShowVisiblePage();
}

void SdlDisplay::PaletteChanged() {
  if (format_ == kDisplayIndexed8) Represent();
}

int SdlDisplay::ShowRgb(const uint8_t* rgb, int width, int height, int pitch) {
  if (!texture_ || lost_ || !ShowRgbFits(rgb, width, height, pitch)) return 0;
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
