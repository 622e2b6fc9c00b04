// The full-screen JPEG pictures (title, start-up, menu, mission complete,
// briefing, game over and the nine play-table backgrounds) and the SPR24
// picture strips of the menus, the wave-select screen and the loading
// picture, all titled with real text. data/pictures.txt holds their words,
// colours and places.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "display/camera.h"
#include "game/game_flow.h"
#include "tools/mkdata/glyphs.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

CameraRecord MakeCamera(const std::string& src);

namespace {

constexpr int W = 800, H = 600;
// The strips' transparent colour: a scaled strip blends its edge pixels
// with their transparent neighbours, so the key is the dark night blue the
// pictures stand on, not a colour that would fringe them.
constexpr uint8_t KeyR = 12, KeyG = 12, KeyB = 30;
constexpr uint32_t KeyColour = uint32_t(KeyR) << 16 | uint32_t(KeyG) << 8 | KeyB;

// Compresses w * h RGB triples, rows packed without padding, to a JPEG in memory. The standard
// libjpeg error handler is installed, so a library error prints a message and ends the process
// instead of returning.
std::vector<uint8_t> JpegBytes(int w, int h, const std::vector<uint8_t>& rgb, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates and grows the memory itself; mem and size are
  // final only after jpeg_finish_compress, and the buffer is then ours to free.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that must be set before this call, and the quality
  // after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(c.next_scanline) * w * 3);
    // Writing a row advances next_scanline, which is what ends the loop.
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// The pixels the game's decoder (libjpeg with its defaults) gets back.
std::vector<uint8_t> JpegRgb(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> rgb(size_t(d.output_width) * d.output_height * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rgb.data() + size_t(d.output_scanline) * d.output_width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rgb;
}

// A raw SPR24 strip: frames of one size, key colour transparent.
std::vector<uint8_t> Spr24(int w, int h, int x, int y, const std::vector<std::vector<uint8_t>>& frames) {
  // A zeroed 312-byte header of little-endian fields, then the frames back to back. Each frame
  // must be exactly w * h * 3 bytes, since nothing here checks it and no frame offsets are stored.
  // Four 260 x 44 frames take 34320 bytes each, 137592 with the header.
  std::vector<uint8_t> out(312, 0);
  std::memcpy(out.data(), "SPR24", 5);
  PutU32At(out, 8, 1);
  PutU32At(out, 12, 24);
  PutU32At(out, 16, 1);
  PutU32At(out, 20, 1);
  PutU32At(out, 24, uint32_t(w));
  PutU32At(out, 28, uint32_t(h));
  PutU32At(out, 32, uint32_t(x));
  PutU32At(out, 36, uint32_t(y));
  PutU32At(out, 40, uint32_t(frames.size()));
  PutU32At(out, 44, 0);
  PutU32At(out, 48, KeyColour);
  for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// Opaque pixels never take the key colour by chance; transparent ones are it.
std::vector<uint8_t> KeyedRgb(const Picture& p) {
  std::vector<uint8_t> rgb(size_t(p.w) * p.h * 3);
  for (size_t i = 0, n = size_t(p.w) * p.h; i < n; ++i) {
    const float* s = &p.px[i * 4];
    if (s[3] < 0.5f) {
      rgb[i * 3] = KeyR, rgb[i * 3 + 1] = KeyG, rgb[i * 3 + 2] = KeyB;
      continue;
    }
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = uint8_t(std::min(255.0f, std::max(0.0f, s[c])) + 0.5f);
    if (rgb[i * 3] == KeyR && rgb[i * 3 + 1] == KeyG && rgb[i * 3 + 2] == KeyB) ++rgb[i * 3 + 2];
  }
  return rgb;
}

// A small deterministic generator for stars and dust.
struct Lcg {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the result is at least 0 and always below 1.
    return float(s >> 8) / 16777216.0f;
  }
};

// Overwrites every pixel with an opaque gradient, then adds five soft clouds and 260 stars. The
// same seed gives the same picture, and every draw moves the sequence on, so adding or reordering
// a Next() call changes everything drawn after it.
void Backdrop(Picture& p, float hue, uint32_t seed) {
  Rgb top = Hue(hue, 0.7f, 40), bottom = Hue(hue + 40, 0.8f, 12);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      Rgb c = Mix(top, bottom, float(y) / float(p.h));
      float* d = p.At(x, y);
      d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 1;
    }
  Lcg r{seed};
  for (int i = 0; i < 5; ++i) {
    float x = r.Next() * p.w, y = r.Next() * p.h, rad = 80 + r.Next() * 160;
    // The glow reaches 1.2 * rad from the centre but the area ends near rad. What is cut off has
    // an alpha of about 0.18 * 0.2 * 0.2 = 0.007 at most, too faint to leave a visible edge.
    Glow(p, Circle(x, y, rad * 0.2f), Hue(hue + r.Next() * 80 - 40, 0.7f, 120), rad, 0.18f, Around(x, y, rad));
  }
  for (int i = 0; i < 260; ++i) {
    float x = r.Next() * p.w, y = r.Next() * p.h, b = r.Next();
    // One random number drives whiteness, size and strength, so bright stars are also the larger
    // ones. The widest reach is 0.3 + 2.8 pixels, which the padding of Around still covers.
    Glow(p, Circle(x, y, 0.3f), Mix({180, 190, 255}, {255, 255, 255}, b), 1.0f + b * 1.8f, 0.4f + 0.6f * b, Around(x, y, 3));
  }
}

void CentredText(Picture& p, Face face, int size, const std::string& text, float cy, Rgb top, Rgb bottom) {
  GlyphRun run = RenderText(face, size, text);
  DrawText(p, run, int(p.w * 0.5f - run.w * 0.5f), int(cy - run.h * 0.5f), top, bottom, size / 18.0f + 1, size / 16.0f + 1);
}

// The cast to int rounds negative values towards zero, -3.7 to -3; the extra 2 and 3 pixels absorb
// that and the soft edge.
Area AroundSegment(float x1, float y1, float x2, float y2, float r) {
  return {int(std::min(x1, x2) - r) - 2, int(std::min(y1, y2) - r) - 2, int(std::max(x1, x2) + r) + 3, int(std::max(y1, y2) + r) + 3};
}

struct PlanePoint {
  float x, y;
};
// Takes table coordinates to the screen. Two linear maps lead to world units, x 24..933 to
// -906.215..788.68 and y -669..1261 to 3034.822..-566.636, so y changes direction; height is fixed
// at 20. The point is then multiplied as a row vector by the camera matrix, whose last three
// values are the translation, and divided by depth. Points must lie in front of the camera, as zc
// is the divisor.
PlanePoint Project(const CameraRecord& cam, float px, float py) {
  const float sx = (788.68f + 906.215f) / (933.0f - 24.0f), sy = (-566.636f - 3034.822f) / (1261.0f + 669.0f);
  float wx = (px - 24.0f) * sx - 906.215f, wy = (py + 669.0f) * sy + 3034.822f, wz = 20.0f;
  const float* m = cam.m;
  float xc = wx * m[0] + wy * m[3] + wz * m[6] + m[9], yc = wx * m[1] + wy * m[4] + wz * m[7] + m[10],
        zc = wx * m[2] + wy * m[5] + wz * m[8] + m[11];
  return {xc * cam.fx / zc + cam.cx, yc * cam.fy / zc + cam.cy};
}

// A play-table background: the backdrop with the table's surface drawn in
// the camera's perspective, its grid and rails.
void Table(Picture& p, const CameraRecord& cam, float hue) {
  const float x1 = 24, x2 = 933, y1 = 80, y2 = 1190;
  // Corners in order: top left, top right, bottom right, bottom left. Perspective keeps straight
  // lines straight, so projecting end points is enough here and for the grid below. The surface
  // extends 30 units past the grid on three sides but not at y2.
  PlanePoint a = Project(cam, x1 - 30, y1 - 30), b = Project(cam, x2 + 30, y1 - 30), c = Project(cam, x2 + 30, y2),
             d = Project(cam, x1 - 30, y2);
  Sdf surface = Polygon({a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y});
  Picture layer(p.w, p.h);
  // Ambient 1 with no bevel, gloss or outline makes the light factor exactly 1, giving a flat
  // fill.
  FillShape(layer, surface, Hue(hue, 0.5f, 60), {0, 1, 0, 0},
            {int(std::min(a.x, d.x)) - 2, int(std::min(a.y, b.y)) - 2, int(std::max(b.x, c.x)) + 3, int(std::max(c.y, d.y)) + 3});
  // FillShape has no opacity setting, so the surface is painted on its own layer and thinned
  // there. Its smooth edges keep their proportion: coverage 0.5 becomes 0.36.
  for (size_t i = 0; i < layer.px.size(); i += 4) layer.px[i + 3] *= 0.72f;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.Blend(x, y, {layer.At(x, y)[0], layer.At(x, y)[1], layer.At(x, y)[2]}, layer.At(x, y)[3]);
  Rgb line = Hue(hue + 20, 0.6f, 150);
  for (int i = 0; i <= 10; ++i) {
    // Lines are evenly spaced on the table, not on screen; projecting them afterwards produces the
    // foreshortening.
    float px = x1 + (x2 - x1) * i / 10.0f;
    PlanePoint s = Project(cam, px, y1), e = Project(cam, px, y2);
    Glow(p, Segment(s.x, s.y, e.x, e.y, 0.3f), line, 1.5f, 0.35f, AroundSegment(s.x, s.y, e.x, e.y, 2));
  }
  for (int i = 0; i <= 12; ++i) {
    float py = y1 + (y2 - y1) * i / 12.0f;
    PlanePoint s = Project(cam, x1, py), e = Project(cam, x2, py);
    Glow(p, Segment(s.x, s.y, e.x, e.y, 0.3f), line, 1.5f, 0.35f, AroundSegment(s.x, s.y, e.x, e.y, 2));
  }
  Rgb rail = Hue(hue - 10, 0.8f, 230);
  // Left, right and top sides; the side between c and d stays open. Drawn after the grid, so the
  // rails lie over it.
  for (auto [u, v] : {std::pair{a, d}, std::pair{b, c}, std::pair{a, b}}) {
    FillShape(p, Segment(u.x, u.y, v.x, v.y, 3.5f), rail, {3, 0.4f, 0.6f, 1}, AroundSegment(u.x, u.y, v.x, v.y, 5));
    Glow(p, Segment(u.x, u.y, v.x, v.y, 1), Hue(hue, 0.5f, 255), 6, 0.25f, AroundSegment(u.x, u.y, v.x, v.y, 8));
  }
}

// A button plate with its label in one of four states.
Picture Button(int w, int h, const std::string& label, float hue, int state, int textSize) {
  Picture p(w, h);
  float light = state == 0 ? 0.75f : state == 1 ? 1.0f : state == 2 ? 0.6f : 0.95f;
  Rgb plate = Scale(Hue(hue, 0.75f, 200), light);
  FillShape(p, Box(w * 0.5f, h * 0.5f + (state == 2 ? 1 : 0), w * 0.5f - 3, h * 0.5f - 3, h * 0.35f), plate, {h * 0.3f, 0.45f, 0.4f, 1.5f});
  // One box cut out of a larger one leaves a ring 3 pixels wide along the straight sides.
  if (state == 3) Glow(p, Subtract(Box(w * 0.5f, h * 0.5f, w * 0.5f - 2, h * 0.5f - 2, h * 0.35f), Box(w * 0.5f, h * 0.5f, w * 0.5f - 5, h * 0.5f - 5, h * 0.3f)), {255, 255, 200}, 2, 0.9f);
  GlyphRun run = RenderText(Face::SansBold, textSize, label);
  Rgb top = state == 1 || state == 3 ? Rgb{255, 255, 210} : Rgb{240, 240, 250};
  DrawText(p, run, int(w * 0.5f - run.w * 0.5f), int(h * 0.5f - run.h * 0.5f + (state == 2 ? 1 : 0)), top, Scale(top, 0.8f), 1.2f, 0);
  return p;
}

constexpr int ThumbW = 190, ThumbH = 150;

Picture Thumbnail(const Picture& full, int wave, float hue, bool locked) {
  const int tw = ThumbW, th = ThumbH;
  Picture p(tw, th);
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      float* d = p.At(x, y);
      const float* s = full.At(int(float(x) * W / tw), int(float(y) * H / th));
      float k = locked ? 0.35f : 1.0f;
      d[0] = s[0] * k, d[1] = s[1] * k, d[2] = s[2] * k, d[3] = 1;
    }
  FillShape(p, Subtract(Box(tw * 0.5f, th * 0.5f, tw * 0.5f, th * 0.5f, 8), Box(tw * 0.5f, th * 0.5f, tw * 0.5f - 4, th * 0.5f - 4, 6)),
            locked ? Rgb{90, 90, 100} : Hue(hue, 0.6f, 230), {3, 0.5f, 0.5f, 0});
  GlyphRun run = RenderText(Face::SansBold, 26, "WAVE " + std::to_string(wave));
  DrawText(p, run, int(tw * 0.5f - run.w * 0.5f), 12, {255, 255, 255}, {220, 220, 200}, 1.5f, 2);
  if (locked) {
    GlyphRun l = RenderText(Face::SansBold, 18, "LOCKED");
    DrawText(p, l, int(tw * 0.5f - l.w * 0.5f), th - 36, {200, 200, 210}, {150, 150, 160}, 1, 0);
  }
  for (size_t i = 3; i < p.px.size(); i += 4) p.px[i] = 1;  // thumbnails are opaque
  return p;
}

// The wave-select screen is the menu picture with the panel and the
// thumbnails stamped over it. Wherever the menu's title changed the decoded
// picture and no thumbnail covers it, the panel carries the untitled
// picture's own pixels, so no part of the title shows between the
// thumbnails; a title that reaches where the panel cannot stops the build.
void WavePanel(const Line& l, const std::vector<uint8_t>& menu, const std::vector<uint8_t>& untitled, Output& out) {
  const int px = l.Int(2), py = l.Int(3);
  // A strip scaled to another screen keeps a transparent rim of a pixel or
  // so: only what lies well inside a thumbnail is covered at every size.
  const int rim = 3;
  auto covered = [](int x, int y) {
    for (int i = 0; i < WaveButtonCount; ++i) {
      const WaveButton& b = WaveButtonTableView()[i];
      if (x >= b.x + rim && x < b.x + ThumbW - rim && y >= b.y + rim && y < b.y + ThumbH - rim) return true;
    }
    return false;
  };
  auto differs = [&](int x, int y) {
    const size_t i = (size_t(y) * W + x) * 3;
    return menu[i] != untitled[i] || menu[i + 1] != untitled[i + 1] || menu[i + 2] != untitled[i + 2];
  };
  int pw = 366, ph = 44;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!differs(x, y) || covered(x, y)) continue;
      if (x < px + rim || y < py + rim)
        Fail(l.Where(), "the menu picture's title shows beside the wave panel at " + std::to_string(x) + ", " +
                            std::to_string(y));
      pw = std::max(pw, x - px + 1 + rim), ph = std::max(ph, y - py + 1 + rim);
    }
  Picture p(pw, ph);
  for (int y = 0; y < ph && py + y < H; ++y)
    for (int x = 0; x < pw && px + x < W; ++x) {
      if (!differs(px + x, py + y) || covered(px + x, py + y)) continue;
      const uint8_t* s = &untitled[(size_t(py + y) * W + px + x) * 3];
      float* d = p.At(x, y);
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 1;
    }
  GlyphRun run = RenderText(Face::SerifBold, 34, l.words[4]);
  DrawText(p, run, int(183 - run.w * 0.5f), int(22 - run.h * 0.5f), {255, 255, 255}, {200, 210, 255}, 2, 2);
  out.Add(l.words[1], Spr24(pw, ph, px, py, {KeyedRgb(p)}));
}

}  // namespace

