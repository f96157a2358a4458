// A shortcut's text as the system reads it: what it starts and which items of the stick it names.
#include <algorithm>
#include <cwctype>
#include <optional>

#include "platform/base/names.h"
#include "platform/base/textsafety.h"
#include "protect/detail/stickpaths.h"
#include "protect/detail/stickwalk.h"
#include "protect/detail/sticktext.h"

namespace kv::protect::detail {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The words of a command line ("Photos", "\"My Photos\""), or the whole text as one path.
std::vector<std::wstring> Words(const std::wstring& text, bool wholeText) {
  std::vector<std::wstring> words;
  // With wholeText the quotes are dropped and spaces kept, so a working folder or target such as
  // "My Photos\a.exe" stays one path, and exactly one word comes back.
  if (wholeText) {
    std::wstring t = text;
    t.erase(std::remove(t.begin(), t.end(), L'"'), t.end());
    words.push_back(t);
    return words;
  }
  static const std::wstring kSeparators = L" \t&|<>(),;=";
  for (size_t at = 0; at < text.size();) {
    // A quoted word runs to the next quote; an unclosed quote takes the rest, so `a "b c` gives
    // "a" then "b c".
    if (text[at] == L'"') {
      const size_t close = text.find(L'"', at + 1);
      words.push_back(text.substr(at + 1, close == std::wstring::npos ? std::wstring::npos : close - at - 1));
      at = close == std::wstring::npos ? text.size() : close + 1;
    } else if (kSeparators.find(text[at]) != std::wstring::npos) {
      ++at;
    } else {
      // A quote also ends a bare word, so x"y" gives "x" then "y".
      size_t end = text.find_first_of(kSeparators + L"\"", at);
      if (end == std::wstring::npos) end = text.size();
      words.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

// A word as a path on this drive from base (lower case, from the root): ".\x", "x\y", "..\y",
// "\x" and "E:\x"; nothing for another drive, the network, a variable or above the root.
std::optional<NamedPath> Resolve(const std::wstring& word, wchar_t drive, const std::wstring& base) {
  std::wstring t = Lower(word);
  std::wstring from = base;
  // The empty check comes first so t[0] can be read; a leading % is a variable and names nothing.
  if (t.empty() || t[0] == L'%') return std::nullopt;
  // A drive prefix must be this drive (both lower case) followed by a separator, so "e:x" and
  // "f:\x" give nothing; the path then starts at the root, not at base.
  if (t.size() >= 2 && t[1] == L':') {
    if (t.size() < 3 || !IsSeparator(t[2]) || t[0] != drive) return std::nullopt;
    t.erase(0, 3);
    from.clear();
  } else if (IsSeparator(t[0])) {
    // Two leading separators are a network path; one means the root of this drive.
    if (t.size() >= 2 && IsSeparator(t[1])) return std::nullopt;
    t.erase(0, 1);
    from.clear();
  }
  NamedPath named;
  named.path = from;
  size_t parts = 0;
  // The loop runs while at equals the size too, so the last part is read; empty parts and "." are
  // skipped and trailing spaces trimmed, so "a\\b " gives "a\b".
  for (size_t at = 0; at <= t.size();) {
    size_t end = t.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = t.size();
    std::wstring part = t.substr(at, end - at);
    at = end + 1;
    while (!part.empty() && part.back() == L' ') part.pop_back();
    if (part.empty() || part == L".") continue;
    ++parts;
    // ".." with nothing left to climb is above the root and names nothing. Example: base "a\b" and
    // word "..\c" give "a\c" with hasFolder set.
    if (part == L"..") {
      if (named.path.empty()) return std::nullopt;
      named.path = ParentOf(named.path);
      named.hasFolder = true;
      continue;
    }
    named.path = Join(named.path, part);
  }
  // A word of only dots and separators names nothing; two or more parts set hasFolder, so "x\y"
  // has it and "x" does not.
  if (!parts) return std::nullopt;
  named.hasFolder = named.hasFolder || parts > 1;
  return named;
}

}  // namespace

std::vector<NamedPath> NamedPaths(const backend::ShortcutInfo& s, wchar_t letter, const std::wstring& folderLower) {
  const wchar_t drive = static_cast<wchar_t>(std::towlower(letter));
  std::vector<NamedPath> named;
  // Relative words are read from the working folder when it is on the stick, else from the
  // shortcut's own folder (where Explorer starts it).
  std::wstring base = folderLower;
  // A working folder is read from the shortcut's own folder, and when it resolves it becomes the
  // base for the target and the arguments.
  for (const std::wstring& word : Words(s.workingFolder, true))
    if (auto p = Resolve(word, drive, folderLower)) {
      p->from = NamedPath::From::kWorkingFolder;
      base = p->path;
      named.push_back(std::move(*p));
    }
  for (const std::wstring& word : Words(s.target, true))
    if (auto p = Resolve(word, drive, base)) {
      p->from = NamedPath::From::kTarget;
      named.push_back(std::move(*p));
    }
  // Arguments are split as a command line, so each path in them is named on its own.
  for (const std::wstring& word : Words(s.arguments, false))
    if (auto p = Resolve(word, drive, base)) {
      p->from = NamedPath::From::kArgument;
      named.push_back(std::move(*p));
    }
  return named;
}

// A target with a program extension runs it; a system runner counts only when its arguments are
// not blank.
bool RunsProgram(const backend::ShortcutInfo& shortcut) {
  const std::wstring file = FileNameOf(shortcut.target);
  if (file.empty()) return false;
  if (HasProgramExtension(file)) return true;
  return IsSystemRunner(file) && !TrimBlanks(shortcut.arguments).empty();
}

bool IsHiddenEntry(const backend::FolderEntry& e) {
  // Hidden or system attributes make an entry hidden, but a reparse point never counts.
  return (e.attributes & (backend::kAttrHidden | backend::kAttrSystem)) && !(e.attributes & backend::kAttrReparsePoint);
}

bool IsQuarantineName(const std::wstring& name) {
  for (int n = 1; n <= kMaxQuarantineFolders; ++n)
    if (SameNoCase(name, QuarantineName(n))) return true;
  return false;
}

// Only real folders, never links, count here: the listed names compared in lower case, or any
// quarantine name.
bool IsOwnFolder(const backend::FolderEntry& e) {
  if (!(e.attributes & backend::kAttrDirectory) || (e.attributes & backend::kAttrReparsePoint)) return false;
  const std::wstring n = Lower(e.name);
  return OneOf(n, {L"system volume information", L"$recycle.bin", L"recycler", L"recycled", L"autorun.inf"}) ||
         IsQuarantineName(e.name);
}

bool IsWindowsFile(const backend::FolderEntry& e) {
  return !(e.attributes & backend::kAttrDirectory) && OneOf(Lower(e.name), {L"desktop.ini", L"thumbs.db"});
}

bool ShowsAsNothing(const std::wstring& name) {
  // The loop steps by c.units per character; an empty name also shows as nothing, as the loop
  // never runs.
  if (name == L"_") return true;
  for (size_t at = 0; at < name.size();) {
    const TextChar c = CharAt(name, at);
    at += c.units;
    const bool blank = c.code == 0x20 || c.code == 0xA0 || c.code == 0x115F || c.code == 0x1160 ||
                       (c.code >= 0x2000 && c.code <= 0x200A) || c.code == 0x2800 || c.code == 0x3000 ||
                       c.code == 0x3164 || c.code == 0xFFA0;
    if (!blank && !IsMisleading(c.code)) return false;
  }
  return true;
}

namespace {

// The names the recycler gives what it holds: Dc<n>.<ext>, INFO2, desktop.ini.
bool RecycledName(const std::wstring& name) {
  // "dc" then at least one digit, case ignored: "DC12.exe" matches, "Dc.exe" and "Dcx1.exe" do
  // not.
  const std::wstring stem = Lower(Stem(name));
  return stem.size() > 2 && stem.compare(0, 2, L"dc") == 0 &&
         std::all_of(stem.begin() + 2, stem.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

}  // namespace

bool IsWormLeftover(const backend::FolderEntry& e, const WalkFolder& folder) {
  // Only plain files can be leftovers, never folders or links.
  if (e.attributes & (backend::kAttrDirectory | backend::kAttrReparsePoint)) return false;
  // When folder.recycler is 2, any program not named the way the recycler names its items is a
  // leftover.
  if (folder.recycler == 2) return HasProgramExtension(e.name) && !RecycledName(e.name);
  // Elsewhere, "~$" names ending in ".fat32" are leftovers, as are .vbe and .jse files inside a
  // hidden folder.
  if (e.name.compare(0, 2, L"~$") == 0 && EndsWithNoCase(e.name, L".fat32")) return true;
  return folder.hidden && OneOf(Extension(e.name), {L"vbe", L"jse"});
}

}  // namespace kv::protect::detail
