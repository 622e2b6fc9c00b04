#include "display/blitters.h"
#include "display/blitters_testing.h"

#include <bit>
#include <cstring>

#include <immintrin.h>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/renderer.h"
#include "display/screen.h"

namespace {

BlitterState g_blit = {nullptr};

// The group loads read pixel k from byte k of a word.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// High bit of every byte of v that is not zero; eight pixels decided by one
// test, so a group wholly transparent or wholly opaque costs no per-pixel test.
inline uint64_t NonZeroBytes(uint64_t v) { return (((v & kLow7) + kLow7) | v) & kHigh; }

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Per-pixel masks from the high bit of each opaque byte.
inline uint64_t ByteMask(uint64_t opaque) { return (opaque >> 7) * 0xFF; }
inline uint64_t PairMask16(uint64_t opaque, int k) {  // pixels k .. k+3 as 16-bit lanes
  const uint64_t x = (opaque >> (8 * k + 7)) & 0x01010101ull;
  const uint64_t y = (x & 0xFF) | (x & 0xFF00) << 8 | (x & 0xFF0000) << 16 | (x & 0xFF000000) << 24;
  return y * 0xFFFF;
}
inline uint64_t PairMask32(uint64_t opaque, int k) {  // pixels k, k+1 as 32-bit lanes
  const uint64_t x = opaque >> (8 * k + 7);
  return (x & 1) * 0xFFFFFFFFull | ((x >> 8) & 1) * 0xFFFFFFFF00000000ull;
}

// How opaque indices reach the screen, per pixel size: one pixel, eight
// opaque ones, and eight of which some are transparent (looked up anyway and
// merged with what is there under a mask, so no branch per pixel).
struct Put8 {
  static constexpr int32_t kBytes = 1;
  using Lut = uint8_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut*) { d[i] = v; }
  static void Eight(uint8_t* d, uint64_t v, const Lut*) { std::memcpy(d, &v, 8); }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut*) {
    const uint64_t m = ByteMask(opaque);
    uint64_t old;
    std::memcpy(&old, d, 8);
    old = (v & m) | (old & ~m);
    std::memcpy(d, &old, 8);
  }
};
struct Put16 {
  static constexpr int32_t kBytes = 2;
  using Lut = uint16_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) { std::memcpy(d + i * 2, &lut[v], 2); }
  static uint64_t Four(uint64_t v, int k, const Lut* lut) {
    return uint64_t(lut[(v >> (8 * k)) & 255]) | uint64_t(lut[(v >> (8 * k + 8)) & 255]) << 16 |
           uint64_t(lut[(v >> (8 * k + 16)) & 255]) << 32 | uint64_t(lut[(v >> (8 * k + 24)) & 255]) << 48;
  }
  static void Eight(uint8_t* d, uint64_t v, const Lut* lut) {
#pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
      const uint64_t w = Four(v, k, lut);
      std::memcpy(d + k * 2, &w, 8);
    }
  }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut* lut) {
#pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
      const uint64_t m = PairMask16(opaque, k);
      uint64_t old;
      std::memcpy(&old, d + k * 2, 8);
      old = (Four(v, k, lut) & m) | (old & ~m);
      std::memcpy(d + k * 2, &old, 8);
    }
  }
};
struct Put32 {
  static constexpr int32_t kBytes = 4;
  using Lut = uint32_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) { std::memcpy(d + i * 4, &lut[v], 4); }
  static uint64_t Two(uint64_t v, int k, const Lut* lut) {
    return uint64_t(lut[(v >> (8 * k)) & 255]) | uint64_t(lut[(v >> (8 * k + 8)) & 255]) << 32;
  }
  static void Eight(uint8_t* d, uint64_t v, const Lut* lut) {
#pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
      const uint64_t w = Two(v, k, lut);
      std::memcpy(d + k * 4, &w, 8);
    }
  }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut* lut) {
#pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
      const uint64_t m = PairMask32(opaque, k);
      uint64_t old;
      std::memcpy(&old, d + k * 4, 8);
      old = (Two(v, k, lut) & m) | (old & ~m);
      std::memcpy(d + k * 4, &old, 8);
    }
  }
};
struct Put24 {
  static constexpr int32_t kBytes = 3;
  using Lut = uint32_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) {
    const uint32_t p = lut[v];
    uint16_t low = uint16_t(p);
    std::memcpy(d + i * 3, &low, 2);
    d[i * 3 + 2] = uint8_t(p >> 16);
  }
  static void Eight(uint8_t* d, uint64_t v, const Lut* lut) {
    // Seven overlapping word stores, each overwritten by the next pixel, then
    // the last pixel's three bytes alone so nothing past the run is touched.
#pragma GCC unroll 7
    for (int k = 0; k < 7; ++k) std::memcpy(d + k * 3, &lut[(v >> (8 * k)) & 255], 4);
    One(d, 7, uint8_t(v >> 56), lut);
  }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut* lut) {
    for (uint64_t m = opaque; m; m &= m - 1) {
      const int32_t k = __builtin_ctzll(m) >> 3;
      One(d, k, uint8_t(v >> (8 * k)), lut);
    }
  }
};

