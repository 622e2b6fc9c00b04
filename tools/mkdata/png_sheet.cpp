// Contact sheets for reviewing the art: with --sheets DIR every sprite set
// is also written as a PNG of its frames (on a dark grey ground, so the
// transparent key shows), and every picture as a PNG of itself.
#include <algorithm>

#include "platform/headless/png_file.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

std::string g_sheetDir;

void WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  if (!PngWriteRgb(path.c_str(), rgb.data(), w, h, w * 3)) Fail(path, "cannot write");
}

// RES\TGA\TITLE.JPG becomes RES_TGA_TITLE.JPG.png in the sheet folder; keeping the old extension
// separates resources that differ only in it.
std::string SheetName(const std::string& resource) {
  std::string n = resource;
  for (char& c : n)
    if (c == '\\' || c == '/' || c == ' ') c = '_';
  return g_sheetDir + "/" + n + ".png";
}

// Every cell is as large as the largest frame plus a 2-pixel gap, in up to 16 columns; ws and hs
// need one entry per frame.
void SheetIndexed(const std::string& resource, const std::vector<std::vector<uint8_t>>& frames, const std::vector<int>& ws,
                  const std::vector<int>& hs) {
  if (g_sheetDir.empty() || frames.empty()) return;
  size_t n = frames.size();
  int cols = n > 16 ? 16 : int(n);
  int cw = 0, ch = 0;
  for (size_t i = 0; i < n; ++i) cw = std::max(cw, ws[i]), ch = std::max(ch, hs[i]);
  int rows = int((n + cols - 1) / cols);
  // Limits the height by leaving out later frames: 300 frames of height 256 need 19 rows, 15 are
  // kept, and the sheet shows the first 240.
  if (rows * ch > 4000) rows = 4000 / ch;
  int W = cols * (cw + 2), H = rows * (ch + 2);
  std::vector<uint8_t> rgb(size_t(W) * H * 3, 40);
  for (size_t i = 0; i < n && int(i / cols) < rows; ++i) {
    int ox = int(i % cols) * (cw + 2), oy = int(i / cols) * (ch + 2);
    for (int y = 0; y < hs[i]; ++y)
      for (int x = 0; x < ws[i]; ++x) {
        uint8_t v = frames[i][size_t(y) * ws[i] + x];
        if (!v) continue;
        // Takes colours from the common palette, so PaletteSetup must have run.
        Rgb c = PaletteColour(v);
        uint8_t* d = &rgb[(size_t(oy + y) * W + ox + x) * 3];
        d[0] = uint8_t(c.r), d[1] = uint8_t(c.g), d[2] = uint8_t(c.b);
      }
  }
  WritePng(SheetName(resource), W, H, rgb);
}

void SheetRgb(const std::string& resource, int w, int h, const std::vector<uint8_t>& rgb) {
  if (g_sheetDir.empty()) return;
  WritePng(SheetName(resource), w, h, rgb);
}

}  // namespace mkdata
