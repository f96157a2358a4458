#pragma once
// Saved settings of a control: a keyed store of values, keys compared without regard to case.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gfx/picture.h"

namespace kv {

struct Nothing {};  // an object reference that holds no object

class Variant {
 public:
  using Value =
      std::variant<std::monostate, int16_t, int32_t, bool, double, std::wstring, PictureRef, FontRef, Nothing>;
  Variant() = default;
  Variant(int16_t v) : v_(v) {}
  Variant(int32_t v) : v_(v) {}
  Variant(bool v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(std::wstring v) : v_(std::move(v)) {}
  Variant(const wchar_t* v) : v_(std::wstring(v)) {}
  Variant(PictureRef v) : v_(v ? Value(std::move(v)) : Value(Nothing{})) {}
  Variant(FontRef v) : v_(v ? Value(std::move(v)) : Value(Nothing{})) {}
  Variant(Nothing) : v_(Nothing{}) {}

  const Value& value() const { return v_; }
  bool IsObject() const;  // picture, font or Nothing

  // The run time's conversions; a value that cannot convert raises Type mismatch or Overflow.
  int16_t ToInt16() const;
  int32_t ToInt32() const;
  bool ToBool() const;
  double ToDouble() const;
  std::wstring ToText() const;
  PictureRef ToPicture() const;  // Nothing gives nullptr
  FontRef ToFont() const;

  // Equality as the property bag compares a value with its default (numbers and numeric texts
  // compare as numbers; objects compare by reference).
  friend bool SameValue(const Variant& a, const Variant& b);

 private:
  Value v_;
};

class PropertyBag {
 public:
  struct Entry {
    std::wstring key;
    Variant value;
  };
  // The stored value, or the default when the key is absent.
  Variant ReadProperty(const std::wstring& key, const Variant& def = Variant()) const;
  // Leaves the entry out when the value equals the default; no default: always written.
  void WriteProperty(const std::wstring& key, const Variant& value, const std::optional<Variant>& def = std::nullopt);
  bool Has(const std::wstring& key) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

bool KeysEqual(const std::wstring& a, const std::wstring& b);

}  // namespace kv
