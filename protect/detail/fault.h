#pragma once
// An error caught on one item, kept as that item's outcome.
#include "protect/outcome.h"

namespace kv::protect::detail {

inline Fault FaultOf(const RuntimeError& e) { return {e.number(), e.description()}; }

}  // namespace kv::protect::detail
