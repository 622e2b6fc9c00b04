// The sprite sets of the start-up list (paddle parts, panels, enemy ships
// in their depth rows, bosses, explosions, shots, capsules and bonus icons)
// and the digits, painted from the rows of data/sprites.txt. Every set uses
// the common palette, so loading remaps nothing; frames are RDC-packed.
#include <cmath>
#include <cstring>

#include "display/sprite_set.h"
#include "display/sprite_list.h"
#include "display/sprite_writer.h"
#include "tools/mkdata/glyphs.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

namespace {

constexpr float Pi = 3.14159265f;

struct SetSpec {
  std::string file, kind, text;
  int w = 0, h = 0, cols = 1, rows = 1;
  float hue = 0;
  int shape = 0;
  Line line;
};

struct FrameArt {
  Picture pic;
  int hx = 0, hy = 0;
};

Rgb HueColour(float hue, float sat = 0.85f, float val = 230.0f) { return Hue(hue, sat, val); }

// Depth scale of a frame's row: the last row is the nearest and biggest.
float RowScale(int row, int rows, float far = 0.62f) {
  return rows > 1 ? far + (1.0f - far) * float(row) / float(rows - 1) : 1.0f;
}

void PaintShip(Picture& p, const SetSpec& s, int col, int row) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f;
  float k = RowScale(row, s.rows) * p.w * 0.40f;  // body radius
  float ph = s.cols > 1 ? float(col) / float(s.cols) : 0.0f;
  float wob = std::sin(ph * 2 * Pi);
  Rgb c = HueColour(s.hue), dark = HueColour(s.hue + 20, 0.7f, 120), light = HueColour(s.hue - 15, 0.45f, 250);
  Shade sh;
  sh.bevel = k * 0.5f;
  switch (s.shape) {
    case 0: {  // crab: wide shell, two claws, legs
      for (int i = -1; i <= 1; i += 2) {
        FillShape(p, Segment(cx + i * k * 0.5f, cy, cx + i * k * 0.95f, cy + k * (0.35f + 0.1f * wob * i), k * 0.08f), dark);
        FillShape(p, Circle(cx + i * k * 0.85f, cy - k * (0.45f + 0.08f * wob), k * 0.22f), light, sh);
      }
      FillShape(p, Ellipse(cx, cy, k * 0.7f, k * 0.48f), c, sh);
      FillShape(p, Circle(cx - k * 0.22f, cy - k * 0.12f, k * 0.1f), {250, 250, 200});
      FillShape(p, Circle(cx + k * 0.22f, cy - k * 0.12f, k * 0.1f), {250, 250, 200});
      break;
    }
    case 1: {  // ant: three segments in a column
      FillShape(p, Segment(cx - k * 0.15f, cy - k * 0.6f, cx - k * (0.45f + 0.1f * wob), cy - k * 0.95f, k * 0.05f), dark);
      FillShape(p, Segment(cx + k * 0.15f, cy - k * 0.6f, cx + k * (0.45f - 0.1f * wob), cy - k * 0.95f, k * 0.05f), dark);
      FillShape(p, Ellipse(cx, cy + k * 0.45f, k * 0.42f, k * 0.48f), c, sh);
      FillShape(p, Circle(cx, cy - k * 0.12f, k * 0.3f), light, sh);
      FillShape(p, Circle(cx, cy - k * 0.58f, k * 0.24f), c, sh);
      break;
    }
    case 2: {  // snake: a waving chain
      for (int i = 3; i >= 0; --i) {
        float y = cy - k * 0.75f + i * k * 0.5f, x = cx + std::sin(ph * 2 * Pi + i * 1.2f) * k * 0.35f;
        FillShape(p, Circle(x, y, k * (0.36f - i * 0.05f)), i == 0 ? light : c, sh);
      }
      break;
    }
    case 3: {  // claw: a wedge with opening pincers
      float open = 0.25f + 0.2f * (0.5f + 0.5f * wob);
      for (int i = -1; i <= 1; i += 2)
        FillShape(p, Rotate(Ellipse(cx + i * k * 0.42f, cy + k * 0.5f, k * 0.16f, k * 0.48f), cx + i * k * 0.42f, cy, i * open), light, sh);
      FillShape(p, Polygon({cx - k * 0.7f, cy - k * 0.6f, cx + k * 0.7f, cy - k * 0.6f, cx, cy + k * 0.55f}), c, sh);
      break;
    }
    case 4: {  // bomb: a sphere with a burning fuse
      FillShape(p, Circle(cx, cy + k * 0.1f, k * 0.72f), c, {k * 0.7f, 0.35f, 0.6f, 1});
      FillShape(p, Segment(cx, cy - k * 0.6f, cx + k * 0.2f, cy - k * 0.85f, k * 0.07f), {120, 100, 80});
      Glow(p, Circle(cx + k * 0.22f, cy - k * 0.88f, k * 0.06f), {255, 220, 90}, k * (0.15f + 0.15f * (0.5f + 0.5f * wob)), 0.9f);
      break;
    }
    case 5: {  // arrow: a dart pointing down the table, fins flickering
      FillShape(p, Polygon({cx, cy + k * 0.95f, cx + k * 0.85f, cy - k * 0.45f, cx + k * 0.3f, cy - k * 0.25f, cx, cy - k * 0.8f,
                            cx - k * 0.3f, cy - k * 0.25f, cx - k * 0.85f, cy - k * 0.45f}),
                c, sh);
      Glow(p, Circle(cx, cy - k * 0.75f, k * 0.08f), {255, 230, 150}, k * (0.2f + 0.1f * wob), 0.8f);
      break;
    }
    case 6: {  // defender: a wide shield plate
      FillShape(p, Box(cx, cy, k * 0.9f, k * 0.32f, k * 0.2f), c, sh);
      FillShape(p, Box(cx, cy - k * 0.05f, k * 0.6f, k * 0.08f, k * 0.05f), Mix(light, {255, 255, 255}, 0.3f + 0.3f * wob));
      break;
    }
    case 7: {  // one-sided: a disc with a bright guard on one side
      FillShape(p, Circle(cx, cy, k * 0.62f), c, sh);
      float a = float(s.text.empty() ? 0 : std::atoi(s.text.c_str())) * Pi * 0.5f;
      FillShape(p, Rotate(Subtract(Circle(cx, cy, k * 0.9f), Circle(cx, cy + k * 0.2f, k * 0.85f)), cx, cy, a), {200, 230, 255},
                sh);
      break;
    }
    case 8: {  // pusher: a block with a ram plate; columns 1 and 2, shown
      // while a hit has switched it on, light its lamp
      FillShape(p, Box(cx, cy - k * 0.1f, k * 0.55f, k * 0.5f, k * 0.12f), col ? c : Scale(c, 0.55f), sh);
      FillShape(p, Box(cx, cy + k * 0.55f, k * 0.8f, k * 0.12f, k * 0.05f), light, sh);
      if (col) {
        Glow(p, Circle(cx, cy - k * 0.1f, k * 0.3f), {255, 250, 170}, k * 0.5f, col == 1 ? 0.9f : 0.6f);
        FillShape(p, Circle(cx, cy - k * 0.1f, k * 0.24f), {255, 250, 200}, {1, 0.9f, 0.3f, 1});
      } else {
        FillShape(p, Circle(cx, cy - k * 0.1f, k * 0.24f), Scale(dark, 0.6f), sh);
      }
      break;
    }
    case 9: {  // armour: an octagon with as many plates as its energy
      int plates = s.text.empty() ? 1 : std::atoi(s.text.c_str());
      std::vector<float> oct;
      for (int i = 0; i < 8; ++i) oct.insert(oct.end(), {cx + std::cos(i * Pi / 4 + Pi / 8) * k * 0.8f, cy + std::sin(i * Pi / 4 + Pi / 8) * k * 0.8f});
      FillShape(p, Polygon(oct), dark, sh);
      for (int i = 0; i < plates; ++i) FillShape(p, Circle(cx, cy, k * (0.68f - i * 0.13f)), i % 2 ? c : light, sh);
      break;
    }
    case 10:
    case 11: {  // speed changers: a disc with chevrons down (slow) or up (fast)
      FillShape(p, Circle(cx, cy, k * 0.72f), c, sh);
      float d = s.shape == 10 ? 1.0f : -1.0f;
      for (int i = 0; i < 2; ++i) {
        float y = cy + d * (i * 0.35f - 0.2f + 0.1f * wob) * k;
        FillShape(p, Polygon({cx - k * 0.4f, y - d * k * 0.15f, cx, y + d * k * 0.2f, cx + k * 0.4f, y - d * k * 0.15f, cx, y + d * k * 0.02f}),
                  {255, 255, 255}, {1, 0.8f, 0, 0.5f});
      }
      break;
    }
    case 12: {  // power-up: a turning star
      std::vector<float> star;
      for (int i = 0; i < 10; ++i) {
        float r = (i % 2 ? 0.38f : 0.85f) * k, a = i * Pi / 5 + ph * 2 * Pi / 5;
        star.insert(star.end(), {cx + std::sin(a) * r, cy - std::cos(a) * r});
      }
      Glow(p, Circle(cx, cy, k * 0.4f), HueColour(s.hue, 0.5f, 255), k * 0.5f, 0.5f);
      FillShape(p, Polygon(star), c, sh);
      break;
    }
    default: {  // ring: a torus that shimmers
      FillShape(p, Subtract(Circle(cx, cy, k * 0.8f), Circle(cx, cy, k * 0.42f)), c, {k * 0.2f, 0.4f, 0.5f, 1});
      Glow(p, Circle(cx + std::cos(ph * 2 * Pi) * k * 0.6f, cy + std::sin(ph * 2 * Pi) * k * 0.6f, k * 0.05f), {255, 255, 255}, k * 0.2f, 0.9f);
      break;
    }
  }
}

