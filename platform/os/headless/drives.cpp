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

#include "platform/base/names.h"
#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/stickhooks.h"

namespace kv {
namespace {

struct DriveState {
  std::map<wchar_t, headless::Drive> drives;
  std::map<std::wstring, uint32_t> attributes;  // by host path; the folder bit comes from the host
  std::wstring temp;
  bool mappingHonoured = true;
  std::wstring failRenamesTo;
  std::map<wchar_t, int> pullOut;                          // changes left before the drive loses its medium
  std::map<std::wstring, std::filesystem::path> unmarked;  // a link that lists as plain, by key: its target
  std::set<std::wstring> denied;                           // keys whose attributes cannot be set
};

DriveState& D() {
  static DriveState d;
  return d;
}

// Win32 error codes as the run time reports them, with the system's texts.
[[noreturn]] void FileFail(uint32_t code, const wchar_t* action, const std::wstring& path) {
  const wchar_t* text = L"Failed.";
  switch (code) {
    case 2: text = L"The system cannot find the file specified."; break;
    case 3: text = L"The system cannot find the path specified."; break;
    case 5: text = L"Access is denied."; break;
    case 19: text = L"The media is write protected."; break;
    case 21: text = L"The device is not ready."; break;
    case 80: text = L"The file exists."; break;
    case 112: text = L"There is not enough space on the disk."; break;
    case 145: text = L"The directory is not empty."; break;
    case 183: text = L"Cannot create a file when that file already exists."; break;
  }
  Raise(static_cast<int>(0x80070000u | code), std::wstring(action) + L" \"" + path + L"\": " + text);
}

constexpr std::wstring_view kAsItIs = L"\\\\?\\";

// The path without "\\?\", and whether it had it.
std::wstring_view WithoutPrefix(const std::wstring& path, bool* asItIs = nullptr) {
  const bool prefixed = std::wstring_view(path).substr(0, kAsItIs.size()) == kAsItIs;
  if (asItIs) *asItIs = prefixed;
  return std::wstring_view(path).substr(prefixed ? kAsItIs.size() : 0);
}

const headless::Drive* DriveOf(const std::wstring& path) {
  const std::wstring_view p = WithoutPrefix(path);
  if (p.size() < 2 || p[1] != L':') return nullptr;
  auto it = D().drives.find(static_cast<wchar_t>(std::towupper(p[0])));
  return it == D().drives.end() ? nullptr : &it->second;
}

std::filesystem::path Host(const std::wstring& path) {
  if (auto onDrive = headless::detail::DrivePath(path)) return *onDrive;
  std::wstring p(WithoutPrefix(path));
  std::replace(p.begin(), p.end(), L'\\', L'/');
  return std::filesystem::path(p);
}

std::wstring AttributeKey(const std::filesystem::path& p) { return headless::detail::WideName(p.lexically_normal()); }

uint32_t StoredAttributes(const std::filesystem::path& p, uint32_t fallback) {
  auto it = D().attributes.find(AttributeKey(p));
  return it == D().attributes.end() ? fallback : it->second;
}

bool ReadOnly(const std::filesystem::path& p) { return StoredAttributes(p, 0) & backend::kAttrReadOnly; }

// What is kept by key for an entry, and for the entries inside it, follows it to its new name.
template <class Keyed>
void MoveKeys(Keyed& keyed, const std::wstring& from, const std::wstring& to) {
  std::vector<typename Keyed::node_type> moved;
  for (auto it = keyed.begin(); it != keyed.end();) {
    const std::wstring& key = [&]() -> const std::wstring& {
      if constexpr (std::is_same_v<typename Keyed::key_type, typename Keyed::value_type>)
        return *it;
      else
        return it->first;
    }();
    const bool inside = key.size() > from.size() && key.compare(0, from.size(), from) == 0 && key[from.size()] == L'/';
    if (key == from || inside)
      moved.push_back(keyed.extract(it++));
    else
      ++it;
  }
  for (auto& node : moved) {
    if constexpr (std::is_same_v<typename Keyed::key_type, typename Keyed::value_type>)
      node.value() = to + node.value().substr(from.size());
    else
      node.key() = to + node.key().substr(from.size());
    keyed.insert(std::move(node));
  }
}

void ForgetKey(const std::filesystem::path& p) {
  D().attributes.erase(AttributeKey(p));
  D().denied.erase(AttributeKey(p));
}

// The device a name reaches without "\\?\": its part before the first dot, without trailing
// spaces, names one.
std::optional<std::wstring> DeviceName(const std::wstring& name) {
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (auto& c : base) c = static_cast<wchar_t>(std::towupper(c));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return base;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) && base[3] >= L'1' &&
      base[3] <= L'9')
    return base;
  return std::nullopt;
}

