// Helpers of the audio tests: synthetic frames, the reference data folder,
// whole-file reads and the reference comparison.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mpegtest {

// MPEG audio header word: version 1 MPEG-1 / 0 MPEG-2, layer 1..3.
uint32_t Header(uint32_t version, uint32_t layer, uint32_t bitrateIndex, uint32_t rateIndex, uint32_t mode,
                uint32_t modeExt = 0, bool crc = false, uint32_t padding = 0);
// A whole frame of that header with an all-zero body (a silent, valid frame
// for every layer), or with the given body bytes copied in.
std::vector<uint8_t> Frame(uint32_t header, const std::vector<uint8_t>& body = {});
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes);

// The conformance folder, or "" when the reference data are absent.
std::string ConformanceDir();
std::vector<uint8_t> ReadFile(const std::string& path);
// .bit paths of the folder, sorted.
std::vector<std::string> ConformanceStreams();

// Every float of a stream decoded from memory.
struct Decoded {
  std::vector<float> samples;
  int channels = 0;
  int rate = 0;
  uint32_t frames = 0;
  uint32_t dropped = 0;
  bool opened = false;
};
Decoded DecodeMemory(const std::vector<uint8_t>& stream);

int16_t ToPcm16(float v);

}  // namespace mpegtest
