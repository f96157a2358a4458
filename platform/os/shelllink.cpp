// Filled in with the format's checks.
#include "platform/os/shelllink.h"

namespace kv::backend {

bool ShellLinkFits(const uint8_t* data, size_t size) { return data && size >= 0x4C; }

}  // namespace kv::backend
