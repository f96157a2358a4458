/*
 * Holds the application title in a function-local static, made on first use and "Project1" until
 * SetTitle replaces it.
 */
#include "platform/os/apptitle.h"

namespace kv {

namespace {
std::wstring& TitleStorage() {
  static std::wstring title = L"Project1";
  return title;
}
}  // namespace

const std::wstring& app::Title() { return TitleStorage(); }
void app::SetTitle(std::wstring title) { TitleStorage() = std::move(title); }

}  // namespace kv
