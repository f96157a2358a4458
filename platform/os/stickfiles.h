#pragma once
// What looking at and repairing a USB stick needs beyond files.h: a folder's entries with their own
// attributes, shortcuts read as stored, a rename and an attribute change that refuse links, and the
// local time. Nothing here ever follows a link or junction: the stick may have been prepared by a
// worm and Kelvane may run as SYSTEM.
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
// may reach the network or touch the target). Nothing when the system cannot read the file as a
// shortcut; a link or junction at the path raises Path/File access error.
std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path);

// Renames the entry itself; raises when it is a link or junction, or when the new name is taken.
void RenameNoFollow(const std::wstring& from, const std::wstring& to);
// Sets the attributes of the entry itself; raises when it is a link or junction.
void SetAttributesNoFollow(const std::wstring& path, uint32_t attributes);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime LocalTimeNow();

}  // namespace kv::backend