// Bosses and their parts: one row, the frames animate.
void PaintBoss(Picture& p, const SetSpec& s, int frame) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f, k = std::min(p.w, p.h) * 0.45f;
  int n = s.cols * s.rows;
  float ph = n > 1 ? float(frame) / float(n) : 0.0f;
  Rgb c = HueColour(s.hue), light = HueColour(s.hue - 20, 0.4f, 250), dark = HueColour(s.hue + 15, 0.8f, 110);
  Shade sh;
  sh.bevel = k * 0.35f;
  switch (s.shape) {
    case 0: {  // snail: spiral shell over a crawling body
      FillShape(p, Ellipse(cx, cy + k * 0.45f, k * 0.95f, k * 0.3f), dark, sh);
      FillShape(p, Circle(cx, cy - k * 0.05f, k * 0.7f), c, sh);
      for (int i = 0; i < 3; ++i) {
        float a = ph * 2 * Pi + i * 2.1f;
        FillShape(p, Circle(cx + std::cos(a) * k * 0.3f * (1 - i * 0.25f), cy - k * 0.05f + std::sin(a) * k * 0.3f * (1 - i * 0.25f), k * (0.28f - i * 0.07f)), light, sh);
      }
      break;
    }
    case 1: {  // sphere with turning bands
      FillShape(p, Circle(cx, cy, k * 0.9f), c, {k * 0.8f, 0.3f, 0.6f, 1.5f});
      for (int i = 0; i < 3; ++i) {
        float x = cx + std::sin(ph * 2 * Pi + i * 2.09f) * k * 0.6f;
        FillShape(p, Ellipse(x, cy, k * 0.09f, k * 0.8f), light, {2, 0.7f, 0.3f, 0.5f});
      }
      break;
    }
    case 2: {  // gates: two halves that part and close
      float gap = k * 0.5f * (0.5f - 0.5f * std::cos(ph * 2 * Pi));
      FillShape(p, Box(cx - k * 0.5f - gap, cy, k * 0.45f, k * 0.6f, k * 0.1f), c, sh);
      FillShape(p, Box(cx + k * 0.5f + gap, cy, k * 0.45f, k * 0.6f, k * 0.1f), c, sh);
      Glow(p, Box(cx, cy, k * 0.05f + gap, k * 0.5f, 1), {255, 240, 160}, k * 0.2f, 0.5f);
      break;
    }
    case 3: {  // tri: a turning three-pointed fortress
      std::vector<float> tri;
      for (int i = 0; i < 6; ++i) {
        float r = (i % 2 ? 0.4f : 0.95f) * k, a = i * Pi / 3 + ph * 2 * Pi / 3;
        tri.insert(tri.end(), {cx + std::sin(a) * r, cy - std::cos(a) * r});
      }
      FillShape(p, Polygon(tri), c, sh);
      FillShape(p, Circle(cx, cy, k * 0.25f), light, sh);
      break;
    }
    case 4: {  // cannon: a platform with a recoiling barrel
      float recoil = k * 0.15f * std::fabs(std::sin(ph * 2 * Pi));
      FillShape(p, Box(cx, cy + k * 0.15f + recoil * 0.2f, k * 0.18f, k * 0.55f, k * 0.06f), dark, sh);
      FillShape(p, Box(cx, cy - recoil, k * 0.85f, k * 0.45f, k * 0.2f), c, sh);
      FillShape(p, Circle(cx, cy - recoil, k * 0.25f), light, sh);
      break;
    }
    case 5: {  // dragon tail segment: a spiked bead
      FillShape(p, Circle(cx, cy, k * 0.6f), c, sh);
      for (int i = 0; i < 2; ++i)
        FillShape(p, Polygon({cx + (i ? 1 : -1) * k * 0.5f, cy - k * 0.2f, cx + (i ? 1 : -1) * k * 0.95f, cy + std::sin(ph * 2 * Pi) * k * 0.2f,
                              cx + (i ? 1 : -1) * k * 0.5f, cy + k * 0.2f}),
                  light, sh);
      break;
    }
    case 6: {  // dragon head with a working jaw
      float jaw = k * 0.25f * (0.5f - 0.5f * std::cos(ph * 2 * Pi));
      FillShape(p, Ellipse(cx, cy + k * 0.35f + jaw, k * 0.5f, k * 0.3f), dark, sh);
      FillShape(p, Ellipse(cx, cy - k * 0.1f, k * 0.75f, k * 0.55f), c, sh);
      FillShape(p, Circle(cx - k * 0.3f, cy - k * 0.2f, k * 0.12f), {255, 240, 80});
      FillShape(p, Circle(cx + k * 0.3f, cy - k * 0.2f, k * 0.12f), {255, 240, 80});
      break;
    }
    case 7: {  // pong: a rival paddle that cracks with every hit
      FillShape(p, Box(cx, cy, k * 0.95f, k * 0.28f, k * 0.25f), c, sh);
      for (int i = 0; i < frame && i < 11; ++i) {
        float x = cx - k * 0.8f + float((i * 37) % 16) / 16.0f * k * 1.6f;
        FillShape(p, Segment(x, cy - k * 0.25f, x + k * 0.1f * ((i % 3) - 1), cy + k * 0.25f, 1.0f), {30, 20, 20}, {0, 1, 0, 0});
      }
      break;
    }
    case 8: {  // one of the watcher's six eyes, its frames as the boss steps them
      // 0 closed, 1..3 opening, 4..12 looking from left to right (where
      // the ball is), 13..15 glowing red as the eye fires.
      FillShape(p, Circle(cx, cy, k * 0.95f), dark, sh);
      if (frame == 0) {
        FillShape(p, Box(cx, cy, k * 0.8f, k * 0.08f, k * 0.05f), light, {1, 0.6f, 0.3f, 1});
        break;
      }
      const float open = frame < 3 ? float(frame) / 3.0f : 1.0f;
      FillShape(p, Ellipse(cx, cy, k * 0.8f, k * 0.8f * open), {235, 235, 225}, {k * 0.4f, 0.5f, 0.5f, 1.5f});
      const float look = frame >= 4 && frame <= 12 ? float(frame - 8) / 4.0f : 0.0f;
      const Rgb iris = frame >= 13 ? Mix(c, {255, 40, 20}, float(frame - 12) / 3.0f) : c;
      FillShape(p, Ellipse(cx + look * k * 0.35f, cy + k * 0.1f, k * 0.38f, k * 0.38f * open), iris, sh);
      FillShape(p, Ellipse(cx + look * k * 0.4f, cy + k * 0.12f, k * 0.16f, k * 0.16f * open), {10, 10, 10}, {0, 1, 0, 0});
      if (frame >= 13) Glow(p, Circle(cx, cy, k * 0.4f), {255, 80, 40}, k * 0.5f, float(frame - 12) / 3.0f);
      break;
    }
    case 10: {  // the watcher's brow: a wide plate with its great eye above
      // the row of six eyes that sits along its lower part
      FillShape(p, Box(cx, p.h * 0.72f, p.w * 0.49f, p.h * 0.26f, p.h * 0.12f), dark, sh);
      FillShape(p, Box(cx, p.h * 0.72f, p.w * 0.46f, p.h * 0.2f, p.h * 0.1f), Scale(dark, 0.6f), {2, 0.6f, 0.2f, 1});
      const float ey = p.h * 0.27f, er = p.h * 0.26f;
      FillShape(p, Ellipse(cx, ey, er * 1.9f, er * 1.05f), c, sh);
      FillShape(p, Circle(cx, ey, er * 0.9f), {235, 235, 225}, {er * 0.6f, 0.5f, 0.5f, 1.5f});
      const float lx = std::sin(ph * 2 * Pi) * er * 0.3f;
      FillShape(p, Circle(cx + lx, ey, er * 0.45f), {200, 30, 30}, sh);
      FillShape(p, Circle(cx + lx, ey, er * 0.2f), {10, 10, 10}, {0, 1, 0, 0});
      break;
    }
    default: {  // switch: an arrow plate pointing its way, lit as it runs
      float a = float(s.text.empty() ? 0 : std::atoi(s.text.c_str())) * Pi * 0.5f;
      FillShape(p, Box(cx, cy, k * 0.8f, k * 0.8f, k * 0.25f), dark, sh);
      FillShape(p, Rotate(Polygon({cx, cy - k * 0.6f, cx + k * 0.5f, cy, cx + k * 0.2f, cy, cx + k * 0.2f, cy + k * 0.55f, cx - k * 0.2f,
                                   cy + k * 0.55f, cx - k * 0.2f, cy, cx - k * 0.5f, cy}),
                           cx, cy, a),
                Mix(c, {255, 255, 255}, 0.5f * (0.5f + 0.5f * std::sin(ph * 2 * Pi * 3))), sh);
      break;
    }
  }
}

