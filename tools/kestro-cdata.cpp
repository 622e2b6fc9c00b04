// kestro-cdata: packs a file into a "CDATA" container and unpacks one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "platform/files.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kestro-cdata pack IN OUT [--method 1|65537] [--key K] | unpack IN OUT\n");
  return 2;
}

bool ParseU32(const char* s, uint32_t* out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 0);
  if (!*s || *end || v > 0xFFFFFFFFull) return false;
  *out = uint32_t(v);
  return true;
}

int Unpack(const char* in, const char* out) {
  uint32_t size = 0;
  auto* raw = static_cast<uint8_t*>(ResFileLoadWhole(in, &size));
  if (!raw) {
    std::fprintf(stderr, "kestro-cdata: cannot read '%s'\n", in);
    return 1;
  }
  uint32_t length = 0;
  void* payload = CDataParse(raw, size, &length);
  if (!payload) {
    const char* why = "not a CDATA container";
    if (size > 20 && std::memcmp(raw, "CDATA\0\0\0", 8) == 0) {
      uint32_t method = uint32_t(raw[8]) | uint32_t(raw[9]) << 8 | uint32_t(raw[10]) << 16 | uint32_t(raw[11]) << 24;
      why = (method == CDataMethodPositional || method == CDataMethodUniform) ? "CRC mismatch (the file is damaged)"
                                                                              : "unknown scramble method";
    } else if (size <= 20) {
      why = "too short";
    } else {
      why = "wrong magic";
    }
    std::fprintf(stderr, "kestro-cdata: '%s': %s\n", in, why);
    MemFree(raw);
    return 1;
  }
  MemFree(raw);
  FILE* fp = PlatformOpenFile(out, "wb");
  bool ok = fp && std::fwrite(payload, 1, length, fp) == length;
  if (fp && std::fclose(fp) != 0) ok = false;
  MemFree(payload);
  if (!ok) {
    std::fprintf(stderr, "kestro-cdata: cannot write '%s'\n", out);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string cmd = argv[1];
  if (cmd == "unpack" && argc == 4) return Unpack(argv[2], argv[3]);
  if (cmd != "pack") return Usage();
  uint32_t method = CDataMethodPositional;
  uint32_t key = 0;
  bool keyGiven = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--method") == 0 && i + 1 < argc) {
      if (!ParseU32(argv[++i], &method) || (method != CDataMethodPositional && method != CDataMethodUniform)) {
        std::fprintf(stderr, "kestro-cdata: --method takes 1 (positional) or 65537 (uniform)\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      if (!ParseU32(argv[++i], &key)) {
        std::fprintf(stderr, "kestro-cdata: --key takes a 32-bit number\n");
        return 2;
      }
      keyGiven = true;
    } else {
      return Usage();
    }
  }
  uint32_t size = 0;
  void* bytes = ResFileLoadWhole(argv[2], &size);
  if (!bytes) {
    std::fprintf(stderr, "kestro-cdata: cannot read '%s'\n", argv[2]);
    return 1;
  }
  // Without --key the key comes from the contents, so that packing the same
  // file twice gives the same container (reproducible data builds).
  if (!keyGiven) key = Crc32(bytes, int32_t(size), 0) ^ 0x5EED1234u;
  MemFree(bytes);
  if (!CDataSave(argv[2], argv[3], key, method == CDataMethodUniform)) {
    std::fprintf(stderr, "kestro-cdata: cannot pack '%s' into '%s' (empty input or write failed)\n", argv[2], argv[3]);
    return 1;
  }
  return 0;
}
