// The system's Open dialog.
#include <windows.h>
#include <commdlg.h>

#include "platform/os/backend.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/window.h"

namespace kv::backend {

// Each element of filter becomes one NUL-ended string and one more NUL closes the list, the
// double-NUL form the Open dialog reads as alternating description and pattern.
std::wstring ShowOpenDialog(const std::wstring& title, const std::vector<std::wstring>& filter) {
  std::wstring filters;
  for (const std::wstring& part : filter) {
    filters += part;
    filters.push_back(L'\0');
  }
  filters.push_back(L'\0');
  // A cancelled or failed dialog gives an empty string; otherwise the buffer is cut at its first
  // NUL.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filters.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // The dialog runs its own message loop, so errors from our handlers meanwhile are reported at
  // once rather than parked.
  win32::ModalScope modal;
  if (!GetOpenFileNameW(&ofn)) return L"";
  file.resize(wcslen(file.c_str()));
  return file;
}

}  // namespace kv::backend
