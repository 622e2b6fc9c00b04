#include "audio/mpeg/layer12.h"

#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <new>
#include <type_traits>

#include "core/resfile.h"

namespace {

struct ScalefactorTable {
  float v[64];
  ScalefactorTable() {
    // Every third index halves the value: 0 gives 2.0, 3 gives 1.0, 6 gives 0.5. A 6-bit index can
    // also be 63, so that entry exists and is silent.
    for (int i = 0; i < 63; ++i) v[i] = float(2.0 * std::pow(2.0, -double(i) / 3.0));
    v[63] = 0.0f;
  }
};
const ScalefactorTable kScale;

// Layer I requantisation: value = code * factor + addend for nb = a + 1 bits.
struct Layer1Table {
  float factor[16], addend[16];
  Layer1Table() {
    factor[0] = addend[0] = 0.0f;
    for (int a = 1; a < 16; ++a) {
      // For a = 1 the codes have 2 bits and n = 4, so factor is 2/3 and addend -2/3: codes 0, 1
      // and 2 become -2/3, 0 and 2/3. Entry 0 stays zero for a silent subband.
      double n = std::ldexp(1.0, a + 1);
      factor[a] = float(2.0 / (n - 1.0));
      addend[a] = float(-(n - 2.0) / (n - 1.0));
    }
  }
};
const Layer1Table kL1;

// A Layer II class of quantisation.
struct QuantClass {
  uint32_t steps;
  uint32_t bits;         // bits per codeword (grouped: per triple)
  float factor;          // 2^(1 - bits) for ungrouped codes
  float c, d;            // requantisation constants
  const float* degroup;  // three ready values per codeword, or null
};

struct ClassTables {
  // The grouped classes point into this object's own tables below, so a copy would still refer to
  // the original's arrays.
  QuantClass cls[17];
  float group3[32 * 3], group5[128 * 3], group9[1024 * 3];
  // A codeword packs three samples as digits in base steps, the first being the lowest. With 3
  // steps, codeword 5 has digits 2, 1, 0 and gives 2/3, 0 and -2/3. The requantisation constants
  // are already worked in, so only the scale factor remains to be applied.
  static void Fill(float* t, uint32_t steps, uint32_t bits) {
    for (uint32_t c = 0; c < (1u << bits); ++c) {
      uint32_t k[3] = {c % steps, (c / steps) % steps, c / (steps * steps)};
      if (k[2] >= steps) k[2] = steps - 1;  // codewords the standard forbids
      for (int j = 0; j < 3; ++j) t[3 * c + j] = float(double(2 * int(k[j]) - int(steps - 1)) / double(steps));
    }
  }
  ClassTables() {
    Fill(group3, 3, 5);
    Fill(group5, 5, 7);
    Fill(group9, 9, 10);
    // Index 0 is "nothing sent".
    const uint32_t steps[17] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
    for (int i = 0; i < 17; ++i) cls[i] = QuantClass{steps[i], 0, 0, 0, 0, nullptr};
    // Bits here are for a whole triple: 3 * 3 * 3 = 27 combinations fit in 5 bits, 125 in 7 and
    // 729 in 10.
    cls[1] = QuantClass{3, 5, 0, 4.0f / 3.0f, 0.5f, group3};
    cls[2] = QuantClass{5, 7, 0, 1.6f, 0.5f, group5};
    cls[4] = QuantClass{9, 10, 0, 16.0f / 9.0f, 0.5f, group9};
    for (int i : {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
      // Finds the smallest width whose codes cover the steps: 7 steps take 3 bits, giving factor
      // 0.25, c = 8/7 and d = 0.25. Code 3 then comes out as (0.75 - 1 + 0.25) * 8/7 = 0.
      uint32_t n = 0;
      while ((1u << n) - 1 < steps[i]) ++n;
      cls[i].bits = n;
      cls[i].factor = float(std::ldexp(1.0, 1 - int(n)));
      cls[i].c = float(std::ldexp(1.0, int(n)) / (std::ldexp(1.0, int(n)) - 1.0));
      cls[i].d = float(std::ldexp(1.0, 1 - int(n)));
    }
  }
};
const ClassTables kClasses;
// 65535 steps, the top class of sets A to D.
const QuantClass kClass65535 = {65535, 16, 1.0f / 32768.0f, float(65536.0 / 65535.0), 1.0f / 32768.0f, nullptr};

// Class index (into kClasses.cls, 17 = 65535 steps) by set and allocation.
const uint8_t kSetA[16] = {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
const uint8_t kSetB[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17};
const uint8_t kSetC[16] = {0, 1, 2, 3, 4, 5, 6, 17, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kSetD[16] = {0, 1, 2, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kSetL[16] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The low-sampling-frequency table: 3..16383 steps in its first four subbands.
const uint8_t kSetM[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Index 17 lies one past the end of cls, so it has to be caught here.
const QuantClass* ClassOf(uint8_t index) { return index == 17 ? &kClass65535 : &kClasses.cls[index]; }

// Returns null when nothing is sent. The same allocation differs by set: 2 means 7 steps in
// subband 0 with set A, but 5 steps in subband 5 with set B. The subband limits have to agree with
// Layer2AllocationBits, which fixes how many entries can be reached.
const QuantClass* Layer2QuantClass(uint32_t sb, const MpegFrameHeader* h, uint32_t allocation) {
  const uint8_t* set;
  if (h->Version() == 0) {
    set = sb < 4 ? kSetM : kSetL;
  } else {
    uint32_t t = h->BitrateClass();
    if (t == 1 || t == 2) set = kSetL;
    else if (sb < 3) set = kSetA;
    else if (sb < 11) set = kSetB;
    else if (sb < 23) set = kSetC;
    else set = kSetD;
  }
  const QuantClass* c = ClassOf(set[allocation & 15u]);
  return c->steps ? c : nullptr;
}

// ---- Layer I -------------------------------------------------------------------

struct L1Channel {
  uint32_t allocation = 0;
  float scalefactor = 0;
  uint32_t sampleBits = 0;
  float factor = 0;
  float addend = 0;

  void ReadAllocation(MpegBitstream* bs, MpegCrc16* crc) {
    allocation = bs->GetBits(4);
    // The checksum takes the bits as sent, so this has to come before a value of 15 is changed to
    // 0.
    if (crc) crc->AddBits(allocation, 4);
    if (allocation == 15) allocation = 0;  // forbidden: treated as silent
    sampleBits = allocation ? allocation + 1 : 0;
    factor = kL1.factor[allocation];
    addend = kL1.addend[allocation];
  }
  void ReadScale(MpegBitstream* bs) {
    // A silent subband has no scale factor in the stream; reading one would shift every later
    // field.
    if (allocation) scalefactor = kScale.v[bs->GetBits(6)];
  }
  // The requantised sample before scaling; zero when nothing is sent.
  float ReadRaw(MpegBitstream* bs) const {
    return allocation ? float(int32_t(bs->GetBits(sampleBits))) * factor + addend : 0.0f;
  }
};

class Layer1MonoBand : public SubbandBand {
 public:
  Layer1MonoBand() : SubbandBand(SubbandKind::Layer1Mono) {}
  void ReadScfsi(MpegBitstream*, MpegCrc16*) {}
  void Init(uint32_t sb) { subband_ = sb; }
  void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader*, MpegCrc16* crc) { c0_.ReadAllocation(bs, crc); }
  void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader*) { c0_.ReadScale(bs); }
  void ReadGranule(MpegBitstream* bs, uint32_t, SubbandGranule* g) const {
    g->s[0][0][subband_] = c0_.ReadRaw(bs) * c0_.scalefactor;
  }

 private:
  L1Channel c0_;
};

class Layer1StereoBand : public SubbandBand {
 public:
  Layer1StereoBand() : SubbandBand(SubbandKind::Layer1Stereo) {}
  void ReadScfsi(MpegBitstream*, MpegCrc16*) {}
  void Init(uint32_t sb) { subband_ = sb; }
  void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader*, MpegCrc16* crc) {
    c0_.ReadAllocation(bs, crc);
    c1_.ReadAllocation(bs, crc);
  }
  void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader*) {
    c0_.ReadScale(bs);
    c1_.ReadScale(bs);
  }
  void ReadGranule(MpegBitstream* bs, uint32_t, SubbandGranule* g) const {
    float a = c0_.ReadRaw(bs);
    float b = c1_.ReadRaw(bs);
    g->s[0][0][subband_] = a * c0_.scalefactor;
    g->s[1][0][subband_] = b * c1_.scalefactor;
  }

 private:
  L1Channel c0_, c1_;
};

// One allocation and one code per granule serve both channels, which differ only in their scale
// factors.
class Layer1IntensityBand : public SubbandBand {
 public:
  Layer1IntensityBand() : SubbandBand(SubbandKind::Layer1Intensity) {}
  void ReadScfsi(MpegBitstream*, MpegCrc16*) {}
  void Init(uint32_t sb) { subband_ = sb; }
  void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader*, MpegCrc16* crc) { c0_.ReadAllocation(bs, crc); }
  void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader*) {
    if (c0_.allocation) {
      c0_.scalefactor = kScale.v[bs->GetBits(6)];
      scalefactor1_ = kScale.v[bs->GetBits(6)];
    }
  }
  void ReadGranule(MpegBitstream* bs, uint32_t, SubbandGranule* g) const {
    float v = c0_.ReadRaw(bs);
    g->s[0][0][subband_] = v * c0_.scalefactor;
    g->s[1][0][subband_] = v * scalefactor1_;
  }

