// autorun.inf files as a stick may hold them: any bytes, any encoding, any length.
#include <cstdint>
#include <cstdlib>

#include "protect/stick.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kv::protect::AutorunInf inf = kv::protect::ParseAutorunInf(data, size);
  if (inf.entries.size() > kv::protect::kMaxAutorunEntries) std::abort();
  for (const auto& e : inf.entries)
    if (e.value.size() > kv::protect::kMaxAutorunValue || e.key.empty()) std::abort();
  const std::wstring runs = inf.Runs();
  if (runs.size() > kv::protect::kMaxAutorunValue) std::abort();
  return 0;
}
