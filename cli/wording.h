#pragma once
// What protect reports, in kelvane-cli's English: the scan's kinds, actions and reasons, what a
// call refused, and what a change could not give back.
#include <string>

#include "protect/outcome.h"
#include "protect/stick.h"

namespace kv::cli {

const wchar_t* KindName(protect::FindingKind kind);  // for JSON and scan-drive: "hidden-item", "shortcut", ...
const wchar_t* ActionName(protect::Action action);   // for JSON: "none", "set-aside", "unhide"
std::wstring ReasonText(const protect::Reason& reason);
std::wstring LeftoverText(const protect::Leftover& left);  // why it is left
std::wstring RefusalText(const protect::Refusal& refusal);
// The cause, then what is left and how to give it back.
std::wstring StopText(const protect::Stop& stop);

}  // namespace kv::cli
