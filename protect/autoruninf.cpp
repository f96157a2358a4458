// An autorun.inf's bytes as Explorer reads them: the encoding by byte-order mark, then the entries
// of its [autorun] sections that start something or show the drive.
#include <algorithm>

#include "platform/base/bytetext.h"
#include "platform/base/names.h"
#include "protect/detail/autoruninf.h"
#include "protect/detail/sticktext.h"

namespace kv::protect {

using detail::kAutorunMaxBytes;
using detail::kMaxAutorunEntries;
using detail::kMaxAutorunValue;
using detail::OneOf;
using detail::TrimBlanks;

namespace {

// Expects a lower-case key. Besides the five plain names, it takes shell\<verb>\command only when
// some verb lies between; "shell\command" alone is 14 characters and fails the length test.
bool WantedKey(const std::wstring& key) {
  if (OneOf(key, {L"open", L"shellexecute", L"shell", L"icon", L"label"})) return true;
  const std::wstring prefix = L"shell\\", suffix = L"\\command";
  return key.size() > prefix.size() + suffix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
         key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Of the wanted keys, this is true for open, shellexecute and shell\<verb>\command.
bool StartsCommand(const std::wstring& key) { return key != L"shell" && key != L"icon" && key != L"label"; }

}  // namespace

AutorunInf detail::ParseAutorunInf(const uint8_t* data, size_t size) {
  AutorunInf inf;
  // Only the first kAutorunMaxBytes bytes are read; the rest of a larger file is ignored.
  size = std::min(size, kAutorunMaxBytes);
  std::wstring text;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    inf.encoding = AutorunInf::Encoding::kUtf16Le;
    text = FromUtf16(data + 2, size - 2, false);
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    inf.encoding = AutorunInf::Encoding::kUtf16Be;
    text = FromUtf16(data + 2, size - 2, true);
  } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    inf.encoding = AutorunInf::Encoding::kUtf8;
    // A file that has the UTF-8 mark but bad UTF-8 is read as ANSI, yet its encoding is still
    // recorded as kUtf8.
    text = FromStrictUtf8(data + 3, size - 3).value_or(FromAnsi(data + 3, size - 3));
  } else if (auto utf8 = FromStrictUtf8(data, size)) {
    // Without a mark, valid UTF-8 made only of bytes below 0x80 is recorded as kAnsi; any higher
    // byte makes it kUtf8.
    const bool ascii = std::all_of(data, data + size, [](uint8_t b) { return b < 0x80; });
    inf.encoding = ascii ? AutorunInf::Encoding::kAnsi : AutorunInf::Encoding::kUtf8;
    text = std::move(*utf8);
  } else {
    text = FromAnsi(data, size);
  }

  bool inAutorun = false;
  std::wstring section;
  size_t at = 0;
  // Stops after kMaxAutorunEntries kept entries, and later lines go unread.
  while (at < text.size() && inf.entries.size() < kMaxAutorunEntries) {
    // CR and LF each end a line, so a CRLF pair leaves an empty line, which is skipped below.
    size_t end = text.find_first_of(L"\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = TrimBlanks(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      const size_t close = line.find(L']');
      // A header without ']' takes the rest of the line as its name. The name keeps its case for
      // the entries.
      section = TrimBlanks(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
      const std::wstring lower = Lower(section);
      // Matches [autorun] and [autorun.<anything>], e.g. [AutoRun.amd64], in any case.
      inAutorun = lower == L"autorun" || lower.compare(0, 8, L"autorun.") == 0;
      continue;
    }
    const size_t eq = line.find(L'=');
    if (!inAutorun || eq == std::wstring::npos) continue;
    const std::wstring key = TrimBlanks(line.substr(0, eq));
    if (!WantedKey(Lower(key))) continue;
    std::wstring value = TrimBlanks(line.substr(eq + 1));
    // Takes off one pair of enclosing quotes: "\"a b.exe\"" becomes a b.exe, but a lone quote
    // stays.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxAutorunValue) value.resize(kMaxAutorunValue);
    inf.entries.push_back({section, key, value});
  }
  return inf;
}

// Gives the first entry, in file order, that starts something and has a non-empty value, or ""
// when there is none.
std::wstring AutorunInf::Runs() const {
  for (const AutorunEntry& e : entries)
    if (StartsCommand(Lower(e.key)) && !e.value.empty()) return e.value;
  return L"";
}

}  // namespace kv::protect
