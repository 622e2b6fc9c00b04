#include "platform/sdl/sdl_display.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_window.h"

namespace {

constexpr int kDefaultRefreshHz = 60;
// Rows of one band of changes: taller bands mean fewer rectangles for the
// window system, shorter ones less unchanged picture sent along.
constexpr int kBandRows = 16;

// The first byte at or after from where two rows differ (n when none).
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t from, size_t n) {
  size_t i = from;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The last byte where two rows differ; the rows are known to differ.
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = n;
  for (; i >= 8; i -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i - 8, 8);
    std::memcpy(&y, b + i - 8, 8);
    if (x != y) break;
  }
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i - 1;
}

bool DirectFormat(uint32_t format) {
  // 32-bit words with red, green and blue where the picture shown has them.
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

std::vector<SdlPixelRect> SdlChangedRects(const uint8_t* before, const uint8_t* after, int pitch, int width,
                                          int height, int bytesPerPixel, int bandRows) {
  std::vector<SdlPixelRect> rects;
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0 || bandRows <= 0) return rects;
  const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
  for (int band = 0; band < height; band += bandRows) {
    const int end = std::min(height, band + bandRows);
    size_t lo = rowBytes, hi = 0;
    int first = -1, last = -1;
    for (int y = band; y < end; ++y) {
      const uint8_t* a = before + ptrdiff_t(y) * pitch;
      const uint8_t* b = after + ptrdiff_t(y) * pitch;
      if (std::memcmp(a, b, rowBytes) == 0) continue;
      lo = std::min(lo, FirstDifference(a, b, 0, rowBytes));
      hi = std::max(hi, LastDifference(a, b, rowBytes));
      if (first < 0) first = y;
      last = y;
    }
    if (first < 0) continue;
    const int x0 = int(lo / size_t(bytesPerPixel)), x1 = int(hi / size_t(bytesPerPixel)) + 1;
    rects.push_back({x0, first, x1 - x0, last - first + 1});
  }
  return rects;
}

SdlDisplay::SdlDisplay(SDL_Window* window) : window_(window) {}

SdlDisplay::SdlDisplay() : window_(nullptr) {}

void SdlDisplay::TakeWindow(SDL_Window* window) {
  // Being told of the same window twice must not close a working device.
  if (window == window_) return;
  Close();
  window_ = window;
}

void SdlDisplay::WindowHook(SDL_Window* window, void* display) {
  if (display) static_cast<SdlDisplay*>(display)->TakeWindow(window);
}

// Close has to run here: from the base destructor, virtual calls would no longer reach this
// class's CloseDevice and ReleaseFlipChain.
SdlDisplay::~SdlDisplay() { Close(); }

int SdlDisplay::Open() {
  if (open_) return 1;
  if (!window_) window_ = SdlMainWindow();
  if (!window_) return 0;
  // A renderer the window's owner made is shared, not taken over; then the
  // window has no surface of its own to draw into.
  renderer_ = SDL_GetRenderer(window_);
  ownsRenderer_ = 0;
  if (!renderer_) {
    // SDL would otherwise draw its window surface through a renderer of its
    // own, which without a GPU is GL in software on a dozen threads: the
    // window system's shared memory is ten times cheaper. Whoever sets the
    // hint in the environment keeps their choice.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_)) {
      path_ = Path::Surface;
    } else {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer_) return 0;
      ownsRenderer_ = 1;
    }
  }
  if (renderer_) path_ = Path::Renderer;
  SDL_DisplayMode current;
  const int index = SDL_GetWindowDisplayIndex(window_);
  refreshHz_ = index >= 0 && SDL_GetCurrentDisplayMode(index, &current) == 0 && current.refresh_rate > 0
                   ? current.refresh_rate
                   : kDefaultRefreshHz;
  nextRefresh_ = {};
  open_ = 1;
  return 1;
}

void SdlDisplay::CloseDevice() {
  if (renderer_ && ownsRenderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  ownsRenderer_ = 0;
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;  // the window's own; it goes with the window
  surfaceW_ = surfaceH_ = 0;
  path_ = Path::None;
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
  // Still 1 when the callback stops the listing early; only a missing callback gives 0.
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
  if (path_ != Path::Renderer) return 1;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, mode_.width,
                               mode_.height);
  if (!texture_) return 0;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  // The renderer scales to the window and maps the mouse back through this.
  SDL_RenderSetLogicalSize(renderer_, mode_.width, mode_.height);
  return 1;
}

int SdlDisplay::CreateFlipChain(int backBuffers, int /*videoMemory*/) {
  if (!open_ || !FlipChainFits(backBuffers)) return 0;
  ReleaseFlipChain();
  if (!MakeTexture()) return 0;
  MakePages(backBuffers, 0);
  shown_.assign(size_t(mode_.width) * size_t(mode_.height), 0xFF000000u);
  return 1;
}

void SdlDisplay::ReleaseFlipChain() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  shown_.clear();
  shownPage_ = -1;
  scaledFor_[0] = scaledFor_[1] = 0;
  SoftwareDisplay::ReleaseFlipChain();
}