// A name as Win32 takes it from a path without "\\?\": without its trailing dots and spaces.
std::wstring Win32Name(std::wstring name) {
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  return name;
}

// The names of a path after its drive, "/" and "\\" alike, without empty ones.
std::vector<std::wstring> PathNames(std::wstring_view rest) {
  std::vector<std::wstring> names;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find_first_of(L"\\/", at);
    if (end == std::wstring_view::npos) end = rest.size();
    if (end > at) names.emplace_back(rest.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// One step down from an entry: the name as it is there (found regardless of case when it is not),
// through a link that lists as plain to its target.
headless::detail::DriveEntry Step(const headless::detail::DriveEntry& at, const std::wstring& name, bool last) {
  std::filesystem::path chosen = headless::detail::HostName(name);
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(at.host / chosen, ec)))
    for (const auto& entry : std::filesystem::directory_iterator(at.host, ec))
      if (Lower(headless::detail::WideName(entry.path().filename())) == Lower(name)) chosen = entry.path().filename();
  headless::detail::DriveEntry next{at.host / chosen, at.linked};
  auto link = D().unmarked.find(AttributeKey(next.host));
  if (link != D().unmarked.end()) {
    next.host = link->second;
    next.linked = true;
  } else if (!last && std::filesystem::is_symlink(next.host, ec)) {
    next.linked = true;
  }
  return next;
}

std::wstring Trim(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

// The file as the profile functions read it: sections and keys regardless of case, values trimmed
// and unquoted.
std::wstring IniValue(const std::filesystem::path& file, const std::wstring& section, const std::wstring& key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return L"";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring text;
  for (unsigned char c : bytes) text += static_cast<wchar_t>(c);
  bool inSection = false;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    line = Trim(line);
    if (!line.empty() && line[0] == L'[') {
      const size_t close = line.find(L']');
      inSection = close != std::wstring::npos && Lower(Trim(line.substr(1, close - 1))) == Lower(section);
      continue;
    }
    const size_t eq = line.find(L'=');
    if (!inSection || eq == std::wstring::npos || Lower(Trim(line.substr(0, eq))) != Lower(key)) continue;
    std::wstring value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return L"";
}

}  // namespace

namespace backend {

std::vector<wchar_t> DriveLetters() {
  std::vector<wchar_t> letters;
  for (const auto& d : D().drives) letters.push_back(d.first);
  return letters;
}

DriveType DriveKind(wchar_t letter) {
  auto it = D().drives.find(static_cast<wchar_t>(std::towupper(letter)));
  return it == D().drives.end() ? DriveType::kNoRootDir : it->second.type;
}

std::optional<VolumeInfo> VolumeOf(wchar_t letter) {
  auto it = D().drives.find(static_cast<wchar_t>(std::towupper(letter)));
  if (it == D().drives.end() || !it->second.medium) return std::nullopt;
  return VolumeInfo{it->second.label, it->second.fileSystem};
}

std::optional<uint32_t> FileAttributesOf(const std::wstring& path) {
  const headless::Drive* drive = DriveOf(path);
  if (drive && !drive->medium) return std::nullopt;
  return headless::detail::HostAttributes(Host(path));
}

void SetFileAttributesOf(const std::wstring& path, uint32_t attributes) {
  headless::detail::CheckWritable(L"Cannot set the attributes of", path, false);
  const auto p = Host(path);
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) FileFail(2, L"Cannot set the attributes of", path);
  if (D().denied.count(AttributeKey(p))) FileFail(5, L"Cannot set the attributes of", path);
  D().attributes[AttributeKey(p)] = attributes & ~uint32_t{kAttrDirectory};
}

void MakeFolder(const std::wstring& path) {
  headless::detail::CheckWritable(L"Cannot create", path, false);
  const auto p = Host(path);
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) FileFail(183, L"Cannot create", path);
  if (!std::filesystem::create_directory(p, ec)) FileFail(3, L"Cannot create", path);
}

void RemoveFolder(const std::wstring& path) {
  headless::detail::CheckWritable(L"Cannot remove", path, false);
  const auto p = Host(path);
  std::error_code ec;
  if (!std::filesystem::is_directory(p, ec)) FileFail(2, L"Cannot remove", path);
  if (ReadOnly(p)) FileFail(5, L"Cannot remove", path);
  if (!std::filesystem::is_empty(p, ec)) FileFail(145, L"Cannot remove", path);
  if (!std::filesystem::remove(p, ec)) FileFail(5, L"Cannot remove", path);
  ForgetKey(p);
}

