// The RIFF/WAVE reader of the sound system on arbitrary bytes, through a
// file: into a buffer and into a memory copy, a restore from the remembered
// path, and whatever loaded played for a moment on the memory sound device.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/sound_system.h"
#include "platform/headless/headless_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kestro-fuzz-wave-" + std::to_string(getpid()) + ".wav";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  HeadlessSound device;
  SoundSystemReset();
  SoundDeviceInstall(&device);
  SoundInit();
  if (SoundLoadFile(path.c_str(), 1, 0, 0)) {
    SoundLoadFile(nullptr, 1, 1, 0);
    SoundPlay3D(1, {1, 2, 3}, 10, 1);
    device.Render(64);
  }
  if (SoundLoadWave(path.c_str(), 2, 0, 1)) SoundJoin(2, 2, 3);
  SoundShutdown();
  SoundSystemReset();
  SoundDeviceInstall(nullptr);
  return 0;
}