 private:
  L1Channel c0_;
  float scalefactor1_ = 0;
};

// ---- Layer II ------------------------------------------------------------------

struct L2Channel {
  uint32_t allocation = 0;
  uint32_t scfsi = 0;
  float scalefactors[3] = {0, 0, 0};
  // Set by the band straight after ReadAllocation. Null means nothing is sent, and then no scfsi
  // or scale factor bits follow.
  const QuantClass* cls = nullptr;
  // Per frame: bits per codeword (0: nothing sent), the grouped table, and
  // for plain codes code * factor + offset, all exact, before the scale.
  uint32_t bits = 0;
  const float* degroup = nullptr;
  float factor = 0, offset = 0;
  // Per third of the frame: the class constant times the scale factor.
  float scale[3] = {0, 0, 0};

  void ReadAllocation(MpegBitstream* bs, uint32_t nbits, MpegCrc16* crc) {
    allocation = bs->GetBits(nbits);
    if (crc) crc->AddBits(allocation, nbits);
  }
  void ReadScfsi(MpegBitstream* bs, MpegCrc16* crc) {
    if (!cls) return;
    scfsi = bs->GetBits(2);
    if (crc) crc->AddBits(scfsi, 2);
  }
  // The scfsi value tells which thirds of the frame share a scale factor: 0 sends three, 1 and 3
  // send two, 2 sends one. With scfsi 1 and indices 3 and 6 the thirds get 1.0, 1.0 and 0.5.
  static void ReadScales(MpegBitstream* bs, uint32_t scfsi, float* s) {
    switch (scfsi) {
      case 0:
        s[0] = kScale.v[bs->GetBits(6)];
        s[1] = kScale.v[bs->GetBits(6)];
        s[2] = kScale.v[bs->GetBits(6)];
        break;
      case 1:
        s[0] = s[1] = kScale.v[bs->GetBits(6)];
        s[2] = kScale.v[bs->GetBits(6)];
        break;
      case 2:
        s[0] = s[1] = s[2] = kScale.v[bs->GetBits(6)];
        break;
      default:
        s[0] = kScale.v[bs->GetBits(6)];
        s[1] = s[2] = kScale.v[bs->GetBits(6)];
        break;
    }
  }
  // After the scale factors: the frame's requantisation constants.
  void Prepare() {
    // Has to run for a silent channel too, as bits = 0 is what makes ReadRaw give zeros without
    // touching the stream.
    if (!cls) {
      bits = 0;
      degroup = nullptr;
      factor = offset = 0;
      scale[0] = scale[1] = scale[2] = 0;
      return;
    }
    bits = cls->bits;
    degroup = cls->degroup;
    factor = cls->factor;
    // Folds the -1 and d into one addition: for 15 steps factor is 0.125 and offset -0.875, so
    // code 7 gives 0 and code 14 gives 0.875, which c = 16/15 turns into 14/15.
    offset = cls->d - 1.0f;
    // Grouped values already contain c, so multiplying by it here would apply it twice.
    for (int p = 0; p < 3; ++p) scale[p] = degroup ? scalefactors[p] : cls->c * scalefactors[p];
  }
  // Three consecutive unscaled samples; zeros when nothing is sent.
  void ReadRaw(MpegBitstream* bs, float* v) const {
    if (!bits) {
      v[0] = v[1] = v[2] = 0.0f;
    } else if (degroup) {
      const float* t = degroup + 3 * bs->GetBits(bits);
      v[0] = t[0];
      v[1] = t[1];
      v[2] = t[2];
    } else {
      // Codes are at most 16 bits: the signed conversion is the cheap one.
      uint32_t code[3];
      bs->GetBits3(bits, code);
      for (int j = 0; j < 3; ++j) v[j] = float(int32_t(code[j])) * factor + offset;
    }
  }
  // Writes three successive time steps of one subband, each into its own row, because a filter
  // step takes a row of 32 subbands.
  void ReadScaled(MpegBitstream* bs, uint32_t part, float (*rows)[32], uint32_t sb) const {
    float v[3];
    ReadRaw(bs, v);
    float k = scale[part];
    rows[0][sb] = v[0] * k;
    rows[1][sb] = v[1] * k;
    rows[2][sb] = v[2] * k;
  }
};

