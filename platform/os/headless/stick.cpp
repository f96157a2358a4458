// Headless stick parts: listings with each entry's own attributes, shortcuts kept as their fields
// or read from their bytes, the devices a path without "\\?\" can reach, and a settable local time.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/backend.h"
#include "platform/os/headless/drivefiles.h"
#include "platform/os/headless/gate.h"
#include "platform/os/headless/stick.h"
#include "platform/os/headless/stickcontrols.h"
#include "platform/os/shelllink.h"
#include "platform/os/stickfiles.h"

namespace kv {

namespace headless::internal {

DeviceFiles::DeviceFiles() {
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() /
            ("kv-headless-devices-" + std::to_string(random()) + "-" + std::to_string(random()));
  Empty();
}

DeviceFiles::~DeviceFiles() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void DeviceFiles::Empty() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  std::filesystem::create_directories(folder_, ec);
  for (const char* name : {"CON", "PRN", "AUX", "NUL"}) std::ofstream(folder_ / name, std::ios::binary);
  for (const char* kind : {"COM", "LPT"})
    for (char digit = '1'; digit <= '9'; ++digit)
      std::ofstream(folder_ / (kind + std::string(1, digit)), std::ios::binary);
}

StickState& Stick() {
  static StickState stick;
  return stick;
}

void StickState::Reset() {
  now = kDefaultTime;
  readerCalls = 0;
  devices.Empty();
}

}  // namespace headless::internal

using namespace headless::internal;

namespace {

// What the system's reader would give for the file, behind a signature no real shortcut starts with.
const char kShortcutSignature[] = "KV-HEADLESS-SHORTCUT";

DriveEntry Entry(const std::wstring& path) {
  if (auto onDrive = FindEntry(path)) return *onDrive;
  std::wstring p = path.compare(0, 4, L"\\\\?\\") == 0 ? path.substr(4) : path;
  for (auto& c : p)
    if (c == L'\\') c = L'/';
  return {HostName(p), false};
}

std::filesystem::path Host(const std::wstring& path) { return Entry(path).host; }

// What a handle opened on the entry itself would show: a link or junction, or not the entry the
// path names.
bool NotItself(const std::wstring& path) {
  const auto entry = Entry(path);
  std::error_code ec;
  return entry.linked || std::filesystem::is_symlink(entry.host, ec);
}

void RefuseIfLink(const wchar_t* action, const std::wstring& path) {
  if (NotItself(path)) RefuseLink(action, path);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Characters from at: count of them, or up to a NUL when count is npos; 1-byte ones as Latin-1,
// 2-byte ones as UTF-16LE.
std::wstring TextAt(const std::vector<uint8_t>& b, size_t at, size_t count, bool wide) {
  std::u16string units;
  for (size_t i = 0; i < count && at < b.size(); ++i) {
    const char16_t unit = wide ? U16At(b, at) : b[at];
    if (count == std::wstring::npos && unit == 0) break;
    units.push_back(unit);
    at += wide ? 2 : 1;
  }
  std::wstring text;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (sizeof(wchar_t) == 4 && u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      text.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00)));
      continue;
    }
    text.push_back(static_cast<wchar_t>(u));
  }
  return text;
}

// The target as the link info keeps it: the local path, in Unicode when there is one, and the
// common suffix.
std::wstring LinkInfoTarget(const std::vector<uint8_t>& b, size_t info) {
  if (!(U32At(b, info + 8) & 0x1)) return L"";
  const bool wide = U32At(b, info + 4) >= 0x24;
  const uint32_t local = U32At(b, info + (wide ? 0x1C : 0x10));
  const uint32_t suffix = U32At(b, info + (wide ? 0x20 : 0x18));
  return TextAt(b, info + local, std::wstring::npos, wide) + TextAt(b, info + suffix, std::wstring::npos, wide);
}

