// One folder of a stick, entry by entry: what a shortcut worm leaves there, read without changing
// anything and without following a link.
#include <optional>
#include <unordered_map>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/base/textsafety.h"
#include "platform/os/shortcutkinds.h"
#include "protect/detail/autoruninf.h"
#include "protect/detail/stickwalk.h"
#include "protect/detail/stickpaths.h"
#include "protect/detail/sticktext.h"

namespace kv::protect::detail {

namespace {

bool MarkHidden(Finding& f) {
  f.kind = FindingKind::kHiddenItem;
  f.action = Action::kUnhide;
  f.reason = {ReasonKind::kHidden, L""};
  return true;
}

bool MarkLyingName(Finding& f) {
  f.kind = FindingKind::kLyingName;
  f.reason = {ReasonKind::kLyingName, L""};
  return true;
}

// The siblings a shortcut or program may pass as.
struct FolderIndex {
  std::unordered_map<std::wstring, std::wstring> hidden;  // lower case -> as named
  std::unordered_map<std::wstring, bool> hiddenFolder;
};

FolderIndex IndexFolder(const WalkFolder& folder, const std::vector<backend::FolderEntry>& entries) {
  FolderIndex index;
  for (const auto& e : entries) {
    if (!IsHiddenEntry(e) || (folder.depth == 0 && IsOwnFolder(e))) continue;
    index.hidden[Lower(e.name)] = e.name;
    if (e.attributes & backend::kAttrDirectory) index.hiddenFolder[Lower(e.name)] = true;
  }
  return index;
}

void JudgeAutorunInf(Finding& f, const std::wstring& path) {
  f.kind = FindingKind::kAutorunInf;
  f.action = Action::kSetAside;
  try {
    const std::vector<uint8_t> bytes = backend::ReadFileStart(path, kAutorunMaxBytes);
    f.autorun = ParseAutorunInf(bytes.data(), bytes.size());
    f.runs = f.autorun->Runs();
    f.reason = {f.runs.empty() ? ReasonKind::kAutorunInf : ReasonKind::kAutorunInfRuns, L""};
  } catch (const RuntimeError&) {
    f.reason = {ReasonKind::kAutorunInfUnreadable, L""};
  }
}

// A shortcut's fields and whether it starts a program; for a .pif that is itself a program,
// nothing in the shortcut and true in itself.
struct ReadShortcutResult {
  std::optional<backend::ShortcutInfo> shortcut;
  bool runsProgram = false;
  bool itself = false;
};

ReadShortcutResult ReadAnyShortcut(const std::wstring& name, const std::wstring& path) {
  ReadShortcutResult r;
  if (Extension(name) == L"lnk") {
    TryStep([&] { r.shortcut = backend::ReadShortcut(path); });
    r.runsProgram = r.shortcut && RunsProgram(*r.shortcut);
    return r;
  }
  std::optional<backend::ExplorerShortcut> read;
  TryStep([&] {
    const std::vector<uint8_t> bytes = backend::ReadFileStart(path, backend::kShortcutMaxBytes);
    read = backend::ReadExplorerShortcut(name, bytes.data(), bytes.size());
  });
  if (!read) {
    r.itself = Extension(name) == L"pif";  // not a program information file: Windows runs it as a program
    return r;
  }
  using Starts = backend::ShortcutStarts;
  r.itself = read->starts == Starts::kItself;
  if (r.itself) return r;
  r.shortcut = read->shortcut;
  r.runsProgram = read->starts == Starts::kWebProgram || read->starts == Starts::kOtherAddress ||
                  (read->starts == Starts::kPath && RunsProgram(read->shortcut));
  return r;
}

// The hidden sibling the shortcut's text names ("" when none).
std::wstring HiddenItemNamed(const backend::ShortcutInfo& s, const ScanContext& context, const WalkFolder& folder,
                             const FolderIndex& index) {
  const std::wstring folderLower = Lower(folder.path);
  std::wstring into;
  for (const NamedPath& named : NamedPaths(s, context.letter, folderLower)) {
    if (!folderLower.empty() && !Within(named.path, folderLower)) continue;
    std::wstring rest = folderLower.empty() ? named.path : named.path.substr(folderLower.size() + 1);
    auto it = index.hidden.find(rest.substr(0, rest.find(L'\\')));
    if (it != index.hidden.end()) into = it->second;
  }
  return into;
}

// false: a .pif that is a program, judged as one.
bool JudgeShortcut(Finding& f, const std::wstring& path, const ScanContext& context, const WalkFolder& folder,
                   const FolderIndex& index) {
  const bool root = folder.depth == 0;
  ReadShortcutResult read = ReadAnyShortcut(LeafName(f.name), path);
  if (read.itself) return false;
  f.kind = FindingKind::kShortcut;
  f.shortcut = std::move(read.shortcut);
  if (!f.shortcut) {
    f.reason = {ReasonKind::kShortcutUnreadable, L""};
    if (context.options->allShortcuts) f.action = Action::kSetAside;
    return true;
  }
  const auto& s = *f.shortcut;
  f.runs = s.target + (s.arguments.empty() ? L"" : L" " + s.arguments);
  const std::wstring into = HiddenItemNamed(s, context, folder, index);
  if (!read.runsProgram) {
    f.reason = {ReasonKind::kOpensDocument, L""};
    return true;
  }
  f.action = Action::kSetAside;
  auto namedAs = index.hidden.find(Lower(Stem(LeafName(f.name))));
  if (namedAs != index.hidden.end()) {
    f.reason = root ? Reason{ReasonKind::kNamedAsHiddenItem, L""}
                    : Reason{ReasonKind::kNamesHiddenItemBeside, namedAs->second};
  } else if (!into.empty()) {
    f.reason = {root ? ReasonKind::kRunsInHiddenItem : ReasonKind::kNamesHiddenItemBeside, into};
  } else if (IsHost(FileNameOf(s.target)) && !TrimBlanks(s.arguments).empty()) {
    f.reason = {ReasonKind::kRunsHostWithArguments, L""};
  } else if (context.options->allShortcuts) {
    f.reason = {ReasonKind::kRunsProgramAllAsked, L""};
  } else {
    f.action = Action::kNone;
    f.reason = {ReasonKind::kRunsProgramLeft, L""};
  }
  return true;
}

// Hidden as a worm hides: at the root hidden or system, below it both, as Windows marks
// nothing of the user's there.
bool HiddenByWorm(const backend::FolderEntry& e, const WalkFolder& folder) {
  if (!IsHiddenEntry(e)) return false;
  if (folder.depth == 0) return true;
  return (e.attributes & backend::kAttrHidden) && (e.attributes & backend::kAttrSystem) && !IsWindowsFile(e);
}

// false: a program that is nothing but a program.
bool JudgeProgram(Finding& f, const backend::FolderEntry& e, const WalkFolder& folder, const FolderIndex& index) {
  const std::wstring stem = Stem(e.name);
  if (f.lyingName) {
    f.kind = FindingKind::kLyingName;
    f.reason = {ReasonKind::kProgramLyingName, L""};
  } else if (index.hiddenFolder.count(Lower(stem))) {
    f.kind = FindingKind::kMimic;
    f.reason = {ReasonKind::kProgramAsHiddenFolder, stem};
  } else if (IsDocumentExtension(Extension(stem))) {
    f.kind = FindingKind::kMimic;
    f.reason = {ReasonKind::kProgramAsDocument, Extension(stem)};
  } else {
    return HiddenByWorm(e, folder) && MarkHidden(f);
  }
  f.action = Action::kSetAside;
  return true;
}

// An entry the scan reads, walks into or a repair would change: looked at through a handle on it
// too, since a link can list as a plain entry (a Unix symbolic link under Wine).
bool WorthALook(const backend::FolderEntry& e) {
  return (e.attributes & (backend::kAttrHidden | backend::kAttrSystem | backend::kAttrDirectory)) ||
         SameNoCase(e.name, L"autorun.inf") || IsShortcutName(e.name) || HasProgramExtension(e.name) ||
         HasMisleading(e.name);
}

// false: not looked at, f says so.
bool LookAt(backend::FolderEntry& e, Finding& f, const std::wstring& path) {
  f.attributes = e.attributes;
  f.lyingName = HasMisleading(e.name);
  if ((e.attributes & backend::kAttrReparsePoint) || !WorthALook(e)) return true;
  if (TryStep([&] { e.attributes |= backend::EntryAttributes(path).value_or(0) & backend::kAttrReparsePoint; })) {
    f.attributes = e.attributes;
    return true;
  }
  f.kind = FindingKind::kUnreadable;
  f.reason = {ReasonKind::kNotLookedAt, L""};
  return false;
}

bool MarkLink(Finding& f) {
  f.kind = FindingKind::kLink;
  f.reason = {ReasonKind::kLink, L""};
  return true;
}

struct FolderJudge {
  ScanContext& context;
  const WalkFolder& folder;
  const FolderIndex index;
  StickScan& scan;
  std::vector<WalkFolder>& subfolders;

