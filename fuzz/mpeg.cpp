// libFuzzer harness of the MPEG audio decoder: any bytes as a stream, every
// frame decoded until the end.
#include <cstddef>
#include <cstdint>

#include "audio/mpeg/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static float frame[MpegMaxFrameFloats];
  if (!MpegDecoderOpenMemory(data, size)) return 0;
  MpegStreamInfo info;
  MpegDecoderGetInfo(&info);
  while (MpegDecoderDecodeFrame(frame) > 0) {
  }
  MpegDecoderClose();
  return 0;
}
