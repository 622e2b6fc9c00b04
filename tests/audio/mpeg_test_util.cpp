/*
 * Builds synthetic MPEG audio streams and reads reference ones, then runs either kind through the
 * decoder. A header word determines the frame length, and frames are appended into one byte vector
 * that stands for a file. Decoding opens that vector in place, collects floats until the decoder
 * returns zero or less, and closes it again. A missing folder or file shows up as an empty result,
 * which callers test for.
 */
#include "audio/mpeg_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/mpeg/decoder.h"

namespace mpegtest {

uint32_t Header(uint32_t version, uint32_t layer, uint32_t bitrateIndex, uint32_t rateIndex, uint32_t mode,
                uint32_t modeExt, bool crc, uint32_t padding) {
  // Layer is stored as 4 - layer and the CRC bit is inverted: 0 means a checksum is present.
  // Header(1, 3, 14, 0, 0) gives 0xFFFBE000. Bit 20 is fixed at 1, so MPEG-2.5 headers cannot be
  // built.
  return 0xFFF00000u | (version & 1u) << 19 | ((4u - layer) & 3u) << 17 | (crc ? 0u : 1u) << 16 |
         (bitrateIndex & 15u) << 12 | (rateIndex & 3u) << 10 | (padding & 1u) << 9 | (mode & 3u) << 6 |
         (modeExt & 3u) << 4;
}

std::vector<uint8_t> Frame(uint32_t header, const std::vector<uint8_t>& body) {
  uint32_t length = MpegFrameLength(header);
  // The minimum of 4 keeps the header writes below in bounds when the header yields no usable
  // length.
  std::vector<uint8_t> f(length < 4 ? 4 : length, 0);
  f[0] = uint8_t(header >> 24);
  f[1] = uint8_t(header >> 16);
  f[2] = uint8_t(header >> 8);
  f[3] = uint8_t(header);
  for (size_t i = 0; i < body.size() && 4 + i < f.size(); ++i) f[4 + i] = body[i];
  return f;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

std::string ConformanceDir() {
  std::string dir = std::string(KESTRO_TESTDATA_DIR) + "/mpeg";
  std::error_code ec;
  // The error_code overload returns false for a missing folder instead of throwing.
  return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

std::vector<std::string> ConformanceStreams() {
  std::vector<std::string> out;
  std::string dir = ConformanceDir();
  if (dir.empty()) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".bit") out.push_back(e.path().string());
  // Directory order is unspecified, and the seeded mutation test needs the same order on each run.
  std::sort(out.begin(), out.end());
  return out;
}

Decoded DecodeMemory(const std::vector<uint8_t>& stream) {
  Decoded d;
  if (!MpegDecoderOpenMemory(stream.data(), stream.size())) return d;
  d.opened = true;
  MpegStreamInfo info{};
  MpegDecoderGetInfo(&info);
  d.channels = info.channels;
  d.rate = info.rate;
  static float frame[MpegMaxFrameFloats];
  for (;;) {
    int bytes = MpegDecoderDecodeFrame(frame);
    if (bytes <= 0) break;
    d.samples.insert(d.samples.end(), frame, frame + bytes / 4);
  }
  d.frames = MpegDecoderView().FramesDecoded();
  d.dropped = MpegDecoderView().FramesDropped();
  MpegDecoderClose();
  return d;
}

int16_t ToPcm16(float v) {
  // Halves round upward, so -0.5 of a step becomes 0. Full scale 1.0 gives 32768 and is clamped to
  // 32767. NaN is caught before the cast, which would be undefined for it.
  double x = std::floor(double(v) * 32768.0 + 0.5);
  if (!(x == x)) return 0;
  return int16_t(x < -32768.0 ? -32768.0 : x > 32767.0 ? 32767.0 : x);
}

}  // namespace mpegtest
