// Registry values as bytes, the same on both backends: strings are UTF-16LE whatever wchar_t is.
#include "platform/os/backend.h"
#include "platform/gfx/littleendian.h"

namespace kv::backend {

// Each wchar_t becomes one little-endian UTF-16 unit, or a surrogate pair above 0xFFFF: U+1F600
// minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and then 0xDC00+0x200 = 0xDE00.
RegistryValue RegistryString(const std::wstring& text) {
  RegistryValue v{kRegSz, {}};
  v.data.reserve((text.size() + 1) * 2);
  for (wchar_t c : text) {
    const uint32_t cp = static_cast<uint32_t>(c);
    if (cp > 0xFFFF) {  // only where wchar_t holds whole code points
      AppendLe16(v.data, static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      AppendLe16(v.data, static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      AppendLe16(v.data, static_cast<uint16_t>(cp));
    }
  }
  // The terminating NUL is stored as two zero bytes, which RegistryText drops again when it reads
  // the value back.
  AppendLe16(v.data, 0);
  return v;
}

RegistryValue RegistryDword(uint32_t value) {
  RegistryValue v{kRegDword, {}};
  AppendLe32(v.data, value);
  return v;
}

// Bytes are read in pairs as UTF-16 units; every trailing NUL is dropped, but NULs in the middle
// are kept.
std::wstring RegistryText(const RegistryValue& value) {
  std::wstring text;
  const size_t units = value.data.size() / 2;  // an odd last byte is no character
  text.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    uint32_t unit = ReadLe16(&value.data[2 * i]);
    // A pair is joined only when wchar_t is 4 bytes: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600. With 2-byte wchar_t, or an unpaired surrogate, the units are kept as they are.
    if (sizeof(wchar_t) == 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const uint32_t low = ReadLe16(&value.data[2 * i + 2]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    text.push_back(static_cast<wchar_t>(unit));
  }
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::wstring RegistryError(const std::wstring& action, RegistryRoot root, const std::wstring& subKey, RegistryView view,
                           const std::wstring& reason) {
  // Any root other than the two user roots is named as HKEY_LOCAL_MACHINE.
  std::wstring text = action + L" \"" +
                      (root == RegistryRoot::kCurrentUser ? L"HKEY_CURRENT_USER\\"
                       : root == RegistryRoot::kUsers     ? L"HKEY_USERS\\"
                                                          : L"HKEY_LOCAL_MACHINE\\") +
                      subKey + L"\"";
  if (view == RegistryView::k32) text += L" (32-bit view)";
  return text + L": " + reason;
}

}  // namespace kv::backend