// Explosions and sparks: a bloom that swells, burns white, then fades.
void PaintBloom(Picture& p, const SetSpec& s, int col, int row) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f;
  float t = s.cols > 1 ? float(col) / float(s.cols - 1) : 0.5f;
  float k = RowScale(row, s.rows, 0.55f) * std::min(p.w, p.h) * 0.48f;
  float r = k * (0.4f + 0.6f * std::sqrt(t));
  float fade = 1.0f - t;
  Rgb hot = Mix({255, 255, 230}, HueColour(s.hue, 0.9f, 255), t), outer = HueColour(s.hue + 10, 0.95f, 200);
  // Frames have no partial transparency: the bloom fades by darkening to
  // embers and shrinking, not by turning clear.
  float body = 0.25f + 0.75f * fade;
  float shrink = std::sqrt(fade);
  Glow(p, Circle(cx, cy, r * 0.5f * shrink), Scale(outer, body), r * 0.6f * (0.25f + 0.75f * shrink), 1.0f);
  Glow(p, Circle(cx, cy, r * 0.3f * fade), hot, r * 0.35f, fade);
  if (s.shape == 1) {  // sparks: rays
    for (int i = 0; i < 8; ++i) {
      float a = i * Pi / 4 + float(row) * 0.3f;
      float r0 = r * 0.3f, r1 = r * (0.7f + 0.3f * fade);
      Glow(p, Segment(cx + std::cos(a) * r0, cy + std::sin(a) * r0, cx + std::cos(a) * r1, cy + std::sin(a) * r1, 0.5f),
           Scale(hot, body), k * 0.08f + 1, 1.0f);
    }
  } else {  // debris
    for (int i = 0; i < 7; ++i) {
      float a = i * 2.4f + float(row), d = r * (0.6f + 0.35f * t);
      Glow(p, Circle(cx + std::cos(a) * d, cy + std::sin(a) * d, k * 0.05f * fade + 0.6f), Scale(outer, 0.9f * body), k * 0.08f, 1.0f);
    }
  }
}

