// ".WAC" sounds: a plain sequence of MPEG audio frames, every byte scrambled
// with the program's sound key, decoded whole at start-up into 16-bit PCM
// (PcmSound) with a triangular dither; and the float-to-16-bit conversion.
#pragma once
#include <cstdint>

struct PcmSound {
  int32_t rate;
  int32_t channels;
  int32_t mode;
  int32_t layer;
  int32_t version;
  int32_t bitrateIndex;
  int32_t frameSize;
  double durationMs;
  uint32_t byteSize;
  int16_t* pcm;  // MemAlloc block owned by the record
};

// A generator of the C library's kind: each call gives 0..32767.
using DitherGenerator = int (*)();

// Decodes the named ".WAC" resource into out. 1 when the whole stream went
// into the buffer; 0 otherwise (out all zero when nothing was decoded, or
// the sound cut short at the size estimate with its fields kept).
int WacLoad(const char* name, PcmSound* out, int halfRate);
// Frees the PCM of a sound and clears the record.
void PcmSoundFree(PcmSound* sound);

// Converts count float samples already scaled to the 16-bit range, with
// triangular dither of the given amplitude in least significant bits.
void PcmConvertFloat(int16_t* out, const float* in, uint32_t count, int stereo, double amplitude);
// A value uniformly spread over 0..1 from the dither generator.
double DitherRandom();

// The generator behind the dither; null restores the default, the
// C-library-style generator of core/random.h (seeded by RandomSeedCrt).
void WacSetDitherGenerator(DitherGenerator generator);
// Back to the start-up state: the default generator.
void WacLoaderReset();
