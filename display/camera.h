// The play table's camera record ("CAMERA" files): focal lengths, centre,
// the view matrix and the depth range the projection maps to layers.
#pragma once
#include <cstdint>

struct CameraRecord {
  char magic[16];  // "CAMERA" and NUL bytes
  float fx, fy;
  float cx, cy;  // screen pixels
  // (m0, m1, m2) multiplies x, (m3, m4, m5) y, (m6, m7, m8) z; (m9, m10, m11)
  // is the translation.
  float m[12];
  float unused;
  float farDepth;
  float nearDepth;
};
static_assert(sizeof(CameraRecord) == 92);

struct WorldPoint {
  float x, y, z;
};

// Screen position and depth of a world point; a point that is not in front
// of the camera gets (-100, -110) and depth -120. The screen x offset is the
// float bound by CameraBindScreenXOffset (a gameplay tunable), 0 when unbound.
void CameraProjectPoint(const WorldPoint& p, const CameraRecord& camera, int32_t* screenX, int32_t* screenY,
                        int32_t* depth);
// A second copy of the projection that nothing calls.
void CameraProjectTwin(const WorldPoint& p, const CameraRecord& camera, int32_t* screenX, int32_t* screenY,
                       int32_t* depth);
// The projection reads the offset through this pointer every call, so a
// tunables file read later takes effect at once.
void CameraBindScreenXOffset(const float* offset);

inline constexpr const char* PlayCameraFile = "RES\\Z\\P_FIELD.ZCA";

// Reads the 92 bytes into the record; 1 when all were read and the magic is
// "CAMERA". The record stays filled when the magic is wrong.
int CameraLoad(const char* name, CameraRecord* record);
// The same from bytes in memory.
int CameraParse(const uint8_t* bytes, uint32_t length, CameraRecord* record);
