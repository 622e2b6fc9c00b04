/*
 * Keeps the texture slots in one module record and paints a texture onto a ball frame through
 * lookup tables. A load fills a slot and builds the sphere tables, so a slot with pixels implies
 * that the painter's tables are ready. Cycling builds its own tables on first use and then
 * rewrites the slot's shown pixels from an untouched copy, which the painter picks up at its next
 * call. BallMapShade copies the frame and calls BallMapPaint, which sets the shared canvases and
 * runs the sphere loop. Module and canvases are plain globals without locking.
 */
#include "display/ball_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/float_math.h"
#include "core/memory.h"
#include "display/canvas.h"
#include "display/palette.h"
#include "display/renderer.h"

namespace {

BallTextureModule g_tex{};

// The two canvases the painter works on, over the caller's buffers (not owned).
struct PainterCanvases {
  Canvas source, destination;
};
PainterCanvases g_paint{};

// Clears everything in the slot except the shown image, which is set aside because the reset of
// the record would lose its pixel pointer. The image stays as last cycled, not as loaded.
void FreeCycle(BallTexture& t) {
  MemFree(t.remap);
  IndexedImageFree(&t.base);
  IndexedImage image = t.image;
  t = BallTexture{};
  t.image = image;
}

// Row a of stretch is a distance from the centre and column b the ball's diameter. The factor is
// 0.25 at the centre and would reach 0.5 at the rim, where a / b is one half, so texels crowd
// together outwards and the ball looks round.
void BuildSphereTables() {
  BallSphereTables& s = g_tex.sphere;
  for (int32_t a = 0; a < BallSphereSize; ++a) {
    for (int32_t b = 0; b < BallSphereSize; ++b) s.distance[a][b] = std::sqrt(float(a * a + b * b));
    s.stretch[a][0] = 0.0f;
    for (int32_t b = 1; b < BallStretchColumns; ++b) {
      const float q = float(a) / float(b);
      s.stretch[a][b] = q * q * 1.0f + 0.25f;
    }
  }
}

// Compares by the sum of the three channels, then the second channel, then the first, then the
// index. The index makes the order total, so the sort has one possible result for a given palette.
bool BrighterFirst(uint8_t a, uint8_t b) {
  const uint8_t* p = PaletteView().gamePalette;
  const int32_t sa = p[a * 3] + p[a * 3 + 1] + p[a * 3 + 2], sb = p[b * 3] + p[b * 3 + 1] + p[b * 3 + 2];
  if (sa != sb) return sa > sb;
  if (p[a * 3 + 1] != p[b * 3 + 1]) return p[a * 3 + 1] > p[b * 3 + 1];
  if (p[a * 3] != p[b * 3]) return p[a * 3] > p[b * 3];
  return a > b;
}

// First use of a slot's cycle: the ring and one remap table per step.
bool BuildCycle(BallTexture& t) {
  // Set before anything can fail, so a failed build is not tried again: the checks in
  // BallTextureCycle then return 0 until the slot is reloaded or reset.
  t.cycleReady = 1;
  if (!IndexedImageCreate(&t.base, t.image.width, t.image.height)) return false;
  std::memcpy(t.base.pixels, t.image.pixels, size_t(t.image.byteSize));
  std::memset(t.used, 0, sizeof t.used);
  for (int32_t i = 0; i < t.image.byteSize; ++i) t.used[t.image.pixels[i]] = 1;
  int32_t n = 0;
  for (int32_t i = 0; i < 256; ++i)
    if (t.used[i]) t.cycleList[n++] = uint8_t(i);
  if (n < 1) return false;
  std::sort(t.cycleList, t.cycleList + n, BrighterFirst);
  int32_t length = n;
  // Appends the list backwards without its brightest entry, so the ring runs back up instead of
  // jumping. Four colours A B C D become A B C D D C B, length 7. With 120 colours the limit stops
  // it at 235 rather than 239.
  if (n > 2)
    for (int32_t e = n - 1; e >= 1 && length < BallCycleListMax; --e) t.cycleList[length++] = t.cycleList[e];
  t.cycleLength = length;
  t.remap = static_cast<uint8_t*>(MemAlloc(size_t(length) * 256));
  if (!t.remap) return false;
  int32_t first[256];
  std::fill(first, first + 256, -1);
  for (int32_t p = 0; p < length; ++p)
    if (first[t.cycleList[p]] < 0) first[t.cycleList[p]] = p;
  // A colour moves s places along the ring from its first position; unused indices map to
  // themselves. Table 0 changes nothing. In the ring A B C D D C B, table 2 turns B into D.
  for (int32_t s = 0; s < length; ++s)
    for (int32_t i = 0; i < 256; ++i)
      t.remap[s * 256 + i] = first[i] < 0 ? uint8_t(i) : t.cycleList[(first[i] + s) % length];
  t.direction = 1;
  t.step = 0;
  return true;
}

inline uint8_t CanvasAt(const Canvas& c, int32_t x, int32_t y) {
  return uint32_t(x) < uint32_t(c.width) && uint32_t(y) < uint32_t(c.height) ? c.pixels[y * c.width + x] : 0;
}

// A texture coordinate brought into 0..n - 1 by whole turns of n (the same
// as adding or subtracting n until inside, for any start).
inline int32_t WrapCoordinate(double value, int32_t n) {
  // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
  if (!(std::fabs(value) < 1e9)) value = 0.0;  // a broken offset must not reach the int conversion
  int32_t t = int32_t(value);
  // Wrapped offsets keep nearly every point within one turn: no division.
  if (t >= n) {
    t -= n;
    if (t >= n) t %= n;
  } else if (t < 0) {
    // For n = 128, -130 becomes -2 and then 126; -256 becomes -128, whose remainder 0 must stay 0
    // rather than become n.
    t += n;
    if (t < 0) t = t % n + (t % n ? n : 0);
  }
  return t;
}

void DrawSphere(const BallMapBlock* block, uint8_t key) {
  if (uint32_t(block->textureSlot) >= uint32_t(BallTextureSlotCount)) return;
  const IndexedImage& tex = g_tex.slots[block->textureSlot].image;
  if (!tex.pixels || tex.width < 1 || tex.height < 1) return;
  Canvas& src = g_paint.source;
  Canvas& dst = g_paint.destination;
  if (!src.pixels) CanvasClear(&dst);
  // The cap keeps offsets inside the 128-entry distance table. For radius 20, rl is 15, the walk
  // reaches 14 and the column is 40. Radius 1 gives rl 0 and paints nothing.
  const int32_t r = std::min(block->radius, 127);
  const int32_t rl = int32_t(0.75f * float(r));
  const int32_t column = std::min(int32_t(2.0f * float(r) + 0.5f), BallStretchColumns - 1);
  float angle = block->angle;
  if (!std::isfinite(angle)) angle = 0.0f;
  const double sinA = std::sin(double(angle)), cosA = std::cos(double(angle));
  // Scales the texture to the ball. At radius 20 and width 128, k is 6.4: a point 10 pixels out
  // has stretch 0.3125, so it lands 20 texels from the centre.
  const float k = r > 0 ? (128.0f / float(r)) * float(tex.width) / 128.0f : 1.0f;
  // Zero offsets put the middle of the texture at the ball's centre; the 0.5 rounds, since the
  // conversion to int truncates.
  const double u0 = double(block->u) + 0.5 + double(tex.width / 2);
  const double v0 = double(block->v) + 0.5 + double(tex.height / 2);
  const uint8_t* map = RendererView().tables.colourMapTable;
  const BallSphereTables& s = g_tex.sphere;
  // Only points nearer than rl are painted, and a point is at least as far
  // as each of its offsets: the walk keeps to the square within rl.
  const int32_t reach = std::min(r, rl - 1);
  for (int32_t dy = -reach; dy <= reach; ++dy) {
    const int32_t y = block->centreY + dy;
    for (int32_t dx = -reach; dx <= reach; ++dx) {
      const int32_t x = block->centreX + dx;
      // The source only decides which pixels belong to the ball; the key colour is left alone.
      if (src.pixels && CanvasAt(src, x, y) == key) continue;
      const float dist = s.distance[std::abs(dy)][std::abs(dx)];
      if (!(dist < float(rl))) continue;
      const float f = s.stretch[int32_t(dist + 0.5f)][column] * k;
      const double px = double(float(dx) * f), py = double(float(dy) * f);
      const int32_t tu = WrapCoordinate(px * cosA + py * sinA + u0, tex.width);
      const int32_t tv = WrapCoordinate(-px * sinA + py * cosA + v0, tex.height);
      const uint8_t texel = BallTextureTexel(&tex, tu, tv);
      if (uint32_t(x) >= uint32_t(dst.width) || uint32_t(y) >= uint32_t(dst.height)) continue;
      uint8_t& out = dst.pixels[y * dst.width + x];
      // The shading level is read from the destination, so it must already hold the frame, as
      // BallMapShade arranges. The level picks the row and the texel the column.
      out = map[size_t(out) * 256 + texel];
    }
  }
}

Canvas Over(uint8_t* pixels, int32_t width, int32_t height) {
  Canvas c{};
  c.width = width;
  c.height = height;
  c.scale = 1;
  c.advance = CanvasDefaultAdvance;
  c.byteSize = width * height;
  c.pixels = pixels;
  return c;
}

}  // namespace

