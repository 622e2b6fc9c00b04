#include "display/camera.h"

#include <cstring>

#include "core/resfile.h"

namespace {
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
  if (got != sizeof(CameraRecord)) return 0;
  return MagicOk(record);
}