// The one row walker of every sprite loop: groups of eight source bytes,
// skipped when all are the key, written whole when none is, else merged.
template <class Put>
void SpriteRows(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key,
                const typename Put::Lut* lut, int32_t pitch) {
  constexpr int32_t bytes = Put::kBytes;
  const uint64_t keys = 0x0101010101010101ull * key;
  const int32_t span = run * bytes;
  for (int32_t y = rows; y > 0; --y) {
    // The frame is far larger than the cache and sprites land anywhere on
    // it: ask for the rows below early, so that merging an edge group does
    // not wait for its line.
    if (y > 4)
      for (int32_t at = 0; at < span; at += 64) __builtin_prefetch(d + 4 * pitch + at, 1);
    int32_t i = 0;
    for (; i + 8 <= run; i += 8) {
      const uint64_t v = Load8(s + i);
      const uint64_t opaque = NonZeroBytes(v ^ keys);
      if (!opaque) continue;
      if (opaque == kHigh)
        Put::Eight(d + i * bytes, v, lut);
      else
        Put::Mixed(d + i * bytes, v, opaque, lut);
    }
    for (; i < run; ++i)
      if (s[i] != key) Put::One(d, i, s[i], lut);
    s += run + skip;
    d += pitch;
  }
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
// The vector rows below, where the processor has them; tests turn them off
// to check the plain loops as well.
bool g_vectorRows = kHaveAvx2;

// Sprite rows by whole vectors: each vector of pixels takes the source where
// it is opaque and keeps the frame where it is transparent, as one blend. No
// branch depends on the pixels, and the vector count is the same for every
// row of a draw, so nothing in the loop is mispredicted (a branch per run
// or per group of eight cost more than the pixels). The last vector of a
// row ends at the row's end, overlapping the one before instead of passing
// it; it is blended from the frame as the row found it, before the other
// stores (a load of bytes just stored in part waits for the store), and
// stored last: the overlapped pixels get the same value twice.
#define KESTRO_AVX2 __attribute__((target("avx2"), always_inline)) inline

template <class V>
KESTRO_AVX2 V Load(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
KESTRO_AVX2 void Store(uint8_t* p, V v) {
  std::memcpy(p, &v, sizeof v);
}
KESTRO_AVX2 __m256i Blended(const uint8_t* d, const uint8_t* s, __m256i keep) {
  return _mm256_blendv_epi8(Load<__m256i>(s), Load<__m256i>(d), keep);
}
KESTRO_AVX2 __m128i Blended(const uint8_t* d, const uint8_t* s, __m128i keep) {
  return _mm_blendv_epi8(Load<__m128i>(s), Load<__m128i>(d), keep);
}

// 8-bit frames keyed on their key index: the source is the pixels.
__attribute__((target("avx2"))) void Keyed8RowsAvx2(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip,
                                                    int32_t rows, uint8_t key, int32_t pitch) {
  const __m256i keys = _mm256_set1_epi8(char(key));
  const __m128i keys16 = _mm_set1_epi8(char(key));
  for (; rows > 0; --rows, s += run + skip, d += pitch) {
    if (run >= 32) {
      const int32_t t = run - 32;
      const __m256i last = Blended(d + t, s + t, _mm256_cmpeq_epi8(Load<__m256i>(s + t), keys));
      for (int32_t i = 0; i < t; i += 32)
        Store(d + i, Blended(d + i, s + i, _mm256_cmpeq_epi8(Load<__m256i>(s + i), keys)));
      Store(d + t, last);
    } else if (run >= 16) {
      const int32_t t = run - 16;
      const __m128i first = Blended(d, s, _mm_cmpeq_epi8(Load<__m128i>(s), keys16));
      const __m128i last = Blended(d + t, s + t, _mm_cmpeq_epi8(Load<__m128i>(s + t), keys16));
      Store(d, first);
      Store(d + t, last);
    } else {
      for (int32_t i = 0; i < run; ++i)
        if (s[i] != key) d[i] = s[i];
    }
  }
}

// Frames drawn from their copy in the screen's format (B bytes per pixel),
// index 0 of the frame's own pixels transparent. A group is 16 pixels of 2
// bytes (one vector), 8 of 4, or 16 of 3 in three 16-byte blends whose
// masks spread each index's test over its three bytes.
template <int B>
struct CopyGroup {
  static constexpr int32_t kPixels = B == 4 ? 8 : 16;
  __m256i wide;
  __m128i narrow[3];
  // The group at pixel i, blended but not yet stored.
  KESTRO_AVX2 void Make(const uint8_t* d, const uint8_t* src, const uint8_t* idx) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (B == 2) {
      wide = Blended(d, src, _mm256_cvtepi8_epi16(_mm_cmpeq_epi8(Load<__m128i>(idx), zero)));
    } else if constexpr (B == 4) {
      wide = Blended(d, src, _mm256_cvtepi8_epi32(_mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(idx)), zero)));
    } else {
      const __m128i keep = _mm_cmpeq_epi8(Load<__m128i>(idx), zero);
      narrow[0] = Blended(d, src, _mm_shuffle_epi8(keep, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5)));
      narrow[1] = Blended(d + 16, src + 16,
                          _mm_shuffle_epi8(keep, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10)));
      narrow[2] = Blended(d + 32, src + 32,
                          _mm_shuffle_epi8(keep, _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)));
    }
  }
  KESTRO_AVX2 void Put(uint8_t* d) const {
    if constexpr (B == 3) {
      Store(d, narrow[0]);
      Store(d + 16, narrow[1]);
      Store(d + 32, narrow[2]);
    } else {
      Store(d, wide);
    }
  }
};

