/*
 * Turns a text file's raw bytes into wide text. TextFromBytes checks for a leading byte-order mark
 * and sends UTF-16 to FromUtf16. Otherwise it tries FromStrictUtf8, which rejects the whole input
 * on any bad sequence, and falls back to the single-byte table in FromAnsi. Code points above
 * U+FFFF become a surrogate pair where wchar_t is 16 bits and a single unit where it is 32 bits.
 */
#include "platform/base/bytetext.h"

namespace kv {
namespace {

void AppendCodePoint(std::wstring& s, uint32_t cp) {
  // On a 16-bit wchar_t the value is split into two surrogates: U+1F600 minus 0x10000 is 0xF600,
  // giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    s += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    s += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    s += static_cast<wchar_t>(cp);
  }
}

}  // namespace

std::wstring FromAnsi(const uint8_t* p, size_t n) {
  static const uint16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::wstring s(n, L'\0');
  // Bytes 0x80 to 0x9F are looked up at index byte-0x80; every other byte keeps its own value, so
  // the result always has exactly n characters.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<wchar_t>(p[i] >= 0x80 && p[i] < 0xA0 ? kHigh[p[i] - 0x80] : p[i]);
  return s;
}

std::wstring FromUtf16(const uint8_t* p, size_t n, bool bigEndian) {
  // Big-endian bytes 0x00 0x41 and little-endian bytes 0x41 0x00 both give unit 0x0041.
  auto unit = [&](size_t i) -> uint32_t { return bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]); };
  std::wstring s;
  s.reserve(n / 2);
  // Testing n - i rather than i + 2 <= n stops before a final odd byte.
  for (size_t i = 0; n - i >= 2; i += 2) {
    uint32_t u = unit(i);
    // Only a 32-bit wchar_t joins a high surrogate with a following low one; an unpaired surrogate
    // is stored as it is.
    if (sizeof(wchar_t) == 4 && u >= 0xD800 && u <= 0xDBFF && n - i >= 4) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    s += static_cast<wchar_t>(u);
  }
  return s;
}

std::optional<std::wstring> FromStrictUtf8(const uint8_t* p, size_t n) {
  std::wstring s;
  s.reserve(n);
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A continuation byte or 0xF8 and up gives 0, which rejects the input, as
    // does a sequence cut off by the end.
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || len > n - i) return std::nullopt;
    // The mask 0x7F >> len drops the length marker; for len 2 it is 0x1F, keeping five payload
    // bits.
    uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values past
    // U+10FFFF and surrogate code points.
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    AppendCodePoint(s, cp);
    i += len;
  }
  return s;
}

std::wstring TextFromBytes(const uint8_t* p, size_t n) {
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return FromUtf16(p + 2, n - 2, false);
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return FromUtf16(p + 2, n - 2, true);
  // The bytes after a UTF-8 mark are still checked and go to FromAnsi if malformed; the mark
  // itself never reaches the result.
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    auto utf8 = FromStrictUtf8(p + 3, n - 3);
    return utf8 ? std::move(*utf8) : FromAnsi(p + 3, n - 3);
  }
  auto utf8 = FromStrictUtf8(p, n);
  return utf8 ? std::move(*utf8) : FromAnsi(p, n);
}

}  // namespace kv
