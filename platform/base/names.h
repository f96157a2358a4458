#pragma once
// Names as Windows compares them: letters folded to one case, drives by their letter.
#include <string>
#include <string_view>

namespace kv {

wchar_t FoldCase(wchar_t c);
std::wstring Lower(std::wstring s);
bool SameNoCase(std::wstring_view a, std::wstring_view b);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail);

// "E:"
std::wstring DriveName(wchar_t letter);

// The name ends in an extension Windows starts as a program or script on a double click
// (.exe, .scr, .pif, .vbs, ...), in any case.
bool HasProgramExtension(std::wstring_view name);

}  // namespace kv
