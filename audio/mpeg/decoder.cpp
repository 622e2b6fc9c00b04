#include "audio/mpeg/decoder.h"

#include <cstring>
#include <new>

#include "audio/mpeg/layer12.h"
#include "audio/mpeg/layer3.h"
#include "core/memory.h"
#include "core/resfile.h"

namespace {

MpegDecoder g_decoder;

// Pairs MemAlloc with placement new, so an object made here has to be freed through Delete.
// Returns null when there is no memory.
template <class T>
T* New() {
  void* mem = MemAlloc(sizeof(T));
  return mem ? new (mem) T() : nullptr;
}

// Clears the caller's pointer, so the cleanup paths can run twice without freeing twice.
template <class T>
void Delete(T*& p) {
  if (p) {
    p->~T();
    MemFree(p);
    p = nullptr;
  }
}

}  // namespace

PcmFrameBuffer* PcmFrameBufferCreate(const MpegParams* params) {
  PcmFrameBuffer* b = New<PcmFrameBuffer>();
  if (!b) return nullptr;
  uint32_t channels = (params->header->IsMono() || params->channelSelect != 0) ? 1 : 2;
  if (!b->Init(channels, params)) {
    Delete(b);
    return nullptr;
  }
  return b;
}

// ---- Decoder ---------------------------------------------------------------------

int MpegDecoder::Open(const char* name) {
  Close();
  // Set before anything is allocated, because Close frees the bitstream and header only while this
  // flag is set.
  isOpen_ = 1;
  bitstream_ = New<MpegBitstream>();
  if (!bitstream_ || !bitstream_->Open(name)) {
    Close();
    return 0;
  }
  return Prepare();
}

int MpegDecoder::OpenPlain(const char* name) {
  Close();
  isOpen_ = 1;
  bitstream_ = New<MpegBitstream>();
  if (!bitstream_ || !bitstream_->OpenPlain(name)) {
    Close();
    return 0;
  }
  return Prepare();
}

int MpegDecoder::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  isOpen_ = 1;
  bitstream_ = New<MpegBitstream>();
  if (!bitstream_ || !bitstream_->OpenMemory(data, size)) {
    Close();
    return 0;
  }
  return Prepare();
}

// Leaves the first frame's header and body loaded, so DecodeFrame can start without a read. Any
// failure goes through Close, which frees whatever was built so far.
int MpegDecoder::Prepare() {
  atEnd_ = 0;
  framesDecoded_ = framesDropped_ = 0;
  header_ = New<MpegFrameHeader>();
  if (!header_ || !header_->Init() || !header_->Read(bitstream_, &frameCrc_)) {
    Close();
    return 0;
  }
  channelSelect_ = 0;
  layer_ = int32_t(header_->Layer());
  if (header_->IsMono()) channelSelect_ = 1;
  filter0_ = New<PolyphaseSynthesis>();
  if (!filter0_) {
    Close();
    return 0;
  }
  filter0_->Init(0, 32768.0f);
  if (!header_->IsMono() && channelSelect_ == 0) {
    filter1_ = New<PolyphaseSynthesis>();
    if (!filter1_) {
      Close();
      return 0;
    }
    filter1_->Init(1, 32768.0f);
  }
  params_.header = header_;
  params_.channelSelect = channelSelect_;
  output_ = PcmFrameBufferCreate(&params_);
  if (!output_ || (layer_ == 3 && !MakeLayer3())) {
    Close();
    return 0;
  }
  return 1;
}

int MpegDecoder::MakeLayer3() {
  layer3_ = New<Layer3Decoder>();
  if (!layer3_) return 0;
  if (!layer3_->Init(bitstream_, header_, filter0_, filter1_, output_, channelSelect_)) {
    DropLayer3();
    return 0;
  }
  return 1;
}

void MpegDecoder::DropLayer3() {
  if (layer3_) layer3_->Destroy();
  Delete(layer3_);
}

int MpegDecoder::GetInfo(MpegStreamInfo* info) const {
  // The header is created after the bitstream and freed with it, so this test covers both. Between
  // DecodeFrame calls the figures describe the frame waiting, not the one just returned.
  if (!isOpen_ || !header_ || !info) return 0;
  info->rate = int32_t(header_->SampleRate());
  info->channels = int32_t(header_->ChannelCount());
  info->mode = int32_t(header_->Mode());
  info->layer = int32_t(header_->Layer());
  info->version = int32_t(header_->Version());
  info->bitrateIndex = int32_t(header_->BitrateIndex());
  info->frameSize = int32_t(header_->frameSize);
  info->durationMs = header_->TotalMs(bitstream_);
  info->hasCrc = header_->HasChecksum() ? 1 : 0;
  info->copyBit = header_->copyBit;
  info->homeBit = header_->homeBit;
  info->emphasisText = "Unknown";
  info->modeText = "Unknown";
  return 1;
}

