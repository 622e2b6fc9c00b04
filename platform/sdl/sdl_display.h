// The display device on an SDL window. The game renders in software, so
// every mode it can ask for that fits on the desktop is offered whatever
// depth the desktop runs at: pages live in memory in the mode's own format
// and each flip converts the new visible page into a streaming texture of
// the mode's size, which the renderer scales to the window with a logical
// size. The window itself (desktop full screen, its events) belongs to its
// owner, not to this.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/software_display.h"

class SdlDisplay final : public SoftwareDisplay {
 public:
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
  // The same from an SDL event, in the shape of the window's event hook:
  // SdlSetEventHook(SdlDisplay::EventHook, &display).
  static void EventHook(const SDL_Event& event, void* display);
  // The window was made (window) or is about to go (null): a going window
  // closes the device first, so nothing outlives what it draws into.
  void TakeWindow(SDL_Window* window);
  static void WindowHook(SDL_Window* window, void* display);
  SDL_Window* Window() const { return window_; }
  // The renderer, for whoever else draws into the window (null when closed).
  SDL_Renderer* Renderer() const { return renderer_; }
  // The two halves of a flip, apart for measuring: converting the visible
  // page into the texture, and putting the texture on the screen.
  int UploadVisiblePage();
  int PresentTexture();
  // Puts the texture into the renderer's target without presenting it, for
  // whoever draws over the frame before presenting.
  int DrawFrame();

 private:
  int MakeTexture();
  int Represent();
  void CloseDevice() override;
  int RestorePages() override { return MakeTexture(); }
  int ShowVisiblePage() override { return UploadVisiblePage() && PresentTexture(); }
  void PaletteChanged() override;

  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int ownsRenderer_ = 0;
};
