#pragma once
// Message boxes with the application title, and letting queued events run.
#include <optional>
#include <string>

#include "platform/os/apptitle.h"
#include "platform/os/dialogs.h"

namespace kv {

// A message box without a title argument shows the application title.
int MsgBox(const std::wstring& prompt, int flags = 0, const std::optional<std::wstring>& title = std::nullopt);
void DoEvents();

}  // namespace kv
