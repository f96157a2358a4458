#pragma once
// A shell link file (.lnk) checked against its own format before the system's reader sees it: a
// section that claims more bytes than the file has made that reader allocate gigabytes.
#include <cstddef>
#include <cstdint>

namespace kv::backend {

// The header (size, class id), the item id list, the link info, the strings the flags announce and
// the extra data blocks each lie within the bytes given, and every size field is consistent with
// the sizes around it. Pure: nothing but the bytes is looked at.
bool ShellLinkFits(const uint8_t* data, size_t size);

}  // namespace kv::backend
