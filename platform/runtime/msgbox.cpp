/*
 * Thin wrappers over the backend; MsgBox fills a missing title with the application title.
 */
#include "platform/runtime/msgbox.h"

#include "platform/os/eventloop.h"

namespace kv {

int MsgBox(const std::wstring& prompt, int flags, const std::optional<std::wstring>& title) {
  return backend::ShowMessageBox(prompt, flags, title.value_or(app::Title()));
}

void DoEvents() { backend::DoEvents(); }

}  // namespace kv
