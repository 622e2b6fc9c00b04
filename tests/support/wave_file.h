// Our own RIFF/WAVE writer for test sounds and the loader's fuzz seeds: a
// "fmt " chunk (of any declared size, the rest zero), any chunks before the
// samples, each padded to an even size, and the "data" chunk.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WaveShape {
  uint16_t tag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint16_t blockAlign = 0;  // 0: channels x bits / 8
  uint32_t formatSize = 16;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> chunksBefore;  // id, contents
};

inline void WaveAppend16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void WaveAppend32(std::vector<uint8_t>& out, uint32_t v) {
  WaveAppend16(out, v & 0xFFFF);
  WaveAppend16(out, v >> 16);
}
inline void WaveAppendChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id.begin(), id.end());
  WaveAppend32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
}

inline std::vector<uint8_t> WaveFile(const WaveShape& shape, const std::vector<uint8_t>& data) {
  const uint16_t align = shape.blockAlign ? shape.blockAlign : uint16_t(shape.channels * shape.bits / 8);
  std::vector<uint8_t> format;
  WaveAppend16(format, shape.tag);
  WaveAppend16(format, shape.channels);
  WaveAppend32(format, shape.rate);
  WaveAppend32(format, shape.rate * align);
  WaveAppend16(format, align);
  WaveAppend16(format, shape.bits);
  format.resize(shape.formatSize < 16 ? 16 : shape.formatSize, 0);
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  body.insert(body.end(), {'f', 'm', 't', ' '});
  WaveAppend32(body, shape.formatSize);
  body.insert(body.end(), format.begin(), format.end());
  if (format.size() % 2) body.push_back(0);
  for (const auto& [id, contents] : shape.chunksBefore) WaveAppendChunk(body, id, contents);
  WaveAppendChunk(body, "data", data);
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  WaveAppend32(file, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// Signed 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> WaveSamples16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) WaveAppend16(out, uint16_t(s));
  return out;
}
