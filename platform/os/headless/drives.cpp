// Drives, folders, attributes, the profile functions and the temporary folder, over host folders.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <type_traits>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/os/files.h"
#include "platform/os/headless/drivefiles.h"
#include "platform/os/headless/stickcontrols.h"
#include "platform/os/registry.h"

namespace kv {

using namespace headless::internal;

namespace {

// Only the read-only bit stored beside the entry counts, with 0 as the fallback, so an entry with
// nothing stored is treated as writable whatever the host's own permissions are.
bool ReadOnly(const std::filesystem::path& p) { return StoredAttributes(p, 0) & backend::kAttrReadOnly; }

// What is kept by key for an entry, and for the entries inside it, follows it to its new name.
template <class Keyed>
void MoveKeys(Keyed& keyed, const std::wstring& from, const std::wstring& to) {
  // Matching nodes are first pulled out and only reinserted after the scan, so a renamed key can't
  // be met again by the same loop. Extracting and reinserting keeps each stored value and gives it
  // its new key.
  std::vector<typename Keyed::node_type> moved;
  // The iterator is advanced before extract, because extracting invalidates the element it points
  // at.
  for (auto it = keyed.begin(); it != keyed.end();) {
    // The same code serves a set, whose element is the key, and a map, whose key is the pair's
    // first member.
    const std::wstring& key = [&]() -> const std::wstring& {
      if constexpr (std::is_same_v<typename Keyed::key_type, typename Keyed::value_type>)
        return *it;
      else
        return it->first;
    }();
    // A key is inside only if the prefix is followed by '/'. For example, moving "d/a" takes
    // "d/a/f" along but leaves "d/ab" alone.
    const bool inside = key.size() > from.size() && key.compare(0, from.size(), from) == 0 && key[from.size()] == L'/';
    if (key == from || inside)
      moved.push_back(keyed.extract(it++));
    else
      ++it;
  }
  // The new key is the new name plus the untouched tail. For example, from "d/a" to "d/z" turns
  // "d/a/f" into "d/z/f".
  for (auto& node : moved) {
    if constexpr (std::is_same_v<typename Keyed::key_type, typename Keyed::value_type>)
      node.value() = to + node.value().substr(from.size());
    else
      node.key() = to + node.key().substr(from.size());
    keyed.insert(std::move(node));
  }
}

// This drops the stored attributes and the denial, so a new entry made later at the same place
// does not inherit them. Only the entry's own key is dropped: callers remove files or empty
// folders only.
void ForgetKey(const std::filesystem::path& p) {
  Drives().attributes.erase(AttributeKey(p));
  Drives().denied.erase(AttributeKey(p));
}

// Only spaces and tabs are trimmed, and a blank string gives "". For example, "  a b\t" gives "a
// b".
std::wstring Trim(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

// The file as the profile functions read it: sections and keys regardless of case, values trimmed
// and unquoted.
std::wstring IniValue(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key) {
  // A missing or unreadable file reads as "", the same as a missing key.
  std::ifstream in(file, std::ios::binary);
  if (!in) return L"";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring text;
  // Each byte becomes the character of the same value, so a multi-byte UTF-8 name turns into
  // several characters and won't match a UTF-16 key.
  for (unsigned char c : bytes) text += static_cast<wchar_t>(c);
  bool inSection = false;
  size_t at = 0;
  // Using <= also handles a last line that has no newline; setting at to end + 1 then passes the
  // size and ends the loop.
  while (at <= text.size()) {
    size_t end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    line = Trim(line);
    if (!line.empty() && line[0] == L'[') {
      const size_t close = line.find(L']');
      // The section name is the text between '[' and the first ']', trimmed. A header with no ']'
      // matches nothing, and the lines after it are skipped until the next header.
      inSection = close != std::wstring::npos && Lower(Trim(line.substr(1, close - 1))) == Lower(section);
      continue;
    }
    const size_t eq = line.find(L'=');
    // Lines before any header are ignored, and the first matching key in the section wins.
    if (!inSection || eq == std::wstring::npos || Lower(Trim(line.substr(0, eq))) != Lower(key)) continue;
    std::wstring value = Trim(line.substr(eq + 1));
    // Quotes are stripped only when the value begins and ends with the same quote character. For
    // example, 'x' gives x, but "x' is kept as it is.
    if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return L"";
}

}  // namespace

namespace backend {

// The map is ordered, so the letters come out in ascending order.
std::vector<wchar_t> DriveLetters() {
  std::vector<wchar_t> letters;
  for (const auto& d : Drives().drives) letters.push_back(d.first);
  return letters;
}

DriveType DriveKind(wchar_t letter) {
  // AddDrive stores letters in upper case, so the lookup converts to upper case too. An unknown
  // letter reports kNoRootDir.
  auto it = Drives().drives.find(static_cast<wchar_t>(std::towupper(letter)));
  return it == Drives().drives.end() ? DriveType::kNoRootDir : it->second.type;
}

std::optional<VolumeInfo> VolumeOf(wchar_t letter) {
  auto it = Drives().drives.find(static_cast<wchar_t>(std::towupper(letter)));
  // A drive whose medium is gone has no volume, as Windows reports for an empty drive.
  if (it == Drives().drives.end() || !it->second.medium) return std::nullopt;
  return VolumeInfo{it->second.label, it->second.fileSystem};
}

std::optional<uint32_t> FileAttributesOf(const std::wstring& path) {
  const headless::Drive* drive = DriveOf(path);
  // A path on a drive with no medium reads as missing. Paths on no drive go straight to the host.
  if (drive && !drive->medium) return std::nullopt;
  return HostAttributes(HostPath(path));
}

void SetFileAttributesOf(const std::wstring& path, uint32_t attributes) {
  // The writability check comes first, so a missing medium or write protection is reported before
  // a missing file.
  CheckWritable(L"Cannot set the attributes of", path, false);
  const auto p = HostPath(path);
  std::error_code ec;
  // Win32 code 2 is "file not found". Code 5, below, is "access denied", which is what a denied
  // key gives.
  if (!std::filesystem::exists(p, ec)) FileFail(2, L"Cannot set the attributes of", path);
  if (Drives().denied.count(AttributeKey(p))) FileFail(5, L"Cannot set the attributes of", path);
  // Only the folder bit is removed, since it always comes from the host. Every other bit is kept
  // as given.
  Drives().attributes[AttributeKey(p)] = attributes & ~uint32_t{kAttrDirectory};
}

void MakeFolder(const std::wstring& path) {
  CheckWritable(L"Cannot create", path, false);
  const auto p = HostPath(path);
  std::error_code ec;
  // An existing entry gives 183 ("already exists"). A failed create, such as one with a missing
  // parent folder, gives 3 ("path not found").
  if (std::filesystem::exists(p, ec)) FileFail(183, L"Cannot create", path);
  if (!std::filesystem::create_directory(p, ec)) FileFail(3, L"Cannot create", path);
}

void RemoveFolder(const std::wstring& path) {
  CheckWritable(L"Cannot remove", path, false);
  const auto p = HostPath(path);
  std::error_code ec;
  // The checks run in a fixed order: missing or not a folder gives 2, stored read-only gives 5,
  // not empty gives 145 ("directory not empty"), and a host failure gives 5.
  if (!std::filesystem::is_directory(p, ec)) FileFail(2, L"Cannot remove", path);
  if (ReadOnly(p)) FileFail(5, L"Cannot remove", path);
  if (!std::filesystem::is_empty(p, ec)) FileFail(145, L"Cannot remove", path);
  if (!std::filesystem::remove(p, ec)) FileFail(5, L"Cannot remove", path);
  ForgetKey(p);
}

void DeleteFileAt(const std::wstring& path) {
  CheckWritable(L"Cannot delete", path, false);
  const auto p = HostPath(path);
  std::error_code ec;
  // is_regular_file means a folder counts as missing here, with code 2.
  if (!std::filesystem::is_regular_file(p, ec)) FileFail(2, L"Cannot delete", path);
  if (ReadOnly(p)) FileFail(5, L"Cannot delete", path);
  if (!std::filesystem::remove(p, ec)) FileFail(5, L"Cannot delete", path);
  ForgetKey(p);
}

void RenamePath(const std::wstring& from, const std::wstring& to) {
  // Only the source's drive is checked for writability.
  CheckWritable(L"Cannot rename", from, false);
  const auto a = HostPath(from), b = HostPath(to);
  // The injected failure is matched on host names regardless of case and reports 21 ("device not
  // ready"). It is checked before the source's existence, so it fires even for a missing source.
  if (!Drives().failRenamesTo.empty() && Lower(WideName(b)) == Lower(WideName(HostPath(Drives().failRenamesTo))))
    FileFail(21, L"Cannot rename", from);
  std::error_code ec;
  if (!std::filesystem::exists(a, ec)) FileFail(2, L"Cannot rename", from);
  // An existing destination is refused with 183 rather than replaced.
  if (std::filesystem::exists(b, ec)) FileFail(183, L"Cannot rename", from);
  std::filesystem::rename(a, b, ec);
  if (ec) FileFail(5, L"Cannot rename", from);
  // The keys of the renamed entry and of everything under it follow it, so its attributes, denials
  // and unmarked links stay attached.
  MoveKeys(Drives().attributes, AttributeKey(a), AttributeKey(b));
  MoveKeys(Drives().denied, AttributeKey(a), AttributeKey(b));
  MoveKeys(Drives().unmarked, AttributeKey(a), AttributeKey(b));
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  std::error_code ec;
  // A missing or unreadable folder gives an empty list, because the error goes to ec. "." and ".."
  // never appear.
  for (const auto& entry : std::filesystem::directory_iterator(HostPath(folder), ec))
    names.push_back(WideName(entry.path().filename()));
  // The sort compares character values, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// Windows answers an .ini file named in IniFileMapping from the registry: "SYS:" is HKLM\SOFTWARE,
// "USR:" HKCU\Software, each section a subkey; "@" means the file itself is never read.
std::wstring ProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
  // The mapping is looked up by file name alone, so a file of that name in any folder is mapped.
  const auto p = HostPath(file);
  const std::wstring name = p.filename().wstring();
  const auto mapping =
      RegistryRead(RegistryRoot::kLocalMachine,
                   L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\" + name, L"", RegistryView::k64);
  // If the mapping is missing, is not a string, or has been switched off by the test, the file
  // itself is read.
  if (mapping && mapping->type == kRegSz && Drives().mappingHonoured) {
    std::wstring target = RegistryText(*mapping);
    bool fileNever = false;
    size_t flags = 0;
    // Any run of leading '!', '#' and '@' is skipped, and only '@' changes what happens here. For
    // example, "#USR:App" leaves "USR:App", which reads HKCU\Software\App\<section>.
    while (flags < target.size() && (target[flags] == L'!' || target[flags] == L'#' || target[flags] == L'@'))
      fileNever |= target[flags++] == L'@';
    target = target.substr(flags);
    std::optional<RegistryRoot> root;
    if (Lower(target.substr(0, 4)) == L"sys:") {
      root = RegistryRoot::kLocalMachine;
      target = L"SOFTWARE\\" + target.substr(4);
    } else if (Lower(target.substr(0, 4)) == L"usr:") {
      root = RegistryRoot::kCurrentUser;
      target = L"Software\\" + target.substr(4);
    }
    // A mapping with neither the SYS: nor the USR: prefix falls through to reading the file.
    if (root) {
      const auto value = RegistryRead(*root, target + L"\\" + section, key, RegistryView::k64);
      if (value && (value->type == kRegSz || value->type == kRegExpandSz)) return RegistryText(*value);
      // A missing value with no '@' also falls back to the file.
      if (fileNever) return L"";
    }
  }
  return IniValue(p, section, key);
}

std::wstring TempFolderPath() {
  if (!Drives().temp.empty()) return Drives().temp;
  std::error_code ec;
  // temp_directory_path with an error code returns an empty path on failure, so this gives "".
  return std::filesystem::temp_directory_path(ec).wstring();
}

// Private as far as the host allows: a folder of a random name, for its owner alone.
std::wstring MakePrivateFolder() {
  const std::wstring base = TempFolderPath();
  const auto host = HostPath(base);
  std::error_code ec;
  // A link or non-folder at the base is refused before anything is created inside it.
  if (std::filesystem::is_symlink(host, ec) || !std::filesystem::is_directory(host, ec))
    Raise(kErrPathAccess, L"\"" + base + L"\" is a link or no folder; nothing is written there");
  static std::random_device random;
  std::wstring name = L"kelvane-";
  // Four 32-bit values written as 8 hex digits each make 32 hex digits after the prefix. The
  // buffer of 9 holds 8 digits plus the terminator.
  for (int i = 0; i < 4; ++i) {
    wchar_t digits[9];
    swprintf(digits, 9, L"%08x", static_cast<unsigned>(random()));
    name += digits;
  }
  const std::wstring path = base + L"\\" + name;
  // MakeFolder raises 183 if the name is already taken, so an existing folder is never reused.
  MakeFolder(path);
  // This replaces the permissions with read, write and search for the owner only. A failure is
  // ignored.
  std::filesystem::permissions(HostPath(path), std::filesystem::perms::owner_all, ec);
  return path;
}

void WriteNewFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  // With fileData true, a full drive also refuses the write.
  CheckWritable(L"Cannot create", path, true);
  const auto p = HostPath(path);
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as existing and gives 80
  // ("file exists").
  if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) FileFail(80, L"Cannot create", path);
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) FileFail(5, L"Cannot write", path);
}

void DeleteNoFollow(const std::wstring& path) {
  CheckWritable(L"Cannot delete", path, false);
  const auto entry = FindEntry(path);
  // A path that runs through a link, or that names an unmarked link, is refused rather than
  // followed.
  if (entry && entry->linked) RefuseLink(L"Cannot delete", path);
  const auto p = HostPath(path);
  std::error_code ec;
  // The status is taken without following links, so a link is removed itself and its target is
  // left alone.
  const auto status = std::filesystem::symlink_status(p, ec);
  if (!std::filesystem::exists(status)) FileFail(2, L"Cannot delete", path);
  // A folder is removed only when empty, giving 145 otherwise. A file or link needs no such check.
  if (std::filesystem::is_directory(status) && !std::filesystem::is_empty(p, ec)) FileFail(145, L"Cannot delete", path);
  if (!std::filesystem::remove(p, ec)) FileFail(5, L"Cannot delete", path);
  ForgetKey(p);
}

}  // namespace backend

namespace headless {

void AddDrive(wchar_t letter, const Drive& drive) {
  // An existing drive at the same letter is replaced.
  Drives().drives[static_cast<wchar_t>(std::towupper(letter))] = drive;
}

void SetTempFolder(const std::wstring& folder) { Drives().temp = folder; }

void SetIniFileMappingHonoured(bool honoured) { Drives().mappingHonoured = honoured; }

void FailRenamesTo(const std::wstring& path) { Drives().failRenamesTo = path; }

void PullOutAfter(wchar_t letter, int changes) {
  const wchar_t drive = static_cast<wchar_t>(std::towupper(letter));
  // A positive count starts the countdown; zero or less cancels it.
  if (changes > 0)
    Drives().pullOut[drive] = changes;
  else
    Drives().pullOut.erase(drive);
}

void PlaceUnmarkedLink(const std::wstring& path, const std::filesystem::path& target) {
  const auto at = FindEntry(path);
  if (!at) Raise(kErrPathAccess, L"\"" + path + L"\" is on no drive");
  // The target is made absolute and normalised, so the link works whatever the working folder is,
  // and FindEntry can follow the recorded target.
  const auto absolute = std::filesystem::absolute(target).lexically_normal();
  // This call has no error code, so a failure throws std::filesystem::filesystem_error.
  std::filesystem::create_symlink(absolute, at->host);
  Drives().unmarked[AttributeKey(at->host)] = absolute;
}

// Denials are kept by the host entry's key, the same key SetFileAttributesOf checks.
void DenyAttributeChange(const std::wstring& path) { Drives().denied.insert(AttributeKey(HostPath(path))); }
void AllowAttributeChange(const std::wstring& path) { Drives().denied.erase(AttributeKey(HostPath(path))); }

}  // namespace headless
}  // namespace kv
