// The polyphase synthesis filter of one output channel: 32 subband samples
// in, 32 PCM samples out per step, through a fast 32-point cosine transform
// (its 31 constants computed at static initialisation) and the 512-tap
// synthesis window, with the filter history kept across frames.
#pragma once
#include <cstdint>

class PcmFrameBuffer;

// c(k) = 1 / (2 cos(k pi / 64)), k = 1..31 (entry 0 unused).
extern const float SynthesisCosTable[32];
// The synthesis window D[0..511]: D[i + 32 k] weights output sample i with
// the value of the step k back.
const float* SynthesisWindowTable();

class PolyphaseSynthesis {
 public:
  void Init(unsigned channel, float scale);
  void Reset();
  void InputSample(float value, unsigned subband) { inputs_[subband & 31u] = value; }
  // One step from the stored inputs, appended to the channel; clears inputs.
  void CalculatePcm(PcmFrameBuffer* out);
  // One step from 32 subband samples given directly, into pcm[0..31].
  void Step(const float* subbands, float* pcm);
  // One step straight into the channel of the frame buffer.
  void StepInto(const float* subbands, PcmFrameBuffer* out);
  // One step of each of two filters (the two channels of a stream), as
  // StepInto on each; when they are at the same place in their histories,
  // as two filters started together are, both transforms run side by side.
  // Two successive steps of this filter, as two StepInto calls give them,
  // their transforms computed side by side.
  void StepTwoInto(const float* s0, const float* s1, PcmFrameBuffer* out);
  static void StepPairInto(PolyphaseSynthesis* a, const float* sa, PolyphaseSynthesis* b, const float* sb,
                           PcmFrameBuffer* out);

 private:
  alignas(16) float v_[2][16][32];  // [buffer][column][row]
  alignas(16) float inputs_[32];
  unsigned current_ = 0;
  unsigned position_ = 15;
  unsigned channel_ = 0;
};

// The 32-point cosine transform X(k) = sum x(n) cos(pi (2n + 1) k / 64).
void SynthesisDct32(const float* in, float* out);
