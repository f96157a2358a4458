#include "skin/waitbusy.h"

#include "platform/os/backend.h"

namespace kv {

bool GeneralBusy = false;
bool SubBusy = false;

void WaitBusy(int32_t Seconds, bool UseGeneral) {
  const uint32_t start = backend::TimeGetTime();
  const uint32_t limit = static_cast<uint32_t>(Seconds < 0 ? 0 : Seconds) * 1000u;
  while (true) {
    backend::DoEvents();
    // Elapsed time in unsigned arithmetic: the counter's wrap does not matter.
    if (backend::TimeGetTime() - start >= limit) return;
    if (!(UseGeneral ? GeneralBusy : SubBusy)) return;
  }
}

}  // namespace kv
