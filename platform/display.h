// The display device: what the renderer needs from the screen hardware.
// It lists the full-screen modes, switches into one, keeps a flip chain of
// pages in that mode's pixel format (each page keeps its pixels across flips,
// so the renderer can repair only what changed), hands out the back page for
// drawing, keeps the 256-entry palette of 8-bit modes, reports lost surfaces,
// and gives the screen to a dialog with a picture of the last frame shown.
//
// Two implementations, both on the pages in memory of SoftwareDisplay:
// HeadlessDisplay (memory only, scriptable, for tests and tools) and
// SdlDisplay (the real window). The renderer reaches the one in use through
// DisplayDeviceGet(); whoever starts the program installs it.
#pragma once
#include <cstdint>
#include <vector>

// One mode as the device lists it. A 15-bit mode reports 16 bits with
// 5:5:5 masks, as the hardware does; callers tell the two apart by the masks.
struct DisplayModeDesc {
  int width = 0;
  int height = 0;
  uint32_t bitCount = 0;  // 8, 16, 24 or 32
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
};

// One palette entry; flags is carried along untouched.
struct DisplayPaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
};

// A locked page: pixels of the mode's format, rows pitch bytes apart
// (pitch may be wider than width x bytes per pixel).
struct DisplayLockInfo {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
};

// A picture kept apart from the flip chain, as a GDI bitmap keeps it: red,
// green and blue bytes per pixel, rows width x 3 bytes apart, top row first.
struct GdiBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Called once per listed mode; return 1 to go on, 0 to stop.
using DisplayModeCallback = int (*)(const DisplayModeDesc& mode, void* context);

// The depth a listed mode stands for: its bit count, except that a 16-bit
// mode whose masks hold 15 bits together is a 15-bit mode.
int DisplayModeDepth(const DisplayModeDesc& mode);
// Number of set bits of a channel mask.
int DisplayMaskBits(uint32_t mask);
// The masks of a depth (8: none; 15: 5:5:5; 16: 5:6:5; 24 and 32: 8:8:8).
DisplayModeDesc DisplayModeMake(int width, int height, int depth);

class DisplayDevice {
 public:
  virtual ~DisplayDevice() = default;

  // Opens the device for use (1, or 0 when there is no display); Close
  // releases the chain and the palette and gives the desktop mode back.
  // Both may be called again; Close on a closed device does nothing.
  virtual int Open() = 0;
  virtual void Close() = 0;

  // Calls back once per mode; 1 when the listing ran. Works on a device
  // that is not open: the start-up lists the modes before the window exists.
  virtual int EnumerateModes(DisplayModeCallback callback, void* context) = 0;
  // Exclusive full-screen ownership of the screen.
  virtual int SetExclusive() = 0;
  // Switches to width x height at depth bits (8, 15, 16, 24 or 32); 0 when
  // that mode cannot be set. Any flip chain of the old mode is released.
  virtual int SetMode(int width, int height, int bits) = 0;
  // The desktop mode back (the window stays); the chain is released.
  virtual void RestoreMode() = 0;

  // A flip chain of one visible page and backBuffers pages behind it, all
  // cleared to zero. videoMemory asks for the fast kind of memory; the
  // device may refuse either request (0), and the caller retries smaller.
  virtual int CreateFlipChain(int backBuffers, int videoMemory) = 0;
  virtual void ReleaseFlipChain() = 0;
  // Pages in the chain (0 when there is none).
  virtual int PageCount() const = 0;
  // The pixel format of the mode set: bit count and masks.
  virtual int GetPixelFormat(DisplayModeDesc* out) const = 0;

  // Lost surfaces: after IsLost reports 1, Lock fails until Restore has
  // run; a restored page has its memory back but not its contents.
  virtual int IsLost() const = 0;
  virtual int Restore() = 0;

  // Locks the back page for drawing (0 when it cannot be locked: no chain,
  // a lost surface, already locked); Unlock ends the drawing; Flip shows the
  // back page and makes the next page of the chain the back page.
  virtual int Lock(DisplayLockInfo* out) = 0;
  virtual int Unlock() = 0;
  virtual int Flip() = 0;

  // The 8-bit palette. CreatePalette makes it from 256 entries; SetEntries
  // writes count entries from first (0 when the range leaves 0..255 or there
  // is no palette); AttachPalette makes it the screen's (again). Pages of an
  // 8-bit mode are shown through the attached palette.
  virtual int CreatePalette(const DisplayPaletteEntry entries[256]) = 0;
  virtual int SetPaletteEntries(int first, int count, const DisplayPaletteEntry* entries) = 0;
  virtual int GetPaletteEntries(int first, int count, DisplayPaletteEntry* out) const = 0;
  virtual int AttachPalette() = 0;
  virtual int HasPalette() const = 0;
  virtual void ReleasePalette() = 0;
  // Whether the screen is palette-based (an 8-bit mode is set), and the
  // system's own palette: its colours at 0..9 and 246..255.
  virtual int IsPaletteScreen() const = 0;
  virtual void GetSystemPalette(DisplayPaletteEntry out[256]) const = 0;

  // Dialog hand-over: the screen stops showing the flip chain; the next Flip
  // takes it back. The capture is the last frame presented before, as rows of
  // red, green, blue bytes, pitch bytes apart; 0 when nothing was presented
  // or the size differs from the mode's. While handed over, ShowRgb puts a
  // picture of the same layout on the screen (the dialog painter's way out).
  virtual int HandOverToDialog() = 0;
  virtual int IsHandedOver() const = 0;
  virtual int CaptureRgb(uint8_t* rgb, int width, int height, int pitch) const = 0;
  virtual int ShowRgb(const uint8_t* rgb, int width, int height, int pitch) = 0;
};

// The device in use (null when none is installed). The caller keeps
// ownership of what it installs; null uninstalls.
DisplayDevice* DisplayDeviceGet();
void DisplayDeviceInstall(DisplayDevice* device);

// The system palette both devices report: the 20 fixed colours at 0..9 and
// 246..255, black in between.
void DisplaySystemPalette(DisplayPaletteEntry out[256]);
