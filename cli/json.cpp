#include "cli/json.h"

#include <cstdint>
#include <cwctype>

#include "platform/base/text.h"

namespace kv::cli {

// A lone surrogate is no character: it becomes one U+FFFD, so the text stays valid UTF-8.
Json JsonText(const std::wstring& text) {
  std::wstring valid = text;
  for (size_t i = 0; i < valid.size(); ++i) {
    const uint32_t c = static_cast<uint32_t>(valid[i]);
    if (c < 0xD800 || c > 0xDFFF) continue;
    const bool pair =
        sizeof(wchar_t) == 2 && c <= 0xDBFF && i + 1 < valid.size() && valid[i + 1] >= 0xDC00 && valid[i + 1] <= 0xDFFF;
    if (pair)
      ++i;
    else
      valid[i] = static_cast<wchar_t>(0xFFFD);
  }
  return ToUtf8(valid);
}

std::wstring JsonLine(const Json& value) {
  // ensure_ascii escapes everything from 0x7F up (direction marks and C1 controls included) as the
  // library escapes everything below 0x20.
  const std::string ascii = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  std::wstring line(ascii.begin(), ascii.end());
  // The library writes the digits of \u escapes in lower case; kelvane-cli always wrote upper case.
  // A backslash appears only inside strings, always starting an escape.
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != L'\\') continue;
    if (line[++i] != L'u') continue;
    for (size_t k = i + 1; k <= i + 4 && k < line.size(); ++k) line[k] = static_cast<wchar_t>(std::towupper(line[k]));
  }
  return line + L"\n";
}

}  // namespace kv::cli
