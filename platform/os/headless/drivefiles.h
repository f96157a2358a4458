#pragma once
// What the drive, file and stick code of the headless backend shares: drives backed by host
// folders, paths on them found as Windows finds them, and the attributes kept beside the host's
// entries. Internal to platform/os/headless.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/os/headless/drivecontrols.h"

namespace kv::headless::internal {

struct DriveState {
  std::map<wchar_t, Drive> drives;
  std::map<std::wstring, uint32_t> attributes;  // by host path; the folder bit comes from the host
  std::wstring temp;
  bool mappingHonoured = true;
  std::wstring failRenamesTo;
  std::map<wchar_t, int> pullOut;                          // changes left before the drive loses its medium
  std::map<std::wstring, std::filesystem::path> unmarked;  // a link that lists as plain, by key: its target
  std::set<std::wstring> denied;                           // keys whose attributes cannot be set
  void Reset() { *this = DriveState(); }
};
DriveState& Drives();

// Host names as UTF-8 bytes whatever the C++ library's locale: a stick's names hold any character.
std::filesystem::path HostName(const std::wstring& name);
std::wstring WideName(const std::filesystem::path& p);

// The path without "\\?\", and whether it had it.
std::wstring_view WithoutPrefix(const std::wstring& path, bool* asItIs = nullptr);
const Drive* DriveOf(const std::wstring& path);  // nullptr: on no drive

// Where a drive path leads on the host. With "\\?\" every name is taken as it is (and "." or ".."
// raises); without it as Win32 takes names: trailing dots and spaces dropped, a device name as the
// last one reaching the device's file. A link that lists as plain is followed to its target, as
// Win32 calls on the path follow it; linked says the entry is not where the path says: such a link
// lies on the way or is the entry, or a link or junction lies on the way.
struct DriveEntry {
  std::filesystem::path host;
  bool linked = false;
};
std::optional<DriveEntry> FindEntry(const std::wstring& path);
std::optional<std::filesystem::path> DrivePath(const std::wstring& path);  // FindEntry's host
// A drive path's host entry, or any other path with a backslash separating folders as a slash does.
std::filesystem::path HostPath(const std::wstring& path);

// What attributes and the like are kept by for a host entry.
std::wstring AttributeKey(const std::filesystem::path& p);
uint32_t StoredAttributes(const std::filesystem::path& p, uint32_t fallback);
// The attributes a listing gives for a host entry.
std::optional<uint32_t> HostAttributes(const std::filesystem::path& entry);

// Win32 error codes as the run time reports them, with the system's texts.
[[noreturn]] void FileFail(uint32_t code, const wchar_t* action, const std::wstring& path);
[[noreturn]] void RefuseLink(const wchar_t* action, const std::wstring& path);
// Raises as the drive would for a change: its medium gone (or pulled out now), write-protected,
// or, for file data, full.
void CheckWritable(const wchar_t* action, const std::wstring& path, bool fileData);

}  // namespace kv::headless::internal
