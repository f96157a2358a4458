#include "button/skincoords.h"

#include <cwctype>
#include <string>
#include <utility>

#include "platform/gfx/numbers.h"
#include "skin/stretchskin.h"

namespace kv {

namespace {

// Val(): blanks skipped, then the longest leading decimal number; none reads 0.
double LeadingNumber(const std::wstring& s, size_t i, size_t end) {
  while (i < end && (s[i] == L' ' || s[i] == L'\t')) ++i;
  std::string digits;
  if (i < end && (s[i] == L'-' || s[i] == L'+')) digits.push_back(static_cast<char>(s[i++]));
  bool point = false, any = false;
  for (; i < end; ++i) {
    if (std::iswdigit(s[i])) {
      digits.push_back(static_cast<char>(s[i]));
      any = true;
    } else if (s[i] == L'.' && !point) {
      digits.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  return any ? ReadDecimal(digits).value_or(0) : 0;
}

double LeadingNumber(const std::wstring& s) { return LeadingNumber(s, 0, s.size()); }

}  // namespace

SkinCoords SkinCoords::Read(std::wstring text) {
  SkinCoords c;
  size_t start = 0;
  for (double& field : c.fields_) {
    if (start > text.size()) break;  // fewer fields than eight
    size_t end = text.find(L',', start);
    if (end == std::wstring::npos) end = text.size();
    field = LeadingNumber(text, start, end);
    start = end + 1;
  }
  c.text_ = std::move(text);
  return c;
}

SkinCoords SkinCoords::Resized(double width, double height) const {
  std::array<double, 8> asked = fields_;
  asked[0] = width;
  asked[1] = height;
  std::array<std::wstring, 8> written;
  for (size_t i = 0; i < asked.size(); ++i) written[i] = ShortestNumber(asked[i]);
  // The height as saved decides, so a reloaded form cuts as this one does.
  if (LeadingNumber(written[1]) <= 0) {
    written[0] = std::to_wstring(kSkinReferenceWidth);
    written[1] = std::to_wstring(kSkinReferenceHeight);
  }
  SkinCoords c;
  for (size_t i = 0; i < written.size(); ++i) {
    c.fields_[i] = LeadingNumber(written[i]);
    c.text_ += (i ? L"," : L"") + written[i];
  }
  return c;
}

std::wstring ShortestNumber(double value) {
  // Sizes are single precision; no exponent, and at most nine decimals.
  const std::string text = ShortestDecimal(static_cast<float>(value), std::chars_format::fixed, 0, 9);
  return std::wstring(text.begin(), text.end());
}

}  // namespace kv