int SdlDisplay::RestorePages() {
  shownPage_ = -1;  // the restored texture has lost what it showed
  return MakeTexture();
}

void SdlDisplay::NotifyRenderReset() {
  // The renderer has already dropped the texture's contents; ours is stale.
  MarkLost();
}

void SdlDisplay::EventHook(const SDL_Event& event, void* context) {
  if (!context) return;
  SdlDisplay* d = static_cast<SdlDisplay*>(context);
  if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
    d->NotifyRenderReset();
    return;
  }
  if (event.type != SDL_WINDOWEVENT || !d->window_ || event.window.windowID != SDL_GetWindowID(d->window_)) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // What the window showed may be gone, or its surface made anew: the
      // picture shown goes on whole again, as it is (a dialog's included).
      if (d->presented_ && !d->lost_ && !d->shown_.empty()) d->Present({}, 1);
      break;
    default: break;
  }
}

void SdlDisplay::MakeScaling(int windowWidth, int windowHeight) {
  const int w = mode_.width, h = mode_.height;
  // The mouse mapping's own rule, so that a pointer over a pixel of the
  // window reaches the game as the picture's pixel shown there.
  auto map = [&](int windowSize, int pictureSize, bool columns, std::vector<int>* window, std::vector<int>* first) {
    window->assign(size_t(windowSize), -1);
    first->assign(size_t(pictureSize) + 1, windowSize);
    int next = 0;  // the next picture column (row) whose first window one is unknown
    int end = 0;   // one past the last window column (row) showing the picture
    for (int i = 0; i < windowSize; ++i) {
      int sx = 0, sy = 0;
      if (columns)
        SdlWindowToScreen(windowWidth, windowHeight, w, h, i, 0, &sx, &sy);
      else
        SdlWindowToScreen(windowWidth, windowHeight, w, h, 0, i, &sx, &sy);
      const int s = columns ? sx : sy;
      if (s < 0 || s >= pictureSize) continue;
      (*window)[size_t(i)] = s;
      for (; next <= s; ++next) (*first)[size_t(next)] = i;
      end = i + 1;
    }
    for (; next <= pictureSize; ++next) (*first)[size_t(next)] = end;
  };
  map(windowWidth, w, true, &windowCol_, &firstCol_);
  map(windowHeight, h, false, &windowRow_, &firstRow_);
  scaledFor_[0] = w;
  scaledFor_[1] = h;
}

SDL_Surface* SdlDisplay::Surface() {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) return nullptr;
  if (s == surface_ && s->w == surfaceW_ && s->h == surfaceH_ && s->format->format == surfaceFormat_ &&
      scaledFor_[0] == mode_.width && scaledFor_[1] == mode_.height)
    return s;
  surface_ = s;
  surfaceW_ = s->w;
  surfaceH_ = s->h;
  surfaceFormat_ = s->format->format;
  MakeScaling(s->w, s->h);
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  if (!DirectFormat(surfaceFormat_)) {
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!staging_) return nullptr;
  }
  surfaceFresh_ = 1;  // the next present puts everything on it
  return s;
}

SDL_Rect SdlDisplay::ScaleIntoWindow(const SdlPixelRect& r, SDL_Surface* surface) {
  SDL_Surface* target = staging_ ? staging_ : surface;
  const int x0 = firstCol_[size_t(r.x)], x1 = firstCol_[size_t(r.x + r.w)];
  const int y0 = firstRow_[size_t(r.y)], y1 = firstRow_[size_t(r.y + r.h)];
  if (x0 >= x1 || y0 >= y1) return SDL_Rect{0, 0, 0, 0};
  const uint32_t* picture = shown_.data();
  const int* col = windowCol_.data();
  for (int y = y0; y < y1; ++y) {
    const uint32_t* s = picture + size_t(windowRow_[size_t(y)]) * size_t(mode_.width);
    uint32_t* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + ptrdiff_t(y) * target->pitch);
    for (int x = x0; x < x1; ++x) d[x] = s[col[x]];
  }
  SDL_Rect out{x0, y0, x1 - x0, y1 - y0};
  if (staging_) {
    SDL_Rect to = out;
    SDL_BlitSurface(staging_, &out, surface, &to);
  }
  return out;
}