const BallTextureModule& BallTexturesView() { return g_tex; }

void BallTexturesReset() {
  const BallTextureExtentFn extent = g_tex.extent;
  for (BallTexture& t : g_tex.slots) {
    FreeCycle(t);
    IndexedImageFree(&t.image);
  }
  g_tex = BallTextureModule{};
  g_tex.extent = extent;
  // The canvases point into callers' buffers, so those pointers are dropped as well.
  g_paint = PainterCanvases{};
}

void BallTextureSetExtentReporter(BallTextureExtentFn fn) {
  g_tex.extent = fn;
  if (!fn) return;
  for (int32_t i = 0; i < BallTextureSlotCount; ++i)
    if (g_tex.slots[i].image.pixels) fn(uint32_t(i), g_tex.slots[i].image.width, g_tex.slots[i].image.height);
}

int BallTextureLoad(uint32_t slot, const char* name) {
  if (slot >= uint32_t(BallTextureSlotCount)) return 0;
  BallTexture& t = g_tex.slots[slot];
  IndexedImage image{};
  // Loads into a local first: when the file does not read, the slot keeps its old picture and
  // cycle.
  if (!IndexedImageLoad(name, nullptr, &image)) return 0;
  // A new picture starts its cycle afresh: tables built for the old one would
  // paint the old pixels over it.
  FreeCycle(t);
  IndexedImageFree(&t.image);
  t.image = image;
  BuildSphereTables();
  if (g_tex.extent) g_tex.extent(slot, image.width, image.height);
  return 1;
}

