#include "audio/wac_sound.h"

#include <cmath>
#include <cstring>

#include "audio/mpeg/decoder.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/resfile.h"

namespace {

struct WacLoaderState {
  DitherGenerator generator = nullptr;
  float frameFloats[16384];
  int16_t frameSamples[16384];
};
WacLoaderState g_wac;

int16_t Saturate(double t) {
  if (!(t == t)) return 0;
  if (t >= 32767.0) return 32767;
  if (t <= -32768.0) return -32768;
  return int16_t(std::floor(t));
}

}  // namespace

void WacSetDitherGenerator(DitherGenerator generator) { g_wac.generator = generator; }

void WacLoaderReset() {
  g_wac.generator = nullptr;
}

double DitherRandom() {
  int r = g_wac.generator ? g_wac.generator() : int(CrtRand());
  return double(float(r) * 3.0518509e-5f);
}

// The block loop below is written for the vectoriser, which -O2 keeps weak.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("O3")
#endif
void PcmConvertFloat(int16_t* out, const float* in, uint32_t count, int /*stereo*/, double amplitude) {
  // Interleaved channels are treated sample by sample, left then right, so
  // mono and stereo take the same path.
  if (g_wac.generator) {
    for (uint32_t i = 0; i < count; ++i) {
      float r1 = float(DitherRandom());
      double r2 = DitherRandom();
      double d = amplitude * (double(r1) + r2 - 1.0);
      // floor(x + d + 0.5): the nearest integer, halves going up.
      out[i] = Saturate(double(in[i]) + d + 0.5);
    }
    return;
  }
  // The usual generator, drawn in blocks: the same values in the same order
  // without a call per draw, which made this loop a quarter of the time it
  // takes to load every sound at start-up.
  constexpr uint32_t kBlock = 1024;
  int32_t draws[2 * kBlock];
  for (uint32_t at = 0; at < count; at += kBlock) {
    const uint32_t n = count - at < kBlock ? count - at : kBlock;
    CrtRandFill(draws, 2 * n);
    for (uint32_t i = 0; i < n; ++i) {
      const double r1 = double(float(draws[2 * i]) * 3.0518509e-5f);
      const double r2 = double(float(draws[2 * i + 1]) * 3.0518509e-5f);
      double t = double(in[at + i]) + amplitude * (r1 + r2 - 1.0) + 0.5;
      // Clamped first, so the conversion below is always in range; written
      // without branches so that the loop runs on vectors.
      const bool nan = !(t == t);
      t = t < -32768.0 ? -32768.0 : t;
      t = t > 32767.0 ? 32767.0 : t;
      t = nan ? 0.0 : t;
      const int32_t k = int32_t(t);  // toward zero; floor is one lower below zero
      out[at + i] = int16_t(k - (double(k) > t ? 1 : 0));
    }
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

void PcmSoundFree(PcmSound* sound) {
  if (!sound) return;
  MemFree(sound->pcm);
  std::memset(sound, 0, sizeof *sound);
}

int WacLoad(const char* name, PcmSound* out, int halfRate) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!MpegDecoderOpen(name)) return 0;
  MpegStreamInfo info{};
  MpegDecoderGetInfo(&info);
  out->rate = halfRate ? info.rate / 2 : info.rate;
  out->channels = info.channels;
  out->mode = info.mode;
  out->layer = info.layer;
  out->version = info.version;
  out->bitrateIndex = info.bitrateIndex;
  out->frameSize = info.frameSize;
  out->durationMs = info.durationMs;
  double samples = std::trunc(double(out->rate) * out->durationMs * double(out->channels) * 0.001);
  double bytes = 2.0 * samples + 128.0;
  // A size the heap cannot give is a failed load, not a wrapped count.
  if (!(bytes > 0.0 && bytes < 2147483648.0)) {
    MpegDecoderClose();
    std::memset(out, 0, sizeof *out);
    return 0;
  }
  out->byteSize = uint32_t(bytes);
  out->pcm = static_cast<int16_t*>(MemAlloc(out->byteSize));
  if (!out->pcm) {
    MpegDecoderClose();
    std::memset(out, 0, sizeof *out);
    return 0;
  }
  uint32_t limit = out->byteSize / 2, stored = 0;
  // What decoding does not reach stays silent; the rest is written once.
  auto silenceRest = [&] {
    std::memset(reinterpret_cast<uint8_t*>(out->pcm) + 2 * size_t(stored), 0, out->byteSize - 2 * size_t(stored));
  };
  float* f = g_wac.frameFloats;
  for (;;) {
    int n = MpegDecoderDecodeFrame(f);
    if (n <= 0) break;
    uint32_t count = uint32_t(n) / 4;
    if (!halfRate) {
      for (uint32_t i = 0; i < count; ++i) f[i] *= 32768.0f;
    } else if (out->channels == 2) {
      uint32_t pairs = count / 4;
      for (uint32_t k = 0; k < pairs; ++k) {
        float l = (f[4 * k] + f[4 * k + 2]) * 32768.0f;
        float r = (f[4 * k + 1] + f[4 * k + 3]) * 32768.0f;
        f[2 * k] = l;
        f[2 * k + 1] = r;
      }
      count = pairs * 2;
    } else {
      uint32_t half = count / 2;
      for (uint32_t k = 0; k < half; ++k) f[k] = (f[2 * k] + f[2 * k + 1]) * 32768.0f;
      count = half;
    }
    PcmConvertFloat(g_wac.frameSamples, f, count, out->channels == 2, 1.0);
    for (uint32_t i = 0; i < count; ++i) {
      out->pcm[stored++] = g_wac.frameSamples[i];
      if (stored == limit) {
        silenceRest();
        MpegDecoderClose();
        return 0;
      }
    }
  }
  silenceRest();
  uint32_t frames = MpegDecoderView().FramesDecoded();
  MpegDecoderClose();
  if (frames == 0) {
    // Frames were found but none could be decoded: nothing to play.
    PcmSoundFree(out);
    return 0;
  }
  return 1;
}
