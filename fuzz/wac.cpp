// The sound loader on arbitrary bytes through the file layer: a ".WAC" file
// (scrambled, decoded whole into 16-bit PCM) as a loose file at both rates
// and as an archive entry, and the plain MPEG file open of the decode tool
// with every frame decoded.
#include <cstdint>

#include "audio/mpeg/decoder.h"
#include "audio/wac_sound.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  ArchiveTableReset();
  const std::string path = fuzzfiles::WriteLoose("SOUND.WAC", data, size);
  if (path.empty()) return 0;
  PcmSound sound;
  for (int halfRate = 0; halfRate < 2; ++halfRate) {
    WacLoad(path.c_str(), &sound, halfRate);
    PcmSoundFree(&sound);
  }
  if (MpegDecoderOpenPlain(path.c_str())) {
    static float frame[MpegMaxFrameFloats];
    MpegStreamInfo info;
    MpegDecoderGetInfo(&info);
    while (MpegDecoderDecodeFrame(frame) > 0) {
    }
    MpegDecoderClose();
  }
  if (fuzzfiles::MountEntries({{"RES\\WAVE\\SOUND.WAC", data, size}})) {
    WacLoad("RES\\WAVE\\SOUND.WAC", &sound, 0);
    PcmSoundFree(&sound);
  }
  ArchiveTableReset();
  return 0;
}
