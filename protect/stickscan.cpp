// Looking at a stick's root: what a shortcut worm leaves there, read without changing anything and
// without following a link.
#include <algorithm>
#include <cwctype>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/errors.h"
#include "platform/base/textsafety.h"
#include "protect/detail/autoruninf.h"
#include "protect/detail/journal.h"
#include "protect/detail/stickpaths.h"
#include "protect/detail/sticktext.h"
#include "protect/stick.h"

namespace kv::protect {

namespace {

using detail::kAutorunMaxBytes;
using detail::kMaxQuarantineFolders;
using detail::kProgressEvery;
using detail::OneOf;
using detail::ParseAutorunInf;
using detail::TrimBlanks;

std::wstring Extension(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? L"" : Lower(name.substr(dot + 1));
}

std::wstring Stem(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// The last part of a path as a shortcut stores it, quotes and spaces around it gone.
std::wstring FileNameOf(std::wstring path) {
  while (!path.empty() && (path.back() == L' ' || path.back() == L'"')) path.pop_back();
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  name.erase(0, name.find_first_not_of(L" \""));
  return Lower(name);
}

bool IsDocumentExtension(const std::wstring& ext) {
  return OneOf(ext, {L"jpg", L"jpeg", L"png", L"gif", L"bmp", L"tif", L"tiff", L"doc", L"docx", L"xls", L"xlsx",
                     L"ppt", L"pptx", L"pdf", L"txt", L"rtf", L"odt", L"ods",  L"odp", L"mp3",  L"mp4", L"avi",
                     L"mkv", L"mov",  L"wav", L"wmv", L"zip", L"rar", L"7z",   L"htm", L"html", L"csv"});
}

// Command interpreters and script hosts: given arguments, they run whatever the arguments say.
bool IsHost(const std::wstring& fileName) {
  const std::wstring stem = Extension(fileName) == L"exe" ? Stem(fileName) : fileName;
  return OneOf(stem, {L"cmd", L"%comspec%", L"powershell", L"pwsh", L"wscript", L"cscript", L"mshta"});
}

bool IsSystemRunner(const std::wstring& fileName) {
  const std::wstring stem = Extension(fileName) == L"exe" ? Stem(fileName) : fileName;
  return IsHost(fileName) || OneOf(stem, {L"rundll32", L"regsvr32"});
}

// The root entries a shortcut's text names: each word ("Photos", "\"My Photos\"") and each path on
// this drive (".\Photos\x", "\Photos", "E:\Photos") gives its first part, in lower case.
void AddRootNames(const std::wstring& text, wchar_t letter, bool wholeText, std::unordered_set<std::wstring>& names) {
  const wchar_t drive = static_cast<wchar_t>(std::towlower(letter));
  auto add = [&](std::wstring token) {
    token = Lower(token);
    if (token.size() >= 3 && token[1] == L':' && (token[2] == L'\\' || token[2] == L'/')) {
      if (token[0] != drive) return;  // another drive
      token.erase(0, 3);
    } else if (token.size() >= 2 && token[0] == L'.' && (token[1] == L'\\' || token[1] == L'/')) {
      token.erase(0, 2);
    } else if (!token.empty() && (token[0] == L'\\' || token[0] == L'/')) {
      if (token.size() >= 2 && (token[1] == L'\\' || token[1] == L'/')) return;  // a network path
      token.erase(0, 1);
    }
    token = token.substr(0, token.find_first_of(L"\\/"));
    while (!token.empty() && token.back() == L' ') token.pop_back();
    if (!token.empty()) names.insert(token);
  };
  if (wholeText) {
    std::wstring t = text;
    t.erase(std::remove(t.begin(), t.end(), L'"'), t.end());
    add(t);
    return;
  }
  const std::wstring separators = L" \t&|<>(),;=";
  for (size_t at = 0; at < text.size();) {
    if (text[at] == L'"') {
      const size_t close = text.find(L'"', at + 1);
      add(text.substr(at + 1, close == std::wstring::npos ? std::wstring::npos : close - at - 1));
      at = close == std::wstring::npos ? text.size() : close + 1;
    } else if (separators.find(text[at]) != std::wstring::npos) {
      ++at;
    } else {
      size_t end = text.find_first_of(separators + L"\"", at);
      if (end == std::wstring::npos) end = text.size();
      add(text.substr(at, end - at));
      at = end;
    }
  }
}

std::unordered_set<std::wstring> RootNamesOf(const backend::ShortcutInfo& s, wchar_t letter) {
  std::unordered_set<std::wstring> names;
  AddRootNames(s.target, letter, true, names);
  AddRootNames(s.workingFolder, letter, true, names);
  AddRootNames(s.arguments, letter, false, names);
  return names;
}

bool IsVolumeFolder(const std::wstring& name) {
  const std::wstring n = Lower(name);
  return OneOf(n, {L"system volume information", L"$recycle.bin", L"recycler", L"recycled"});
}

[[noreturn]] void Cancelled() { Raise(kErrCancelled, L"The scan was cancelled"); }

// The extensions of programs and scripts Windows starts on a double click.
bool IsProgramName(const std::wstring& name) {
  return OneOf(Extension(name), {L"exe", L"com", L"scr", L"pif", L"bat", L"cmd", L"vbs", L"vbe", L"js", L"jse", L"wsf",
                                 L"wsh", L"hta", L"ps1", L"cpl"});
}

// Direction overrides, invisible and control characters: a name holding one may show as another.
bool NameLies(const std::wstring& name) { return HasMisleading(name); }

// The shortcut starts a program or script (and not only a document or a folder).
bool RunsProgram(const backend::ShortcutInfo& shortcut) {
  const std::wstring file = FileNameOf(shortcut.target);
  if (file.empty()) return false;
  if (IsProgramName(file)) return true;
  return IsSystemRunner(file) && !TrimBlanks(shortcut.arguments).empty();
}

// ---------------------------------------------------------------- the scan

bool IsHiddenEntry(const backend::FolderEntry& e) {
  return (e.attributes & (backend::kAttrHidden | backend::kAttrSystem)) && !(e.attributes & backend::kAttrReparsePoint);
}

// KELVANE-QUARANTINE, KELVANE-QUARANTINE-2, ... -9.
bool IsQuarantineName(const std::wstring& name) {
  for (int n = 1; n <= kMaxQuarantineFolders; ++n)
    if (SameNoCase(name, detail::QuarantineName(n))) return true;
  return false;
}

// The volume's and Kelvane's own folders are not the user's hidden items.
bool IsOwnFolder(const backend::FolderEntry& e) {
  if (!(e.attributes & backend::kAttrDirectory) || (e.attributes & backend::kAttrReparsePoint)) return false;
  return IsVolumeFolder(e.name) || SameNoCase(e.name, L"AUTORUN.INF") || IsQuarantineName(e.name);
}

// What the root holds that the judging of each entry looks up.
struct RootIndex {
  wchar_t letter;
  const ScanOptions& options;
  std::unordered_set<std::wstring> hiddenNames, hiddenFolders;    // lower case
  std::unordered_map<std::wstring, std::wstring> hiddenOriginal;  // lower case -> as named
};

RootIndex IndexRoot(wchar_t letter, const ScanOptions& options, const std::vector<backend::FolderEntry>& entries) {
  RootIndex index{letter, options, {}, {}, {}};
  for (const auto& e : entries) {
    if (!IsHiddenEntry(e) || IsOwnFolder(e)) continue;
    index.hiddenNames.insert(Lower(e.name));
    index.hiddenOriginal[Lower(e.name)] = e.name;
    if (e.attributes & backend::kAttrDirectory) index.hiddenFolders.insert(Lower(e.name));
  }
  return index;
}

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

void JudgeShortcut(Finding& f, const std::wstring& path, const RootIndex& index) {
  f.kind = FindingKind::kShortcut;
  TryStep([&] { f.shortcut = backend::ReadShortcut(path); });
  if (!f.shortcut) {
    f.reason = {ReasonKind::kShortcutUnreadable, L""};
    if (index.options.allShortcuts) f.action = Action::kSetAside;
    return;
  }
  const auto& s = *f.shortcut;
  f.runs = s.target + (s.arguments.empty() ? L"" : L" " + s.arguments);
  std::wstring into;
  for (const std::wstring& n : RootNamesOf(s, index.letter))
    if (index.hiddenNames.count(n)) into = index.hiddenOriginal.at(n);
  if (!RunsProgram(s)) {
    f.reason = {ReasonKind::kOpensDocument, L""};
    return;
  }
  f.action = Action::kSetAside;
  if (index.hiddenNames.count(Lower(Stem(f.name)))) {
    f.reason = {ReasonKind::kNamedAsHiddenItem, L""};
  } else if (!into.empty()) {
    f.reason = {ReasonKind::kRunsInHiddenItem, into};
  } else if (IsHost(FileNameOf(s.target)) && !TrimBlanks(s.arguments).empty()) {
    f.reason = {ReasonKind::kRunsHostWithArguments, L""};
  } else if (index.options.allShortcuts) {
    f.reason = {ReasonKind::kRunsProgramAllAsked, L""};
  } else {
    f.action = Action::kNone;
    f.reason = {ReasonKind::kRunsProgramLeft, L""};
  }
}

// false: a program that is nothing but a program.
bool JudgeProgram(Finding& f, const backend::FolderEntry& e, const RootIndex& index) {
  const std::wstring stem = Stem(e.name);
  if (f.lyingName) {
    f.kind = FindingKind::kLyingName;
    f.reason = {ReasonKind::kProgramLyingName, L""};
  } else if (index.hiddenFolders.count(Lower(stem))) {
    f.kind = FindingKind::kMimic;
    f.reason = {ReasonKind::kProgramAsHiddenFolder, stem};
  } else if (IsDocumentExtension(Extension(stem))) {
    f.kind = FindingKind::kMimic;
    f.reason = {ReasonKind::kProgramAsDocument, Extension(stem)};
  } else {
    return IsHiddenEntry(e) && MarkHidden(f);
  }
  f.action = Action::kSetAside;
  return true;
}

// An entry the scan reads or a repair would change: looked at through a handle on it too, since
// a link can list as a plain entry (a Unix symbolic link under Wine).
bool WorthALook(const backend::FolderEntry& e) {
  return (e.attributes & (backend::kAttrHidden | backend::kAttrSystem)) || SameNoCase(e.name, L"autorun.inf") ||
         Extension(e.name) == L"lnk" || IsProgramName(e.name) || NameLies(e.name);
}

// Nothing when the entry is nothing to report.
std::optional<Finding> JudgeEntry(backend::FolderEntry e, const RootIndex& index) {
  Finding f;
  f.name = e.name;
  const std::wstring path = detail::StickRoot(index.letter) + e.name;
  if (!(e.attributes & backend::kAttrReparsePoint) && WorthALook(e)) {
    if (!TryStep([&] { e.attributes |= backend::EntryAttributes(path).value_or(0) & backend::kAttrReparsePoint; })) {
      f.kind = FindingKind::kUnreadable;
      f.attributes = e.attributes;
      f.reason = {ReasonKind::kNotLookedAt, L""};
      return f;
    }
  }
  f.attributes = e.attributes;
  f.lyingName = NameLies(e.name);
  bool found = true;
  if (e.attributes & backend::kAttrReparsePoint) {
    f.kind = FindingKind::kLink;
    f.reason = {ReasonKind::kLink, L""};
  } else if (e.attributes & backend::kAttrDirectory) {
    found = !IsOwnFolder(e) && ((IsHiddenEntry(e) && MarkHidden(f)) || (f.lyingName && MarkLyingName(f)));
  } else if (SameNoCase(e.name, L"autorun.inf")) {
    JudgeAutorunInf(f, path);
  } else if (Extension(e.name) == L"lnk") {
    JudgeShortcut(f, path, index);
  } else if (IsProgramName(e.name)) {
    found = JudgeProgram(f, e, index);
  } else {
    found = (IsHiddenEntry(e) && MarkHidden(f)) || (f.lyingName && MarkLyingName(f));
  }
  if (!found) return std::nullopt;
  return f;
}

// The hidden script or program a set-aside shortcut starts is the worm itself, not the user's.
void MarkPayloads(StickScan& scan) {
  std::unordered_map<std::wstring, std::wstring> started;  // root name -> the shortcut starting it
  for (const Finding& f : scan.findings)
    if (f.kind == FindingKind::kShortcut && f.action == Action::kSetAside && f.shortcut)
      for (const std::wstring& n : RootNamesOf(*f.shortcut, scan.letter)) started.emplace(n, f.name);
  for (Finding& f : scan.findings) {
    if (f.kind != FindingKind::kHiddenItem || (f.attributes & backend::kAttrDirectory) || !IsProgramName(f.name))
      continue;
    auto it = started.find(Lower(f.name));
    if (it == started.end()) continue;
    f.kind = FindingKind::kPayload;
    f.action = Action::kSetAside;
    f.reason = {ReasonKind::kPayload, it->second};
  }
}

// What is in a quarantine folder that is not a repair of Kelvane's: a folder made by hand to pass
// as one is never taken for the last repair.
void ReportPlanted(StickScan& scan, const std::wstring& quarantine) {
  const std::wstring folder = detail::StickRoot(scan.letter) + quarantine;
  std::vector<backend::FolderEntry> entries;
  if (!TryStep([&] { entries = backend::ListFolder(folder, kMaxRootEntries).entries; })) return;
  for (const auto& e : entries) {
    const bool repair = (e.attributes & backend::kAttrDirectory) && !(e.attributes & backend::kAttrReparsePoint) &&
                        detail::ValidId(e.name);
    if (repair) continue;
    Finding f;
    f.kind = FindingKind::kPlanted;
    f.name = quarantine + L"\\" + e.name;
    f.attributes = e.attributes;
    f.lyingName = NameLies(e.name);
    f.reason = {ReasonKind::kPlanted, L""};
    scan.findings.push_back(std::move(f));
  }
}

// The quarantine folders there are (plain folders, checked through their handle), and the one a
// repair would use: the first that is such a folder or is free.
void LookAtQuarantine(StickScan& scan, const std::vector<backend::FolderEntry>& entries) {
  for (int n = 1; n <= kMaxQuarantineFolders && scan.quarantine.empty(); ++n) {
    const std::wstring name = detail::QuarantineName(n);
    const bool listed =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return SameNoCase(e.name, name); });
    std::optional<uint32_t> attributes;
    if (listed && !TryStep([&] { attributes = backend::EntryAttributes(detail::StickRoot(scan.letter) + name); }))
      continue;
    if (!attributes || detail::PlainFolder(attributes)) scan.quarantine = name;
  }
  for (const auto& e : entries)
    if (IsQuarantineName(e.name) && detail::PlainFolder(e.attributes)) {
      std::optional<uint32_t> attributes;
      if (TryStep([&] { attributes = backend::EntryAttributes(detail::StickRoot(scan.letter) + e.name); }) &&
          detail::PlainFolder(attributes))
        ReportPlanted(scan, e.name);
    }
}

}  // namespace

bool StickScan::NeedsRepair() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.action != Action::kNone; });
}

StickScan ScanStick(wchar_t letter, const ScanOptions& options) {
  StickScan scan;
  scan.letter = letter;
  scan.allShortcuts = options.allShortcuts;
  detail::CheckMedium(letter);
  scan.protection = InspectDrive(letter).state;
  const backend::FolderListing listing = backend::ListFolder(detail::StickRoot(letter), options.maxEntries);
  scan.entries = listing.entries.size();
  scan.complete = listing.complete;
  const RootIndex index = IndexRoot(letter, options, listing.entries);
  size_t seen = 0;
  for (const auto& e : listing.entries) {
    if (options.cancel && options.cancel->load()) Cancelled();
    if (auto finding = JudgeEntry(e, index)) scan.findings.push_back(std::move(*finding));
    if (options.progress && ++seen % kProgressEvery == 0) options.progress({seen, 0, {}});
  }
  if (options.progress) options.progress({listing.entries.size(), 0, {}});
  MarkPayloads(scan);
  LookAtQuarantine(scan, listing.entries);
  return scan;
}

}  // namespace kv::protect
