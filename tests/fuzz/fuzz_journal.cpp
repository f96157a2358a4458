// Repair journals as a stick may hold them: any bytes. A journal is refused with an error or read;
// what is read names only paths under the stick's root and single names in the repair's folder, and
// writes back to the same steps.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/base/errors.h"
#include "protect/detail/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv::protect::detail;
  const std::vector<uint8_t> bytes(data, data + size);
  Journal journal;
  try {
    journal = ParseJournal(bytes, L'E', L"20240501-120000");
  } catch (const kv::RuntimeError&) {
    return 0;
  }
  for (const kv::protect::RepairStep& s : journal.steps) {
    if (s.kind == kv::protect::RepairStep::Kind::kProtect) continue;
    if (!ValidPath(s.name)) std::abort();
    if (s.kind == kv::protect::RepairStep::Kind::kMoveBack && !ValidPath(s.to)) std::abort();
    if (s.kind == kv::protect::RepairStep::Kind::kSetAside && s.aside != AsideName(s.name) && !ValidName(s.aside))
      std::abort();
  }
  const Journal again = ParseJournal(JournalBytes(journal), L'E', L"20240501-120000");
  if (!(again.steps == journal.steps) || again.complete != journal.complete) std::abort();
  return 0;
}