void DeleteFileAt(const std::wstring& path) {
  headless::detail::CheckWritable(L"Cannot delete", path, false);
  const auto p = Host(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) FileFail(2, L"Cannot delete", path);
  if (ReadOnly(p)) FileFail(5, L"Cannot delete", path);
  if (!std::filesystem::remove(p, ec)) FileFail(5, L"Cannot delete", path);
  ForgetKey(p);
}

void RenamePath(const std::wstring& from, const std::wstring& to) {
  headless::detail::CheckWritable(L"Cannot rename", from, false);
  const auto a = Host(from), b = Host(to);
  if (!D().failRenamesTo.empty() &&
      Lower(headless::detail::WideName(b)) == Lower(headless::detail::WideName(Host(D().failRenamesTo))))
    FileFail(21, L"Cannot rename", from);
  std::error_code ec;
  if (!std::filesystem::exists(a, ec)) FileFail(2, L"Cannot rename", from);
  if (std::filesystem::exists(b, ec)) FileFail(183, L"Cannot rename", from);
  std::filesystem::rename(a, b, ec);
  if (ec) FileFail(5, L"Cannot rename", from);
  MoveKeys(D().attributes, AttributeKey(a), AttributeKey(b));
  MoveKeys(D().denied, AttributeKey(a), AttributeKey(b));
  MoveKeys(D().unmarked, AttributeKey(a), AttributeKey(b));
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Host(folder), ec))
    names.push_back(headless::detail::WideName(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// Windows answers an .ini file named in IniFileMapping from the registry: "SYS:" is HKLM\SOFTWARE,
// "USR:" HKCU\Software, each section a subkey; "@" means the file itself is never read.
std::wstring ProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
  const auto p = Host(file);
  const std::wstring name = p.filename().wstring();
  const auto mapping =
      RegistryRead(RegistryRoot::kLocalMachine,
                   L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\" + name, L"", RegistryView::k64);
  if (mapping && mapping->type == kRegSz && D().mappingHonoured) {
    std::wstring target = RegistryText(*mapping);
    bool fileNever = false;
    size_t flags = 0;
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
    if (root) {
      const auto value = RegistryRead(*root, target + L"\\" + section, key, RegistryView::k64);
      if (value && (value->type == kRegSz || value->type == kRegExpandSz)) return RegistryText(*value);
      if (fileNever) return L"";
    }
  }
  return IniValue(p, section, key);
}

std::wstring TempFolderPath() {
  if (!D().temp.empty()) return D().temp;
  std::error_code ec;
  return std::filesystem::temp_directory_path(ec).wstring();
}

// Private as far as the host allows: a folder of a random name, for its owner alone.
std::wstring MakePrivateFolder() {
  const std::wstring base = TempFolderPath();
  const auto host = Host(base);
  std::error_code ec;
  if (std::filesystem::is_symlink(host, ec) || !std::filesystem::is_directory(host, ec))
    Raise(kErrPathAccess, L"\"" + base + L"\" is a link or no folder; nothing is written there");
  static std::random_device random;
  std::wstring name = L"kelvane-";
  for (int i = 0; i < 4; ++i) {
    wchar_t digits[9];
    swprintf(digits, 9, L"%08x", static_cast<unsigned>(random()));
    name += digits;
  }
  const std::wstring path = base + L"\\" + name;
  MakeFolder(path);
  std::filesystem::permissions(Host(path), std::filesystem::perms::owner_all, ec);
  return path;
}

void WriteNewFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  headless::detail::CheckWritable(L"Cannot create", path, true);
  const auto p = Host(path);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) FileFail(80, L"Cannot create", path);
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) FileFail(5, L"Cannot write", path);
}

void DeleteNoFollow(const std::wstring& path) {
  headless::detail::CheckWritable(L"Cannot delete", path, false);
  const auto entry = headless::detail::FindEntry(path);
  if (entry && entry->linked) headless::detail::RefuseLink(L"Cannot delete", path);
  const auto p = Host(path);
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(p, ec);
  if (!std::filesystem::exists(status)) FileFail(2, L"Cannot delete", path);
  if (std::filesystem::is_directory(status) && !std::filesystem::is_empty(p, ec)) FileFail(145, L"Cannot delete", path);
  if (!std::filesystem::remove(p, ec)) FileFail(5, L"Cannot delete", path);
  ForgetKey(p);
}

}  // namespace backend

