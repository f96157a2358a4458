// autorun.inf files as a stick may hold them: any bytes, any encoding, any length.
#include <cstdint>
#include <cstdlib>

#include "protect/detail/autoruninf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kv::protect::AutorunInf inf = kv::protect::detail::ParseAutorunInf(data, size);
  if (inf.entries.size() > kv::protect::detail::kMaxAutorunEntries) std::abort();
  for (const auto& e : inf.entries)
    if (e.value.size() > kv::protect::detail::kMaxAutorunValue || e.key.empty()) std::abort();
  const std::wstring runs = inf.Runs();
  if (runs.size() > kv::protect::detail::kMaxAutorunValue) std::abort();
  return 0;
}
