#pragma once
// The busy flags and the cooperative wait that lets one drawing or loading finish before the next.
#include <cstdint>

namespace kv {

extern bool GeneralBusy;  // a theme file is being loaded
extern bool SubBusy;      // a button is being drawn or re-skinned

// Which busy flag a wait watches.
enum class BusyFlag : bool {
  kDrawing = false,  // SubBusy
  kLoading = true,   // GeneralBusy
};

// How long a step waits for the one before it: a flag left set by a failed step costs no more.
constexpr int32_t kBusyWaitSeconds = 2;

// Lets pending events run until the chosen flag is clear or Seconds have passed; at least one pass.
void WaitBusy(int32_t Seconds, BusyFlag flag);

// Sets a busy flag for a step; the flag is clear again when the step ends, however it ends (an
// error that left it set would make the next step wait out kBusyWaitSeconds).
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(&flag) { flag = true; }
  ~BusyScope() { Clear(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  // Ends the busy part early, before the step's own drawing.
  void Clear() {
    if (flag_) *flag_ = false;
    flag_ = nullptr;
  }

 private:
  bool* flag_;
};

}  // namespace kv
