// kestro-decode IN OUT [--wac] [--f32]: decodes an MPEG audio stream (or a
// scrambled ".WAC" sound with --wac) to raw interleaved little-endian PCM:
// signed 16-bit without dither, or 32-bit float with --f32.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/mpeg/decoder.h"
#include "core/keys.h"
#include "core/resfile.h"
#include "platform/files.h"
#include "tools/tool_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char kUsage[] =
    "usage: kestro-decode [-v] IN OUT [--wac] [--f32]\n"
    "  Decodes the MPEG audio stream IN (Layer I, II or III; MPEG-1 or MPEG-2)\n"
    "  to raw interleaved little-endian PCM in OUT: signed 16-bit, or 32-bit\n"
    "  float with --f32. --wac reads IN as a game sound (every byte scrambled).\n"
    "  -v prints the stream's rate, channels, layer, version and frame count.\n"
    "  Exit status: 0 done, 1 failed (a line on standard error says why),\n"
    "  2 usage error.\n";

// Frames decoded from the first few of a stream read one way or the other,
// from its first bytes: the whole file need not be read (and searched for
// headers the wrong way) twice before the real pass.
constexpr size_t kProbeBytes = 128 * 1024;  // 32 of the longest frames and more
uint32_t ProbeFrames(const uint8_t* head, size_t n, bool scrambled) {
  constexpr uint32_t kProbe = 32;
  static float frame[MpegMaxFrameFloats];
  static uint8_t bytes[kProbeBytes];
  for (size_t i = 0; i < n; ++i) bytes[i] = scrambled ? uint8_t(head[i] ^ keys::SoundXorKey) : head[i];
  tool::QuietLibrary quiet(true);  // reading the wrong way is meant to find junk
  if (!MpegDecoderOpenMemory(bytes, n)) return 0;
  while (MpegDecoderView().FramesDecoded() < kProbe && MpegDecoderDecodeFrame(frame) > 0) {
  }
  const uint32_t frames = MpegDecoderView().FramesDecoded();
  MpegDecoderClose();
  return frames;
}

// The first bytes of the input as the resource layer reads it.
size_t ReadHead(const char* path, uint8_t* head) {
  ResFile f;
  if (!ResFileOpen(path, "rb", &f)) return 0;
  size_t used = 0, got;
  while (used < kProbeBytes && (got = ResFileRead(head + used, 1, kProbeBytes - used, &f)) > 0) used += got;
  ResFileClose(&f);
  return used;
}

// floor(v x 32768 + 0.5) clamped to 16 bits, without branches. Single
// precision gives the same result as double: the scaling by a power of two
// is exact, and so is adding 0.5 to anything below 2^16, while anything
// larger is clamped either way.
void ToPcm16(const float* in, uint8_t* out, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // Eight samples a step, stored straight into the output bytes (x86 is
  // little-endian); the same rules as the loop below, which finishes.
  const __m128 scale = _mm_set1_ps(32768.0f), half = _mm_set1_ps(0.5f);
  const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  auto four = [&](const float* p) {
    __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(p), scale), half);
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));  // NaN becomes 0
    x = _mm_min_ps(_mm_max_ps(x, lo), hi);
    const __m128i k = _mm_cvttps_epi32(x);
    // Truncation went up for negative fractions: one lower there (the mask is -1).
    return _mm_add_epi32(k, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(k), x)));
  };
  for (; i + 8 <= n; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(four(in + i), four(in + i + 4)));
#endif
  for (; i < n; ++i) {
    float x = in[i] * 32768.0f + 0.5f;
    x = x < -32768.0f ? -32768.0f : x;
    x = x > 32767.0f ? 32767.0f : x;
    x = x == x ? x : 0.0f;
    const int32_t k = int32_t(x);
    const uint16_t v = uint16_t(int16_t(k - (float(k) > x ? 1 : 0)));
    out[2 * i] = uint8_t(v);
    out[2 * i + 1] = uint8_t(v >> 8);
  }
}