// Enemy shots grow from far (frame 0) to near; player shots shrink.
void PaintShot(Picture& p, const SetSpec& s, int frame) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f;
  int n = s.cols * s.rows;
  float f = n > 1 ? float(frame) / float(n - 1) : 1.0f;
  Rgb c = HueColour(s.hue, 0.9f, 255);
  if (s.kind == "shot") {
    float r = std::min(p.w, p.h) * (0.16f + 0.3f * f);
    Glow(p, Circle(cx, cy, r * 0.45f), c, r * 0.6f, 0.85f);
    Glow(p, Circle(cx, cy, r * 0.2f), {255, 255, 240}, r * 0.3f, 1.0f);
  } else if (s.kind == "rocket") {
    float k = (1.0f - 0.5f * f) * p.h * 0.45f;
    Glow(p, Ellipse(cx, cy + k * 0.75f, k * 0.12f, k * 0.3f), {255, 200, 80}, k * 0.2f, 0.9f);
    FillShape(p, Ellipse(cx, cy - k * 0.1f, k * 0.16f, k * 0.62f), {220, 220, 230}, {k * 0.12f, 0.4f, 0.5f, 1});
    FillShape(p, Polygon({cx - k * 0.3f, cy + k * 0.5f, cx, cy + k * 0.15f, cx + k * 0.3f, cy + k * 0.5f}), c);
  } else {  // laser
    float k = (1.0f - 0.5f * f) * p.h * 0.45f;
    Glow(p, Segment(cx, cy - k * 0.8f, cx, cy + k * 0.8f, k * 0.05f), c, k * 0.18f, 0.9f);
    Glow(p, Segment(cx, cy - k * 0.7f, cx, cy + k * 0.7f, 0.4f), {255, 255, 255}, k * 0.06f + 0.5f, 1.0f);
  }
}

