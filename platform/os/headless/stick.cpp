// Headless stick parts: listings with each entry's own attributes, shortcuts kept as their fields,
// and a settable local time.
#include <cwchar>
#include <filesystem>
#include <fstream>

#include "platform/gfx/errors.h"
#include "platform/gfx/text.h"
#include "platform/os/backend.h"
#include "platform/os/headless/headless.h"
#include "platform/os/headless/stickhooks.h"
#include "platform/os/stickfiles.h"

namespace kv {
namespace {

// What the system's reader would give for the file, behind a signature no real shortcut starts with.
const char kShortcutSignature[] = "KV-HEADLESS-SHORTCUT";
constexpr size_t kShortcutMaxBytes = 1u << 16;

const backend::LocalTime kDefaultTime{2024, 5, 1, 12, 0, 0};
backend::LocalTime& Clock() {
  static backend::LocalTime now = kDefaultTime;
  return now;
}

std::filesystem::path Host(const std::wstring& path) {
  if (auto onDrive = headless::detail::DrivePath(path)) return *onDrive;
  std::wstring p = path;
  for (auto& c : p)
    if (c == L'\\') c = L'/';
  return headless::detail::HostName(p);
}

bool IsLink(const std::wstring& path) {
  const auto attributes = backend::FileAttributesOf(path);
  return attributes && (*attributes & backend::kAttrReparsePoint);
}

[[noreturn]] void RefuseLink(const wchar_t* action, const std::wstring& path) {
  Raise(kErrPathAccess, std::wstring(action) + L" \"" + path + L"\": it is a link or junction; never followed");
}

}  // namespace

namespace backend {

FolderListing ListFolder(const std::wstring& folder, size_t maxEntries) {
  FolderListing listing;
  const auto host = Host(folder);
  std::error_code ec;
  std::filesystem::directory_iterator it(host, ec), end;
  if (ec) Raise(kErrPathAccess, L"Cannot list \"" + folder + L"\"");
  std::wstring base = folder;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  for (; it != end; it.increment(ec)) {
    if (ec) Raise(kErrPathAccess, L"Cannot list \"" + folder + L"\"");
    if (listing.entries.size() >= maxEntries) {
      listing.complete = false;
      break;
    }
    FolderEntry entry;
    entry.name = headless::detail::WideName(it->path().filename());
    entry.attributes = FileAttributesOf(base + entry.name).value_or(kAttrArchive);
    if (!(entry.attributes & (kAttrDirectory | kAttrReparsePoint))) entry.size = it->file_size(ec);
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path) {
  if (IsLink(path)) RefuseLink(L"Cannot read", path);
  const std::vector<uint8_t> bytes = ReadFileStart(path, kShortcutMaxBytes);
  const std::string text(bytes.begin(), bytes.end());
  const std::string signature(kShortcutSignature, sizeof kShortcutSignature);  // with its NUL
  if (text.compare(0, signature.size(), signature) != 0) return std::nullopt;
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

std::optional<uint32_t> EntryAttributes(const std::wstring& path) { return FileAttributesOf(path); }

void RenameNoFollow(const std::wstring& from, const std::wstring& to) {
  if (IsLink(from)) RefuseLink(L"Cannot rename", from);
  RenamePath(from, to);
}

void SetAttributesNoFollow(const std::wstring& path, uint32_t attributes) {
  if (IsLink(path)) RefuseLink(L"Cannot set the attributes of", path);
  SetFileAttributesOf(path, attributes);
}

LocalTime LocalTimeNow() { return Clock(); }

}  // namespace backend

namespace headless {

void PlaceShortcut(const std::wstring& path, const backend::ShortcutInfo& info) {
  std::string bytes(kShortcutSignature, sizeof kShortcutSignature);
  for (const std::wstring* field : {&info.target, &info.arguments, &info.workingFolder, &info.icon})
    bytes += ToUtf8(*field) + '\0';
  bytes += std::to_string(info.iconIndex) + '\0';
  std::ofstream(Host(path), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SetLocalTime(const backend::LocalTime& time) { Clock() = time; }

std::filesystem::path DeviceFile(const std::wstring& device) {
  return std::filesystem::temp_directory_path() / ("kv-headless-device-" + ToUtf8(device));
}
void PlaceUnmarkedLink(const std::wstring&, const std::filesystem::path&) {}
void DenyAttributeChange(const std::wstring&) {}
void AllowAttributeChange(const std::wstring&) {}
int ShortcutReaderCalls() { return 0; }

namespace detail {
void ResetStick() { Clock() = kDefaultTime; }
}  // namespace detail

}  // namespace headless
}  // namespace kv
