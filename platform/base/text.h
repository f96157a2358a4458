#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Invalid UTF-8 becomes U+FFFD.
std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

// CR LF, and a lone CR or LF, end a line; an empty text is one empty line.
std::vector<std::wstring> SplitLines(const std::wstring& text);

}  // namespace kv