class Layer2MonoBand : public SubbandBand {
 public:
  Layer2MonoBand() : SubbandBand(SubbandKind::Layer2Mono) {}
  void Init(uint32_t sb) { subband_ = sb; }
  void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc) {
    c0_.ReadAllocation(bs, Layer2AllocationBits(subband_, h), crc);
    c0_.cls = Layer2QuantClass(subband_, h, c0_.allocation);
  }
  void ReadScfsi(MpegBitstream* bs, MpegCrc16* crc) { c0_.ReadScfsi(bs, crc); }
  void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader*) {
    if (c0_.cls) L2Channel::ReadScales(bs, c0_.scfsi, c0_.scalefactors);
    c0_.Prepare();
  }
  // The twelve granules fall into three parts of four: granules 0 to 3 use scale 0, 4 to 7 scale
  // 1, and 8 to 11 scale 2.
  void ReadGranule(MpegBitstream* bs, uint32_t granule, SubbandGranule* g) const {
    c0_.ReadScaled(bs, granule >> 2, g->s[0], subband_);
  }

 private:
  L2Channel c0_;
};

class Layer2StereoBand : public SubbandBand {
 public:
  Layer2StereoBand() : SubbandBand(SubbandKind::Layer2Stereo) {}
  void Init(uint32_t sb) { subband_ = sb; }
  void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc) {
    uint32_t bits = Layer2AllocationBits(subband_, h);
    c0_.ReadAllocation(bs, bits, crc);
    c1_.ReadAllocation(bs, bits, crc);
    c0_.cls = Layer2QuantClass(subband_, h, c0_.allocation);
    c1_.cls = Layer2QuantClass(subband_, h, c1_.allocation);
  }
  void ReadScfsi(MpegBitstream* bs, MpegCrc16* crc) {
    c0_.ReadScfsi(bs, crc);
    c1_.ReadScfsi(bs, crc);
  }
  void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader*) {
    // The stream holds all of channel 0's scale factors before channel 1's, so the reads keep that
    // order.
    if (c0_.cls) L2Channel::ReadScales(bs, c0_.scfsi, c0_.scalefactors);
    if (c1_.cls) L2Channel::ReadScales(bs, c1_.scfsi, c1_.scalefactors);
    c0_.Prepare();
    c1_.Prepare();
  }
  void ReadGranule(MpegBitstream* bs, uint32_t granule, SubbandGranule* g) const {
    uint32_t part = granule >> 2;
    c0_.ReadScaled(bs, part, g->s[0], subband_);
    c1_.ReadScaled(bs, part, g->s[1], subband_);
  }

 private:
  L2Channel c0_, c1_;
};