int SdlDisplay::Present(const std::vector<SdlPixelRect>& rects, int all) {
  const SdlPixelRect whole{0, 0, mode_.width, mode_.height};
  if (path_ == Path::Renderer) {
    if (!texture_) return 0;
    if (all || rects.empty()) {
      SDL_UpdateTexture(texture_, nullptr, shown_.data(), mode_.width * 4);
    } else {
      for (const SdlPixelRect& r : rects) {
        const SDL_Rect area{r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(texture_, &area, shown_.data() + size_t(r.y) * size_t(mode_.width) + size_t(r.x),
                          mode_.width * 4);
      }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return 0;
    SDL_RenderPresent(renderer_);
    return 1;
  }
  if (path_ != Path::Surface) return 0;
  SDL_Surface* s = Surface();
  if (!s) return 0;
  if (surfaceFresh_) {
    surfaceFresh_ = 0;
    all = 1;
  }
  const int lock = SDL_MUSTLOCK(s);
  if (lock && SDL_LockSurface(s) != 0) return 0;
  if (all) {
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));  // the bars
    ScaleIntoWindow(whole, s);
    if (lock) SDL_UnlockSurface(s);
    return SDL_UpdateWindowSurface(window_) == 0;
  }
  std::vector<SDL_Rect> update;
  update.reserve(rects.size());
  for (const SdlPixelRect& r : rects) {
    const SDL_Rect w = ScaleIntoWindow(r, s);
    if (w.w > 0 && w.h > 0) update.push_back(w);
  }
  if (lock) SDL_UnlockSurface(s);
  if (update.empty()) return 1;
  return SDL_UpdateWindowSurfaceRects(window_, update.data(), int(update.size())) == 0;
}

int SdlDisplay::UploadVisiblePage() {
  if (pages_.empty() || shown_.empty()) return 0;
  VisibleToXrgb(reinterpret_cast<uint8_t*>(shown_.data()), mode_.width * 4);
  return 1;
}

int SdlDisplay::ShowVisiblePage() {
  const auto start = std::chrono::steady_clock::now();
  if (pages_.empty() || shown_.empty()) return 0;
  std::vector<SdlPixelRect> rects;
  int all = 0;
  if (shownPage_ < 0 || size_t(shownPage_) >= pages_.size()) {
    all = 1;
    UploadVisiblePage();
  } else {
    const int bpp = DisplayFormatBytes(format_);
    rects = SdlChangedRects(pages_[size_t(shownPage_)].data(), pages_[front_].data(), pitch_, mode_.width,
                            mode_.height, bpp, kBandRows);
    const uint8_t* page = pages_[front_].data();
    for (const SdlPixelRect& r : rects)
      converter_.ToXrgb(format_, page + ptrdiff_t(r.y) * pitch_ + ptrdiff_t(r.x) * bpp, pitch_,
                        reinterpret_cast<uint8_t*>(shown_.data() + size_t(r.y) * size_t(mode_.width) + size_t(r.x)),
                        mode_.width * 4, r.w, r.h);
  }
  shownPage_ = int(front_);
  // Nothing changed: the window still shows this page, and the flip only
  // waits for its refresh.
  const int ok = all || !rects.empty() ? Present(rects, all) : 1;
  if (paced_) PaceToRefresh(start);
  return ok;
}

void SdlDisplay::PaceToRefresh(std::chrono::steady_clock::time_point start) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000 / refreshHz_);
  const auto now = Clock::now();
  if (path_ == Path::Renderer && now - start > period / 2) {
    // The present itself waited for the display.
    nextRefresh_ = now + period;
    return;
  }
  // The first flip, or one more than a refresh late, starts the beat anew.
  if (nextRefresh_ == Clock::time_point{} || now > nextRefresh_ + period) nextRefresh_ = now;
  if (now < nextRefresh_) std::this_thread::sleep_until(nextRefresh_);
  nextRefresh_ += period;
}

// Shows the visible page again, as a palette change does on real hardware.
int SdlDisplay::Represent() {
  shownPage_ = -1;
  if (!presented_ || handedOver_ || lost_) return 1;
  UploadVisiblePage();
  shownPage_ = int(front_);
  return Present({}, 1);
}

void SdlDisplay::PaletteChanged() {
  // The texture holds colours already converted, so a new palette shows only once the page is
  // converted again.
  if (format_ == kDisplayIndexed8) Represent();
}

int SdlDisplay::ShowRgb(const uint8_t* rgb, int width, int height, int pitch) {
  if (shown_.empty() || lost_ || !ShowRgbFits(rgb, width, height, pitch)) return 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = rgb + ptrdiff_t(y) * pitch;
    uint32_t* d = shown_.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x)
      d[x] = 0xFF000000u | (uint32_t(s[3 * x]) << 16) | (uint32_t(s[3 * x + 1]) << 8) | s[3 * x + 2];
  }
  shownPage_ = -1;  // the window no longer shows a page
  return Present({}, 1);
}

uint32_t SdlDisplay::ShownPixel(int x, int y) {
  if (path_ == Path::Renderer) {
    if (!texture_) return 0;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    uint32_t pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return 0;
    return pixel & 0xFFFFFF;
  }
  if (path_ != Path::Surface) return 0;
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  const int lock = SDL_MUSTLOCK(s);
  if (lock && SDL_LockSurface(s) != 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + ptrdiff_t(y) * s->pitch +
                     ptrdiff_t(x) * s->format->BytesPerPixel;
  uint32_t value = 0;
  std::memcpy(&value, p, s->format->BytesPerPixel);
  if (lock) SDL_UnlockSurface(s);
  uint8_t r = 0, g = 0, b = 0;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}