namespace {

// pictures.txt, read once.
struct PictureSources {
  std::map<std::string, Line> words;
  std::vector<float> waveHues;
  std::vector<Line> mainItems, pauseItems, skills;
  std::string src;
  const Line& Need(const std::string& k, size_t n) const {
    auto it = words.find(k);
    if (it == words.end()) Fail(src + "/pictures.txt", "missing line '" + k + "'");
    it->second.NeedWords(n);
    return it->second;
  }
};

PictureSources ReadPictureSources(const std::string& src) {
  PictureSources ps;
  ps.src = src;
  for (const Line& l : ReadLines(src, "pictures.txt")) {
    const std::string& k = l.Word(0);
    if (k == "wave") {
      ps.waveHues.push_back(float(l.Number(1)));
    } else if (k == "main" || k == "pause" || k == "skill") {
      l.NeedWords(5);  // FILE X Y LABEL
      (k == "main" ? ps.mainItems : k == "pause" ? ps.pauseItems : ps.skills).push_back(l);
    } else {
      ps.words[k] = l;
    }
  }
  if (ps.waveHues.size() != 9) Fail(src + "/pictures.txt", "needs nine 'wave HUE' lines");
  if (ps.skills.size() != 5) Fail(src + "/pictures.txt", "needs five 'skill' lines");
  return ps;
}

// The full-screen pictures as JPEG files, painted once: the palette is
// chosen from them before anything is drawn in it.
struct FullPictures {
  std::map<std::string, std::vector<uint8_t>> jpegs;
  std::vector<uint8_t> menuUntitledJpeg;  // the wave-select screen covers the difference
  std::vector<Picture> backgrounds;
};

const FullPictures& PaintFullPictures(const PictureSources& ps) {
  static std::map<std::string, FullPictures> painted;
  auto found = painted.find(ps.src);
  if (found != painted.end()) return found->second;
  FullPictures& fp = painted[ps.src];
  CameraRecord cam = MakeCamera(ps.src);
  struct Full {
    const char* key;
    const char* file;
  };
  const Full fulls[] = {{"title", "RES\\TGA\\TITLE.JPG"},       {"flyer", "RES\\TGA\\FLYER.JPG"},
                        {"menu", "RES\\TGA\\MENU.JPG"},         {"missionc", "RES\\TGA\\MISSIONC.JPG"},
                        {"missionb", "RES\\TGA\\MISSIONB.JPG"}, {"gameover", "RES\\TGA\\GAMEOVER.JPG"}};
  uint32_t seed = 1;
  for (const Full& f : fulls) {
    const Line& l = ps.Need(f.key, 4);  // KEY HUE "BIG TEXT" "small text"
    Picture p(W, H);
    float hue = float(l.Number(1));
    Backdrop(p, hue, seed++);
    // The menu draws its buttons over the menu and start-up pictures from
    // y 190 down: their titles stay above, their small line below.
    const std::string key = f.key;
    const bool underMenu = key == "menu" || key == "flyer";
    float bigY = underMenu ? 110 : 250;
    CentredText(p, Face::Sans, 22, l.words[3], underMenu ? 585 : bigY + 100, {220, 225, 240}, {180, 185, 210});
    if (key == "menu") fp.menuUntitledJpeg = JpegBytes(W, H, ToRgb(p), 90);
    CentredText(p, Face::SerifBold, key == "title" ? 120 : underMenu ? 72 : 84, l.words[2], bigY, Hue(hue + 180, 0.25f, 255),
                Hue(hue + 200, 0.7f, 210));
    std::vector<uint8_t> rgb = ToRgb(p);
    SheetRgb(f.file, W, H, rgb);
    fp.jpegs[f.file] = JpegBytes(W, H, rgb, 90);
  }
  for (int i = 0; i < 9; ++i) {
    fp.backgrounds.emplace_back(W, H);
    Picture& p = fp.backgrounds.back();
    Backdrop(p, ps.waveHues[i], 100u + uint32_t(i));
    Table(p, cam, ps.waveHues[i]);
    char name[32];
    std::snprintf(name, sizeof name, "RES\\TGA\\BCKG_%d.JPG", i + 1);
    std::vector<uint8_t> rgb = ToRgb(p);
    SheetRgb(name, W, H, rgb);
    fp.jpegs[name] = JpegBytes(W, H, rgb, 88);
  }
  return fp;
}

}  // namespace

