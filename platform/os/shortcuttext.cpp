// The kinds written as text: .url and .scf (INI), .appref-ms (one line), .glk (XML).
#include <cwchar>
#include <utility>
#include <vector>

#include "platform/base/bytetext.h"
#include "platform/base/names.h"
#include "platform/os/shortcutparts.h"

namespace kv::backend::shortcuts {
namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

std::wstring Unquoted(std::wstring value) {
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
    return value.substr(1, value.size() - 2);
  return value;
}

// The keys of the first section of that name, as the system's profile reader takes them: a later
// section of the same name is not read.
std::optional<Entries> Section(const std::wstring& text, std::wstring_view name) {
  std::optional<Entries> found;
  bool inside = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(L"\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = Trim(std::wstring_view(text).substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      if (inside) break;
      const size_t close = line.find(L']');
      inside = close != std::wstring::npos && SameNoCase(Trim(std::wstring_view(line).substr(1, close - 1)), name);
      if (inside) found.emplace();
      continue;
    }
    const size_t eq = line.find(L'=');
    if (inside && eq != std::wstring::npos)
      found->emplace_back(Trim(std::wstring_view(line).substr(0, eq)),
                          Unquoted(Trim(std::wstring_view(line).substr(eq + 1))));
  }
  return found;
}

std::optional<std::wstring> Find(const Entries& entries, std::wstring_view key) {
  for (const auto& [name, value] : entries)
    if (SameNoCase(name, key)) return value;
  return std::nullopt;
}

int Base64Value(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

// UTF-7, the form Windows gives the Unicode copy of a .url's address: "+" opens base64 of UTF-16
// units up to a "-" or any other character, "+-" is a plus.
std::wstring FromUtf7(std::wstring_view s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'+') {
      out += s[i];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == L'-') {
      out += L'+';
      ++i;
      continue;
    }
    uint32_t bits = 0;
    int count = 0;
    for (++i; i < s.size() && Base64Value(s[i]) >= 0; ++i) {
      bits = (bits << 6 | static_cast<uint32_t>(Base64Value(s[i]))) & 0x3FFFFF;
      count += 6;
      if (count >= 16) {
        count -= 16;
        out += static_cast<wchar_t>((bits >> count) & 0xFFFF);
      }
    }
    if (i < s.size() && s[i] != L'-') out += s[i];
  }
  return out;
}

int IconIndex(const std::optional<std::wstring>& written) {
  ShortcutInfo parsed;
  if (written) SplitIconLocation(L"," + *written, parsed);
  return parsed.iconIndex;
}

// &amp; &lt; &gt; &quot; &apos; and numeric references; anything else stays as written.
std::wstring XmlDecoded(std::wstring_view s) {
  static const std::pair<const wchar_t*, wchar_t> kNamed[] = {
      {L"amp;", L'&'}, {L"lt;", L'<'}, {L"gt;", L'>'}, {L"quot;", L'"'}, {L"apos;", L'\''}};
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'&') {
      out += s[i];
      continue;
    }
    const std::wstring_view rest = s.substr(i + 1);
    bool done = false;
    for (const auto& [name, c] : kNamed) {
      if (rest.substr(0, std::wcslen(name)) == name) {
        out += c;
        i += std::wcslen(name);
        done = true;
        break;
      }
    }
    const size_t semi = rest.substr(0, 10).find(L';');  // the longest reference: &#x10FFFF;
    if (!done && rest.size() > 1 && rest[0] == L'#' && semi != std::wstring_view::npos && semi >= 2 && semi <= 9) {
      const bool hex = rest[1] == L'x' || rest[1] == L'X';
      uint32_t code = 0;
      bool digits = semi > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; digits && k < semi; ++k) {
        const wchar_t d = rest[k];
        const int v = (d >= L'0' && d <= L'9')                          ? d - L'0'
                      : hex && (d | 0x20) >= L'a' && (d | 0x20) <= L'f' ? (d | 0x20) - L'a' + 10
                                                                        : -1;
        digits = v >= 0;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v < 0 ? 0 : v);
      }
      if (digits && code > 0 && code <= 0xFFFF) {
        out += static_cast<wchar_t>(code);
        i += semi + 1;
        done = true;
      }
    }
    if (!done) out += L'&';
  }
  return out;
}

bool HasBlank(std::wstring_view s) { return s.find_first_of(L" \t\r\n") != std::wstring_view::npos; }

// A value that names what the link opens: a path from a drive or a share, or an address (which
// holds no blank).
std::optional<ExplorerShortcut> Opened(std::wstring_view written) {
  const std::wstring value = Trim(XmlDecoded(written));
  const bool path = (value.size() >= 3 && value[1] == L':' && (value[2] == L'\\' || value[2] == L'/')) ||
                    value.compare(0, 2, L"\\\\") == 0;
  std::optional<ExplorerShortcut> link = FromTarget(value);
  if (!link || (link->starts == ShortcutStarts::kPath && !path && value.compare(0, 5, L"file:") != 0) ||
      (!path && HasBlank(value)))
    return std::nullopt;
  return link;
}