// n pixels of each row; idx the frame's own pixels, src its copy.
template <int B>
__attribute__((target("avx2"))) void CopyRowsAvx2(const uint8_t* idx, size_t idxPitch, const uint8_t* src,
                                                  size_t srcPitch, uint8_t* d, size_t pitch, int32_t n,
                                                  int32_t rows) {
  constexpr int32_t P = CopyGroup<B>::kPixels;
  const int32_t span = n * B;
  for (; rows > 0; --rows, idx += idxPitch, src += srcPitch, d += pitch) {
    if (rows > 4)
      for (int32_t at = 0; at < span; at += 64) __builtin_prefetch(d + 4 * pitch + size_t(at), 1);
    if (n >= P) {
      const int32_t t = n - P;
      CopyGroup<B> last, g;
      last.Make(d + size_t(t) * B, src + size_t(t) * B, idx + t);
      for (int32_t i = 0; i < t; i += P) {
        g.Make(d + size_t(i) * B, src + size_t(i) * B, idx + i);
        g.Put(d + size_t(i) * B);
      }
      last.Put(d + size_t(t) * B);
    } else {
      for (int32_t i = 0; i < n; ++i)
        if (idx[i]) std::memcpy(d + size_t(i) * B, src + size_t(i) * B, B);
    }
  }
}
#undef KESTRO_AVX2

template <class T, class Put>
void NativeRows(const T* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, T key, int32_t pitch, Put put) {
  for (int32_t y = rows; y > 0; --y) {
    put(s, d, run, key);
    s += run + skip;
    d += pitch;
  }
}

// Keyed copies 16 bytes at a time (the menus' buttons are drawn this way
// every frame): the key's lanes keep the destination, the others take the
// source; the tail pixel by pixel.
template <class T>
void KeyedRun(const T* s, uint8_t* d, int32_t run, T key) {
  typedef T Lanes __attribute__((vector_size(16)));
  constexpr int32_t n = int32_t(16 / sizeof(T));
  const Lanes keys = Lanes{} + key;
  int32_t i = 0;
  for (; i + n <= run; i += n) {
    Lanes a, b;
    std::memcpy(&a, s + i, 16);
    std::memcpy(&b, d + size_t(i) * sizeof(T), 16);
    const Lanes keep = reinterpret_cast<Lanes>(a == keys);
    const Lanes out = (a & ~keep) | (b & keep);
    std::memcpy(d + size_t(i) * sizeof(T), &out, 16);
  }
  for (; i < run; ++i)
    if (s[i] != key) std::memcpy(d + size_t(i) * sizeof(T), s + i, sizeof(T));
}