void BallTextureWrap(BallMapBlock* block, const IndexedImage* texture) {
  if (!block || !texture) return;
  AngleWrap(&block->angle);
  const float hw = float(texture->width / 2), hh = float(texture->height / 2);
  // One turn at most is applied, enough when an offset moves by less than the texture's size
  // between calls. At width 128, u = 70 becomes -58.
  if (block->v < -hh) block->v += float(texture->height);
  if (block->v > hh) block->v -= float(texture->height);
  if (block->u < -hw) block->u += float(texture->width);
  if (block->u > hw) block->u -= float(texture->width);
}

int BallTextureCycle(int32_t slot, float seconds) {
  if (uint32_t(slot) >= uint32_t(BallTextureSlotCount)) return 0;
  BallTexture& t = g_tex.slots[slot];
  if (!t.image.pixels || t.image.byteSize < 1) return 0;
  if (!t.cycleReady && !BuildCycle(t)) return 0;
  // The size check matters because the loop below reads base with the image's byte count.
  if (t.step < 0 || t.step >= t.cycleLength || !t.remap || !t.base.pixels || t.base.width != t.image.width ||
      t.base.height != t.image.height)
    return 0;
  t.cycleTimer += seconds;
  if (t.cycleTimer <= BallCyclePeriod) return 1;
  // The surplus time is dropped, so a call advances one step at most, however long the frame took.
  t.cycleTimer = 0.0f;
  if (t.direction) {
    // The end steps are held for two periods: with length 7 the walk goes 5, 6, 6, 5 and later 1,
    // 0, 0, 1.
    if (++t.step >= t.cycleLength) {
      t.step = t.cycleLength - 1;
      t.direction = 0;
    }
  } else if (--t.step < 0) {
    t.step = 0;
    t.direction = 1;
  }
  const uint8_t* table = t.remap + size_t(t.step) * 256;
  // Locals: stores through a byte pointer could alias the record's fields,
  // which would be read again for every texel.
  uint8_t* out = t.image.pixels;
  const uint8_t* base = t.base.pixels;
  const int32_t n = t.image.byteSize;
  // Mapping from base rather than from the shown pixels keeps the steps from compounding.
  for (int32_t i = 0; i < n; ++i) out[i] = table[base[i]];
  return 1;
}

uint8_t BallTextureTexel(const IndexedImage* image, int32_t u, int32_t v) {
  if (!image || !image->pixels || uint32_t(u) >= uint32_t(image->width) || uint32_t(v) >= uint32_t(image->height))
    return 0;
  return image->pixels[size_t(v) * size_t(image->width) + size_t(u)];
}

void BallMapShade(int32_t width, int32_t height, const uint8_t* frame, uint8_t key, uint8_t* work,
                  const BallMapBlock* block) {
  if (width < 1 || height < 1 || !frame || !block) return;
  // The copy is made even for radius 0, so work holds the plain frame then. The two buffers must
  // not overlap.
  if (work) std::memcpy(work, frame, size_t(width) * size_t(height));
  if (block->radius > 0) BallMapPaint(frame, work, width, height, key, block);
}

void BallMapPaint(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t key,
                  const BallMapBlock* block) {
  if (!block || uint32_t(block->textureSlot) >= uint32_t(BallTextureSlotCount) || !src || !dst) return;
  if (!RendererView().tables.colourMapTable || width < 1 || height < 1) return;
  g_paint.destination = Over(dst, width, height);
  // The cast only fits the Canvas type; DrawSphere does not write to the source.
  g_paint.source = Over(const_cast<uint8_t*>(src), width, height);
  DrawSphere(block, key);
}