// Capsules: a turning pill with its letters; shells: the catch sparkle.
void PaintCapsule(Picture& p, const SetSpec& s, int frame) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f;
  int n = s.cols * s.rows;
  float a = float(frame) / float(n) * 2 * Pi;
  Rgb c = HueColour(s.hue, 0.8f, 235);
  float hw = p.w * 0.44f, hh = p.h * 0.34f;
  FillShape(p, Box(cx, cy, hw, hh, hh * 0.95f), c, {hh * 0.9f, 0.35f, 0.7f, 1.2f});
  // A band of light turning round the pill.
  float bx = cx + std::sin(a) * hw * 0.7f;
  if (std::cos(a) > -0.2f) Glow(p, Ellipse(bx, cy, hw * 0.06f, hh * 0.8f), {255, 255, 255}, 2, 0.35f * std::max(0.0f, std::cos(a)));
  GlyphRun run = RenderText(Face::SansBold, int(hh * 1.45f), s.text);
  DrawText(p, run, int(cx - run.w * 0.5f), int(cy - run.h * 0.5f + 0.5f), {255, 255, 255}, {230, 230, 200}, 1.2f, 0);
}

void PaintShell(Picture& p, const SetSpec& s, int frame) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f;
  int n = s.cols * s.rows;
  float t = n > 1 ? float(frame) / float(n - 1) : 0.5f;
  float r = std::min(p.w, p.h) * (0.15f + 0.33f * t);
  Rgb c = HueColour(s.hue, 0.85f, 255);
  Glow(p, Subtract(Circle(cx, cy, r), Circle(cx, cy, r * 0.75f)), c, r * 0.3f, 1.0f - t * 0.8f);
  for (int i = 0; i < 4; ++i) {
    float a = i * Pi / 2 + t * Pi / 2;
    Glow(p, Circle(cx + std::cos(a) * r, cy + std::sin(a) * r, 0.5f), {255, 255, 255}, 2.0f + 2 * (1 - t), 1.0f - t * 0.7f);
  }
}