void KeyedRun24(const uint32_t* s, uint8_t* d, int32_t run, uint32_t key) {
  for (int32_t i = 0; i < run; ++i) {
    const uint32_t p = s[i];
    if (p == key) continue;
    uint16_t low = uint16_t(p);
    std::memcpy(d + i * 3, &low, 2);
    d[i * 3 + 2] = uint8_t(p >> 16);
  }
}

uint8_t* Destination(uint8_t* frame, const BlitClip& c) {
  const ScreenDescriptor& s = ScreenView();
  return frame + size_t(c.y) * size_t(s.pitch) + size_t(c.x) * size_t(s.bytesPerPixel);
}

// Converted copies of frames: the screen-format pixels and, per row, the
// opaque runs as (start, length). Found by a hash of the frame's pixels,
// the lookup's entries and the size; a first sighting only takes note, so
// pictures seen once (a lookup that changes every frame) cost no conversion.
struct Converted {
  uint64_t key;
  int32_t width, height, bytes;
  uint8_t* pixels;    // null: seen once, not converted
  uint32_t* rowRuns;  // height + 1 indices into runs
  uint16_t* runs;     // pairs
};

constexpr int32_t kCacheSlots = 8192;  // a power of two
constexpr size_t kCacheBound = size_t(64) << 20;

// Hashes remembered for one composition (see BlitCacheNewFrame).
struct HashMemo {
  const void* owner;
  const void* pixels;  // or the lookup
  int32_t frame, width, height;
  uint32_t epoch;
  uint64_t hash;
};
constexpr int32_t kMemoSlots = 1024;

struct ConvertedCache {
  Converted slots[kCacheSlots];
  int32_t used;
  size_t bytes;
  uint32_t epoch;  // 0 never matches: memos start empty
  HashMemo frames[kMemoSlots];
  HashMemo luts[256];
};
ConvertedCache* g_cache = nullptr;

void CacheClear() {
  if (!g_cache) return;
  for (Converted& c : g_cache->slots) {
    MemFree(c.pixels);
    MemFree(c.rowRuns);
    MemFree(c.runs);
  }
  const uint32_t epoch = g_cache->epoch;
  std::memset(g_cache, 0, sizeof *g_cache);
  g_cache->epoch = epoch;  // the memos stay true: they describe contents, not copies
}

inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Four independent lanes, so the multiplies overlap instead of waiting on
// each other; every frame drawn is hashed whole, so this is on the hot path.
uint64_t HashBytesScalar(uint64_t h, const uint8_t* p, size_t n) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  uint64_t a = h, b = h ^ 0x632BE59BD9B4E019ull, c = h + K, d = ~h;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = (a ^ Load8(p + i)) * K;
    b = (b ^ Load8(p + i + 8)) * K;
    c = (c ^ Load8(p + i + 16)) * K;
    d = (d ^ Load8(p + i + 24)) * K;
    a ^= a >> 31, b ^= b >> 31, c ^= c >> 31, d ^= d >> 31;
  }
  for (; i + 8 <= n; i += 8) a = Mix(a, Load8(p + i));
  uint64_t tail = 0;
  for (size_t k = 0; i < n; ++i, ++k) tail |= uint64_t(p[i]) << (8 * k);
  h = Mix(Mix(Mix(Mix(a, b), c), d), tail ^ n);
  return Mix(h, h >> 17);
}

// Eight 64-bit lanes over 64-byte stripes: each lane adds its word (halves
// swapped) and the product of the word's halves after a key that moves on
// every stripe, so equal stripes at different places add different amounts;
// every 1 KB the lanes are scrambled, so no stripe's part can be undone
// later. Several times the scalar loop's speed on the large frames.
__attribute__((target("avx2"))) inline __m256i HashScramble(__m256i acc, __m256i key) {
  const __m256i prime = _mm256_set1_epi64x(0x9E3779B1);
  acc = _mm256_xor_si256(_mm256_xor_si256(acc, _mm256_srli_epi64(acc, 47)), key);
  const __m256i low = _mm256_mul_epu32(acc, prime);
  const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(acc, 32), prime);
  return _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
}

