// libFuzzer harness of the MPEG audio decoder: any bytes as a stream, every
// frame decoded until the end.
#include <cstddef>
#include <cstdint>

#include "audio/mpeg/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static float frame[MpegMaxFrameFloats];
  MpegDecoder& dec = MpegDecoderInstance();
  if (!dec.OpenMemory(data, size)) return 0;
  MpegStreamInfo info;
  dec.GetInfo(&info);
  while (dec.DecodeFrame(frame) > 0) {
  }
  dec.Close();
  return 0;
}
