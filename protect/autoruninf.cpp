// An autorun.inf's bytes as Explorer reads them: the encoding by byte-order mark, then the entries
// of its [autorun] sections that start something or show the drive.
#include <algorithm>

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

void AppendCodePoint(std::wstring& s, uint32_t cp) {
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    s += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    s += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    s += static_cast<wchar_t>(cp);
  }
}

std::optional<std::wstring> StrictUtf8(const uint8_t* p, size_t n) {
  std::wstring s;
  s.reserve(n);
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || i + len > n) return std::nullopt;
    uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    AppendCodePoint(s, cp);
    i += len;
  }
  return s;
}

std::wstring Utf16(const uint8_t* p, size_t n, bool bigEndian) {
  std::wstring s;
  s.reserve(n / 2);
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t u = bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
    if (sizeof(wchar_t) == 4 && u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
      const uint32_t low = bigEndian ? (p[i + 2] << 8 | p[i + 3]) : (p[i + 3] << 8 | p[i + 2]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    s += static_cast<wchar_t>(u);
  }
  return s;
}

// Windows-1252, the ANSI code page of western systems; its unused bytes pass as C1 controls, which
// are printed escaped.
std::wstring Ansi(const uint8_t* p, size_t n) {
  static const uint16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::wstring s(n, L'\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<wchar_t>(p[i] >= 0x80 && p[i] < 0xA0 ? kHigh[p[i] - 0x80] : p[i]);
  return s;
}

bool WantedKey(const std::wstring& key) {
  if (OneOf(key, {L"open", L"shellexecute", L"shell", L"icon", L"label"})) return true;
  const std::wstring prefix = L"shell\\", suffix = L"\\command";
  return key.size() > prefix.size() + suffix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
         key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsCommand(const std::wstring& key) { return key != L"shell" && key != L"icon" && key != L"label"; }

}  // namespace

AutorunInf detail::ParseAutorunInf(const uint8_t* data, size_t size) {
  AutorunInf inf;
  size = std::min(size, kAutorunMaxBytes);
  std::wstring text;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    inf.encoding = AutorunInf::Encoding::kUtf16Le;
    text = Utf16(data + 2, size - 2, false);
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    inf.encoding = AutorunInf::Encoding::kUtf16Be;
    text = Utf16(data + 2, size - 2, true);
  } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    inf.encoding = AutorunInf::Encoding::kUtf8;
    text = StrictUtf8(data + 3, size - 3).value_or(Ansi(data + 3, size - 3));
  } else if (auto utf8 = StrictUtf8(data, size)) {
    const bool ascii = std::all_of(data, data + size, [](uint8_t b) { return b < 0x80; });
    inf.encoding = ascii ? AutorunInf::Encoding::kAnsi : AutorunInf::Encoding::kUtf8;
    text = std::move(*utf8);
  } else {
    text = Ansi(data, size);
  }

  bool inAutorun = false;
  std::wstring section;
  size_t at = 0;
  while (at < text.size() && inf.entries.size() < kMaxAutorunEntries) {
    size_t end = text.find_first_of(L"\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = TrimBlanks(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      const size_t close = line.find(L']');
      section = TrimBlanks(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
      const std::wstring lower = Lower(section);
      inAutorun = lower == L"autorun" || lower.compare(0, 8, L"autorun.") == 0;
      continue;
    }
    const size_t eq = line.find(L'=');
    if (!inAutorun || eq == std::wstring::npos) continue;
    const std::wstring key = TrimBlanks(line.substr(0, eq));
    if (!WantedKey(Lower(key))) continue;
    std::wstring value = TrimBlanks(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxAutorunValue) value.resize(kMaxAutorunValue);
    inf.entries.push_back({section, key, value});
  }
  return inf;
}

std::wstring AutorunInf::Runs() const {
  for (const AutorunEntry& e : entries)
    if (StartsCommand(Lower(e.key)) && !e.value.empty()) return e.value;
  return L"";
}

}  // namespace kv::protect