__attribute__((target("avx2"))) uint64_t HashBytesAvx2(uint64_t h, const uint8_t* p, size_t n) {
  const __m256i seed = _mm256_set1_epi64x(int64_t(h));
  __m256i key0 = _mm256_xor_si256(seed, _mm256_set_epi64x(0x1CAD21F72C81017Cll, 0x3F349CE33F76FAA8ll,
                                                          0x7C01812CF721AD1Cll, 0x1D4AF59C4EC4A0C3ll));
  __m256i key1 = _mm256_xor_si256(seed, _mm256_set_epi64x(0x5A6B4C3D2E1F0A9Bll, 0x0F1E2D3C4B5A6978ll,
                                                          0x6C8E9CF570932BD5ll, 0x31B0F0E4C8A9D7F1ll));
  const __m256i step = _mm256_set1_epi64x(int64_t(0x9E3779B97F4A7C15ull));
  const __m256i scrambleKey = _mm256_set_epi64x(0x2B7E151628AED2A6ll, 0x4BF7158809CF4F3Cll,
                                                0x243F6A8885A308D3ll, 0x13198A2E03707344ll);
  __m256i acc0 = seed, acc1 = _mm256_xor_si256(seed, step);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    const __m256i x0 = _mm256_xor_si256(d0, key0), x1 = _mm256_xor_si256(d1, key1);
    acc0 = _mm256_add_epi64(acc0, _mm256_add_epi64(_mm256_mul_epu32(x0, _mm256_srli_epi64(x0, 32)),
                                                   _mm256_shuffle_epi32(d0, 0x4E)));
    acc1 = _mm256_add_epi64(acc1, _mm256_add_epi64(_mm256_mul_epu32(x1, _mm256_srli_epi64(x1, 32)),
                                                   _mm256_shuffle_epi32(d1, 0x4E)));
    key0 = _mm256_add_epi64(key0, step);
    key1 = _mm256_add_epi64(key1, step);
    if ((i & 1023) == 1024 - 64) {
      acc0 = HashScramble(acc0, scrambleKey);
      acc1 = HashScramble(acc1, scrambleKey);
    }
  }
  alignas(32) uint64_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), HashScramble(acc0, scrambleKey));
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 4), HashScramble(acc1, scrambleKey));
  uint64_t r = Mix(h, n);
  for (uint64_t lane : lanes) r = Mix(r, lane);
  return HashBytesScalar(r, p + i, n - i);
}

// A cache key only: the two forms need not agree.
uint64_t HashBytes(uint64_t h, const uint8_t* p, size_t n) {
  return kHaveAvx2 && n >= 128 ? HashBytesAvx2(h, p, n) : HashBytesScalar(h, p, n);
}

// A short copy inlined: runs are a few hundred bytes, where a library call
// costs about as much as the copy. Overlapping tails stay inside the run.
inline void CopyRun(uint8_t* d, const uint8_t* s, size_t n) {
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(d + i, s + i, 16);
    if (i < n) std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

// A row through the lookup. The store's size is a constant in each branch:
// a size known only at run time made a library call of every pixel.
void ConvertRow(const uint8_t* s, uint8_t* d, int32_t width, int32_t bytes, const void* lut) {
  const auto* lut16 = static_cast<const uint16_t*>(lut);
  const auto* lut32 = static_cast<const uint32_t*>(lut);
  if (bytes == 2) {
    for (int32_t x = 0; x < width; ++x) std::memcpy(d + size_t(x) * 2, &lut16[s[x]], 2);
  } else if (bytes == 3) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = lut32[s[x]];
      std::memcpy(d + size_t(x) * 3, &v, 3);
    }
  } else {
    for (int32_t x = 0; x < width; ++x) std::memcpy(d + size_t(x) * 4, &lut32[s[x]], 4);
  }
}

// Builds the copy in place of a noted entry; 0 when memory runs out.
int Convert(Converted* c, const uint8_t* px, const void* lut) {
  const size_t n = size_t(c->width) * size_t(c->height);
  auto* pixels = static_cast<uint8_t*>(MemAlloc(n * size_t(c->bytes) + 1));
  auto* rowRuns = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * (size_t(c->height) + 1)));
  // At most one run per two pixels of a row, plus one.
  const size_t maxRuns = size_t(c->height) * (size_t(c->width) / 2 + 1);
  auto* runs = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * 2 * maxRuns));
  if (!pixels || !rowRuns || !runs) {
    MemFree(pixels), MemFree(rowRuns), MemFree(runs);
    return 0;
  }
  uint32_t count = 0;
  for (int32_t y = 0; y < c->height; ++y) {
    rowRuns[y] = count;
    const uint8_t* s = px + size_t(y) * size_t(c->width);
    uint8_t* d = pixels + size_t(y) * size_t(c->width) * size_t(c->bytes);
    ConvertRow(s, d, c->width, c->bytes, lut);
    for (int32_t x = 0; x < c->width;) {
      if (!s[x]) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < c->width && s[x]) ++x;
      runs[2 * count] = uint16_t(start);
      runs[2 * count + 1] = uint16_t(x - start);
      ++count;
    }
  }
  rowRuns[c->height] = count;
  c->pixels = pixels, c->rowRuns = rowRuns, c->runs = runs;
  g_cache->bytes += n * size_t(c->bytes) + sizeof(uint32_t) * (size_t(c->height) + 1) + sizeof(uint16_t) * 2 * count;
  return 1;
}