// The fields the system's reader gives for a shortcut that fits its format; without a local path
// in its link info the target is not known here (it would come from the item id list).
backend::ShortcutInfo ShellLinkFields(const std::vector<uint8_t>& b) {
  backend::ShortcutInfo info;
  const uint32_t flags = U32At(b, 0x14);
  info.iconIndex = static_cast<int32_t>(U32At(b, 0x38));
  size_t at = 0x4C;
  if (flags & 0x1) at += 2 + size_t{U16At(b, at)};
  if (flags & 0x2) {
    info.target = LinkInfoTarget(b, at);
    at += U32At(b, at);
  }
  const bool wide = flags & 0x80;
  std::wstring strings[5];  // name, relative path, working folder, arguments, icon
  for (int i = 0; i < 5; ++i) {
    if (!(flags & (0x4u << i))) continue;
    const size_t count = U16At(b, at);
    strings[i] = TextAt(b, at + 2, count, wide);
    at += 2 + count * (wide ? 2 : 1);
  }
  info.workingFolder = strings[2];
  info.arguments = strings[3];
  info.icon = strings[4];
  return info;
}

}  // namespace

namespace backend {

FolderListing ListFolder(const std::wstring& folder, size_t maxEntries) {
  FolderListing listing;
  const auto host = Host(folder);
  PassListingGate(host);
  std::error_code ec;
  std::filesystem::directory_iterator it(host, ec), end;
  if (ec) Raise(kErrPathAccess, L"Cannot list \"" + folder + L"\"");
  for (; it != end; it.increment(ec)) {
    if (ec) Raise(kErrPathAccess, L"Cannot list \"" + folder + L"\"");
    if (listing.entries.size() >= maxEntries) {
      listing.complete = false;
      break;
    }
    FolderEntry entry;
    entry.name = WideName(it->path().filename());
    entry.attributes = HostAttributes(it->path()).value_or(kAttrArchive);
    if (!(entry.attributes & (kAttrDirectory | kAttrReparsePoint))) entry.size = it->file_size(ec);
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path) {
  RefuseIfLink(L"Cannot read", path);
  const std::vector<uint8_t> bytes = ReadFileStart(path, kShortcutMaxBytes);
  const uint8_t header[4] = {0x4C, 0, 0, 0};
  if (bytes.size() >= 4 && std::equal(header, header + 4, bytes.begin())) {
    if (!ShellLinkFits(bytes.data(), bytes.size())) return std::nullopt;
    ++Stick().readerCalls;
    return ShellLinkFields(bytes);
  }
  const std::string text(bytes.begin(), bytes.end());
  const std::string signature(kShortcutSignature, sizeof kShortcutSignature);  // with its NUL
  if (text.compare(0, signature.size(), signature) != 0) return std::nullopt;
  ++Stick().readerCalls;
  std::vector<std::wstring> fields;
  size_t at = signature.size();
  while (at < text.size()) {
    const size_t end = text.find('\0', at);
    if (end == std::string::npos) return std::nullopt;
    fields.push_back(FromUtf8(std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  if (fields.size() != 5) return std::nullopt;
  ShortcutInfo info{fields[0], fields[1], fields[2], fields[3], 0};
  info.iconIndex = static_cast<int>(std::wcstol(fields[4].c_str(), nullptr, 10));
  return info;
}

std::optional<uint32_t> EntryAttributes(const std::wstring& path) {
  const auto attributes = FileAttributesOf(path);  // nothing too when the medium is gone
  if (attributes && Entry(path).linked) return *attributes | kAttrReparsePoint;
  return attributes;
}

void RenameNoFollow(const std::wstring& from, const std::wstring& to) {
  RefuseIfLink(L"Cannot rename", from);
  if (Entry(to).linked) RefuseLink(L"Cannot rename to", to);
  RenamePath(from, to);
}

void SetAttributesNoFollow(const std::wstring& path, uint32_t attributes) {
  RefuseIfLink(L"Cannot set the attributes of", path);
  SetFileAttributesOf(path, attributes);
}

LocalTime LocalTimeNow() { return Stick().now; }

}  // namespace backend

namespace headless {

void PlaceShortcut(const std::wstring& path, const backend::ShortcutInfo& info) {
  std::string bytes(kShortcutSignature, sizeof kShortcutSignature);
  for (const std::wstring* field : {&info.target, &info.arguments, &info.workingFolder, &info.icon})
    bytes += ToUtf8(*field) + '\0';
  bytes += std::to_string(info.iconIndex) + '\0';
  std::ofstream(Host(path), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SetLocalTime(const backend::LocalTime& time) { Stick().now = time; }

std::filesystem::path DeviceFile(const std::wstring& device) {
  std::wstring name = device;
  for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return Stick().devices.folder() / HostName(name);
}

int ShortcutReaderCalls() { return Stick().readerCalls; }

}  // namespace headless
}  // namespace kv
