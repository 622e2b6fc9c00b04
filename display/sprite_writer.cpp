/*
 * Builds a complete sprite file in memory and can save it to disk. SpriteWrite rejects bad input,
 * packs each frame into an EncodedFrame of its own and prepares the colour table before it extends
 * the output, so a refused call leaves the caller's vector as it was. The file then holds header,
 * frame records, palettes, colour table and frame data, in that order.
 */
#include "display/sprite_writer.h"

#include <cstdio>
#include <cstring>

#include "core/rdc.h"
#include "display/frame_packing.h"
#include "display/sprite_set.h"
#include "platform/files.h"

namespace {

// Writes the low byte first whatever the host's byte order or the pointer's alignment: 0x01020304
// becomes 04 03 02 01.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

struct EncodedFrame {
  std::vector<uint8_t> bytes;
  // True when bytes holds pixels instead of a stream; it ends up in byte 50 of the frame record.
  bool storedPlain = false;
  uint8_t marker = 0;
};

// Packs one frame's bytes: the stream, or the plain pixels when the packer
// gives up.
void Pack(const uint8_t* source, int32_t size, const uint8_t* plain, EncodedFrame* e) {
  std::vector<uint8_t> buffer(size_t(size) + 1);
  // An empty frame never reaches the packer and counts as plain with no bytes.
  int32_t r = size ? RdcCompress(source, uint32_t(size), buffer.data()) : -1;
  if (r < 0) {
    e->storedPlain = true;
    // Copies plain, not source: for a delta frame source holds differences, which must not be
    // stored as pixels.
    e->bytes.assign(plain, plain + size);
    return;
  }
  e->bytes.assign(buffer.begin(), buffer.begin() + r);
}

}  // namespace

std::vector<uint8_t> SpriteWriterRdcStream(const uint8_t* bytes, uint32_t length) {
  std::vector<uint8_t> out(size_t(length) + 1);
  int32_t r = RdcCompress(bytes, length, out.data());
  if (r >= 0) {
    out.resize(size_t(r));
    return out;
  }
  // All literals: a zero control word before every 16 bytes.
  out.clear();
  // For 40 bytes this gives groups of 16, 16 and 8, each behind its two zero bytes, 46 bytes in
  // all.
  for (uint32_t i = 0; i < length; i += 16) {
    out.push_back(0);
    out.push_back(0);
    uint32_t n = length - i < 16 ? length - i : 16;
    out.insert(out.end(), bytes + i, bytes + i + n);
  }
  return out;
}