namespace headless {

void AddDrive(wchar_t letter, const Drive& drive) { D().drives[static_cast<wchar_t>(std::towupper(letter))] = drive; }

void SetTempFolder(const std::wstring& folder) { D().temp = folder; }

void SetIniFileMappingHonoured(bool honoured) { D().mappingHonoured = honoured; }

void FailRenamesTo(const std::wstring& path) { D().failRenamesTo = path; }

void PullOutAfter(wchar_t letter, int changes) {
  const wchar_t drive = static_cast<wchar_t>(std::towupper(letter));
  if (changes > 0)
    D().pullOut[drive] = changes;
  else
    D().pullOut.erase(drive);
}

void PlaceUnmarkedLink(const std::wstring& path, const std::filesystem::path& target) {
  const auto at = detail::FindEntry(path);
  if (!at) Raise(kErrPathAccess, L"\"" + path + L"\" is on no drive");
  const auto absolute = std::filesystem::absolute(target).lexically_normal();
  std::filesystem::create_symlink(absolute, at->host);
  D().unmarked[AttributeKey(at->host)] = absolute;
}

void DenyAttributeChange(const std::wstring& path) { D().denied.insert(AttributeKey(Host(path))); }
void AllowAttributeChange(const std::wstring& path) { D().denied.erase(AttributeKey(Host(path))); }

namespace detail {

std::filesystem::path HostName(const std::wstring& name) { return std::filesystem::path(ToUtf8(name)); }
std::wstring WideName(const std::filesystem::path& p) { return FromUtf8(p.string()); }

// Each existing name is found regardless of case; ".." never leaves the drive.
std::optional<DriveEntry> FindEntry(const std::wstring& path) {
  const headless::Drive* drive = DriveOf(path);
  if (!drive) return std::nullopt;
  bool asItIs = false;
  const std::vector<std::wstring> names = PathNames(WithoutPrefix(path, &asItIs).substr(2));
  std::vector<DriveEntry> way{{HostName(drive->folder), false}};
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    if (names[i] == L"." || names[i] == L"..") {
      if (asItIs) Raise(kErrPathAccess, L"\"" + path + L"\": with \\\\?\\ no name is . or ..");
      if (names[i] == L".." && way.size() > 1) way.pop_back();
      continue;
    }
    if (asItIs) {
      way.push_back(Step(way.back(), names[i], last));
      continue;
    }
    if (last)
      if (const auto device = DeviceName(names[i])) return DriveEntry{headless::DeviceFile(*device), false};
    const std::wstring name = Win32Name(names[i]);
    if (!name.empty()) way.push_back(Step(way.back(), name, last));
  }
  return way.back();
}

std::optional<std::filesystem::path> DrivePath(const std::wstring& path) {
  if (auto entry = FindEntry(path)) return entry->host;
  return std::nullopt;
}

// As a listing reports the entry: a link that lists as plain is its target, a link Windows sees is
// a reparse point (a junction, on Windows) whatever it leads to.
std::optional<uint32_t> HostAttributes(const std::filesystem::path& entry) {
  std::filesystem::path p = entry;
  auto unmarked = D().unmarked.find(AttributeKey(p));
  if (unmarked != D().unmarked.end()) p = unmarked->second;
  std::error_code ec;
  const uint32_t link = std::filesystem::is_symlink(p, ec) ? uint32_t{backend::kAttrReparsePoint} : 0u;
  if (std::filesystem::is_directory(p, ec)) return backend::kAttrDirectory | link | StoredAttributes(p, 0);
  // A link to a file (or to nothing) is there as a link, as Windows reports one.
  if (link) return link | StoredAttributes(p, backend::kAttrArchive);
  if (std::filesystem::exists(p, ec)) return StoredAttributes(p, backend::kAttrArchive);
  return std::nullopt;
}

[[noreturn]] void RefuseLink(const wchar_t* action, const std::wstring& path) {
  Raise(kErrPathAccess, std::wstring(action) + L" \"" + path + L"\": it is a link or junction; never followed");
}

void CheckWritable(const wchar_t* action, const std::wstring& path, bool fileData) {
  const headless::Drive* drive = DriveOf(path);
  if (!drive) return;
  const wchar_t letter = static_cast<wchar_t>(std::towupper(WithoutPrefix(path)[0]));
  auto pull = D().pullOut.find(letter);
  if (pull != D().pullOut.end() && drive->medium && pull->second-- <= 0) {
    D().pullOut.erase(pull);
    D().drives[letter].medium = false;
  }
  if (!drive->medium) FileFail(21, action, path);
  if (drive->readOnly) FileFail(19, action, path);
  if (fileData && drive->full) FileFail(112, action, path);
}

void ResetDrives() {
  D().drives.clear();
  D().attributes.clear();
  D().temp.clear();
  D().mappingHonoured = true;
  D().failRenamesTo.clear();
  D().pullOut.clear();
  D().unmarked.clear();
  D().denied.clear();
  ResetStick();
}

}  // namespace detail
}  // namespace headless
}  // namespace kv