// The paddle: a hub (body), a shield bar as wide as the paddle level (the
// overlay), exhaust flames, rocket pod and laser cannons.
void PaintPaddle(Picture& p, const SetSpec& s, int frame) {
  float cx = p.w * 0.5f, cy = p.h * 0.5f;
  Rgb c = HueColour(s.hue, 0.75f, 235);
  if (s.kind == "pbody") {
    FillShape(p, Box(cx, cy + 4, 44, 13, 10), {150, 160, 180}, {7, 0.4f, 0.6f, 1});
    FillShape(p, Box(cx, cy + 1, 30, 6, 5), c, {3, 0.4f, 0.6f, 1});
  } else if (s.kind == "pbar") {
    // Frame (level - 1) x 2 + flip + 1; frame 0 is never shown.
    int level = frame == 0 ? 0 : (frame - 1) / 2 + 1, flip = frame == 0 ? 0 : (frame - 1) % 2;
    if (level == 0) return;
    const float halfWidths[7] = {0, 38, 52, 66, 80, 94, 108};
    float hw = halfWidths[level] * 0.52f + 6;
    FillShape(p, Box(cx, cy + 6, hw, 7, 7), c, {5, 0.4f, 0.8f, 1});
    Glow(p, Box(cx, cy + 4, hw - 6, 1, 1), {255, 255, 255}, 3, flip ? 0.55f : 0.3f);
  } else if (s.kind == "pflame") {
    if (frame == 0) return;
    float len = 4.0f + float((frame - 1) / 2) * 4.0f + float((frame - 1) % 2) * 2.0f;
    Glow(p, Ellipse(cx, 4 + len * 0.5f, 3, len * 0.5f), {255, 170, 60}, 3, 0.9f);
    Glow(p, Ellipse(cx, 4 + len * 0.35f, 1.5f, len * 0.3f), {255, 250, 200}, 1.5f, 1.0f);
  } else if (s.kind == "ppod") {
    if (frame == 0) return;
    int group = (frame - 1) / 4, flame = (frame - 1) % 4;
    int rockets = 6 - group;
    FillShape(p, Box(cx, cy, 14, 7, 4), {110, 115, 130}, {3, 0.45f, 0.5f, 1});
    for (int i = 0; i < rockets; ++i)
      FillShape(p, Box(cx - 10 + i * 4, cy - 7, 1.3f, 4, 1.2f), {240, 80, 60}, {1, 0.5f, 0.3f, 0.5f});
    if (flame > 0) Glow(p, Circle(cx, cy + 9, 1.5f), {255, 200, 90}, 2.0f + flame, 0.9f);
  } else if (s.kind == "pcannon") {
    int f = frame >= 3 ? frame - 3 : 0;
    FillShape(p, Box(cx, cy + 2, 4, 8, 2), {140, 150, 170}, {2, 0.45f, 0.5f, 1});
    FillShape(p, Box(cx, cy - 5, 1.6f, 6, 1.2f), c, {1, 0.5f, 0.3f, 0.5f});
    if (frame >= 3 && f > 0) Glow(p, Circle(cx, cy - 11, 1), {255, 120, 255}, 2.0f + f, 0.9f);
  } else if (s.kind == "pappear") {
    int n = s.cols * s.rows;
    float t = float(frame + 1) / float(n);
    Glow(p, Box(cx, cy, 46 * t, 12 * t + 1, 4), {120, 220, 255}, 8 * (1 - t) + 2, 0.5f + 0.4f * t);
    if (t > 0.5f) FillShape(p, Box(cx, cy + 4, 44, 13, 10), Scale({150, 160, 180}, t), {7, 0.4f, 0.6f, 1});
  }
}

