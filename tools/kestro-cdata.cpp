// kestro-cdata: packs a file into a "CDATA" container and unpacks one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "platform/files.h"
#include "tools/tool_common.h"

namespace {

const char kUsage[] =
    "usage: kestro-cdata [-v] pack IN OUT [--method 1|65537] [--key K]\n"
    "       kestro-cdata [-v] unpack IN OUT\n"
    "  pack    stores IN scrambled in a CDATA container OUT (method 1 positional,\n"
    "          the default, or 65537 uniform; without --key the key comes from\n"
    "          the contents, so packing the same file twice gives the same bytes)\n"
    "  unpack  checks the container IN and writes its plain contents to OUT\n"
    "  Exit status: 0 done, 1 failed (one line on standard error says why),\n"
    "  2 usage error.\n";

// Assembles a little-endian value byte by byte, independent of the host's byte order and of
// alignment: 01 00 01 00 gives 1 + 65536 = 65537.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads a whole input after checking that it is a readable, non-empty file.
uint8_t* ReadInput(const char* name, uint32_t* size) {
  const std::string path = PlatformResolvePath(name);
  if (const char* why = tool::InputProblem(path)) {
    tool::Fail(name, "%s", why);
    return nullptr;
  }
  // The buffer belongs to the caller, who releases it with MemFree; on a null return the failure
  // line has already been printed.
  auto* bytes = static_cast<uint8_t*>(ResFileLoadWhole(name, size));
  if (!bytes) tool::Fail(name, "cannot be read");
  return bytes;
}

// Writes one or two pieces back to back, which lets Pack send its header and data separately. With
// bSize 0 the second pointer is not read, so Unpack passes null. Commit comes after both writes,
// and an earlier return leaves it uncalled.
int WriteOutput(const char* in, const char* out, const void* a, uint32_t aSize, const void* b, uint32_t bSize) {
  const std::string path = PlatformResolvePath(out);
  if (const char* why = tool::OutputProblem(path, {PlatformResolvePath(in)})) return tool::Fail(out, "%s", why);
  tool::OutputFile file(path);
  FILE* fp = file.Open();
  if (!fp) return tool::Fail(out, "%s", file.why().c_str());
  std::fwrite(a, 1, aSize, fp);
  if (bSize) std::fwrite(b, 1, bSize, fp);
  if (!file.Commit()) return tool::Fail(out, "%s", file.why().c_str());
  return tool::kOk;
}

int Unpack(const char* in, const char* out) {
  uint32_t size = 0;
  uint8_t* raw = ReadInput(in, &size);
  if (!raw) return tool::kFailed;
  uint32_t length = 0;
  void* payload = CDataParse(raw, size, &length);
  if (!payload) {
    const char* why;
    // CDataParse returns no reason, so the cause is worked out here. Size is tested first because
    // the reads below need bytes 0 to 11. A bare header with no data after it counts as too short.
    if (size <= uint32_t(CDataHeaderSize)) {
      why = "too short for a CDATA container";
    } else if (std::memcmp(raw, "CDATA\0\0\0", 8) != 0) {
      why = "not a CDATA container (wrong magic)";
    } else {
      // With size and magic right, a known method leaves the checksum as the remaining cause.
      const uint32_t method = LoadU32(raw + 8);
      why = (method == CDataMethodPositional || method == CDataMethodUniform) ? "CRC mismatch (the file is damaged)"
                                                                              : "unknown scramble method";
    }
    MemFree(raw);
    return tool::Fail(in, "%s", why);
  }
  // The payload is a separate buffer, so the raw container can go before the output is written.
  MemFree(raw);
  const int status = WriteOutput(in, out, payload, length, nullptr, 0);
  MemFree(payload);
  if (status == tool::kOk) tool::Info("%s: %u bytes unpacked into %s", in, length, out);
  return status;
}

int Pack(const char* in, const char* out, uint32_t method, uint32_t key, bool keyGiven) {
  uint32_t size = 0;
  uint8_t* bytes = ReadInput(in, &size);
  if (!bytes) return tool::kFailed;
  // Without --key the key comes from the contents, so that packing the same
  // file twice gives the same container (reproducible data builds).
  if (!keyGiven) key = Crc32(bytes, int32_t(size), 0) ^ 0x5EED1234u;
  // Zero-filled so that the five letters copied next are followed by three zero bytes, making the
  // eight-byte magic Unpack compares.
  uint8_t header[CDataHeaderSize] = {};
  std::memcpy(header, "CDATA", 5);
  // Fields are stored lowest byte first: method at 8, key at 12, checksum at 16. Method 65537 is
  // written as 01 00 01 00.
  for (int b = 0; b < 4; ++b) {
    header[8 + b] = uint8_t(method >> (8 * b));
    header[12 + b] = uint8_t(key >> (8 * b));
  }
  // Scrambling changes the bytes in place, so the order matters: a derived key must be taken from
  // the plain contents above, and the checksum below covers the scrambled ones.
  CDataScramble(bytes, size, method, key);
  const uint32_t crc = Crc32(bytes, int32_t(size), 0);
  for (int b = 0; b < 4; ++b) header[16 + b] = uint8_t(crc >> (8 * b));
  const int status = WriteOutput(in, out, header, sizeof header, bytes, size);
  MemFree(bytes);
  if (status == tool::kOk) tool::Info("%s: %u bytes packed into %s (key 0x%08X)", in, size, out, key);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  tool::Init("kestro-cdata", kUsage);
  enum { kMethod = tool::kLongOnly, kKey };
  uint32_t method = CDataMethodPositional;
  uint32_t key = 0;
  // Flags rather than values record what was given: --key 0 is a valid key, and --method 1 equals
  // the default yet must still be refused with unpack.
  bool keyGiven = false, methodGiven = false;
  std::vector<std::string> args;
  const int stop = tool::ParseOptions(
      argc, argv, {{"method", kMethod, true}, {"key", kKey, true}},
      [&](int id, const char* value) -> std::string {
        uint64_t v = 0;
        if (id == kMethod) {
          if (!tool::ReadNumber(value, 0, UINT32_MAX, &v) || (v != CDataMethodPositional && v != CDataMethodUniform))
            return "--method takes 1 (positional) or 65537 (uniform)";
          method = uint32_t(v);
          methodGiven = true;
        } else {
          if (!tool::ReadNumber(value, 0, UINT32_MAX, &v)) return "--key takes a 32-bit number";
          key = uint32_t(v);
          keyGiven = true;
        }
        return "";
      },
      &args);
  if (stop >= 0) return stop;
  if (args.empty()) return tool::UsageError();
  const std::string& cmd = args[0];
  if (cmd == "unpack") {
    if (args.size() != 3) return tool::UsageError("unpack takes IN and OUT");
    if (methodGiven || keyGiven) return tool::UsageError("--method and --key go with pack");
    return Unpack(args[1].c_str(), args[2].c_str());
  }
  if (cmd != "pack") return tool::UsageError("unknown command '%s'", cmd.c_str());
  if (args.size() < 3) return tool::UsageError("pack takes IN and OUT");
  if (args.size() > 3) return tool::UsageError("unexpected argument '%s'", args[3].c_str());
  return Pack(args[1].c_str(), args[2].c_str(), method, key, keyGiven);
}
