/*
 * Draws a sprite frame as a texture inside a four-cornered shape. Both public draws fill g_rot
 * first: SetUp takes the pixels and texture corners, then the draw sets the screen corners by
 * rotation or by copy. Rasterise finds the top and bottom corners and sends two EdgeWalkers down
 * from the top, with SpanDraw filling between them. The walkers and SpanDraw read g_rot, so they
 * depend on that order, and one draw must finish before another begins.
 */
#include "display/rotated_sprites.h"

#include <cstring>

#include "core/fixed_math.h"
#include "display/blitters.h"
#include "display/frame_packing.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

// The quadrilateral being drawn: corners, texture and the walk's position.
struct RotatedState {
  // Corner i belongs to texture corner i, and the walkers find neighbours by index, so the four
  // must follow one another round the outline.
  int32_t screen[4][2];   // P0..P3
  int32_t texture[4][2];  // T0..T3
  const uint8_t* pixels;
  int32_t rowLength;      // the frame width
  int32_t textureSize;    // bytes of the pixels
  uint8_t key;
  int32_t row;
  int32_t bottom;         // index of the bottom vertex
};
RotatedState g_rot{};

// Texels reach the screen as every sprite draw writes them: mended from
// plain 8-bit stores, which drew garbage on every high-colour screen.
void PutTexel(uint8_t* d, uint8_t texel) {
  // Entries are 16 bits wide at two bytes per pixel and 32 bits wide at three or four. Without a
  // table the high-colour cases draw nothing.
  const void* lut = BlittersView().currentLut;
  switch (ScreenView().bytesPerPixel) {
    case 1:
      if (texel != g_rot.key) *d = texel;
      break;
    case 2:
      if (texel && lut) std::memcpy(d, static_cast<const uint16_t*>(lut) + texel, 2);
      break;
    case 3:
      if (texel && lut) {
        const uint32_t p = static_cast<const uint32_t*>(lut)[texel];
        d[0] = uint8_t(p), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p >> 16);
      }
      break;
    case 4:
      if (texel && lut) std::memcpy(d, static_cast<const uint32_t*>(lut) + texel, 4);
      break;
    default: break;
  }
}

// The plain pixels of the object's frame, or null.
const uint8_t* Texture(SpriteObject* o) {
  if (!SpriteObjectFrameValid(o)) return nullptr;
  SpriteSet* set = o->sprite;
  const SpriteFrame& f = set->frames[o->frame];
  if (set->packing == FramePackingNone || f.storedPlain) return f.pixels;
  if (!SpriteSetDecodeFrame(set, o->frame)) return nullptr;
  return SpriteSetFramePixels(set, o->frame);
}

bool SetUp(SpriteObject* o) {
  const uint8_t* pixels = Texture(o);
  if (!pixels) return false;
  const SpriteFrame& f = o->sprite->frames[o->frame];
  if (f.width < 1 || f.height < 1) return false;
  g_rot.pixels = pixels;
  g_rot.rowLength = f.width;
  g_rot.textureSize = f.width * f.height;
  g_rot.key = f.keyIndex;
  // Corners name the last pixel, not the edge behind it: a 32 x 16 frame gives (0,0), (31,0),
  // (31,15), (0,15).
  const int32_t t[4][2] = {{0, 0}, {f.width - 1, 0}, {f.width - 1, f.height - 1}, {0, f.height - 1}};
  std::memcpy(g_rot.texture, t, sizeof t);
  return true;
}

void Rasterise() {
  int32_t top = 0, bottom = 0;
  for (int32_t i = 1; i < 4; ++i) {
    if (g_rot.screen[i][1] < g_rot.screen[top][1]) top = i;
    if (g_rot.screen[i][1] > g_rot.screen[bottom][1]) bottom = i;
  }
  if (g_rot.screen[top][1] >= g_rot.screen[bottom][1]) return;
  g_rot.bottom = bottom;
  g_rot.row = g_rot.screen[top][1];
  // Backwards through the corners is the left side of a quadrilateral listed clockwise on the
  // screen, forwards the right. Listed the other way the sides swap, and SpanDraw drops spans of
  // negative width.
  EdgeWalker a{}, b{};
  a.direction = -1;
  b.direction = 1;
  if (!EdgeSetup(&a, top) || !EdgeSetup(&b, top)) return;
  const RendererRect& clip = RendererView().drawClip;
  while (g_rot.row < clip.bottom) {
    // Rows above the clip are still stepped, so that x and the texture are right when the first
    // visible row comes.
    if (g_rot.row >= clip.top) SpanDraw(&a, &b);
    if (!EdgeStep(&a) || !EdgeStep(&b)) return;
    ++g_rot.row;
  }
}

}  // namespace


