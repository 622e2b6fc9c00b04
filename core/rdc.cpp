/*
 * Packs bytes into runs, back-references and literals, unpacks them in three output styles, and
 * frames the packed pieces as length-prefixed blocks in files or memory. RdcCompress makes one
 * greedy pass, trying a run, then a copy found through the hash table, then a literal, and falls
 * back to a verbatim copy when the result might outgrow the input. All decoders share the Decode
 * template. The packer's hash table and the staging areas live in g_rdc, so calls that use them
 * must not overlap in time; decoding straight into a caller's buffer does not touch it.
 */
#include "core/rdc.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

// The packer's module state: the hash table of the current call and the two
// staging areas of the block functions.
struct RdcState {
  int32_t hash[RdcHashSize];  // input position + 1 of the latest 3-byte sequence; 0 none
  uint8_t stageIn[RdcBlockSize];
  uint8_t stageOut[RdcBlockSize];
};
RdcState g_rdc;

// Folds three bytes into 12 bits, an index below RdcHashSize. Bytes 0x61, 0x62, 0x63 give 0x162 ^
// 0x636 = 0x754.
inline uint32_t Hash3(const uint8_t* p) {
  uint32_t b0 = p[0], b1 = p[1], b2 = p[2];
  return ((((b0 & 15u) << 8) | b1) ^ ((b0 >> 4) | (b2 << 4))) & 0xFFFu;
}

// The copy allows any alignment. Byte order does not matter, since the words are only compared for
// equality.
inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// How a decoder puts bytes into the output. Plain writes every byte; Over
// skips bytes equal to its key; Move fills runs and block-moves copies.
enum class Sink { Plain, Over, Move };

// Checks the bytes left before reading an item's operands and the room left before writing, so a
// malformed stream gives RdcFailed. Output written before the failure stays in out.
template <Sink kSink>
int32_t Decode(const uint8_t* s, int32_t length, uint8_t* out, int32_t capacity, uint8_t key) {
  if (length < 0 || capacity < 0 || (length > 0 && !s) || (capacity > 0 && !out)) return RdcFailed;
  const uint8_t* end = s + length;
  int64_t pos = 0;
  uint32_t control = 0;
  uint32_t mask = 0;
  while (s < end) {
    // The mask starts at 0, so the first pass loads a control word; after bit 0 is used the shift
    // gives 0 again and the next word is loaded.
    mask >>= 1;
    if (mask == 0) {
      if (end - s < 2) return RdcFailed;
      control = uint32_t(s[0]) | uint32_t(s[1]) << 8;
      s += 2;
      mask = 0x8000;
      // A control word with no items behind it is a normal end, not a failure.
      if (s == end) break;
    }
    if (!(control & mask)) {
      if (pos >= capacity) return RdcFailed;
      uint8_t v = *s++;
      if (kSink != Sink::Over || v != key) out[pos] = v;
      ++pos;
      continue;
    }
    uint32_t c = *s++;
    uint32_t hi = c >> 4, lo = c & 15u;
    if (hi <= 1) {
      int64_t count;
      uint8_t v;
      if (hi == 0) {
        if (end - s < 1) return RdcFailed;
        count = lo + 3;
        v = s[0];
        s += 1;
      } else {
        if (end - s < 2) return RdcFailed;
        // For c = 0x15 and a next byte of 2 the run is 5 + 32 + 19 = 56 bytes. The largest, 15 +
        // 4080 + 19, is RdcMaxRun.
        count = int64_t(lo) + 16 * int64_t(s[0]) + 19;
        v = s[1];
        s += 2;
      }
      if (count > capacity - pos) return RdcFailed;
      if (kSink != Sink::Over || v != key) std::memset(out + pos, v, size_t(count));
      pos += count;
      continue;
    }
    int64_t count, offset;
    if (hi == 2) {
      if (end - s < 2) return RdcFailed;
      offset = int64_t(lo) + 3 + 16 * int64_t(s[0]);
      count = int64_t(s[1]) + 16;
      s += 2;
    } else {
      if (end - s < 1) return RdcFailed;
      offset = int64_t(lo) + 3 + 16 * int64_t(s[0]);
      count = hi;
      s += 1;
    }
    // Stops a copy from reaching before the start of out or past its capacity.
    if (offset > pos || count > capacity - pos) return RdcFailed;
    uint8_t* dst = out + pos;
    const uint8_t* src = dst - offset;
    // memmove does not repeat bytes when the ranges overlap as the loop below does. The results
    // agree only while the offset is at least the count, which RdcCompress ensures by limiting
    // each copy to its distance.
    if (kSink == Sink::Move) {
      std::memmove(dst, src, size_t(count));
    } else if (kSink == Sink::Plain && offset >= count) {
      std::memcpy(dst, src, size_t(count));  // no overlap: the same bytes as the loop
    } else {
      // Byte by byte in increasing order: an overlapping copy repeats.
      for (int64_t i = 0; i < count; ++i) {
        uint8_t v = src[i];
        if (kSink != Sink::Over || v != key) dst[i] = v;
      }
    }
    pos += count;
  }
  return int32_t(pos);
}

