#pragma once
#include <string>
#include <string_view>

namespace kv {

// Invalid UTF-8 becomes U+FFFD.
std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

}  // namespace kv
