// A ball texture from arbitrary bytes, then what the game does with it every
// frame: the palette cycle (ring built from whatever colours occur) and the
// sphere painted from it at several radii and offsets.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/ball_textures.h"
#include "display/renderer.h"
#include "display/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    ScreenSetUp(320, 200, Indexed8);
    return RendererInit() == 1;
  }();
  if (!ready) return 0;
  static const std::string path = "/tmp/kestro-fuzz-ball-texture-" + std::to_string(getpid()) + ".lsc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  BallTexturesReset();
  if (BallTextureLoad(0, path.c_str())) {
    for (int i = 0; i < 4; ++i) BallTextureCycle(0, 0.02f);
    std::vector<uint8_t> frame(64 * 64, 7), work(frame.size());
    const float offsets[3] = {0.0f, -1e6f, 3.5f};
    for (int32_t radius : {1, 31, 200})
      for (float u : offsets) {
        const BallMapBlock b{0, radius, 31, 31, u, -u, u};
        BallMapShade(64, 64, frame.data(), 0, work.data(), &b);
      }
  }
  BallTexturesReset();
  return 0;
}
