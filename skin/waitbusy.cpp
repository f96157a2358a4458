#include "skin/waitbusy.h"

#include <optional>

#include "platform/os/backend.h"

namespace kv {

bool GeneralBusy = false;
bool SubBusy = false;

void WaitBusy(int32_t Seconds, BusyFlag flag) {
  const bool& busy = flag == BusyFlag::kLoading ? GeneralBusy : SubBusy;
  const uint32_t limit = static_cast<uint32_t>(Seconds < 0 ? 0 : Seconds) * 1000u;
  // The clock is read only once there is something to wait for: nearly every wait has nothing, and
  // the first read loads the system's timer library, which would delay the first window.
  std::optional<uint32_t> start;
  if (busy) start = backend::TimeGetTime();
  while (true) {
    backend::DoEvents();
    if (!busy) return;
    if (!start) start = backend::TimeGetTime();  // set during the pass: the limit counts from here
    // Elapsed time in unsigned arithmetic: the counter's wrap does not matter.
    if (backend::TimeGetTime() - *start >= limit) return;
  }
}

}  // namespace kv