// Used from the intensity bound upward: one allocation and one set of codes for both channels, but
// a separate scfsi and separate scale factors for each.
class Layer2IntensityBand : public SubbandBand {
 public:
  Layer2IntensityBand() : SubbandBand(SubbandKind::Layer2Intensity) {}
  void Init(uint32_t sb) { subband_ = sb; }
  void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc) {
    c0_.ReadAllocation(bs, Layer2AllocationBits(subband_, h), crc);
    c0_.cls = Layer2QuantClass(subband_, h, c0_.allocation);
  }
  void ReadScfsi(MpegBitstream* bs, MpegCrc16* crc) {
    if (!c0_.cls) return;
    c0_.scfsi = bs->GetBits(2);
    scfsi1_ = bs->GetBits(2);
    if (crc) {
      crc->AddBits(c0_.scfsi, 2);
      crc->AddBits(scfsi1_, 2);
    }
  }
  void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader*) {
    if (c0_.cls) {
      L2Channel::ReadScales(bs, c0_.scfsi, c0_.scalefactors);
      L2Channel::ReadScales(bs, scfsi1_, scalefactors1_);
    }
    c0_.Prepare();
    // Repeats for channel 1 what Prepare does for channel 0; the class is shared, so only the
    // scale factors differ.
    for (int p = 0; p < 3; ++p)
      scale1_[p] = !c0_.cls ? 0.0f : c0_.degroup ? scalefactors1_[p] : c0_.cls->c * scalefactors1_[p];
  }
  void ReadGranule(MpegBitstream* bs, uint32_t granule, SubbandGranule* g) const {
    uint32_t part = granule >> 2;
    float v[3];
    c0_.ReadRaw(bs, v);
    float k0 = c0_.scale[part], k1 = scale1_[part];
    for (int j = 0; j < 3; ++j) {
      g->s[0][j][subband_] = v[j] * k0;
      g->s[1][j][subband_] = v[j] * k1;
    }
  }

 private:
  L2Channel c0_;
  uint32_t scfsi1_ = 0;
  float scalefactors1_[3] = {0, 0, 0};
  float scale1_[3] = {0, 0, 0};
};