std::vector<uint32_t> PictureColourCells(const std::string& src) {
  std::vector<uint32_t> cells(32 * 32 * 32, 0);
  for (const auto& [name, jpeg] : PaintFullPictures(ReadPictureSources(src)).jpegs) {
    const std::vector<uint8_t> rgb = JpegRgb(jpeg);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) ++cells[size_t(rgb[i] >> 3) * 1024 + (rgb[i + 1] >> 3) * 32 + (rgb[i + 2] >> 3)];
  }
  return cells;
}

void BuildPictures(const std::string& src, Output& out) {
  const PictureSources ps = ReadPictureSources(src);
  const FullPictures& fp = PaintFullPictures(ps);
  for (const auto& [name, jpeg] : fp.jpegs) out.Add(name, jpeg);
  const std::vector<Picture>& backgrounds = fp.backgrounds;
  const std::vector<float>& waveHues = ps.waveHues;
  auto need = [&](const std::string& k, size_t n) -> const Line& { return ps.Need(k, n); };
  const std::vector<Line>&mainItems = ps.mainItems, &pauseItems = ps.pauseItems, &skills = ps.skills;

  // Menu items: normal, under the mouse, pressed, focused.
  const float menuHue = float(need("menuhue", 2).Number(1));
  auto items = [&](const std::vector<Line>& list, int w, int h) {
    for (const Line& l : list) {
      std::vector<std::vector<uint8_t>> frames;
      for (int s = 0; s < 4; ++s) frames.push_back(KeyedRgb(Button(w, h, l.words[4], menuHue, s, 24)));
      out.Add(l.words[1], Spr24(w, h, l.Int(2), l.Int(3), frames));
    }
  };
  items(mainItems, 260, 44);
  items(pauseItems, 260, 44);
  {
    const Line& l = need("pausetitle", 5);  // pausetitle FILE X Y TEXT
    Picture p(300, 60);
    GlyphRun run = RenderText(Face::SerifBold, 40, l.words[4]);
    DrawText(p, run, int(150 - run.w * 0.5f), int(30 - run.h * 0.5f), {255, 245, 200}, {230, 180, 90}, 2, 2);
    out.Add(l.words[1], Spr24(300, 60, l.Int(2), l.Int(3), {KeyedRgb(p)}));
  }
  {
    const Line& l = need("wavepanel", 5);
    WavePanel(l, JpegRgb(fp.jpegs.at("RES\\TGA\\MENU.JPG")), JpegRgb(fp.menuUntitledJpeg), out);
  }
  {
    const Line& l = need("loading", 5);
    std::vector<std::vector<uint8_t>> frames;
    for (int s = 0; s < 3; ++s) {
      Picture p(220, 40);
      GlyphRun run = RenderText(Face::SansBold, 26, l.words[4]);
      Rgb c = s == 0 ? Rgb{220, 220, 230} : s == 1 ? Rgb{255, 240, 150} : Rgb{150, 200, 255};
      DrawText(p, run, int(110 - run.w * 0.5f), int(20 - run.h * 0.5f), c, Scale(c, 0.8f), 1.5f, 2);
      frames.push_back(KeyedRgb(p));
    }
    out.Add(l.words[1], Spr24(220, 40, l.Int(2), l.Int(3), frames));
  }
  // Wave thumbnails: unlocked, locked. Their place comes from the game's table.
  for (int i = 0; i < 9; ++i) {
    std::vector<std::vector<uint8_t>> frames = {KeyedRgb(Thumbnail(backgrounds[i], i + 1, waveHues[i], false)),
                                                KeyedRgb(Thumbnail(backgrounds[i], i + 1, waveHues[i], true))};
    char name[32];
    std::snprintf(name, sizeof name, "RES\\UI\\WAVE_%d.J24", i + 1);
    SheetRgb(name, ThumbW, ThumbH, frames[0]);
    out.Add(name, Spr24(ThumbW, ThumbH, 0, 0, frames));
  }
  // Skill buttons: normal, (unused), chosen.
  for (const Line& l : skills) {
    std::vector<std::vector<uint8_t>> frames;
    for (int s : {0, 1, 3}) frames.push_back(KeyedRgb(Button(108, 40, l.words[4], menuHue + 30, s, 16)));
    out.Add(l.words[1], Spr24(108, 40, l.Int(2), l.Int(3), frames));
  }
}

}  // namespace mkdata
