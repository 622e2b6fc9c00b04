/*
 * Projects world points to screen positions with a camera record, and fills such a record from a
 * file or from memory. Both loaders copy the 92 bytes first and test the magic afterwards. The
 * projection shares one piece of state, the bound pointer to the horizontal offset, which is not
 * owned here and must stay valid while bound.
 */
#include "display/camera.h"

#include <cstring>

#include "core/numeric.h"
#include "core/resfile.h"

namespace {
const float* g_screenXOffset = nullptr;

void Project(const WorldPoint& p, const CameraRecord& c, int32_t* sx, int32_t* sy, int32_t* depth) {
  const float* m = c.m;
  float xc = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
  float yc = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
  float zc = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
  int32_t x = -100, y = -110, d = -120;
  // The camera looks down negative z. The -0.1 limit also keeps the divisions below away from
  // zero.
  if (zc < -0.1f) {
    x = SaturateToInt32(double(xc * c.fx / zc + c.cx + (g_screenXOffset ? *g_screenXOffset : 0.0f)));
    y = SaturateToInt32(double(yc * c.fy / zc + c.cy));
    // A camera whose near and far depths coincide has no depth range: every
    // point then lies on the near plane.
    float range = c.farDepth - c.nearDepth;
    // The near depth maps to 0 and the far depth to 16384: with near -1 and far -101, zc = -51
    // gives -50 * 16384 / -100 = 8192.
    d = range != 0.0f ? SaturateToInt32(double((zc - c.nearDepth) * 16384.0f / range)) : 0;
  }
  if (sx) *sx = x;
  if (sy) *sy = y;
  if (depth) *depth = d;
}

int MagicOk(const CameraRecord* r) {
  // Compared as a string: a longer word that starts with the six letters fails.
  return std::strncmp(r->magic, "CAMERA", sizeof r->magic) == 0;
}
}  // namespace

int CameraParse(const uint8_t* bytes, uint32_t length, CameraRecord* record) {
  if (!bytes || !record || length < sizeof(CameraRecord)) return 0;
  std::memcpy(record, bytes, sizeof(CameraRecord));
  return MagicOk(record);
}

int CameraLoad(const char* name, CameraRecord* record) {
  if (!name || !record) return 0;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  size_t got = ResFileRead(record, 1, sizeof(CameraRecord), &f);
  ResFileClose(&f);
  // A short read fails, but may already have overwritten part of the record.
  if (got != sizeof(CameraRecord)) return 0;
  return MagicOk(record);
}

void CameraBindScreenXOffset(const float* offset) { g_screenXOffset = offset; }

void CameraProjectPoint(const WorldPoint& p, const CameraRecord& camera, int32_t* screenX, int32_t* screenY,
                        int32_t* depth) {
  Project(p, camera, screenX, screenY, depth);
}

void CameraProjectTwin(const WorldPoint& p, const CameraRecord& camera, int32_t* screenX, int32_t* screenY,
                       int32_t* depth) {
  Project(p, camera, screenX, screenY, depth);
}