  std::wstring PathOf(const Finding& f) const { return StickRoot(context.letter) + f.name; }

  // A shortcut or the root's autorun.inf; nothing for a .pif that is a program.
  std::optional<Finding> Starter(backend::FolderEntry e) {
    Finding f;
    f.name = Join(folder.path, e.name);
    if (!LookAt(e, f, PathOf(f))) return f;
    if (e.attributes & backend::kAttrReparsePoint) return MarkLink(f), f;
    if (folder.depth == 0 && SameNoCase(e.name, L"autorun.inf")) {
      JudgeAutorunInf(f, PathOf(f));
    } else if (!JudgeShortcut(f, PathOf(f), context, folder, index)) {
      return std::nullopt;
    }
    const bool starts =
        (f.kind == FindingKind::kAutorunInf && f.reason.kind == ReasonKind::kAutorunInfRuns) ||
        (f.kind == FindingKind::kShortcut && f.action == Action::kSetAside &&
         f.reason.kind != ReasonKind::kRunsProgramAllAsked && f.reason.kind != ReasonKind::kShortcutUnreadable);
    if (starts && context.starter.empty()) context.starter = f.name;
    if (starts && folder.depth == 0) context.rootStarter = true;
    return f;
  }

  // A plain folder: walked into when it is the user's or a recycler's; true when it is a finding.
  bool Folder(const backend::FolderEntry& e, Finding& f) {
    WalkFolder sub{f.name, folder.depth + 1, IsHiddenEntry(e), false, 0};
    if (folder.recycler) {
      sub.recycler = 2;
      if (folder.recycler == 1 && Lower(e.name).compare(0, 2, L"s-") == 0) subfolders.push_back(sub);
      return false;
    }
    if (folder.depth == 0 && IsOwnFolder(e)) {
      sub.recycler = 1;
      if (SameNoCase(e.name, L"RECYCLER")) subfolders.push_back(sub);
      return false;
    }
    if (sub.depth > context.options->maxDepth) {
      Finding deep = f;
      deep.kind = FindingKind::kUnreadable;
      deep.reason = {ReasonKind::kTooDeep, L""};
      scan.findings.push_back(std::move(deep));
      scan.complete = false;
    } else {
      context.folders[Lower(f.name)] = {f.name, e.attributes};
      sub.filesFolder = folder.depth == 0 && IsHiddenEntry(e) && context.rootStarter && ShowsAsNothing(e.name);
      subfolders.push_back(sub);
    }
    if (sub.filesFolder) {
      f.kind = FindingKind::kFilesFolder;
      f.action = Action::kUnhide;
      f.reason = {ReasonKind::kFilesFolder, L""};
      return true;
    }
    return (HiddenByWorm(e, folder) && MarkHidden(f)) || (f.lyingName && MarkLyingName(f));
  }