// Screen furniture: the side panels that slide in, the top bar and the
// safety bumper.
void PaintPanel(Picture& p, const SetSpec& s, int frame) {
  Rgb c = HueColour(s.hue, 0.35f, 120);
  if (s.kind == "panel") {
    int steps = s.cols * s.rows;
    float t = steps > 1 ? float(frame) / float(steps - 1) : 1.0f;
    bool left = s.shape == 0;
    float off = (1.0f - t) * p.w;  // slides in from the screen edge
    float x0 = left ? -off : off;
    auto wall = Polygon({x0 + (left ? 0.0f : 143.0f - 0.0f), 0.0f,
                         x0 + (left ? 120.0f : 23.0f), 0.0f,
                         x0 + (left ? 60.0f : 83.0f), 600.0f,
                         x0 + (left ? 0.0f : 143.0f), 600.0f});
    FillShape(p, wall, c, {10, 0.45f, 0.3f, 1.5f});
    FillShape(p, Box(x0 + (left ? 72.0f : 71.0f), 58, 66, 40, 8), Scale(c, 0.45f), {3, 0.5f, 0.2f, 1.5f});
    for (int i = 0; i < 5; ++i) {
      float y = 150.0f + i * 90.0f, x = left ? x0 + 40 - i * 4.0f : x0 + 103 + i * 4.0f;
      Glow(p, Circle(x, y, 2), HueColour(s.hue + 40, 0.8f, 255), 4, 0.8f);
    }
  } else if (s.kind == "panelc") {
    FillShape(p, Box(400, 14, 262, 14, 8), Scale(c, 0.8f), {6, 0.45f, 0.3f, 1.5f});
    FillShape(p, Box(400, 14, 252, 10, 6), Scale(c, 0.35f), {2, 0.6f, 0, 1});
  } else {  // bumper
    float pulse = 0.6f + 0.4f * std::sin(float(frame) * 2.1f);
    FillShape(p, Box(400, 8, 250, 4, 4), {90, 200, 255}, {3, 0.5f, 0.6f, 1});
    Glow(p, Box(400, 8, 246, 1, 1), {220, 250, 255}, 5, pulse);
  }
}

void PaintDigit(Picture& p, const SetSpec& s, int frame) {
  GlyphRun run = RenderText(Face::SansBold, int(p.h * 0.95f), std::string(1, char('0' + frame % 10)));
  DrawText(p, run, int(p.w * 0.5f - run.w * 0.5f), int(p.h * 0.5f - run.h * 0.5f), HueColour(s.hue, 0.5f, 255),
           HueColour(s.hue, 0.9f, 180), 1, 0);
}

FrameArt PaintFrame(const SetSpec& s, int frame) {
  FrameArt art{Picture(s.w, s.h), s.w / 2, s.h / 2};
  int col = frame % s.cols, row = frame / s.cols;
  if (row >= s.rows) row = s.rows - 1;  // the spare bank frames repeat the nearest row
  const std::string& k = s.kind;
  if (k == "ship") PaintShip(art.pic, s, col, row);
  else if (k == "boss") {
    PaintBoss(art.pic, s, frame);
    // The watcher's brow and its eyes are placed by the corner of the eye
    // row: the brow reaches above it, the eyes hang below their point.
    if (s.shape == 10) art.hx = 0, art.hy = s.h - 80;
    if (s.shape == 8) art.hx = art.hy = 0;
  }
  else if (k == "bloom") PaintBloom(art.pic, s, col, row);
  else if (k == "shot" || k == "rocket" || k == "laser") PaintShot(art.pic, s, frame);
  else if (k == "capsule") PaintCapsule(art.pic, s, frame);
  else if (k == "shell") PaintShell(art.pic, s, frame);
  else if (k == "digit") PaintDigit(art.pic, s, frame);
  else if (k == "panel" || k == "panelc" || k == "bumper") {
    PaintPanel(art.pic, s, frame);
    art.hx = art.hy = 0;  // placed by their top-left corner
  } else if (k == "pbody" || k == "pbar" || k == "pflame" || k == "ppod" || k == "pcannon" || k == "pappear") {
    PaintPaddle(art.pic, s, frame);
    art.hx = art.hy = 0;  // the paddle parts hang from the sprite point by their offsets
    if (k == "pflame") art.hx = s.w / 2;
  } else {
    Fail(s.line.Where(), "unknown kind '" + k + "'");
  }
  return art;
}

}  // namespace

