#pragma once
// What the stick's walk, the judging of one folder's entries and the rules over the whole stick
// share. Paths are from the root ("Photos\2024\x.lnk", "" the root), as the stick has them; keys of
// the maps are the same paths in lower case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/os/stickfiles.h"
#include "protect/detail/stickpaths.h"
#include "protect/stick.h"

namespace kv::protect::detail {

// A folder the walk lists.
struct WalkFolder {
  std::wstring path;
  size_t depth = 0;     // 0: the root
  bool hidden = false;  // hidden or system
  bool filesFolder = false;
  int recycler = 0;  // 1: RECYCLER at the root, 2: a folder in it, 0: neither
};

struct ScanContext {
  wchar_t letter = L'?';
  const ScanOptions* options = nullptr;
  // Every plain folder the walk met: where a shortcut starts something is looked up here.
  struct Folder {
    std::wstring path;
    uint32_t attributes = 0;
  };
  std::unordered_map<std::wstring, Folder> folders;
  std::unordered_set<std::wstring> rootNames;  // every entry at the root
  // The first set-aside shortcut or autorun.inf that starts something: what a worm writes beside
  // itself is named after it ("" while there is none).
  std::wstring starter;
  bool rootStarter = false;  // a set-aside shortcut or such an autorun.inf at the root
};

inline std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() ? name : folder + L"\\" + name;
}
inline std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

// What a shortcut names on this stick, its text read as the system would from the shortcut's
// folder: lower-case paths from the root; nothing for other drives, the network or above the root.
struct NamedPath {
  enum class From { kTarget, kWorkingFolder, kArgument } from = From::kTarget;
  std::wstring path;
  bool hasFolder = false;  // the text itself named a folder part ("x\y.vbs", "..\y.exe")
};
std::vector<NamedPath> NamedPaths(const backend::ShortcutInfo& s, wchar_t letter, const std::wstring& folderLower);

// The shortcut starts a program or script (and not only a document or a folder).
bool RunsProgram(const backend::ShortcutInfo& shortcut);
// Hidden or system, and no link.
bool IsHiddenEntry(const backend::FolderEntry& e);
// A .lnk or one of the other files Explorer starts something from.
bool IsShortcutName(const std::wstring& name);
// KELVANE-QUARANTINE, KELVANE-QUARANTINE-2, ... -9.
bool IsQuarantineName(const std::wstring& name);
// At the root: the volume's folders and Kelvane's own, never the user's hidden items.
bool IsOwnFolder(const backend::FolderEntry& e);
// What Windows hides in a folder itself: desktop.ini, thumbs.db.
bool IsWindowsFile(const backend::FolderEntry& e);
// A name that shows as nothing: blanks, "_", a no-break space, invisible characters.
bool ShowsAsNothing(const std::wstring& name);
// What a worm writes beside itself: ~$*.FAT32, a .vbe or .jse in a hidden folder, a program in
// RECYCLER\<SID>\ that the recycler did not name.
bool IsWormLeftover(const backend::FolderEntry& e, const WalkFolder& folder);

// Judges one listed folder's entries, appending its findings and the subfolders to walk; counts
// the entries in seen and reports progress and cancel between them.
void JudgeFolder(ScanContext& context, const WalkFolder& folder, const std::vector<backend::FolderEntry>& entries,
                 StickScan& scan, std::vector<WalkFolder>& subfolders, size_t& seen);

// The rules that need the whole stick: the worm's payload and payload folders, the user's items
// moved back from the files' folder, unhide steps named where their items are after the moves.
void ApplyStickRules(ScanContext& context, StickScan& scan);

[[noreturn]] void Cancelled();

}  // namespace kv::protect::detail
