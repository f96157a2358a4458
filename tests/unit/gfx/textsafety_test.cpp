// The one rule for characters that make a name show as another: what the scan flags is exactly
// what the console, JSON and the windows escape.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/textsafety.h"

namespace kv {
namespace {

// A code point past the BMP as this platform's wchar_t holds it: a UTF-16 pair, or one unit.
std::wstring Wide(uint32_t code) {
  // On a four-byte wchar_t the code point fits in one unit; otherwise it becomes a UTF-16 pair.
  // For 0x1F600: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D give 0xD83D and whose low ten
  // bits 0x200 give 0xDE00.
  if (sizeof(wchar_t) == 4) return std::wstring(1, static_cast<wchar_t>(code));
  code -= 0x10000;
  return {static_cast<wchar_t>(0xD800 + (code >> 10)), static_cast<wchar_t>(0xDC00 + (code & 0x3FF))};
}
// One raw unit, so a test can build lone surrogates that Wide never yields.
std::wstring Unit(uint32_t unit) { return std::wstring(1, static_cast<wchar_t>(unit)); }

struct Case {
  const char* group;
  std::wstring text, escaped;
};

TEST(TextSafety, OneRuleFlagsAndEscapesEachGroup) {
  const Case cases[] = {
      {"plain", L"Photos 2024.jpg", L"Photos 2024.jpg"},
      {"accented", L"Se\u00f1or \u00c9t\u00e9 \u0436\u0443\u043a", L"Se\u00f1or \u00c9t\u00e9 \u0436\u0443\u043a"},
      {"emoji pair", L"a" + Wide(0x1F600) + L"b", L"a" + Wide(0x1F600) + L"b"},
      {"last BMP characters", L"\uFFFD\uFFFC", L"\uFFFD\uFFFC"},
      {"C0 controls", std::wstring(L"\0a\x1b[2J\t\r\n\x1f", 10), L"\\u0000a\\u001B[2J\\u0009\\u000D\\u000A\\u001F"},
      {"DEL and C1 controls", L"\x7f\x80\x85\x9b\x9f\xa0", L"\\u007F\\u0080\\u0085\\u009B\\u009F\u00a0"},
      {"line separators", L"a\u2028b\u2029c", L"a\\u2028b\\u2029c"},
      {"direction", L"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202Egpj.exe\u2066\u2067\u2068\u2069",
       L"\\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u202Egpj.exe\\u2066\\u2067\\u2068\\u2069"},
      {"zero-width and invisible", L"\u200B\u200C\u200D\u2060\u2061\u2062\u2063\u2064\uFEFF\u00AD\u180E\u034F",
       L"\\u200B\\u200C\\u200D\\u2060\\u2061\\u2062\\u2063\\u2064\\uFEFF\\u00AD\\u180E\\u034F"},
      {"Hangul fillers", L"\u115F\u1160\u3164\uFFA0", L"\\u115F\\u1160\\u3164\\uFFA0"},
      {"variation selectors", L"\u2764\uFE0F\uFE00" + Wide(0xE0100), L"\u2764\\uFE0F\\uFE00\\U000E0100"},
      {"tags", L"x" + Wide(0xE0001) + Wide(0xE0041) + Wide(0xE007F), L"x\\U000E0001\\U000E0041\\U000E007F"},
      {"lone high surrogate", L"a" + Unit(0xD83D) + L"b", L"a\\uD83Db"},
      {"lone low surrogate", Unit(0xDE00) + L"b", L"\\uDE00b"},
      {"surrogate cut at the end", L"ab" + Unit(0xDBFF), L"ab\\uDBFF"},
      {"neighbours kept", L"\u00AC\u00AE\u200A\u2010\u2027\u202F\u2070\uFE10\uFEFE\u3163",
       L"\u00AC\u00AE\u200A\u2010\u2027\u202F\u2070\uFE10\uFEFE\u3163"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(EscapeMisleading(c.text), c.escaped);
    // The scan must report exactly the texts the escaper changes, so the two can never disagree.
    EXPECT_EQ(HasMisleading(c.text), c.escaped != c.text);
  }
}

// The first and last of the ranges, and the characters just outside them.
TEST(TextSafety, TheEdgesOfTheRanges) {
  const uint32_t misleading[] = {0x00,   0x1F,   0x7F,   0x9F,   0x00AD,  0x034F,  0x061C,  0x115F, 0x180E,
                                 0x200B, 0x200F, 0x2028, 0x202E, 0x2060,  0x2069,  0x3164,  0xD800, 0xDFFF,
                                 0xFE00, 0xFE0F, 0xFEFF, 0xFFA0, 0xE0000, 0xE007F, 0xE0100, 0xE01EF};
  for (uint32_t code : misleading) {
    EXPECT_TRUE(IsMisleading(code)) << std::hex << code;
    // Values above 0xFFFF are built through Wide so the scan meets them as the platform stores
    // them; the surrogate ends 0xD800 and 0xDFFF come as single lone units.
    const std::wstring alone = code > 0xFFFF ? Wide(code) : Unit(code);
    // Set between ordinary text, the one character must still make the whole name flagged.
    EXPECT_TRUE(HasMisleading(L"name" + alone + L".txt")) << std::hex << code;
  }
  for (uint32_t code : {0x20u, 0x7Eu, 0xA0u, 0xE9u, 0x2027u, 0x202Fu, 0xFFFDu, 0x1F600u, 0x10FFFDu})
    EXPECT_FALSE(IsMisleading(code)) << std::hex << code;
}

}  // namespace
}  // namespace kv