template <class T>
SubbandBand* Make(void* mem) {
  // A kind has to fit its slot and need no special alignment, since the slots are cut from one
  // plain block.
  static_assert(sizeof(T) <= SubbandSlotSize && alignof(T) <= alignof(std::max_align_t));
  // SubbandDestroy runs no destructor, so a kind must not own anything that needs one.
  static_assert(std::is_trivially_destructible_v<T>);
  return new (mem) T();
}

// Runs f on the band as the class its kind names.
template <class F>
void WithKind(SubbandBand* band, F&& f) {
  // The casts hold because each constructor passes its own kind to the base. A new kind needs a
  // case here, in SubbandCreate and in SubbandReadGranules.
  switch (band->Kind()) {
    case SubbandKind::Layer1Mono: f(*static_cast<Layer1MonoBand*>(band)); break;
    case SubbandKind::Layer1Stereo: f(*static_cast<Layer1StereoBand*>(band)); break;
    case SubbandKind::Layer1Intensity: f(*static_cast<Layer1IntensityBand*>(band)); break;
    case SubbandKind::Layer2Mono: f(*static_cast<Layer2MonoBand*>(band)); break;
    case SubbandKind::Layer2Stereo: f(*static_cast<Layer2StereoBand*>(band)); break;
    case SubbandKind::Layer2Intensity: f(*static_cast<Layer2IntensityBand*>(band)); break;
  }
}

}  // namespace