  // The entry's finding, if it is one; "looked" false when it could not be looked at.
  std::optional<Finding> Entry(backend::FolderEntry e, bool& looked) {
    looked = true;
    // Most of a stick: a plain file of the user's, nothing to build a finding for.
    if (!WorthALook(e) && !IsWormLeftover(e, folder)) return std::nullopt;
    Finding f;
    f.name = Join(folder.path, e.name);
    looked = LookAt(e, f, PathOf(f));
    if (!looked) return f;
    bool found = false;
    if (e.attributes & backend::kAttrReparsePoint) {
      found = MarkLink(f);
    } else if (e.attributes & backend::kAttrDirectory) {
      found = Folder(e, f);
    } else if (folder.recycler) {
      found = folder.recycler == 2 && !context.starter.empty() && JudgeFile(f, e);
    } else {
      found = JudgeFile(f, e);
    }
    if (!found) return std::nullopt;
    return f;
  }

  bool JudgeFile(Finding& f, const backend::FolderEntry& e) {
    if (!context.starter.empty() && IsWormLeftover(e, folder)) {
      f.kind = FindingKind::kWormFile;
      f.action = Action::kSetAside;
      f.reason = {ReasonKind::kWormLeftover, context.starter};
      return true;
    }
    if (folder.recycler) return false;
    if (HasProgramExtension(e.name)) return JudgeProgram(f, e, folder, index);
    return (HiddenByWorm(e, folder) && MarkHidden(f)) || (f.lyingName && MarkLyingName(f));
  }