bool WriteAll(FILE* f, const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }
bool ReadAll(FILE* f, void* p, size_t n) { return n == 0 || std::fread(p, 1, n, f) == n; }

bool WriteLength(FILE* f, int32_t n) {
  uint8_t b[4];
  uint32_t u = uint32_t(n);
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(u >> (8 * i));
  return WriteAll(f, b, 4);
}

int32_t ReadI32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int CloseBoth(FILE* a, FILE* b, int result) {
  if (a) std::fclose(a);
  // Closing the output can flush buffered bytes, so a failure here turns success into 0. A failed
  // close of the input loses nothing and is ignored.
  if (b && std::fclose(b) != 0) result = 0;
  return result;
}

}  // namespace

int32_t RdcCompress(const uint8_t* in, uint32_t len, uint8_t* out) {
  // The signed result cannot tell a length above INT32_MAX; no caller has
  // one (frame sizes are 32-bit signed fields), so such input is taken to
  // that length.
  if (len > uint32_t(INT32_MAX)) len = uint32_t(INT32_MAX);
  // Eighteen bytes made of 15 literals and a run of three would pack to 2 + 15 + 2 = 19 bytes,
  // more than the input. From 19 bytes on, one group of up to 16 items always fits in len.
  if (len <= uint32_t(RdcShortInput)) {
    if (len) std::memcpy(out, in, len);
    return -int32_t(len);
  }
  // Positions left from an earlier call would refer to another input.
  std::memset(g_rdc.hash, 0, sizeof g_rdc.hash);
  const uint8_t* const inEnd = in + len;
  const uint8_t* p = in;
  // Two bytes are reserved ahead of each group and filled in once its control bits are known.
  uint8_t* controlPlace = out;
  uint8_t* o = out + 2;
  // The last reservation point from which a full group (16 items of at most
  // 3 bytes) still fits inside len bytes.
  const int64_t limit = int64_t(len) - 48;
  uint32_t control = 0;
  int items = 0;
  while (p < inEnd) {
    // The group is closed only when another item is coming, so no empty group is written. The
    // count restarts at 1 for the item about to be packed.
    if (items == 16) {
      Store16(controlPlace, control);
      controlPlace = o;
      o += 2;
      control = 0;
      items = 1;
      // Checked once per group, which keeps out within len bytes without a test at every write.
      if (o - out > limit) {
        std::memcpy(out, in, len);
        return -int32_t(len);
      }
    } else {
      ++items;
    }
    const uint8_t* a = p;
    const int64_t left = inEnd - a;
    // A run first.
    // Eight bytes at a time while whole words match (frames are mostly long
    // runs of their key), then byte by byte: the same length.
    const int64_t runLimit = left < RdcMaxRun ? left : RdcMaxRun;
    // Repeats the byte in all eight positions of the word.
    const uint64_t same = 0x0101010101010101ull * a[0];
    int64_t n = 1;
    while (n + 8 <= runLimit && Load8(a + n) == same) n += 8;
    while (n < runLimit && a[n] == a[0]) ++n;
    if (n >= 3) {
      if (n <= 18) {
        *o++ = uint8_t(n - 3);
      } else {
        // A run of 56 gives m = 37, written as 0x15 and 2, then the value.
        uint32_t m = uint32_t(n - 19);
        *o++ = uint8_t(16 + (m & 15u));
        *o++ = uint8_t(m >> 4);
      }
      *o++ = a[0];
      control = (control << 1) | 1u;
      p += n;
      continue;
    }
    // Hashing reads three bytes, so the last one or two can only be literals here. Only positions
    // where this branch starts enter the table; the insides of runs and copies do not.
    if (left >= 3) {
      uint32_t h = Hash3(a);
      int32_t candidate = g_rdc.hash[h];
      // The newest position replaces the older one even if no copy follows, which keeps distances
      // short.
      g_rdc.hash[h] = int32_t(a - in) + 1;
      if (candidate) {
        const uint8_t* c = in + (candidate - 1);
        int64_t d = a - c;
        if (d <= RdcMaxOffset) {
          int64_t m = 0;
          // Limiting the length to the distance prevents overlap. It also means a match of three
          // or more has d of at least 3, so d - 3 below cannot go negative. The bytes must be
          // compared because different sequences can share a hash.
          int64_t copyLimit = left < d ? left : d;
          if (copyLimit > RdcMaxCopy) copyLimit = RdcMaxCopy;
          while (m + 8 <= copyLimit && Load8(a + m) == Load8(c + m)) m += 8;
          while (m < copyLimit && a[m] == c[m]) ++m;
          if (m >= 3) {
            // For d = 100 and m = 10, off is 97 and the bytes are 0xA1 and 6; the decoder gets
            // back 1 + 3 + 96 = 100.
            uint32_t off = uint32_t(d - 3);
            if (m <= 15) {
              *o++ = uint8_t((uint32_t(m) << 4) + (off & 15u));
              *o++ = uint8_t(off >> 4);
            } else {
              *o++ = uint8_t(32 + (off & 15u));
              *o++ = uint8_t(off >> 4);
              *o++ = uint8_t(m - 16);
            }
            control = (control << 1) | 1u;
            p += m;
            continue;
          }
        }
      }
    }
    *o++ = *a;
    control <<= 1;
    p += 1;
  }
  // Moves the bits of a partly filled last group up so that its first item sits at bit 15; five
  // items shift by 11.
  control <<= (16 - items);
  Store16(controlPlace, control);
  return int32_t(o - out);
}

