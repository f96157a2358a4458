#pragma once
// An autorun.inf's bytes, read as Explorer reads them.
#include <cstddef>
#include <cstdint>

#include "protect/stick.h"

namespace kv::protect::detail {

inline constexpr size_t kAutorunMaxBytes = 64 * 1024;
inline constexpr size_t kMaxAutorunEntries = 64;
inline constexpr size_t kMaxAutorunValue = 1024;

// The entries of the file's first kAutorunMaxBytes bytes (ANSI, UTF-8 or UTF-16 by byte-order
// mark): at most kMaxAutorunEntries, each value cut to kMaxAutorunValue characters. The profile
// functions are never the way: on an immunized PC they return nothing.
AutorunInf ParseAutorunInf(const uint8_t* data, size_t size);

}  // namespace kv::protect::detail
