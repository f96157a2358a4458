#pragma once
// What looking at and repairing a USB stick needs beyond files.h: a folder's entries with their own
// attributes, shortcuts read as stored, a rename and an attribute change that refuse links, and the
// local time. Nothing here ever follows a link or junction: the stick may have been prepared by a
// worm and Kelvane may run as SYSTEM.
//
// Paths on a stick are given as "\\?\E:\folder\name": the system then takes every name as it is
// (CON, COM1.lnk, "Report.docx." and "Photos " are files, not devices or other names). For such a
// path every function here acts through a handle opened on the entry itself and first checks that
// the handle is where the path says: a link the listing does not show as one (a Unix symbolic link
// under Wine) is refused as a link.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::backend {

struct FolderEntry {
  std::wstring name;
  uint32_t attributes = 0;  // the entry's own: a link or junction has kAttrReparsePoint
  uint64_t size = 0;
};
struct FolderListing {
  std::vector<FolderEntry> entries;
  bool complete = true;  // false: there were more than asked for
};
// A folder's entries, hidden and system ones too, without "." and "..", at most maxEntries of them.
// Raises when the folder cannot be listed.
FolderListing ListFolder(const std::wstring& folder, size_t maxEntries);

struct ShortcutInfo {
  std::wstring target, arguments, workingFolder, icon;
  int iconIndex = 0;
};
// A shell link's fields as stored, through the system's own reader and never resolved (resolving
// may reach the network or touch the target). The bytes (at most kShortcutMaxBytes) are read once
// through the checked handle and reach the system's reader only when ShellLinkFits says they do.
// Nothing when they do not, or the system cannot read them as a shortcut; a link or junction at
// the path raises Path/File access error.
std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path);

// The most of a shortcut file that is read; a larger one is read this far and judged on that.
inline constexpr size_t kShortcutMaxBytes = 1u << 20;

// The entry's own attributes, looked at through a handle on it: kAttrReparsePoint also when the
// handle is not where the path says (a link that lists as a plain entry). Nothing when there is no
// such entry.
std::optional<uint32_t> EntryAttributes(const std::wstring& path);

// Renames the entry itself, through its handle; raises when it is a link or junction, when the new
// name is taken, or when the new name's folder is a link or not where its path says.
void RenameNoFollow(const std::wstring& from, const std::wstring& to);
// Sets the attributes of the entry itself, through its handle; raises when it is a link or junction.
void SetAttributesNoFollow(const std::wstring& path, uint32_t attributes);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime LocalTimeNow();

}  // namespace kv::backend
