// The main menu drawn by the composer on a 32-bit headless screen from
// picture strips made here: each item's frame shows its state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/menus.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/frame_present.h"
#include "display/image_slots.h"
#include "display/renderer.h"
#include "display/spr24.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/png_file.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"

namespace {

// Gives each menu item a strip of four plain-coloured frames, so that one pixel from the middle of
// an item tells which frame was drawn. SetUp writes the strips to the paths named in the menu
// tables before MenuInit, and brings up display, renderer and composer in between. The test then
// sets a menu state through messages, presents a frame and compares pixels with FrameColour.
constexpr int kItemW = 200, kItemH = 40;

uint32_t FrameColour(int item, int frame) {
  // Red encodes the item and green the frame: item 4, frame 2 gives 70 and 140, so 0x468C30. The
  // highest values used, item 14 and frame 3, give 220 and 200 and still fit a byte.
  return uint32_t(10 + 15 * item) << 16 | uint32_t(60 * frame + 20) << 8 | 0x30u;
}

void WriteStrip(const std::string& path, int item, int x, int y) {
  Spr24Picture picture{};
  picture.header.version = 1;
  picture.header.bitsPerPixel = 24;
  picture.header.width = kItemW;
  picture.header.height = kItemH;
  picture.header.x = x;
  picture.header.y = y;
  picture.header.frameCount = 4;
  picture.header.storage = Spr24StorageRaw;
  // Cannot match a frame colour, since their blue is 0x30.
  picture.header.keyColour = 0xFF00FE;
  std::vector<uint8_t> rgb(size_t(kItemW) * kItemH * 3 * 4);
  for (int f = 0; f < 4; ++f) {
    const uint32_t c = FrameColour(item, f);
    for (int p = 0; p < kItemW * kItemH; ++p) {
      uint8_t* px = &rgb[(size_t(f) * kItemW * kItemH + size_t(p)) * 3];
      px[0] = uint8_t(c >> 16);
      px[1] = uint8_t(c >> 8);
      px[2] = uint8_t(c);
    }
  }
  picture.rgb = rgb.data();
  ASSERT_EQ(Spr24Write(path.c_str(), picture), 1);
}

class MenuPictureTest : public ShellTest {
 protected:
  HeadlessDisplay display;
  TempDir data;

  void SetUp() override {
    ShellTest::SetUp();
    PathCreate("RES/UI");
    for (int i = 0; i < 8; ++i) {
      std::string file = MainMenuView().items[i].file;
      // The menu tables may hold backslashes, which are not folder separators here.
      for (char& c : file) c = c == '\\' ? '/' : c;
      WriteStrip(file, i, 300, 80 + 60 * i);
    }
    for (int i = 0; i < 5; ++i) {
      std::string file = PauseMenuView().items[i].file;
      for (char& c : file) c = c == '\\' ? '/' : c;
      // Numbers from 10 keep the pause menu's colours apart from the main menu's, although both
      // stand at the same positions.
      WriteStrip(file, 10 + i, 300, 80 + 60 * i);
    }
    DisplayDeviceInstall(&display);
    DisplayStateReset();
    ASSERT_EQ(DisplayInit(), 1);
    DisplayModesEnumerate();
    ASSERT_EQ(DisplaySetMode(800, 600, 32), 1);
    ASSERT_EQ(RendererInit(), 1);
    ComposerSetHooks({MenuDrawAll, ComposerView().startupPictureUp});
    ASSERT_EQ(MenuInit(), 1);
    // Fills every byte, so a place where no item is drawn reads 0x101010.
    std::memset(ScreenView().background, 0x10, size_t(ScreenView().width) * ScreenView().height * 4);
  }
  void TearDown() override {
    ImageSlotsReset();
    DisplayShutdown();
    RendererReset();
    DisplayDeviceInstall(nullptr);
    ShellTest::TearDown();
  }
  static void PathCreate(const char* p) { std::filesystem::create_directories(p); }
  uint32_t PixelAt(int x, int y) const { return display.VisibleXrgb()[size_t(y) * 800 + size_t(x)] & 0xFFFFFFu; }
  uint32_t ItemPixel(int item) const { return PixelAt(300 + kItemW / 2, 80 + 60 * item + kItemH / 2); }
  void Present() {
    RendererRequestFullRedraw();
    FramePresent();
  }
};

TEST_F(MenuPictureTest, ItemsShowTheirStates) {
  InMainMenu();
  // Hovers near the item's corner, while ItemPixel reads its middle: the whole frame has to
  // change.
  Send(WM_MOUSEMOVE, 0, MakeLParam(300 + 10, 80 + 60 * 4 + 10));  // hover on item 4
  Present();
  const std::vector<uint32_t> frame = display.VisibleXrgb();
  PngWriteXrgb("/tmp/kestro-main-menu.png", frame.data(), 800, 600);
  EXPECT_EQ(ItemPixel(0), 0x101010u);  // Continue is not offered: not drawn
  EXPECT_EQ(ItemPixel(1), FrameColour(1, MenuFrameFocused));
  EXPECT_EQ(ItemPixel(2), FrameColour(2, MenuFrameNormal));
  EXPECT_EQ(ItemPixel(4), FrameColour(4, MenuFrameHover));
  EXPECT_EQ(ItemPixel(7), FrameColour(7, MenuFrameNormal));

  // Held on item 3: pressed; the pause menu replaces the main menu in play.
  Send(WM_LBUTTONDOWN, 0, MakeLParam(310, 80 + 60 * 3 + 5));
  Present();
  EXPECT_EQ(ItemPixel(3), FrameColour(3, MenuFramePressed));
  // Released at y 599, below the last item's end at 540, so the press does not count as a click on
  // item 3.
  Send(WM_LBUTTONUP, 0, MakeLParam(310, 600 - 1));
  InPlay();
  PauseMenuOpen(1);
  Present();
  PngWriteXrgb("/tmp/kestro-pause-menu.png", display.VisibleXrgb().data(), 800, 600);
  EXPECT_EQ(ItemPixel(0), FrameColour(10, MenuFrameNormal));  // the title is drawn
  EXPECT_EQ(ItemPixel(1), FrameColour(11, MenuFrameFocused));
  // The pause menu ends at item 4, so background here shows that the main menu is no longer drawn.
  EXPECT_EQ(ItemPixel(5), 0x101010u);
}

}  // namespace
