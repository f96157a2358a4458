// Drive paths as Windows finds them, over host folders: names regardless of case, the names Win32
// drops or takes as devices, links followed or refused, and the attributes kept beside the entries.
#include "platform/os/headless/drivefiles.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/base/text.h"
#include "platform/os/files.h"
#include "platform/os/headless/gate.h"
#include "platform/os/headless/stickcontrols.h"

namespace kv::headless::internal {

DriveState& Drives() {
  static DriveState drives;
  return drives;
}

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

std::wstring_view WithoutPrefix(const std::wstring& path, bool* asItIs) {
  const bool prefixed = std::wstring_view(path).substr(0, kAsItIs.size()) == kAsItIs;
  if (asItIs) *asItIs = prefixed;
  return std::wstring_view(path).substr(prefixed ? kAsItIs.size() : 0);
}

const Drive* DriveOf(const std::wstring& path) {
  const std::wstring_view p = WithoutPrefix(path);
  if (p.size() < 2 || p[1] != L':') return nullptr;
  auto it = Drives().drives.find(static_cast<wchar_t>(std::towupper(p[0])));
  return it == Drives().drives.end() ? nullptr : &it->second;
}

std::filesystem::path HostPath(const std::wstring& path) {
  if (auto onDrive = DrivePath(path)) return *onDrive;
  std::wstring p(WithoutPrefix(path));
  std::replace(p.begin(), p.end(), L'\\', L'/');
  return std::filesystem::path(p);
}

std::wstring AttributeKey(const std::filesystem::path& p) { return WideName(p.lexically_normal()); }

uint32_t StoredAttributes(const std::filesystem::path& p, uint32_t fallback) {
  auto it = Drives().attributes.find(AttributeKey(p));
  return it == Drives().attributes.end() ? fallback : it->second;
}

std::filesystem::path HostName(const std::wstring& name) { return std::filesystem::path(ToUtf8(name)); }
std::wstring WideName(const std::filesystem::path& p) { return FromUtf8(p.string()); }

namespace {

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
DriveEntry Step(const DriveEntry& at, const std::wstring& name, bool last) {
  std::filesystem::path chosen = HostName(name);
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(at.host / chosen, ec)))
    for (const auto& entry : std::filesystem::directory_iterator(at.host, ec))
      if (Lower(WideName(entry.path().filename())) == Lower(name)) chosen = entry.path().filename();
  DriveEntry next{at.host / chosen, at.linked};
  auto link = Drives().unmarked.find(AttributeKey(next.host));
  if (link != Drives().unmarked.end()) {
    next.host = link->second;
    next.linked = true;
  } else if (!last && std::filesystem::is_symlink(next.host, ec)) {
    next.linked = true;
  }
  return next;
}

}  // namespace

// Each existing name is found regardless of case; ".." never leaves the drive.
std::optional<DriveEntry> FindEntry(const std::wstring& path) {
  const Drive* drive = DriveOf(path);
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
      if (const auto device = DeviceName(names[i])) return DriveEntry{DeviceFile(*device), false};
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
  auto unmarked = Drives().unmarked.find(AttributeKey(p));
  if (unmarked != Drives().unmarked.end()) p = unmarked->second;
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
  const Drive* drive = DriveOf(path);
  if (!drive) return;
  const wchar_t letter = static_cast<wchar_t>(std::towupper(WithoutPrefix(path)[0]));
  PassChangeGate(letter);
  auto pull = Drives().pullOut.find(letter);
  if (pull != Drives().pullOut.end() && drive->medium && pull->second-- <= 0) {
    Drives().pullOut.erase(pull);
    Drives().drives[letter].medium = false;
  }
  if (!drive->medium) FileFail(21, action, path);
  if (drive->readOnly) FileFail(19, action, path);
  if (fileData && drive->full) FileFail(112, action, path);
}

}  // namespace kv::headless::internal
