// Shell link files as a stick may hold them: any bytes, any length. What fits never has a LinkInfo
// that claims more than the bytes after the header and item id list.
#include <cstdint>
#include <cstdlib>

#include "platform/os/shelllink.h"

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kv::backend::ShellLinkFits(data, size)) return 0;
  if (size < 0x4C) std::abort();
  const uint32_t flags = U32(data + 0x14);
  uint64_t at = 0x4C;
  if (flags & 0x1) {
    if (size - at < 2) std::abort();
    at += 2 + (data[at] | data[at + 1] << 8);
  }
  if (at > size) std::abort();
  if ((flags & 0x2) && (size - at < 4 || U32(data + at) > size - at)) std::abort();
  return 0;
}