int EdgeSetup(EdgeWalker* e, int32_t v) {
  int32_t next = 0, dy = 0;
  for (;;) {
    if (v == g_rot.bottom) return 0;
    // The mask closes the ring: backwards from corner 0, -1 & 3 is 3. Flat edges are passed over,
    // since they have no rows to divide by.
    next = (v + e->direction) & 3;
    dy = g_rot.screen[next][1] - g_rot.screen[v][1];
    if (dy != 0) break;
    v = next;
  }
  e->rowsLeft = dy;
  e->endVertex = next;
  e->u = FixedFromInt(g_rot.texture[v][0]);
  e->v = FixedFromInt(g_rot.texture[v][1]);
  e->du = FixedDiv(FixedFromInt(g_rot.texture[next][0]) - e->u, FixedFromInt(dy));
  e->dv = FixedDiv(FixedFromInt(g_rot.texture[next][1]) - e->v, FixedFromInt(dy));
  e->x = g_rot.screen[v][0];
  const int32_t dx = g_rot.screen[next][0] - g_rot.screen[v][0];
  // Both branches round x up to a whole column. With dy 3, dx 7 steps 2 with remainder 1 and gives
  // columns 0, 3, 5; dx -7 starts the error at -2 and gives 0, -2, -4.
  if (dx >= 0) {
    e->sign = 1;
    e->error = 0;
    e->xStep = dx / dy;
    e->errorStep = dx % dy;
  } else {
    e->sign = -1;
    e->error = 1 - dy;
    e->xStep = -((-dx) / dy);
    e->errorStep = (-dx) % dy;
  }
  e->denominator = dy;
  return 1;
}

int EdgeStep(EdgeWalker* e) {
  if (--e->rowsLeft > 0) {
    e->u = int32_t(uint32_t(e->u) + uint32_t(e->du));
    e->v = int32_t(uint32_t(e->v) + uint32_t(e->dv));
    e->x = int32_t(uint32_t(e->x) + uint32_t(e->xStep));
    e->error += e->errorStep;
    if (e->error > 0) {
      e->x += e->sign;
      e->error -= e->denominator;
    }
    return 1;
  }
  // The next edge starts from its corner's own values, so rounding in the texture steps isn't
  // carried past a corner.
  return EdgeSetup(e, e->endVertex);
}

void SpanDraw(const EdgeWalker* a, const EdgeWalker* b) {
  const RendererRect& clip = RendererView().drawClip;
  int32_t xs = a->x, xe = b->x;
  const int64_t n = int64_t(xe) - xs;
  if (xe <= clip.left || xs >= clip.right || n <= 0) return;
  // The steps come from the whole span before it is clipped; taken afterwards, they would squeeze
  // the texture into the visible part.
  const int32_t du = FixedDiv(int32_t(uint32_t(b->u) - uint32_t(a->u)), FixedFromInt(int32_t(n)));
  const int32_t dv = FixedDiv(int32_t(uint32_t(b->v) - uint32_t(a->v)), FixedFromInt(int32_t(n)));
  if (xe > clip.right) xe = clip.right;
  int64_t u = a->u, v = a->v;
  if (xs < clip.left) {
    u += int64_t(du) * (clip.left - xs);
    v += int64_t(dv) * (clip.left - xs);
    xs = clip.left;
  }
  const ScreenDescriptor& s = ScreenView();
  if (!s.frameBuffer || !g_rot.pixels) return;
  uint8_t* row = s.frameBuffer + int64_t(g_rot.row) * s.pitch;
  for (int32_t x = xs; x < xe; ++x, u += du, v += dv) {
    const int64_t at = (u >> 16) + (v >> 16) * g_rot.rowLength;
    if (at >= 0 && at < g_rot.textureSize) PutTexel(row + int64_t(x) * s.bytesPerPixel, g_rot.pixels[at]);
  }
}

void SpriteObjectDrawRotated(SpriteObject* o) {
  if (!o || !SetUp(o)) return;
  const SpriteFrame& f = o->sprite->frames[o->frame];
  int32_t c = 0, sn = 0;
  FixedCosSin(int32_t(o->angle), &c, &sn);
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t ax = FixedFromInt(g_rot.texture[i][0] - f.hotspotX);
    const int32_t ay = int32_t(0u - uint32_t(FixedFromInt(g_rot.texture[i][1] - f.hotspotY)));
    // The y axis points up here and is turned back below: an offset of (10, 0) with cosine 0 and
    // sine 1 gives py = 10, so the corner lands 10 rows above o->y.
    const int64_t px = int64_t(FixedMul(ax, c)) - FixedMul(ay, sn);
    const int64_t py = int64_t(FixedMul(ax, sn)) + FixedMul(ay, c);
    g_rot.screen[i][0] = int32_t(o->x + (px >> 16));
    g_rot.screen[i][1] = int32_t(o->y - (py >> 16));
  }
  Rasterise();
}

void SpriteObjectDrawQuad(SpriteObject* o) {
  if (!o || !SetUp(o)) return;
  std::memcpy(g_rot.screen, o->corners, sizeof g_rot.screen);
  Rasterise();
}
