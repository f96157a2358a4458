#pragma once
// The registry: machine-wide keys, whole keys and typed values, and the per-user settings store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

namespace backend {

// 64-bit Windows shows 32-bit programs a view of their own of HKEY_LOCAL_MACHINE\SOFTWARE
// (Wow6432Node). k64 is the view 64-bit programs see, Explorer among them; on 32-bit Windows both
// name the one registry.
enum class RegistryView { k64, k32 };
enum class RegistryRoot { kLocalMachine, kCurrentUser, kUsers };  // kUsers: HKEY_USERS

// A symbolic link where none is followed, or links that lead nowhere (ERROR_CANT_RESOLVE_FILENAME).
inline constexpr int kErrRegistryLink = static_cast<int>(0x80070781u);

// Value types, numbered as Windows numbers them.
enum RegistryType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

// A value as the registry keeps it: strings are UTF-16LE bytes, usually with their terminating NUL.
struct RegistryValue {
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};
RegistryValue RegistryString(const std::wstring& text);  // a REG_SZ
RegistryValue RegistryDword(uint32_t value);
// The text of a string value, up to its trailing NULs.
std::wstring RegistryText(const RegistryValue& value);
// How a failure is described, the same on both backends:
// Cannot write "HKEY_LOCAL_MACHINE\A\B" (32-bit view): Access is denied.
std::wstring RegistryError(const std::wstring& action, RegistryRoot root, const std::wstring& subKey, RegistryView view,
                           const std::wstring& reason);

// The machine-wide registry (HKEY_LOCAL_MACHINE); subKey is below the root. Each raises an error
// on any failure: access denied as kErrSystemAccessDenied, a key that still has subkeys (which is
// never deleted with them) as kErrSystemKeyHasSubkeys.
void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value,
                                RegistryView view = RegistryView::k64);
// Deleting a key that does not exist is an error here (kErrSystemFileNotFound) ...
void RegistryDeleteKey(const std::wstring& subKey);
// ... and no change there: false when there was no key.
bool RegistryDeleteKeyIfPresent(const std::wstring& subKey, RegistryView view);
// A value of a key ("" names the default value); nothing when the key or the value is absent.
std::optional<RegistryValue> RegistryRead(RegistryRoot root, const std::wstring& subKey, const std::wstring& name,
                                          RegistryView view);
// Whether Windows is 64-bit, so that the 32-bit view is one of its own (true for a 32-bit program on it).
bool IsWindows64Bit();

// The per-user settings store: texts by application name, section and key, kept as REG_SZ values
// of HKEY_CURRENT_USER\Software\<application>\<section> (the key below is that subkey). Reading
// it is the same on every backend, on top of RegistryRead; a missing or unreadable one gives
// `fallback`.
std::wstring SettingsKey(const std::wstring& application, const std::wstring& section);
std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& fallback);
void SaveSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value);

// Whole keys and typed values. Failures raise the system's error (0x8007xxxx) with a description
// naming what could not be done.

// Names of a key's subkeys / values; nothing when the key is absent.
std::optional<std::vector<std::wstring>> RegistrySubkeys(RegistryRoot root, const std::wstring& subKey,
                                                         RegistryView view);
std::vector<std::wstring> RegistryValueNames(RegistryRoot root, const std::wstring& subKey, RegistryView view);
// A key with everything below it; false when there was no key. A symbolic link on the way to it
// refuses (kErrRegistryLink), one below it is deleted as a link: a user's own hive must not steer
// a SYSTEM deletion elsewhere.
bool RegistryDeleteTree(RegistryRoot root, const std::wstring& subKey, RegistryView view);

// A key opened one part of its path at a time, refusing a part that is a symbolic link. What is
// done through it stays inside that key: its subkeys are reached from it, never by a path again.
class RegistryKeyHandle {
 public:
  virtual ~RegistryKeyHandle() = default;
  virtual std::vector<std::wstring> Subkeys() = 0;
  // A subkey with everything below it, a link among them deleted as a link; false when absent.
  virtual bool DeleteSubtree(const std::wstring& name) = 0;
};
// Nothing when a part of the path is absent; "" opens the root.
std::unique_ptr<RegistryKeyHandle> RegistryOpenNoLinks(RegistryRoot root, const std::wstring& subKey,
                                                       RegistryView view);
// What a refused link is told as.
inline constexpr wchar_t kRegistryLinkReason[] =
    L"the key is a symbolic link to another key, which Kelvane never follows";
// Writes a value of any type, creating the key ("" names the default value).
void RegistryWrite(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, const RegistryValue& value,
                   RegistryView view);
// false when the key or the value was absent.
bool RegistryDeleteValue(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, RegistryView view);

}  // namespace backend
}  // namespace kv