int MpegDecoder::DecodeLayer12() {
  SubbandBand* bands[32] = {};
  uint32_t n = header_->SubbandCount();
  if (n > 32) n = 32;
  bool l2 = header_->Layer() == 2;
  uint32_t bound = header_->IsJointStereo() ? header_->IntensityBound() : n;
  // The frame's subband objects live in one block, freed with the frame.
  auto* block = static_cast<uint8_t*>(MemAlloc(32 * SubbandSlotSize));
  if (!block) return -1;
  for (uint32_t sb = 0; sb < n; ++sb) {
    SubbandKind kind;
    if (header_->IsMono()) kind = l2 ? SubbandKind::Layer2Mono : SubbandKind::Layer1Mono;
    else if (sb < bound) kind = l2 ? SubbandKind::Layer2Stereo : SubbandKind::Layer1Stereo;
    else kind = l2 ? SubbandKind::Layer2Intensity : SubbandKind::Layer1Intensity;
    bands[sb] = SubbandCreate(kind, block + sb * SubbandSlotSize);
    SubbandInit(bands[sb], sb);
  }
  int result = 0;
  // The loops follow the order of the fields in the frame: allocations of all subbands, then
  // scfsi, scale factors and samples. Merging them would read the wrong bits.
  for (uint32_t sb = 0; sb < n; ++sb) SubbandReadAllocation(bands[sb], bitstream_, header_, frameCrc_);
  if (l2)
    for (uint32_t sb = 0; sb < n; ++sb) SubbandReadScfsi(bands[sb], bitstream_, frameCrc_);
  // The checksum covers the fields up to here, so a bad frame is dropped before any sample reaches
  // the output.
  if (!frameCrc_ || header_->ChecksumOk()) {
    for (uint32_t sb = 0; sb < n; ++sb) SubbandReadScalefactors(bands[sb], bitstream_, header_);
    bool two = channelSelect_ == 0 && !header_->IsMono() && filter1_;
    // The first filter takes the right channel alone when that is selected.
    uint32_t first = (channelSelect_ == 2 || channelSelect_ == 3) ? 1 : 0;
    uint32_t steps = l2 ? 3 : 1;
    // Subbands above the frame's last stay silent.
    alignas(16) SubbandGranule g;
    std::memset(&g, 0, sizeof g);
    // Twelve granules of one step give Layer I 12 * 32 = 384 samples per channel; three steps give
    // Layer II 1152, the most the output buffer holds.
    for (uint32_t granule = 0; granule < 12 && n > 0; ++granule) {
      SubbandReadGranules(bands, n, bitstream_, granule, &g);
      if (two) {
        for (uint32_t step = 0; step < steps; ++step)
          PolyphaseSynthesis::StepPairInto(filter0_, g.s[0][step], filter1_, g.s[1][step], output_);
      } else if (steps == 3) {
        filter0_->StepTwoInto(g.s[first][0], g.s[first][1], output_);
        filter0_->StepInto(g.s[first][2], output_);
      } else {
        filter0_->StepInto(g.s[first][0], output_);
      }
    }
    output_->FrameDone(1);
    result = 1;
  }
  for (uint32_t sb = 0; sb < n; ++sb) SubbandDestroy(bands[sb]);
  MemFree(block);
  return result;
}

int MpegDecoder::DecodeFrame(float* dest) {
  if (atEnd_ || !output_) return 0;
  // The filters write straight into dest: a frame that is dropped writes
  // nothing, so only a frame that yields samples leaves any there.
  struct Direct {
    PcmFrameBuffer* out;
    // Runs on every return path, so the buffer does not keep the caller's pointer after the call.
    ~Direct() { out->WriteInto(nullptr); }
  } direct{output_};
  output_->WriteInto(dest);
  while (!atEnd_) {
    int result;
    if (int32_t(header_->Layer()) != layer_) {
      if (header_->Layer() == 3) {
        if (!MakeLayer3()) {
          atEnd_ = 1;
          return 0;
        }
      } else if (layer_ == 3) {
        DropLayer3();
      }
      layer_ = int32_t(header_->Layer());
    }
    if (layer_ == 3) {
      result = layer3_->DecodeFrame() ? 1 : 0;
    } else {
      result = DecodeLayer12();
    }
    // Has to follow the decoding, since it replaces the header and body just used. When it fails,
    // the frame already decoded is still returned and the next call gives 0.
    if (!header_->Read(bitstream_, &frameCrc_)) atEnd_ = 1;
    if (result < 0) {
      atEnd_ = 1;
      output_->Take(dest);
      return 0;
    }
    // A dropped frame wrote nothing, so taking its samples writes nothing.
    uint32_t bytes = output_->Take(dest);
    // Two channels of 1152 floats come to 9216 bytes. A frame with no subbands reports success but
    // yields 0 bytes, so it counts as dropped.
    if (result > 0 && bytes > 0) {
      ++framesDecoded_;
      return int(bytes);
    }
    // A damaged frame (checksum, missing main data) is dropped and the
    // stream goes on with the next one.
    ++framesDropped_;
  }
  return 0;
}

// Keeps the bitstream and header: GetInfo still answers, while DecodeFrame returns 0 for want of
// an output buffer. Release goes before Delete because it is what frees the sample storage.
void MpegDecoder::ReleaseParts() {
  if (output_) output_->Release();
  Delete(output_);
  Delete(filter0_);
  Delete(filter1_);
  DropLayer3();
}

void MpegDecoder::Close() {
  ReleaseParts();
  if (isOpen_) {
    if (bitstream_) bitstream_->Close();
    Delete(bitstream_);
    if (header_) header_->Destroy();
    Delete(header_);
    isOpen_ = 0;
  }
  // The header that handed out this register is gone. The frame counts are left alone and stay
  // readable until Prepare restarts them.
  frameCrc_ = nullptr;
  atEnd_ = 0;
}

const MpegDecoder& MpegDecoderView() { return g_decoder; }
int MpegDecoderOpen(const char* name) { return g_decoder.Open(name); }
int MpegDecoderOpenPlain(const char* name) { return g_decoder.OpenPlain(name); }
int MpegDecoderOpenMemory(const uint8_t* data, size_t size) { return g_decoder.OpenMemory(data, size); }
int MpegDecoderGetInfo(MpegStreamInfo* info) { return g_decoder.GetInfo(info); }
int MpegDecoderDecodeFrame(float* dest) { return g_decoder.DecodeFrame(dest); }
void MpegDecoderClose() { g_decoder.Close(); }
void MpegDecoderReleaseParts() { g_decoder.ReleaseParts(); }
