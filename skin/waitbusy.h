#pragma once
// The busy flags and the cooperative wait that lets one drawing or loading finish before the next.
#include <cstdint>
#include <string>

namespace kv {

extern bool GeneralBusy;  // a theme file is being loaded
extern bool SubBusy;      // a button is being drawn or re-skinned

// Lets pending events run until the chosen flag is clear or Seconds have passed; at least one pass.
void WaitBusy(int32_t Seconds, bool UseGeneral, const std::wstring& Caller);

}  // namespace kv