int32_t RdcDecompress(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity) {
  return Decode<Sink::Plain>(stream, length, out, capacity, 0);
}

int32_t RdcDecompressMove(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity) {
  return Decode<Sink::Move>(stream, length, out, capacity, 0);
}

int32_t RdcDecompressOver254(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity) {
  return Decode<Sink::Over>(stream, length, out, capacity, 254);
}

int32_t RdcDecompressOver(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity,
                          uint8_t key) {
  if (key == 254) return RdcDecompressOver254(stream, length, out, capacity);
  return Decode<Sink::Over>(stream, length, out, capacity, key);
}

int RdcFileCompress(const char* inputPath, const char* outputPath) {
  FILE* in = PlatformOpenFile(inputPath, "rb");
  if (!in) return 0;
  FILE* out = PlatformOpenFile(outputPath, "wb");
  if (!out) return CloseBoth(in, nullptr, 0);
  for (;;) {
    size_t got = std::fread(g_rdc.stageIn, 1, RdcBlockSize, in);
    if (got == 0) break;
    int32_t r = RdcCompress(g_rdc.stageIn, uint32_t(got), g_rdc.stageOut);
    // The signed length goes into the file, where a negative value marks stored bytes; the payload
    // size is its magnitude.
    size_t n = size_t(r < 0 ? -int64_t(r) : r);
    if (!WriteLength(out, r) || !WriteAll(out, g_rdc.stageOut, n)) return CloseBoth(in, out, 0);
    if (got < size_t(RdcBlockSize)) break;
  }
  // A short read may mean an error as well as the end of the input, so the closing zero is written
  // only after ruling that out.
  if (std::ferror(in) || !WriteLength(out, 0)) return CloseBoth(in, out, 0);
  return CloseBoth(in, out, 1);
}

int RdcFileDecompress(const char* inputPath, const char* outputPath) {
  FILE* in = PlatformOpenFile(inputPath, "rb");
  if (!in) return 0;
  FILE* out = PlatformOpenFile(outputPath, "wb");
  if (!out) return CloseBoth(in, nullptr, 0);
  for (;;) {
    uint8_t b[4];
    // The file must finish with a zero length; running out of bytes before it is a failure.
    if (!ReadAll(in, b, 4)) return CloseBoth(in, out, 0);
    int32_t n = ReadI32(b);
    if (n == 0) return CloseBoth(in, out, 1);
    // Keeps each block within the staging area and makes -n free of overflow.
    if (n < -RdcBlockSize || n > RdcBlockSize) return CloseBoth(in, out, 0);
    if (n < 0) {
      if (!ReadAll(in, g_rdc.stageIn, size_t(-n)) || !WriteAll(out, g_rdc.stageIn, size_t(-n)))
        return CloseBoth(in, out, 0);
      continue;
    }
    if (!ReadAll(in, g_rdc.stageIn, size_t(n))) return CloseBoth(in, out, 0);
    int32_t got = RdcDecompress(g_rdc.stageIn, n, g_rdc.stageOut, RdcBlockSize);
    if (got < 0 || !WriteAll(out, g_rdc.stageOut, size_t(got))) return CloseBoth(in, out, 0);
  }
}

int32_t RdcBlocksDecompress(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity) {
  if (!stream || length < 0 || capacity < 0) return 0;
  int64_t at = 0, total = 0;
  for (;;) {
    if (length - at < 4) return 0;
    int32_t n = ReadI32(stream + at);
    at += 4;
    // Bytes after the zero length are ignored. A stream holding only that word also returns 0, the
    // same value as a failure.
    if (n == 0) return int32_t(total);
    // Widened before negating, because the most negative 32-bit value has no positive counterpart.
    int64_t size = n < 0 ? -int64_t(n) : int64_t(n);
    if (size > length - at) return 0;
    if (n > 0) {
      if (n > RdcBlockSize) return 0;
      // Decoding goes through staging so that the unpacked size is known before the room left in
      // out is checked. Stored blocks are copied directly and may be larger than RdcBlockSize.
      // Blocks already copied remain in out if a later one fails.
      int32_t got = RdcDecompress(stream + at, n, g_rdc.stageOut, RdcBlockSize);
      if (got < 0 || got > capacity - total) return 0;
      if (got) std::memcpy(out + total, g_rdc.stageOut, size_t(got));
      total += got;
    } else {
      if (size > capacity - total) return 0;
      std::memcpy(out + total, stream + at, size_t(size));
      total += size;
    }
    at += size;
  }
}