  // An item of the files' folder, to be moved back to the root (the whole stick's rules decide).
  void UserItem(const backend::FolderEntry& e, const std::optional<Finding>& finding) {
    if ((e.attributes & backend::kAttrReparsePoint) || IsWindowsFile(e)) return;
    if (finding && (finding->kind == FindingKind::kLink || finding->kind == FindingKind::kUnreadable)) return;
    Finding f;
    f.kind = FindingKind::kUserItem;
    f.name = Join(folder.path, e.name);
    f.attributes = finding ? finding->attributes : e.attributes;
    f.lyingName = HasMisleading(e.name);
    f.action = Action::kMoveBack;
    f.moveTo = e.name;
    f.reason = {ReasonKind::kMovedBack, folder.path};
    scan.findings.push_back(std::move(f));
  }
};

bool IsStarterName(const backend::FolderEntry& e, const WalkFolder& folder) {
  if (e.attributes & backend::kAttrDirectory) return false;
  return IsShortcutName(e.name) || (folder.depth == 0 && SameNoCase(e.name, L"autorun.inf"));
}

}  // namespace

bool IsShortcutName(const std::wstring& name) {
  return Extension(name) == L"lnk" || backend::IsExplorerShortcutName(name);
}

void JudgeFolder(ScanContext& context, const WalkFolder& folder, const std::vector<backend::FolderEntry>& entries,
                 StickScan& scan, std::vector<WalkFolder>& subfolders, size_t& seen) {
  FolderJudge judge{context, folder, IndexFolder(folder, entries), scan, subfolders};
  const ScanOptions& options = *context.options;
  auto checkCancel = [&] {
    if (options.cancel && options.cancel->load()) Cancelled();
  };
  // Shortcuts and autorun.inf first: what they start decides what a worm's leftovers are.
  std::unordered_map<size_t, Finding> starters;
  for (size_t i = 0; i < entries.size() && !folder.recycler; ++i) {
    if (!IsStarterName(entries[i], folder)) continue;
    checkCancel();
    if (auto f = judge.Starter(entries[i])) starters.emplace(i, std::move(*f));
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    checkCancel();
    std::optional<Finding> finding;
    auto starter = starters.find(i);
    bool looked = true;
    if (starter != starters.end()) {
      finding = std::move(starter->second);
    } else {
      finding = judge.Entry(entries[i], looked);
    }
    if (finding) scan.findings.push_back(*finding);
    if (folder.filesFolder && looked) judge.UserItem(entries[i], finding);
    ++seen;
    if (options.progress && seen % kProgressEvery == 0) options.progress({seen, 0, folder.path});
  }
}

}  // namespace kv::protect::detail
