// The rules that need the whole stick: what the set-aside shortcuts start (the worm's payload and
// its folder, wherever they are), and the user's items moved back out of the files' folder.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/base/textsafety.h"
#include "protect/detail/stickpaths.h"
#include "protect/detail/stickwalk.h"
#include "protect/detail/sticktext.h"

namespace kv::protect::detail {

namespace {

// What the worm's shortcuts start, by lower-case path, with the shortcut that starts it.
struct Started {
  std::unordered_map<std::wstring, std::wstring> programs;
  std::map<std::wstring, std::wstring> folders;  // payload folders, outermost only once done
};

bool IsWormShortcut(const Finding& f) {
  return f.kind == FindingKind::kShortcut && f.action == Action::kSetAside && f.shortcut &&
         f.reason.kind != ReasonKind::kRunsProgramAllAsked;
}

bool IsHiddenFolder(uint32_t attributes) {
  return (attributes & (backend::kAttrHidden | backend::kAttrSystem)) && !(attributes & backend::kAttrReparsePoint);
}

Started WhatShortcutsStart(const ScanContext& context, const StickScan& scan) {
  Started started;
  std::unordered_set<std::wstring> filesFolders;
  for (const Finding& f : scan.findings)
    if (f.kind == FindingKind::kFilesFolder) filesFolders.insert(Lower(f.name));
  for (const Finding& f : scan.findings) {
    if (!IsWormShortcut(f)) continue;
    for (const NamedPath& named : NamedPaths(*f.shortcut, context.letter, Lower(ParentOf(f.name)))) {
      const bool program = HasProgramExtension(named.path);
      if (program) started.programs.emplace(named.path, f.name);
      std::wstring folder;
      if (named.from == NamedPath::From::kWorkingFolder) folder = named.path;
      if (named.from != NamedPath::From::kWorkingFolder && named.hasFolder && program) folder = ParentOf(named.path);
      auto it = context.folders.find(folder);
      if (folder.empty() || it == context.folders.end() || !IsHiddenFolder(it->second.attributes)) continue;
      if (!filesFolders.count(folder)) started.folders.emplace(folder, f.name);
    }
  }
  // A folder inside another goes with it: its ancestors are looked up, never every pair compared.
  for (auto it = started.folders.begin(); it != started.folders.end();) {
    bool inside = false;
    for (std::wstring at = ParentOf(it->first); !at.empty() && !inside; at = ParentOf(at))
      inside = started.folders.count(at) > 0;
    it = inside ? started.folders.erase(it) : std::next(it);
  }
  return started;
}

// The payload folder the path is in or is ("" none): its own path in lower case.
std::wstring PayloadFolderOf(const std::wstring& lower, const Started& started) {
  if (started.folders.empty()) return L"";
  for (std::wstring at = lower; !at.empty(); at = ParentOf(at))
    if (started.folders.count(at)) return at;
  return L"";
}

// A hidden program at the root keeps the reason it always had.
void MarkStarted(Finding& f, const std::wstring& starter, bool judged = true) {
  const bool legacy = judged && f.kind == FindingKind::kHiddenItem && ParentOf(f.name).empty();
  f.kind = FindingKind::kPayload;
  f.action = Action::kSetAside;
  f.moveTo.clear();
  f.reason = {legacy ? ReasonKind::kPayload : ReasonKind::kStartedByShortcut, starter};
}

// A file a double click starts: a program, a script or a shortcut.
bool Runnable(const std::wstring& name) { return HasProgramExtension(name) || IsShortcutName(name); }

// What in a payload folder a double click would start, each set aside on its own so that the
// folder, set aside whole, holds nothing that runs. Bounded like the walk; links are never entered.
void SetAsideRunnablesIn(const ScanContext& context, const std::wstring& folder, const std::wstring& starter,
                         std::unordered_set<std::wstring>& aside, std::vector<Finding>& into, bool& complete) {
  std::vector<std::pair<std::wstring, size_t>> pending{{folder, 0}};
  size_t budget = context.options ? context.options->maxEntries : kMaxStickEntries;
  while (!pending.empty()) {
    const std::wstring path = pending.back().first;
    const size_t depth = pending.back().second;
    pending.pop_back();
    std::vector<backend::FolderEntry> entries;
    if (!TryStep([&] { entries = backend::ListFolder(StickRoot(context.letter) + path, budget).entries; })) {
      complete = false;
      continue;
    }
    budget -= std::min(budget, entries.size());
    for (const auto& e : entries) {
      const std::wstring child = Join(path, e.name);
      if (e.attributes & backend::kAttrReparsePoint) continue;
      if (e.attributes & backend::kAttrDirectory) {
        if (depth + 1 < kMaxStickDepth)
          pending.emplace_back(child, depth + 1);
        else
          complete = false;
        continue;
      }
      if (!Runnable(e.name) || !aside.insert(Lower(child)).second) continue;
      Finding f;
      f.name = child;
      f.attributes = e.attributes;
      f.lyingName = HasMisleading(e.name);
      MarkStarted(f, starter, false);
      into.push_back(std::move(f));
    }
    if (budget == 0 && !pending.empty()) complete = false;
    if (budget == 0) break;
  }
}

// Set aside whole, after what starts it; what in it would run goes on its own first, nothing else
// in it is judged on its own.
void SetAsidePayloadFolders(const ScanContext& context, StickScan& scan, const Started& started) {
  if (started.folders.empty()) return;
  std::vector<Finding> kept;
  std::unordered_set<std::wstring> aside;
  for (Finding& f : scan.findings) {
    const bool inside = !PayloadFolderOf(Lower(f.name), started).empty();
    if (inside && f.action == Action::kSetAside && !(f.attributes & backend::kAttrDirectory))
      aside.insert(Lower(f.name));
    if (!inside || f.kind == FindingKind::kPlanted || aside.count(Lower(f.name))) kept.push_back(std::move(f));
  }
  for (const auto& [folder, starter] : started.folders)
    SetAsideRunnablesIn(context, context.folders.at(folder).path, starter, aside, kept, scan.complete);
  for (const auto& [folder, starter] : started.folders) {
    const ScanContext::Folder& known = context.folders.at(folder);
    Finding f;
    f.kind = FindingKind::kPayloadFolder;
    f.name = known.path;
    f.attributes = known.attributes;
    f.lyingName = HasMisleading(LeafName(known.path));
    f.action = Action::kSetAside;
    f.reason = {ReasonKind::kPayloadFolder, starter};
    kept.push_back(std::move(f));
  }
  scan.findings = std::move(kept);
}

// A program named by a worm's shortcut that the walk passed before the shortcut was read, and
// that is nothing else to report: its folder listed again, once.
void FindStartedLeft(const ScanContext& context, StickScan& scan, const Started& started,
                     const std::unordered_set<std::wstring>& matched) {
  std::map<std::wstring, std::unordered_set<std::wstring>> byFolder;
  for (const auto& [path, starter] : started.programs) {
    const std::wstring folder = ParentOf(path);
    if (!matched.count(path) && (folder.empty() || context.folders.count(folder)) &&
        PayloadFolderOf(path, started).empty())
      byFolder[folder].insert(path);
  }
  for (const auto& [folder, paths] : byFolder) {
    const std::wstring folderPath = folder.empty() ? L"" : context.folders.at(folder).path;
    std::vector<backend::FolderEntry> entries;
    if (!TryStep(
            [&] { entries = backend::ListFolder(StickRoot(context.letter) + folderPath, kMaxStickEntries).entries; }))
      continue;
    for (const auto& e : entries) {
      const std::wstring lower = Join(folder, Lower(e.name));
      if ((e.attributes & (backend::kAttrDirectory | backend::kAttrReparsePoint)) || !paths.count(lower)) continue;
      Finding f;
      f.name = Join(folderPath, e.name);
      std::optional<uint32_t> attributes;
      if (!TryStep([&] { attributes = backend::EntryAttributes(StickRoot(context.letter) + f.name); }) || !attributes ||
          (*attributes & (backend::kAttrDirectory | backend::kAttrReparsePoint)))
        continue;
      f.attributes = *attributes;
      f.lyingName = HasMisleading(e.name);
      MarkStarted(f, started.programs.at(lower), false);
      scan.findings.push_back(std::move(f));
    }
  }
}

// The worm's programs and scripts, wherever they are on the stick.
void MarkStartedPrograms(const ScanContext& context, StickScan& scan, const Started& started) {
  std::unordered_set<std::wstring> matched;
  for (Finding& f : scan.findings) {
    if (f.attributes & backend::kAttrDirectory) continue;
    auto it = started.programs.find(Lower(f.name));
    if (it == started.programs.end()) continue;
    if (f.kind == FindingKind::kUserItem && matched.count(it->first)) continue;  // its own finding went first
    const bool judged = f.kind == FindingKind::kHiddenItem || f.kind == FindingKind::kWormFile ||
                        f.kind == FindingKind::kUserItem || f.action == Action::kSetAside;
    if (!judged) continue;
    matched.insert(it->first);
    if (f.action != Action::kSetAside || f.kind == FindingKind::kWormFile || f.kind == FindingKind::kUserItem)
      MarkStarted(f, it->second);
  }
  FindStartedLeft(context, scan, started, matched);
}

// Back to the root unless the name is taken there by an item that stays; one that was hidden is
// unhidden where it lands.
void MoveBackUserItems(const ScanContext& context, StickScan& scan) {
  std::unordered_set<std::wstring> setAside, unhidden, taken = context.rootNames;
  for (const Finding& f : scan.findings) {
    if (f.action == Action::kSetAside && f.kind != FindingKind::kUserItem) setAside.insert(Lower(f.name));
    if (f.action == Action::kUnhide) unhidden.insert(Lower(f.name));
  }
  for (const std::wstring& name : setAside)
    if (name.find(L'\\') == std::wstring::npos) taken.erase(name);
  std::vector<Finding> kept, hidden;
  for (Finding& f : scan.findings) {
    if (f.kind != FindingKind::kUserItem) {
      kept.push_back(std::move(f));
      continue;
    }
    if (setAside.count(Lower(f.name))) continue;
    if (!taken.insert(Lower(f.moveTo)).second) {
      f.action = Action::kNone;
      f.moveTo.clear();
      f.reason.kind = ReasonKind::kNameTakenAtRoot;
    } else if ((f.attributes & (backend::kAttrHidden | backend::kAttrSystem)) && !unhidden.count(Lower(f.name))) {
      Finding h;
      h.name = f.name;
      h.attributes = f.attributes;
      h.lyingName = f.lyingName;
      h.kind = FindingKind::kHiddenItem;
      h.action = Action::kUnhide;
      h.reason = {ReasonKind::kHidden, L""};
      hidden.push_back(std::move(h));
    }
    kept.push_back(std::move(f));
  }
  for (Finding& h : hidden) kept.push_back(std::move(h));
  scan.findings = std::move(kept);
}

// An unhide is taken after the moves: it names its item where the move put it.
void NameUnhidesAfterMoves(StickScan& scan) {
  std::unordered_map<std::wstring, std::wstring> moved;  // lower-case path -> where it goes
  for (const Finding& f : scan.findings)
    if (f.action == Action::kMoveBack) moved[Lower(f.name)] = f.moveTo;
  if (moved.empty()) return;
  for (Finding& f : scan.findings) {
    if (f.action != Action::kUnhide) continue;
    const size_t first = f.name.find(L'\\');
    if (first == std::wstring::npos) continue;
    const size_t second = f.name.find(L'\\', first + 1);
    const std::wstring item = f.name.substr(0, second);
    auto it = moved.find(Lower(item));
    if (it != moved.end()) f.name = it->second + f.name.substr(item.size());
  }
}

}  // namespace

void ApplyStickRules(ScanContext& context, StickScan& scan) {
  const Started started = WhatShortcutsStart(context, scan);
  SetAsidePayloadFolders(context, scan, started);
  MarkStartedPrograms(context, scan, started);
  MoveBackUserItems(context, scan);
  NameUnhidesAfterMoves(scan);
}

}  // namespace kv::protect::detail