int SpriteWrite(const SpriteWriterFrame* frames, int32_t count, const SpriteWriterOptions& o,
                std::vector<uint8_t>* out) {
  if (!frames || count < 1 || !out) return 0;
  if (o.packing < FramePackingNone || o.packing > FramePackingDeltaRdc) return 0;
  if (o.paletteCount < 0 || (o.paletteCount > 0 && !o.palettes)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const SpriteWriterFrame& f = frames[i];
    // The product is taken in 64 bits because 65536 x 65536 would wrap in 32; passing this check
    // lets the code below multiply in int32_t.
    if (f.width < 0 || f.height < 0 || int64_t(f.width) * f.height > INT32_MAX) return 0;
    if (f.width && f.height && !f.pixels) return 0;
    if (o.packing == FramePackingDeltaRdc && i > 0 &&
        (f.width != frames[i - 1].width || f.height != frames[i - 1].height))
      return 0;
  }
  if (o.packing == FramePackingDeltaRdc && count < 2) return 0;

  std::vector<EncodedFrame> encoded(static_cast<size_t>(count));
  std::vector<uint8_t> diff;
  for (int32_t i = 0; i < count; ++i) {
    const SpriteWriterFrame& f = frames[i];
    const int32_t size = f.width * f.height;
    EncodedFrame& e = encoded[size_t(i)];
    e.marker = FrameDeltaMarkerDefault;
    if (o.packing == FramePackingNone) {
      e.bytes.assign(f.pixels, f.pixels + size);
    } else if (f.storePlain) {
      e.storedPlain = true;
      e.bytes.assign(f.pixels, f.pixels + size);
    } else if (o.packing == FramePackingRdc || i == 0) {
      Pack(f.pixels, size, f.pixels, &e);
    } else {
      diff.resize(size_t(size));
      // The delta is taken against the caller's pixels of the previous frame, not its encoded
      // bytes, so it doesn't matter how that frame was stored.
      if (FrameDeltaBuild(frames[i - 1].pixels, f.pixels, size, diff.data(), &e.marker))
        Pack(diff.data(), size, f.pixels, &e);
      else
        e.storedPlain = true;
      // Covers a failed delta build; when Pack gives up it has already copied the pixels itself.
      if (e.storedPlain && e.bytes.empty()) e.bytes.assign(f.pixels, f.pixels + size);
    }
  }

  std::vector<uint8_t> table;
  int32_t tableSize = 0;
  if (o.colourTable != SpriteColourTable::None) {
    if (!o.colourTableData) return 0;
    const uint32_t plain = o.colourTable == SpriteColourTable::Cube ? 32768u : 65536u;
    table = SpriteWriterRdcStream(o.colourTableData, plain);
    // The sign carries the table's kind: 9000 packed bytes are recorded as 9000 for a cube and as
    // -9000 for a 5:6:5 table.
    tableSize = o.colourTable == SpriteColourTable::Cube ? int32_t(table.size()) : -int32_t(table.size());
  }

  const size_t start = out->size();
  // The new bytes are zero-filled, so fields not set below stay zero. The pointers h and r hold
  // only until the vector grows again, so the header and records are finished before anything is
  // appended.
  out->resize(start + SpriteHeaderSize + size_t(count) * SpriteFrameRecordSize, 0);
  uint8_t* h = out->data() + start;
  std::memcpy(h, "SPRITE", 6);
  Put32(h + 8, 1);
  Put32(h + 12, uint32_t(count));
  Put16(h + 16, 8);
  Put16(h + 18, o.palette8Bit ? 1 : 0);
  Put32(h + 20, uint32_t(o.paletteCount));
  Put32(h + 24, uint32_t(o.packing));
  Put32(h + 48, uint32_t(tableSize));
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* r = h + SpriteHeaderSize + size_t(i) * SpriteFrameRecordSize;
    const SpriteWriterFrame& f = frames[i];
    const EncodedFrame& e = encoded[size_t(i)];
    Put32(r + 0, uint32_t(f.width));
    Put32(r + 4, uint32_t(f.height));
    Put32(r + 8, uint32_t(f.hotspotX));
    Put32(r + 12, uint32_t(f.hotspotY));
    Put32(r + 16, uint32_t(f.width * f.height));
    Put32(r + 20, uint32_t(e.bytes.size()));
    r[48] = f.keyIndex;
    r[49] = o.packing == FramePackingNone ? 0 : e.marker;
    r[50] = o.packing != FramePackingNone && e.storedPlain ? 1 : 0;
  }
  for (int32_t p = 0; p < o.paletteCount; ++p) {
    const uint8_t* pal = o.palettes + size_t(p) * 768;
    // Six-bit components drop the two low bits, so 255 is written as 63.
    for (int i = 0; i < 768; ++i) out->push_back(o.palette8Bit ? pal[i] : uint8_t(pal[i] >> 2));
  }
  out->insert(out->end(), table.begin(), table.end());
  for (const EncodedFrame& e : encoded) out->insert(out->end(), e.bytes.begin(), e.bytes.end());
  return 1;
}

int SpriteWriteFile(const char* path, const SpriteWriterFrame* frames, int32_t count,
                    const SpriteWriterOptions& options) {
  std::vector<uint8_t> bytes;
  if (!SpriteWrite(frames, count, options, &bytes)) return 0;
  FILE* f = PlatformOpenFile(path, "wb");
  if (!f) return 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may only reach the disk at close, so a failed close counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}