std::vector<uint8_t> EncodeSprite(const std::string& what, const std::vector<FrameArt>& frames, int packing) {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<SpriteWriterFrame> wf;
  for (const FrameArt& f : frames) pixels.push_back(ToIndexed(f.pic));
  for (size_t i = 0; i < frames.size(); ++i)
    wf.push_back({frames[i].pic.w, frames[i].pic.h, frames[i].hx, frames[i].hy, 0, pixels[i].data(), false});
  SpriteWriterOptions o;
  o.packing = packing;
  o.palettes = CommonPalette().data();
  o.paletteCount = 1;
  std::vector<int> ws, hs;
  for (const FrameArt& f : frames) ws.push_back(f.pic.w), hs.push_back(f.pic.h);
  SheetIndexed(what, pixels, ws, hs);
  std::vector<uint8_t> out;
  if (!SpriteWrite(wf.data(), int32_t(wf.size()), o, &out)) Fail(what, "the sprite writer refused the frames");
  return out;
}

std::vector<uint8_t> EncodeSpriteIndexed(const std::string& what, const std::vector<std::vector<uint8_t>>& frames, int w,
                                         int h, int hx, int hy, int packing) {
  std::vector<SpriteWriterFrame> wf;
  for (const auto& f : frames) wf.push_back({w, h, hx, hy, 0, f.data(), false});
  SheetIndexed(what, frames, std::vector<int>(frames.size(), w), std::vector<int>(frames.size(), h));
  SpriteWriterOptions o;
  o.packing = packing;
  o.palettes = CommonPalette().data();
  o.paletteCount = 1;
  std::vector<uint8_t> out;
  if (!SpriteWrite(wf.data(), int32_t(wf.size()), o, &out)) Fail(what, "the sprite writer refused the frames");
  return out;
}

void BuildSprites(const std::string& src, Output& out) {
  std::map<std::string, bool> listed;
  for (const SpriteListEntry& e : SpriteListTable) listed[e.name] = false;
  for (const Line& l : ReadLines(src, "sprites.txt")) {
    // FILE KIND WIDTH HEIGHT COLSxROWS HUE SHAPE [TEXT]
    l.NeedWords(7);
    SetSpec s;
    s.line = l;
    s.file = l.words[0];
    s.kind = l.words[1];
    s.w = l.Int(2);
    s.h = l.Int(3);
    const std::string& layout = l.words[4];
    size_t x = layout.find('x');
    char* end = nullptr;
    s.cols = int(std::strtol(layout.c_str(), &end, 10));
    s.rows = x == std::string::npos ? 1 : int(std::strtol(layout.c_str() + x + 1, nullptr, 10));
    if (s.cols < 1 || s.rows < 1 || s.cols * s.rows > 1024) Fail(l.Where(), "bad frame layout '" + layout + "'");
    s.hue = float(l.Number(5));
    s.shape = l.Int(6);
    if (l.words.size() > 7) s.text = l.words[7];
    if (s.w < 1 || s.h < 1 || s.w > 1024 || s.h > 1024) Fail(l.Where(), "bad frame size");
    int count = s.cols * s.rows;
    // Units shift their frame by a bank offset of up to six: spare frames.
    if (s.kind == "ship" && s.rows > 1) count += 6;
    std::vector<FrameArt> frames;
    for (int f = 0; f < count; ++f) frames.push_back(PaintFrame(s, f));
    out.Add(s.file, EncodeSprite(s.file, frames, FramePackingRdc));
    if (listed.count(s.file)) listed[s.file] = true;
  }
  for (const auto& [name, made] : listed)
    if (!made) Fail(src + "/sprites.txt", "no row for " + name);
}

}  // namespace mkdata
