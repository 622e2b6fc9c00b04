// The display device on an SDL window. The game renders in software, so
// every mode it can ask for that fits on the desktop is offered whatever
// depth the desktop runs at: pages live in memory in the mode's own format.
// A flip puts on the window only what changed since the last one: the rows
// and columns where the new visible page differs from the page shown before
// are converted into the picture shown (32-bit, the mode's size) and scaled
// evenly into the window, centred, as the window's mouse mapping expects.
//
// The picture reaches the window through SDL's window surface in the
// window system's own memory (X11 shared memory: no GPU and no GL threads
// needed), or, where the window system offers no such surface, through a
// renderer with a streaming texture. A flip then waits for the display's
// next refresh, as a flip chain's flip does: the renderer's present waits
// itself where it can; otherwise the wait is timed to the display's refresh
// rate (60 Hz when SDL does not know it). The window itself (desktop full
// screen, its events) belongs to its owner, not to this.
#pragma once
#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/software_display.h"

// A rectangle of pixels: x, y, width, height.
struct SdlPixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where two pages of width x height pixels of bytesPerPixel differ, as
// bands of up to bandRows rows, each as wide as the changes in it.
std::vector<SdlPixelRect> SdlChangedRects(const uint8_t* before, const uint8_t* after, int pitch, int width,
                                          int height, int bytesPerPixel, int bandRows);

class SdlDisplay final : public SoftwareDisplay {
 public:
  // How frames reach the window.
  enum class Path { None, Surface, Renderer };

  // The window stays its owner's; it must outlive the device.
  explicit SdlDisplay(SDL_Window* window);
  // Without a window yet: the modes are listed all the same, and the device
  // opens on the game's window once it exists (taken at Open, or handed over
  // by the window hook: SdlSetWindowHook(SdlDisplay::WindowHook, &display)).
  SdlDisplay();
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // The modes a desktop of that size can show whole (every mode when its
  // size is unknown, 0 x 0).
  static std::vector<DisplayModeDesc> ModesFitting(int desktopWidth, int desktopHeight);
  // The modes of the desktop the game's window goes on.
  static std::vector<DisplayModeDesc> OfferedModes();

  int Open() override;
  int EnumerateModes(DisplayModeCallback callback, void* context) override;
  int SetExclusive() override;
  int SetMode(int width, int height, int bits) override;
  int CreateFlipChain(int backBuffers, int videoMemory) override;
  void ReleaseFlipChain() override;
  int ShowRgb(const uint8_t* rgb, int width, int height, int pitch) override;

  // The window's owner calls this on SDL_RENDER_TARGETS_RESET or
  // SDL_RENDER_DEVICE_RESET: the texture is gone and the surface counts as
  // lost until Restore makes a new one.
  void NotifyRenderReset();
  // SDL events the device answers, in the shape of the window's event hook
  // (SdlSetEventHook(SdlDisplay::EventHook, &display)): a renderer reset,
  // and the window shown again, exposed or resized, which puts the whole
  // picture on it again.
  static void EventHook(const SDL_Event& event, void* display);
  // The window was made (window) or is about to go (null): a going window
  // closes the device first, so nothing outlives what it draws into.
  void TakeWindow(SDL_Window* window);
  static void WindowHook(SDL_Window* window, void* display);
  SDL_Window* Window() const { return window_; }
  Path PresentPath() const { return path_; }
  // The refresh rate flips are paced to (Hz).
  int RefreshRate() const { return refreshHz_; }
  // Whether a flip waits for the next refresh (on by default; off for
  // measuring what a flip itself costs).
  void SetPaced(int paced) { paced_ = paced; }

  // The conversion half of a flip, apart for measuring: the whole visible
  // page into the picture shown.
  int UploadVisiblePage();
  // The colour (0xRRGGBB) the window shows at a window pixel; 0 when the
  // device is closed or the pixel lies outside.
  uint32_t ShownPixel(int x, int y);

 private:
  int MakeTexture();
  int Represent();
  void CloseDevice() override;
  int RestorePages() override;
  int ShowVisiblePage() override;
  void PaletteChanged() override;

  // Puts rects of the picture shown on the window (everything, bars
  // included, when all is set).
  int Present(const std::vector<SdlPixelRect>& rects, int all);
  // The window surface for this present, with the scaling tables made for
  // its size; null when there is none (the picture then waits for the next
  // full present).
  SDL_Surface* Surface();
  void MakeScaling(int windowWidth, int windowHeight);
  // Scales a rectangle of the picture into the window's pixels; the window
  // rectangle it covers.
  SDL_Rect ScaleIntoWindow(const SdlPixelRect& r, SDL_Surface* surface);
  // Waits for the next refresh after a present that began at start.
  void PaceToRefresh(std::chrono::steady_clock::time_point start);

  SDL_Window* window_;
  Path path_ = Path::None;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int ownsRenderer_ = 0;

  // The picture the window shows, in the mode's size, 0xAARRGGBB words.
  std::vector<uint32_t> shown_;
  // The page whose pixels the window shows (-1: none, or another picture:
  // the next flip puts the whole page on).
  int shownPage_ = -1;

  // Window surface scaling: for each window column and row, the picture's
  // column and row it shows (-1 in the bars); for each picture column and
  // row (and one past the last), the first window column and row showing it
  // or one after it.
  SDL_Surface* surface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  uint32_t surfaceFormat_ = 0;
  int surfaceFresh_ = 0;  // made since the last present: nothing of the picture is on it
  int scaledFor_[2] = {0, 0};  // the picture's size the tables are for
  std::vector<int> windowCol_, windowRow_, firstCol_, firstRow_;
  // Window pixels in 32-bit words, for a window surface of another format.
  SDL_Surface* staging_ = nullptr;

  int paced_ = 1;
  int refreshHz_ = 60;
  std::chrono::steady_clock::time_point nextRefresh_{};
};