// The width decides where every later field starts, so its limits must match the sets in
// Layer2QuantClass: a 3-bit allocation reaches entries 0 to 7, a 2-bit one 0 to 3. With Version 0,
// subband 3 takes 4 bits and subband 4 takes 3.
uint32_t Layer2AllocationBits(uint32_t sb, const MpegFrameHeader* h) {
  if (h->Version() == 0) return sb < 4 ? 4 : sb < 11 ? 3 : 2;
  uint32_t t = h->BitrateClass();
  if (t == 1 || t == 2) return sb < 2 ? 4 : 3;
  return sb < 11 ? 4 : sb < 23 ? 3 : 2;
}

SubbandBand* SubbandCreate(SubbandKind kind, void* slot) {
  switch (kind) {
    case SubbandKind::Layer1Mono: return Make<Layer1MonoBand>(slot);
    case SubbandKind::Layer1Stereo: return Make<Layer1StereoBand>(slot);
    case SubbandKind::Layer1Intensity: return Make<Layer1IntensityBand>(slot);
    case SubbandKind::Layer2Mono: return Make<Layer2MonoBand>(slot);
    case SubbandKind::Layer2Stereo: return Make<Layer2StereoBand>(slot);
    case SubbandKind::Layer2Intensity: return Make<Layer2IntensityBand>(slot);
  }
  return nullptr;
}

void SubbandInit(SubbandBand* band, uint32_t subband) {
  WithKind(band, [&](auto& b) { b.Init(subband); });
}

void SubbandReadAllocation(SubbandBand* band, MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc) {
  WithKind(band, [&](auto& b) { b.ReadAllocation(bs, h, crc); });
}

void SubbandReadScfsi(SubbandBand* band, MpegBitstream* bs, MpegCrc16* crc) {
  WithKind(band, [&](auto& b) { b.ReadScfsi(bs, crc); });
}

void SubbandReadScalefactors(SubbandBand* band, MpegBitstream* bs, const MpegFrameHeader* h) {
  WithKind(band, [&](auto& b) { b.ReadScalefactors(bs, h); });
}

void SubbandReadGranule(SubbandBand* band, MpegBitstream* bs, uint32_t granule, SubbandGranule* g) {
  WithKind(band, [&](auto& b) { b.ReadGranule(bs, granule, g); });
}

namespace {
template <class T>
void ReadRun(SubbandBand* const* bands, uint32_t count, MpegBitstream* bs, uint32_t granule, SubbandGranule* g) {
  // The type is known here, so no switch is needed per band. Bands are read in rising order
  // because their samples lie that way in the stream.
  for (uint32_t i = 0; i < count; ++i) static_cast<const T*>(bands[i])->ReadGranule(bs, granule, g);
}
}  // namespace

void SubbandReadGranules(SubbandBand* const* bands, uint32_t count, MpegBitstream* bs, uint32_t granule,
                         SubbandGranule* g) {
  // A frame holds at most two runs: the full bands below the intensity
  // bound, then the intensity bands.
  for (uint32_t i = 0; i < count;) {
    // For 27 subbands with a bound of 8, the first pass covers 0 to 7 and the second 8 to 26; a
    // mono frame is a single run.
    SubbandKind kind = bands[i]->Kind();
    uint32_t end = i + 1;
    while (end < count && bands[end]->Kind() == kind) ++end;
    SubbandBand* const* run = bands + i;
    uint32_t n = end - i;
    switch (kind) {
      case SubbandKind::Layer1Mono: ReadRun<Layer1MonoBand>(run, n, bs, granule, g); break;
      case SubbandKind::Layer1Stereo: ReadRun<Layer1StereoBand>(run, n, bs, granule, g); break;
      case SubbandKind::Layer1Intensity: ReadRun<Layer1IntensityBand>(run, n, bs, granule, g); break;
      case SubbandKind::Layer2Mono: ReadRun<Layer2MonoBand>(run, n, bs, granule, g); break;
      case SubbandKind::Layer2Stereo: ReadRun<Layer2StereoBand>(run, n, bs, granule, g); break;
      case SubbandKind::Layer2Intensity: ReadRun<Layer2IntensityBand>(run, n, bs, granule, g); break;
    }
    i = end;
  }
}

void SubbandDestroy(SubbandBand*) {
  // Every kind is trivially destructible; the frame's block is freed whole.
}
