/*
 * Turns what shortcut files say into an ExplorerShortcut. FromTarget sorts a written target by its
 * scheme into a path, a web address or another address, and rewrites file: URLs as Windows paths
 * with their escapes decoded. SplitIconLocation splits an icon location into a path and an index.
 * ReadExplorerShortcut picks the reader by the file name's extension from a fixed table and hands
 * it the bytes, capped at kShortcutMaxBytes.
 */
#include "platform/os/shortcutkinds.h"

#include <algorithm>

#include "platform/base/bytetext.h"
#include "platform/base/names.h"
#include "platform/os/shortcutparts.h"

namespace kv::backend {
namespace shortcuts {
namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsSlash(wchar_t c) { return c == L'/' || c == L'\\'; }

// "http" for "http://...". One letter before the colon is a drive, not a scheme.
std::wstring SchemeOf(std::wstring_view target) {
  // The run is letters, then digits, '+', '-' or '.' after the first character: "ms-settings:x"
  // gives "ms-settings". "E:\x" stops after one character and gives "".
  size_t at = 0;
  while (at < target.size() &&
         (IsAsciiLetter(target[at]) || (at > 0 && ((target[at] >= L'0' && target[at] <= L'9') || target[at] == L'+' ||
                                                   target[at] == L'-' || target[at] == L'.'))))
    ++at;
  if (at < 2 || at >= target.size() || target[at] != L':') return L"";
  return Lower(std::wstring(target.substr(0, at)));
}

// "E:" or the old "E|" at the start.
bool StartsWithDrive(std::wstring_view s) {
  // "E:" must be followed by a slash or the end, so "E:x" is not taken as a drive.
  return s.size() >= 2 && IsAsciiLetter(s[0]) && (s[1] == L':' || s[1] == L'|') && (s.size() == 2 || IsSlash(s[2]));
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Each run of %XX escapes is bytes of UTF-8 when they form it, else of Windows-1252.
std::wstring PercentDecoded(std::wstring_view s) {
  // A run of consecutive escapes is gathered in bytes and decoded as one. "%C3%A9" is valid UTF-8
  // and gives é, while a lone "%E9" goes to FromAnsi. The loop runs to i == s.size() so that a run
  // ending the text is still flushed.
  std::wstring out;
  std::string bytes;
  for (size_t i = 0; i <= s.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands.
    if (i + 2 < s.size() && s[i] == L'%' && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
      continue;
    }
    if (!bytes.empty()) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
      auto utf8 = FromStrictUtf8(p, bytes.size());
      out += utf8 ? *utf8 : FromAnsi(p, bytes.size());
      bytes.clear();
    }
    if (i < s.size()) out += s[i];
  }
  return out;
}

// What follows "file:": file:///E:/x, file:E:/x, file://localhost/E:/x, file://server/share/x,
// file:////server/share/x.
std::wstring FileUrlPath(std::wstring_view rest) {
  size_t slashes = 0;
  while (slashes < rest.size() && IsSlash(rest[slashes])) ++slashes;
  std::wstring_view after = rest.substr(slashes);
  std::wstring path;
  // Two slashes introduce a host. "//E:/x" is taken as a drive, "localhost" is dropped, and any
  // other host becomes a share: "//server/share/x" gives "\\server\share\x".
  if (slashes == 2) {
    const size_t end = std::min(after.find_first_of(L"/\\"), after.size());
    const std::wstring_view host = after.substr(0, end);
    const std::wstring_view tail = after.substr(std::min(end + 1, after.size()));
    if (StartsWithDrive(after)) {
      path = after;
    } else if (SameNoCase(host, L"localhost")) {
      // Without a drive after it, localhost leaves a path from the root: "//localhost/x" gives
      // "\x".
      path = StartsWithDrive(tail) ? std::wstring(tail) : L"\\" + std::wstring(tail);
    } else {
      path = L"\\\\" + std::wstring(after);
    }
  } else if (slashes >= 4) {
    path = L"\\\\" + std::wstring(after);
  } else if (StartsWithDrive(after) || slashes == 0) {
    path = after;
  } else {
    path = L"\\" + std::wstring(after);
  }
  if (StartsWithDrive(path)) path[1] = L':';
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // Decoding comes after slashes are turned into backslashes, so an escaped "%2F" stays '/'.
  return PercentDecoded(path);
}

}  // namespace

std::wstring Trim(std::wstring_view s) {
  const size_t a = s.find_first_not_of(L" \t\r\n");
  if (a == std::wstring_view::npos) return L"";
  return std::wstring(s.substr(a, s.find_last_not_of(L" \t\r\n") - a + 1));
}

std::optional<ExplorerShortcut> FromTarget(std::wstring_view written) {
  ExplorerShortcut link;
  std::wstring target = Trim(written);
  // A NUL is checked for again after decoding, because "%00" produces one.
  if (target.empty() || target.find(L'\0') != std::wstring::npos) return std::nullopt;
  const std::wstring scheme = SchemeOf(target);
  if (scheme.empty()) {
    link.starts = ShortcutStarts::kPath;
  } else if (scheme == L"file") {
    target = FileUrlPath(std::wstring_view(target).substr(5));
    if (target.find(L'\0') != std::wstring::npos || target.empty()) return std::nullopt;
    link.starts = ShortcutStarts::kPath;
  } else if (scheme == L"http" || scheme == L"https" || scheme == L"ftp") {
    link.starts = ShortcutStarts::kWebAddress;
  } else {
    link.starts = ShortcutStarts::kOtherAddress;
  }
  link.shortcut.target = std::move(target);
  return link;
}

void SplitIconLocation(std::wstring_view location, ShortcutInfo& into) {
  const std::wstring trimmed = Trim(location);
  // The last comma splits the text, so commas within the path stay in it: "C:\a,b\x.dll, -3" gives
  // the icon "C:\a,b\x.dll" and index -3.
  const size_t comma = trimmed.rfind(L',');
  if (comma != std::wstring::npos) {
    const std::wstring number = Trim(std::wstring_view(trimmed).substr(comma + 1));
    const bool minus = !number.empty() && number[0] == L'-';
    // Between one and six digits, with an optional leading minus, keeps stoi within int. A bare
    // "-" or a non-numeric tail fails this test.
    const size_t digits = number.size() - (minus ? 1 : 0);
    if (digits > 0 && digits <= 6 &&
        std::all_of(number.begin() + (minus ? 1 : 0), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      into.iconIndex = std::stoi(number);
      into.icon = Trim(std::wstring_view(trimmed).substr(0, comma));
      return;
    }
  }
  // Without a valid index, the whole trimmed text is the icon and iconIndex keeps its previous
  // value.
  into.icon = trimmed;
}

}  // namespace shortcuts

namespace {

struct Kind {
  const wchar_t* extension;
  std::optional<ExplorerShortcut> (*read)(const uint8_t*, size_t);
};
const Kind kKinds[] = {
    {L".url", shortcuts::ReadUrl}, {L".pif", shortcuts::ReadPif},          {L".scf", shortcuts::ReadScf},
    {L".shb", shortcuts::ReadShb}, {L".appref-ms", shortcuts::ReadAppRef}, {L".glk", shortcuts::ReadGlk},
};

// Extensions are matched at the end of the name, ignoring case, and the first in table order wins.
const Kind* KindOf(std::wstring_view name) {
  for (const Kind& kind : kKinds)
    if (EndsWithNoCase(name, kind.extension)) return &kind;
  return nullptr;
}

}  // namespace

bool IsExplorerShortcutName(std::wstring_view name) { return KindOf(name) != nullptr; }

std::optional<ExplorerShortcut> ReadExplorerShortcut(std::wstring_view name, const uint8_t* data, size_t size) {
  const Kind* kind = KindOf(name);
  if (!kind) return std::nullopt;
  static const uint8_t kNone = 0;
  // A null pointer is replaced by a static byte with size 0, so no reader is given null.
  if (!data) data = &kNone, size = 0;
  // Readers see at most kShortcutMaxBytes bytes; anything beyond that is ignored.
  return kind->read(data, std::min(size, kShortcutMaxBytes));
}

}  // namespace kv::backend
