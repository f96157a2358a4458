// What the drive and stick code share.
#include <algorithm>
#include <cwctype>

#include "platform/base/errors.h"
#include "platform/os/backend.h"
#include "protect/detail/stickpaths.h"
#include "protect/stick.h"

namespace kv::protect::detail {

// 1 gives kQuarantineName itself, 2 gives it followed by "-2", and so on.
std::wstring QuarantineName(int n) { return kQuarantineName + (n > 1 ? L"-" + std::to_wstring(n) : L""); }

// Throws Refused, carrying the letter and its type, when the drive has no root folder or its type
// is unknown, and then when VolumeOf finds no volume.
void CheckMedium(wchar_t letter) {
  const backend::DriveType type = backend::DriveKind(letter);
  Refusal refusal;
  refusal.drive = letter;
  refusal.type = type;
  if (type == backend::DriveType::kNoRootDir || type == backend::DriveType::kUnknown) {
    refusal.kind = RefusalKind::kNoDrive;
    throw Refused(kErrFileNotFound, refusal);
  }
  if (!backend::VolumeOf(letter)) {
    refusal.kind = RefusalKind::kNoMedium;
    throw Refused(kErrNotReady, refusal);
  }
}

// The upper-cased first letter of the Windows folder when its second character is a colon;
// otherwise 'C'.
wchar_t SystemDrive() {
  const std::wstring windows = backend::WindowsFolder();
  return windows.size() >= 2 && windows[1] == L':' ? static_cast<wchar_t>(std::towupper(windows[0])) : L'C';
}

}  // namespace kv::protect::detail
