// kestro-decode IN OUT [--wac] [--f32]: decodes an MPEG audio stream (or a
// scrambled ".WAC" sound with --wac) to raw interleaved little-endian PCM:
// signed 16-bit without dither, or 32-bit float with --f32.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/mpeg/decoder.h"

namespace {

int16_t ToPcm16(float v) {
  double x = std::floor(double(v) * 32768.0 + 0.5);
  if (!(x == x)) return 0;
  if (x < -32768.0) return -32768;
  if (x > 32767.0) return 32767;
  return int16_t(x);
}

void Usage() { std::fputs("usage: kestro-decode IN OUT [--wac] [--f32]\n", stderr); }

}  // namespace

int main(int argc, char** argv) {
  const char* in = nullptr;
  const char* out = nullptr;
  bool wac = false, f32 = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wac") == 0) wac = true;
    else if (std::strcmp(argv[i], "--f32") == 0) f32 = true;
    else if (!in) in = argv[i];
    else if (!out) out = argv[i];
    else {
      Usage();
      return 2;
    }
  }
  if (!in || !out) {
    Usage();
    return 2;
  }
  MpegDecoder& dec = MpegDecoderInstance();
  if (!(wac ? dec.Open(in) : dec.OpenPlain(in))) {
    std::fprintf(stderr, "kestro-decode: %s: no MPEG audio frame found\n", in);
    return 1;
  }
  MpegStreamInfo info{};
  dec.GetInfo(&info);
  FILE* fo = std::fopen(out, "wb");
  if (!fo) {
    std::fprintf(stderr, "kestro-decode: cannot write %s\n", out);
    dec.Close();
    return 1;
  }
  static float frame[MpegMaxFrameFloats];
  bool writeOk = true;
  for (;;) {
    int bytes = dec.DecodeFrame(frame);
    if (bytes <= 0) break;
    size_t n = size_t(bytes) / 4;
    if (f32) {
      unsigned char buf[4 * MpegMaxFrameFloats];
      for (size_t i = 0; i < n; ++i) {
        uint32_t u;
        std::memcpy(&u, &frame[i], 4);
        for (int b = 0; b < 4; ++b) buf[4 * i + b] = (unsigned char)(u >> (8 * b));
      }
      writeOk = writeOk && std::fwrite(buf, 4, n, fo) == n;
    } else {
      unsigned char buf[2 * MpegMaxFrameFloats];
      for (size_t i = 0; i < n; ++i) {
        uint16_t u = uint16_t(ToPcm16(frame[i]));
        buf[2 * i] = (unsigned char)(u & 0xFF);
        buf[2 * i + 1] = (unsigned char)(u >> 8);
      }
      writeOk = writeOk && std::fwrite(buf, 2, n, fo) == n;
    }
  }
  uint32_t frames = dec.FramesDecoded();
  dec.Close();
  if (std::fclose(fo) != 0) writeOk = false;
  std::fprintf(stderr, "rate %d channels %d layer %d version %s frames %u\n", info.rate, info.channels, info.layer,
               info.version ? "MPEG-1" : "MPEG-2", frames);
  if (!writeOk) {
    std::fprintf(stderr, "kestro-decode: write to %s failed\n", out);
    return 1;
  }
  if (frames == 0) {
    std::fprintf(stderr, "kestro-decode: %s: no frame could be decoded\n", in);
    return 1;
  }
  return 0;
}