// Each attribute value of the tag text (between "<" and ">"), xmlns ones left out. A name is
// looked for only after the previous "=" or value, so no character is looked at again and again.
template <class F>
void ForAttributes(std::wstring_view tag, F&& value) {
  constexpr auto npos = std::wstring_view::npos;
  size_t from = 0;
  for (size_t eq = tag.find(L'='); eq != npos; eq = tag.find(L'=', from)) {
    const std::wstring_view before = tag.substr(from, eq - from);
    from = eq + 1;
    const size_t nameEnd = before.find_last_not_of(L" \t\r\n");
    if (nameEnd == npos) continue;
    const std::wstring_view head = before.substr(0, nameEnd + 1);
    const size_t cut = head.find_last_of(L" \t\r\n<");
    const std::wstring_view name = head.substr(cut == npos ? 0 : cut + 1);
    const size_t open = tag.find_first_not_of(L" \t\r\n", eq + 1);
    if (open == npos || (tag[open] != L'"' && tag[open] != L'\'')) continue;
    const size_t close = tag.find(tag[open], open + 1);
    if (close == npos) return;
    if (name.substr(0, 5) != L"xmlns") value(tag.substr(open + 1, close - open - 1));
    from = close + 1;
  }
}

}  // namespace

// Windows writes the address twice when it has characters the ANSI code page lacks: the Unicode
// copy in [InternetShortcut.W], which is the one it reads back.
std::optional<ExplorerShortcut> ReadUrl(const uint8_t* data, size_t size) {
  const std::wstring text = TextFromBytes(data, size);
  const std::optional<Entries> section = Section(text, L"InternetShortcut");
  if (!section) return std::nullopt;
  std::optional<std::wstring> url;
  if (const std::optional<Entries> wide = Section(text, L"InternetShortcut.W"))
    if (const auto written = Find(*wide, L"URL"); written && !written->empty()) url = FromUtf7(*written);
  if (!url) url = Find(*section, L"URL");
  if (!url) return std::nullopt;
  std::optional<ExplorerShortcut> link = FromTarget(*url);
  if (!link) return std::nullopt;
  link->shortcut.workingFolder = Find(*section, L"WorkingDirectory").value_or(L"");
  link->shortcut.icon = Find(*section, L"IconFile").value_or(L"");
  link->shortcut.iconIndex = IconIndex(Find(*section, L"IconIndex"));
  return link;
}

// [Shell] Command=2 with [Taskbar] Command=ToggleDesktop or Explorer, or Command=3 with [IE]: only
// Explorer's own commands; none names a program. What reaches out is the icon.
std::optional<ExplorerShortcut> ReadScf(const uint8_t* data, size_t size) {
  const std::optional<Entries> shell = Section(TextFromBytes(data, size), L"Shell");
  if (!shell) return std::nullopt;
  ExplorerShortcut link;
  if (const auto icon = Find(*shell, L"IconFile")) SplitIconLocation(*icon, link.shortcut);
  return link;
}

// "https://host/App.application#App.application, Culture=neutral, PublicKeyToken=...": UTF-16LE,
// with or without its byte-order mark.
std::optional<ExplorerShortcut> ReadAppRef(const uint8_t* data, size_t size) {
  const bool bareUtf16 = size >= 2 && data[0] != 0 && data[1] == 0;
  const std::wstring text = bareUtf16 ? FromUtf16(data, size, false) : TextFromBytes(data, size);
  const std::wstring line = text.substr(0, text.find_first_of(std::wstring(L"\r\n\0", 3)));
  const size_t hash = line.find(L'#');
  if (hash == std::wstring::npos || Trim(std::wstring_view(line).substr(hash + 1)).empty()) return std::nullopt;
  std::optional<ExplorerShortcut> link = FromTarget(std::wstring_view(line).substr(0, hash));
  if (link && link->starts == ShortcutStarts::kWebAddress) link->starts = ShortcutStarts::kWebProgram;
  return link;
}

// The first path the XML names (in an attribute or as an element's text), else its first address.
// Comments are left out: nothing opens what they hold.
std::optional<ExplorerShortcut> ReadGlk(const uint8_t* data, size_t size) {
  const std::wstring text = TextFromBytes(data, size);
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos || text[first] != L'<') return std::nullopt;
  std::optional<ExplorerShortcut> address;
  auto consider = [&](std::wstring_view written) {
    std::optional<ExplorerShortcut> link = Opened(written);
    if (!link) return false;
    const bool path = link->starts == ShortcutStarts::kPath;
    if (path || !address) address = std::move(link);
    return path;
  };
  for (size_t at = first; at < text.size();) {
    const std::wstring_view rest = std::wstring_view(text).substr(at);
    if (rest.substr(0, 4) == L"<!--") {
      const size_t end = rest.find(L"-->", 4);
      if (end == std::wstring_view::npos) break;
      at += end + 3;
      continue;
    }
    const size_t end = rest[0] == L'<' ? rest.find(L'>') : rest.find(L'<');
    const std::wstring_view part = rest.substr(0, end);
    bool path = false;
    if (rest[0] == L'<') {
      ForAttributes(part, [&](std::wstring_view value) { path = path || consider(value); });
    } else {
      path = consider(part);
    }
    if (path || end == std::wstring_view::npos) break;
    at += end + (rest[0] == L'<' ? 1 : 0);
  }
  return address ? address : ExplorerShortcut{};
}

}  // namespace kv::backend::shortcuts
