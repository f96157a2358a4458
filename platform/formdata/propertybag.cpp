#include "platform/formdata/propertybag.h"

#include <cmath>
#include <cwctype>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/gfx/numbers.h"
#include "platform/gfx/units.h"

namespace kv {

namespace {

// A text that reads entirely as a number (blanks around allowed).
std::optional<double> ParseNumber(const std::wstring& s) {
  // Blanks are trimmed from both ends first, so text that is empty or all blank is not a number.
  size_t i = 0, n = s.size();
  while (i < n && std::iswspace(s[i])) ++i;
  while (n > i && std::iswspace(s[n - 1])) --n;
  if (i == n) return std::nullopt;
  std::wstring t = s.substr(i, n - i);
  if (const auto hex = ReadHexLiteral(std::wstring_view(t))) {
    // A hex literal counts only with 1 to 8 digits and only when it spans the whole trimmed text.
    if (hex->digits == 0 || hex->digits > 8 || hex->length != t.size()) return std::nullopt;
    return static_cast<double>(hex->value);
  }
  size_t used = 0;
  double v = 0;
  try {
    // std::stod throws when nothing converts or the result is out of range; either case is
    // reported as not a number.
    v = std::stod(t, &used);
  } catch (...) {
    return std::nullopt;
  }
  // Trailing characters reject the text: for "12abc", used is 2 of 5. Texts such as "inf" or "nan"
  // that stod accepts are rejected here as well.
  if (used != t.size() || std::isnan(v) || std::isinf(v)) return std::nullopt;
  return v;
}

// Gives the numeric value of a non-text, non-object value. True is -1, False is 0 and the empty
// value is 0. Texts and objects give no number.
std::optional<double> NumberOf(const Variant::Value& v) {
  if (auto p = std::get_if<int16_t>(&v)) return *p;
  if (auto p = std::get_if<int32_t>(&v)) return *p;
  if (auto p = std::get_if<bool>(&v)) return *p ? -1.0 : 0.0;
  if (auto p = std::get_if<double>(&v)) return *p;
  if (std::holds_alternative<std::monostate>(v)) return 0.0;
  return std::nullopt;
}

}  // namespace

bool Variant::IsObject() const {
  return std::holds_alternative<PictureRef>(v_) || std::holds_alternative<FontRef>(v_) ||
         std::holds_alternative<Nothing>(v_);
}

// Numbers come first, then texts that parse as numbers, then "true" or "false" in any case. For
// example, "TRUE" gives -1 and " 7 " gives 7. Anything else, including every object, raises Type
// mismatch.
double Variant::ToDouble() const {
  if (auto n = NumberOf(v_)) return *n;
  if (auto s = std::get_if<std::wstring>(&v_)) {
    if (auto n = ParseNumber(*s)) return *n;
    const std::wstring u = Lower(*s);
    if (u == L"true") return -1;
    if (u == L"false") return 0;
  }
  Raise(kErrTypeMismatch);
}

int16_t Variant::ToInt16() const { return CInt(ToDouble()); }
int32_t Variant::ToInt32() const { return CLng(ToDouble()); }
// Any nonzero value is true, so True (-1) and 0.5 are both true. A text that is not a number or a
// boolean word raises.
bool Variant::ToBool() const { return ToDouble() != 0.0; }

// The empty value gives empty text. A double is written with at most 15 significant digits, and
// each narrow character is widened one by one. Objects raise Type mismatch.
std::wstring Variant::ToText() const {
  if (auto s = std::get_if<std::wstring>(&v_)) return *s;
  if (std::holds_alternative<std::monostate>(v_)) return L"";
  if (auto b = std::get_if<bool>(&v_)) return *b ? L"True" : L"False";
  if (auto i = std::get_if<int16_t>(&v_)) return std::to_wstring(*i);
  if (auto i = std::get_if<int32_t>(&v_)) return std::to_wstring(*i);
  if (auto d = std::get_if<double>(&v_)) {
    const std::string text = FormatDecimal(*d, std::chars_format::general, 15);
    return std::wstring(text.begin(), text.end());
  }
  Raise(kErrTypeMismatch);
}

// Nothing and the empty value both give nullptr. A font or a non-object value raises Type
// mismatch.
PictureRef Variant::ToPicture() const {
  if (auto p = std::get_if<PictureRef>(&v_)) return *p;
  if (std::holds_alternative<Nothing>(v_) || std::holds_alternative<std::monostate>(v_)) return nullptr;
  Raise(kErrTypeMismatch);
}

FontRef Variant::ToFont() const {
  if (auto p = std::get_if<FontRef>(&v_)) return *p;
  if (std::holds_alternative<Nothing>(v_) || std::holds_alternative<std::monostate>(v_)) return nullptr;
  Raise(kErrTypeMismatch);
}

// An object equals only another object. Nothing equals only Nothing, and pictures or fonts compare
// by pointer, so a picture never equals a font. Two texts compare exactly, with case. Otherwise
// both sides become numbers: "5" equals int16 5 and the empty value equals 0, but "True" does not
// equal true, because ParseNumber rejects it.
bool SameValue(const Variant& a, const Variant& b) {
  if (a.IsObject() || b.IsObject()) {
    if (!a.IsObject() || !b.IsObject()) return false;
    if (std::holds_alternative<Nothing>(a.v_) || std::holds_alternative<Nothing>(b.v_))
      return std::holds_alternative<Nothing>(a.v_) && std::holds_alternative<Nothing>(b.v_);
    if (auto pa = std::get_if<PictureRef>(&a.v_))
      if (auto pb = std::get_if<PictureRef>(&b.v_)) return *pa == *pb;
    if (auto fa = std::get_if<FontRef>(&a.v_))
      if (auto fb = std::get_if<FontRef>(&b.v_)) return *fa == *fb;
    return false;
  }
  auto sa = std::get_if<std::wstring>(&a.v_);
  auto sb = std::get_if<std::wstring>(&b.v_);
  if (sa && sb) return *sa == *sb;
  std::optional<double> na = sa ? ParseNumber(*sa) : NumberOf(a.v_);
  std::optional<double> nb = sb ? ParseNumber(*sb) : NumberOf(b.v_);
  return na && nb && *na == *nb;
}

bool KeysEqual(const std::wstring& a, const std::wstring& b) { return SameNoCase(a, b); }

Variant PropertyBag::ReadProperty(const std::wstring& key, const Variant& def) const {
  for (const Entry& e : entries_)
    if (KeysEqual(e.key, key)) return e.value;
  return def;
}

bool PropertyBag::Has(const std::wstring& key) const {
  for (const Entry& e : entries_)
    if (KeysEqual(e.key, key)) return true;
  return false;
}

// Any existing entry for the key is removed first. Writing the default therefore also drops a
// stored non-default value.
void PropertyBag::WriteProperty(const std::wstring& key, const Variant& value, const std::optional<Variant>& def) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (KeysEqual(it->key, key)) {
      entries_.erase(it);
      break;
    }
  if (def && SameValue(value, *def)) return;
  // The key is stored as spelled in this call and goes to the end of the entries.
  entries_.push_back({key, value});
}

}  // namespace kv