void ToF32(const float* in, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t u;
    std::memcpy(&u, &in[i], 4);
    for (int b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(u >> (8 * b));
  }
}

}  // namespace

int main(int argc, char** argv) {
  tool::Init("kestro-decode", kUsage);
  enum { kWac = tool::kLongOnly, kF32 };
  bool wac = false, f32 = false;
  std::vector<std::string> args;
  const int stop = tool::ParseOptions(
      argc, argv, {{"wac", kWac}, {"f32", kF32}},
      [&](int id, const char*) {
        (id == kWac ? wac : f32) = true;
        return std::string();
      },
      &args);
  if (stop >= 0) return stop;
  if (args.size() < 2) return tool::UsageError("IN and OUT are needed");
  if (args.size() > 2) return tool::UsageError("unexpected argument '%s'", args[2].c_str());
  const char* in = args[0].c_str();
  const char* out = args[1].c_str();
  const std::string inPath = PlatformResolvePath(in);
  const std::string outPath = PlatformResolvePath(out);
  if (const char* why = tool::InputProblem(inPath)) return tool::Fail(in, "%s", why);
  if (const char* why = tool::OutputProblem(outPath, {inPath})) return tool::Fail(out, "%s", why);

  // A stream read the wrong way (a game sound without --wac, or a plain
  // stream with it) still turns up a frame or two by chance: noise. Read
  // both ways, the one that finds many more frames is the real one.
  static uint8_t head[kProbeBytes];
  const size_t headBytes = ReadHead(inPath.c_str(), head);
  const uint32_t asAsked = ProbeFrames(head, headBytes, wac);
  const uint32_t otherWay = ProbeFrames(head, headBytes, !wac);
  if (otherWay >= 3 && otherWay > 4 * asAsked) {
    return tool::Fail(in, wac ? "a plain MPEG audio stream, not a game sound (leave out --wac)"
                              : "a scrambled game sound, not a plain MPEG audio stream (add --wac)");
  }

  int opened;
  {
    tool::QuietLibrary quiet;
    opened = wac ? MpegDecoderOpen(inPath.c_str()) : MpegDecoderOpenPlain(inPath.c_str());
  }
  if (!opened) return tool::Fail(in, "no MPEG audio frame found");
  MpegStreamInfo info{};
  MpegDecoderGetInfo(&info);
  tool::OutputFile file(outPath);
  FILE* fo = file.Open();
  if (!fo) {
    MpegDecoderClose();
    return tool::Fail(out, "%s", file.why().c_str());
  }
  // Written in large blocks: a write call per frame costs more time in the
  // system than the decoding of the frame.
  static char outBuffer[1 << 18];
  std::setvbuf(fo, outBuffer, _IOFBF, sizeof outBuffer);
  static float frame[MpegMaxFrameFloats];
  static uint8_t buf[4 * MpegMaxFrameFloats];
  bool writeOk = true;
  {
    tool::QuietLibrary quiet;
    for (;;) {
      const int bytes = MpegDecoderDecodeFrame(frame);
      if (bytes <= 0) break;
      const size_t n = size_t(bytes) / 4;
      if (f32) {
        ToF32(frame, buf, n);
        writeOk = writeOk && std::fwrite(buf, 4, n, fo) == n;
      } else {
        ToPcm16(frame, buf, n);
        writeOk = writeOk && std::fwrite(buf, 2, n, fo) == n;
      }
    }
  }
  const uint32_t frames = MpegDecoderView().FramesDecoded();
  MpegDecoderClose();
  tool::Info("rate %d channels %d layer %d version %s frames %u", info.rate, info.channels, info.layer,
             info.version ? "MPEG-1" : "MPEG-2", frames);
  if (frames == 0) return tool::Fail(in, "no frame could be decoded");
  if (!writeOk) return tool::Fail(out, "write failed");
  if (!file.Commit()) return tool::Fail(out, "%s", file.why().c_str());
  return tool::kOk;
}
