// The palette file, the colour-mix table through which the ball's shading
// darkens or lights its texture, and the play table's camera.
#include <cmath>
#include <cstring>

#include "display/camera.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

namespace {

float Luma(Rgb c) { return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Entry (a, b): texel colour b lit by shading level a, where the level is the
// brightness of palette entry a (the ball frames are drawn in greys): a grey
// of 150 leaves the texel as it is, darker ones shade it, brighter ones add
// a white highlight.
std::vector<uint8_t> ColourMixFile() {
  std::vector<uint8_t> out(828, 0);
  std::memcpy(out.data(), "MAPS", 4);
  out.resize(828 + 65536);
  for (int a = 0; a < 256; ++a) {
    float level = Luma(PaletteColour(a)) / 150.0f;
    for (int b = 0; b < 256; ++b) {
      Rgb t = PaletteColour(b);
      Rgb c = Scale(t, std::min(level, 1.0f));
      if (level > 1.0f) c = Mix(c, {255, 255, 255}, std::min(1.0f, (level - 1.0f) * 0.9f));
      out[828 + a * 256 + b] = (a == 0 || b == 0) ? uint8_t(b) : NearestIndex(c.r, c.g, c.b);
    }
  }
  return out;
}

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Norm(V3 a) {
  float l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

}  // namespace

CameraRecord MakeCamera(const std::string& src) {
  V3 eye{}, target{};
  float focal = 0, cx = 400, cy = 300, nearD = 0, farD = 0;
  int seen = 0;
  for (const Line& l : ReadLines(src, "camera.txt")) {
    const std::string& k = l.Word(0);
    if (k == "eye") eye = {float(l.Number(1)), float(l.Number(2)), float(l.Number(3))}, seen |= 1;
    else if (k == "target") target = {float(l.Number(1)), float(l.Number(2)), float(l.Number(3))}, seen |= 2;
    else if (k == "focal") focal = float(l.Number(1)), seen |= 4;
    else if (k == "centre") cx = float(l.Number(1)), cy = float(l.Number(2)), seen |= 8;
    else if (k == "depth") nearD = float(l.Number(1)), farD = float(l.Number(2)), seen |= 16;
    else Fail(l.Where(), "unknown word '" + k + "'");
  }
  if (seen != 31) Fail(src + "/camera.txt", "needs eye, target, focal, centre and depth");
  // The camera looks along its negative z; x to the right, y up.
  V3 f = Norm(Sub(target, eye));
  V3 r = Norm(Cross(f, {0, 0, 1}));
  V3 u = Cross(r, f);
  CameraRecord c{};
  std::memcpy(c.magic, "CAMERA", 6);
  c.fx = -focal;  // x' / z' is negative for points right of the axis
  c.fy = focal;
  c.cx = cx;
  c.cy = cy;
  float m[12] = {r.x, u.x, -f.x, r.y, u.y, -f.y, r.z, u.z, -f.z, -Dot(r, eye), -Dot(u, eye), Dot(f, eye)};
  std::memcpy(c.m, m, sizeof m);
  c.nearDepth = nearD;
  c.farDepth = farD;
  return c;
}

void BuildTables(const std::string& src, Output& out) {
  PaletteSetup(src);
  out.Add("RES\\TABLES\\P_FIELD.PAL", CommonPalette());
  out.Add("RES\\TABLES\\P_FIELD.MAM", ColourMixFile());
  CameraRecord c = MakeCamera(src);
  std::vector<uint8_t> bytes(sizeof c);
  std::memcpy(bytes.data(), &c, sizeof c);
  out.Add("RES\\Z\\P_FIELD.ZCA", bytes);
}

}  // namespace mkdata
