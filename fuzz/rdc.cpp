// libFuzzer harness for the RDC decoders and the packer: arbitrary streams
// must decode inside the given capacity or fail; every input must come back
// unchanged through the packer and the decoders.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/rdc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const int32_t capacity = int32_t(data[0] | data[1] << 8) * 4;
  const uint8_t* stream = data + 2;
  const int32_t length = int32_t(size - 2);

  std::vector<uint8_t> out(size_t(capacity) + 1);
  int32_t plain = RdcDecompress(stream, length, out.data(), capacity);
  int32_t moved = RdcDecompressMove(stream, length, out.data(), capacity);
  if ((plain < 0) != (moved < 0) || plain > capacity) std::abort();
  RdcDecompressOver254(stream, length, out.data(), capacity);
  RdcDecompressOver(stream, length, out.data(), capacity, data[0]);
  std::vector<uint8_t> blocks(16384 * 4);
  RdcBlocksDecompress(stream, length, blocks.data(), int32_t(blocks.size()));

  // Exactly the input length: the packer promises never to need more.
  std::vector<uint8_t> packed(static_cast<size_t>(length));
  int32_t r = RdcCompress(stream, uint32_t(length), packed.data());
  if (r > length) std::abort();
  if (r >= 0) {
    std::vector<uint8_t> back(static_cast<size_t>(length));
    if (RdcDecompress(packed.data(), r, back.data(), length) != length) std::abort();
    if (length && std::memcmp(back.data(), stream, size_t(length)) != 0) std::abort();
    if (RdcDecompressMove(packed.data(), r, back.data(), length) != length) std::abort();
    if (length && std::memcmp(back.data(), stream, size_t(length)) != 0) std::abort();
  } else if (-r != length || (length && std::memcmp(packed.data(), stream, size_t(length)) != 0)) {
    std::abort();
  }
  return 0;
}