bool CacheReady() {
  if (!g_cache) {
    g_cache = static_cast<ConvertedCache*>(MemAlloc(sizeof(ConvertedCache)));
    if (!g_cache) return false;
    std::memset(g_cache, 0, sizeof *g_cache);
    g_cache->epoch = 1;
  }
  return true;
}

inline size_t PointerBits(const void* p) { return reinterpret_cast<uintptr_t>(p) >> 4; }

uint64_t LutHash(const void* lut, int32_t bytes, bool remember) {
  HashMemo& m = g_cache->luts[PointerBits(lut) & 255];
  if (remember && m.epoch == g_cache->epoch && m.pixels == lut && m.width == bytes) return m.hash;
  const uint64_t h = HashBytes(0x51ED270B27AC1F3Dull ^ uint64_t(bytes), static_cast<const uint8_t*>(lut),
                               size_t(bytes == 2 ? 512 : 1024));
  if (remember) m = {nullptr, lut, 0, bytes, 0, g_cache->epoch, h};
  return h;
}

uint64_t PixelHash(const uint8_t* px, int32_t width, int32_t height, const void* owner, int32_t frame) {
  HashMemo* m = nullptr;
  if (owner) {
    m = &g_cache->frames[(PointerBits(owner) * 31 + uint32_t(frame) * 7 + PointerBits(px)) & (kMemoSlots - 1)];
    if (m->epoch == g_cache->epoch && m->owner == owner && m->pixels == px && m->frame == frame &&
        m->width == width && m->height == height)
      return m->hash;
  }
  const uint64_t h = HashBytes(uint64_t(uint32_t(width)) << 32 | uint32_t(height), px, size_t(width) * size_t(height));
  if (m) *m = {owner, px, frame, width, height, g_cache->epoch, h};
  return h;
}

