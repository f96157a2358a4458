#pragma once
// Paths on a stick as the stick code builds them: "\\?\E:\" and names as they are, so that a name
// the system would otherwise read as a device (COM1.lnk) or as another name ("Report.docx.") is
// that file and no other. What a person reads drops the prefix.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/names.h"
#include "platform/os/files.h"
#include "protect/outcome.h"

namespace kv::protect::detail {

inline constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
inline constexpr wchar_t kQuarantineName[] = L"KELVANE-QUARANTINE";
inline constexpr int kMaxQuarantineFolders = 9;
inline constexpr wchar_t kJournalName[] = L"repair-journal.txt";
inline constexpr wchar_t kQuarantinedSuffix[] = L".quarantined";
// A long scan or repair tells how far it has come every so many entries or steps.
inline constexpr size_t kProgressEvery = 256;
// The file in Kelvane's AUTORUN.INF folder that tells it from another tool's.
inline constexpr wchar_t kMarkerName[] = L"KELVANE.TXT";

// "\\?\E:\"
inline std::wstring StickRoot(wchar_t letter) { return kLongPrefix + std::wstring(1, letter) + L":\\"; }
// A path as a person reads it: without the "\\?\" prefix.
inline std::wstring Shown(const std::wstring& path) {
  const std::wstring prefix = kLongPrefix;
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

// The attributes SetFileAttributes takes (the rest, folder, link, ..., are the system's); normal
// when none is left.
inline uint32_t Settable(uint32_t attributes) {
  constexpr uint32_t kSettable = backend::kAttrReadOnly | backend::kAttrHidden | backend::kAttrSystem |
                                 backend::kAttrArchive | 0x100u /* temporary */ | 0x1000u /* offline */ |
                                 0x2000u /* not content indexed */;
  const uint32_t a = attributes & kSettable;
  return a ? a : uint32_t{backend::kAttrNormal};
}

// The n-th name a quarantine folder may have: KELVANE-QUARANTINE, then KELVANE-QUARANTINE-2 ...
std::wstring QuarantineName(int n);

// Paths from the stick's root, as "Photos\2024\x.lnk": the last name, and whether path lies
// somewhere in folder (never folder itself).
inline std::wstring LeafName(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
inline bool Within(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() && path[folder.size()] == L'\\' && path.compare(0, folder.size(), folder) == 0;
}

// A folder that is no link: what the stick code creates in and lists.
inline bool PlainFolder(const std::optional<uint32_t>& attributes) {
  return attributes && (*attributes & backend::kAttrDirectory) && !(*attributes & backend::kAttrReparsePoint);
}

// The drive is there and holds a medium; else refuses (kNoDrive, kNoMedium).
void CheckMedium(wchar_t letter);
// Refuses the system drive and a drive that is not removable unless forced; returns the drive's type.
backend::DriveType CheckRemovable(wchar_t letter, bool force, Task task);
// The drive Windows is on ('C' when it cannot be told).
wchar_t SystemDrive();

}  // namespace kv::protect::detail