// The copy for these pixels and this lookup, or null when none is ready.
// A peek only finds a copy already made: it notes and converts nothing.
const Converted* CacheFind(int32_t width, int32_t height, const uint8_t* px, const void* lut, int32_t bytes,
                           const void* owner, int32_t frame, bool peek = false) {
  if (!CacheReady()) return nullptr;
  uint64_t key = Mix(LutHash(lut, bytes, owner != nullptr), PixelHash(px, width, height, owner, frame));
  if (!key) key = 1;  // 0 marks a free slot
  for (uint32_t probe = 0, i = uint32_t(key) & (kCacheSlots - 1); probe < 16; ++probe, i = (i + 1) & (kCacheSlots - 1)) {
    Converted& c = g_cache->slots[i];
    if (c.key == key && c.width == width && c.height == height && c.bytes == bytes) {
      if (peek) return c.pixels ? &c : nullptr;
      if (!c.pixels && !Convert(&c, px, lut)) return nullptr;
      if (g_cache->bytes > kCacheBound) {
        CacheClear();
        return nullptr;
      }
      return &c;
    }
    if (!c.key) {
      if (peek) return nullptr;
      if (g_cache->used >= kCacheSlots / 2) {  // keep probes short
        CacheClear();
        return nullptr;
      }
      c = {key, width, height, bytes, nullptr, nullptr, nullptr};
      g_cache->used++;
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

const BlitterState& BlittersView() { return g_blit; }

void BlittersSetLut(const void* lut) { g_blit.currentLut = lut; }

int BlittersUseVectorRows(int on) {
  const int before = g_vectorRows ? 1 : 0;
  g_vectorRows = on && kHaveAvx2;
  return before;
}
void BlittersReset() {
  g_blit = {nullptr};
  CacheClear();
  MemFree(g_cache);
  g_cache = nullptr;
}

size_t BlitCacheBytes() { return g_cache ? g_cache->bytes : 0; }

void BlitCacheNewFrame() {
  if (g_cache && ++g_cache->epoch == 0) g_cache->epoch = 1;
}

void BlitSpriteCached(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                      uint8_t keyIndex, const void* owner, int32_t frameIndex) {
  const ScreenDescriptor& sc = ScreenView();
  const int32_t b = sc.bytesPerPixel;
  // Frames wider than a run's 16 bits are drawn directly.
  if (b < 2 || b > 4 || !g_blit.currentLut || width > 65535) {
    BlitSprite(x, y, width, height, pixels, frame, keyIndex);
    return;
  }
  BlitClip c;
  if (!pixels || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  const Converted* cv = CacheFind(width, height, pixels, g_blit.currentLut, b, owner, frameIndex);
  if (!cv) {
    BlitSprite(x, y, width, height, pixels, frame, keyIndex);
    return;
  }
  if (g_vectorRows) {
    const size_t at = size_t(c.sourceOffset), w = size_t(width), pitch = size_t(sc.pitch);
    const uint8_t* copy = cv->pixels + at * size_t(b);
    uint8_t* d = Destination(frame, c);
    if (b == 2)
      CopyRowsAvx2<2>(pixels + at, w, copy, w * 2, d, pitch, c.run, c.rows);
    else if (b == 3)
      CopyRowsAvx2<3>(pixels + at, w, copy, w * 3, d, pitch, c.run, c.rows);
    else
      CopyRowsAvx2<4>(pixels + at, w, copy, w * 4, d, pitch, c.run, c.rows);
    return;
  }
  const int32_t col0 = c.x - x, col1 = col0 + c.run, row0 = c.y - y;
  // Locals: the row copies store bytes, which the compiler must otherwise
  // take as changing the copy's record and the screen's pitch.
  const size_t pitch = size_t(sc.pitch);
  const uint8_t* const pixelsCv = cv->pixels;
  const uint32_t* const rowRuns = cv->rowRuns;
  const uint16_t* const runs = cv->runs;
  uint8_t* d = frame + size_t(c.y) * pitch + size_t(c.x) * size_t(b);  // at column col0 of the frame
  const int32_t span = c.run * b;
  for (int32_t r = row0; r < row0 + c.rows; ++r, d += pitch) {
    if (r + 4 < row0 + c.rows)
      for (int32_t at = 0; at < span; at += 64) __builtin_prefetch(d + 4 * pitch + size_t(at), 1);
    const uint8_t* s = pixelsCv + size_t(r) * size_t(width) * size_t(b);
    for (uint32_t k = rowRuns[r], kEnd = rowRuns[r + 1]; k < kEnd; ++k) {
      int32_t start = runs[2 * k], end = start + runs[2 * k + 1];
      if (start < col0) start = col0;
      if (end > col1) end = col1;
      if (start < end)
        CopyRun(d + size_t(start - col0) * size_t(b), s + size_t(start) * size_t(b), size_t(end - start) * size_t(b));
    }
  }
}

int BlitSpriteOpaqueRuns(int32_t width, int32_t height, const uint8_t* pixels, const void* owner, int32_t frameIndex,
                         BlitOpaqueRuns* out) {
  const int32_t b = ScreenView().bytesPerPixel;
  if (b < 2 || b > 4 || !g_blit.currentLut || width > 65535 || !pixels || !owner) return 0;
  const Converted* cv = CacheFind(width, height, pixels, g_blit.currentLut, b, owner, frameIndex, true);
  if (!cv) return 0;
  *out = {cv->rowRuns, cv->runs};
  return 1;
}

int BlitClipRect(int32_t x, int32_t y, int32_t width, int32_t height, BlitClip* out) {
  const RendererRect& c = RendererView().drawClip;
  if (x > c.right || y > c.bottom) return 0;
  int64_t x1 = int64_t(x) + width - 1, y1 = int64_t(y) + height - 1, s = 0;
  int64_t x0 = x, y0 = y;
  if (x0 < c.left) s += c.left - x0, x0 = c.left;
  if (y0 < c.top) s += int64_t(width) * (c.top - y0), y0 = c.top;
  if (x1 > c.right) x1 = c.right;
  if (y1 > c.bottom) y1 = c.bottom;
  if (x1 < c.left || y1 < c.top) return 0;
  const int64_t run = x1 - x0 + 1, rows = y1 - y0 + 1;
  if (run < 1 || rows < 1 || run > ScreenView().width) return 0;
  // A clip wider than the screen would send the loops outside the frame.
  if (x0 < 0 || y0 < 0 || x1 >= ScreenView().width || y1 >= ScreenView().height) return 0;
  *out = {int32_t(s), int32_t(width - run), int32_t(x0), int32_t(y0), int32_t(run), int32_t(rows)};
  return 1;
}

void BlitKeyed8(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key) {
  if (g_vectorRows)
    Keyed8RowsAvx2(s, d, run, skip, rows, key, ScreenView().pitch);
  else
    SpriteRows<Put8>(s, d, run, skip, rows, key, nullptr, ScreenView().pitch);
}
void BlitLut16(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  SpriteRows<Put16>(s, d, run, skip, rows, 0, static_cast<const uint16_t*>(g_blit.currentLut), ScreenView().pitch);
}
void BlitLut32(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  SpriteRows<Put32>(s, d, run, skip, rows, 0, static_cast<const uint32_t*>(g_blit.currentLut), ScreenView().pitch);
}
void BlitLut24(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  SpriteRows<Put24>(s, d, run, skip, rows, 0, static_cast<const uint32_t*>(g_blit.currentLut), ScreenView().pitch);
}

void BlitKeyed565(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint16_t>(s, d, run, skip, rows, NativeKey565, ScreenView().pitch, KeyedRun<uint16_t>);
}
void BlitKeyed555(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint16_t>(s, d, run, skip, rows, NativeKey555, ScreenView().pitch, KeyedRun<uint16_t>);
}
void BlitKeyed32(const uint32_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint32_t>(s, d, run, skip, rows, NativeKey32, ScreenView().pitch, KeyedRun<uint32_t>);
}
void BlitKeyed24(const uint32_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint32_t>(s, d, run, skip, rows, NativeKey32, ScreenView().pitch, KeyedRun24);
}

void BlitSprite(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                uint8_t keyIndex) {
  BlitClip c;
  if (!pixels || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  const uint8_t* s = pixels + c.sourceOffset;
  uint8_t* d = Destination(frame, c);
  switch (ScreenView().bytesPerPixel) {
    case 4:
      if (g_blit.currentLut) BlitLut32(s, d, c.run, c.sourceSkip, c.rows);
      break;
    case 3:
      if (g_blit.currentLut) BlitLut24(s, d, c.run, c.sourceSkip, c.rows);
      break;
    case 2:
      if (g_blit.currentLut) BlitLut16(s, d, c.run, c.sourceSkip, c.rows);
      break;
    default: BlitKeyed8(s, d, c.run, c.sourceSkip, c.rows, keyIndex); break;
  }
}

void BlitSpriteZ(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                 const int16_t* depth, uint8_t keyIndex, int16_t z) {
  BlitClip c;
  if (!pixels || !frame || !depth || !BlitClipRect(x, y, width, height, &c)) return;
  const ScreenDescriptor& sc = ScreenView();
  const uint8_t* s = pixels + c.sourceOffset;
  uint8_t* d = Destination(frame, c);
  const int16_t* zp = depth + size_t(c.y) * size_t(sc.width) + size_t(c.x);
  const bool lut = g_blit.currentLut != nullptr;
  switch (sc.bytesPerPixel) {
    case 4:
      if (lut) BlitLut32Z(s, d, zp, c.run, c.sourceSkip, c.rows, z);
      break;
    case 3:
      if (lut) BlitLut24Z(s, d, zp, c.run, c.sourceSkip, c.rows, z);
      break;
    case 2:
      if (lut) BlitLut16Z(s, d, zp, c.run, c.sourceSkip, c.rows, z);
      break;
    case 1: BlitKeyed8Z(s, d, zp, c.run, c.sourceSkip, c.rows, keyIndex, z); break;
    default: break;
  }
}

void BlitNative16(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* source, uint8_t* frame) {
  const PixelFormat f = ScreenView().pixelFormat;
  if (f != Rgb565 && f != Rgb555) return;
  BlitClip c;
  if (!source || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  if (f == Rgb565)
    BlitKeyed565(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
  else
    BlitKeyed555(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
}

void BlitNative32(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source, uint8_t* frame) {
  BlitClip c;
  if (ScreenView().pixelFormat != Rgb32 || !source || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  BlitKeyed32(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
}

void BlitNative24(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source, uint8_t* frame) {
  BlitClip c;
  if (ScreenView().pixelFormat != Rgb24 || !source || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  BlitKeyed24(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
}
