#pragma once
// Where a button's skin is cut: the size its state images were cut at and the borders of each, in
// twips. Saved under Skin_Cords as the text "width,height,x1,y1,x2,y2,x3,y3".
#include <array>
#include <string>

namespace kv {

class SkinCoords {
 public:
  // No text at all: a button that never had a skin saves an empty one.
  SkinCoords() = default;

  // Each field is the longest leading decimal number of its part, blanks skipped; a missing part
  // reads 0. The text is kept as it came, so what was read is saved back unchanged.
  static SkinCoords Read(std::wstring text);

  // The same borders at another size, the text written anew with every number in its shortest
  // form and each number as that text reads. A height of 0 or less takes the reference size
  // (kSkinReferenceWidth x kSkinReferenceHeight).
  SkinCoords Resized(double width, double height) const;

  const std::wstring& Text() const { return text_; }
  double Width() const { return fields_[0]; }
  double Height() const { return fields_[1]; }
  // The borders of state image n, 1 to 3.
  double MarginX(int image) const { return fields_[2 * image]; }
  double MarginY(int image) const { return fields_[2 * image + 1]; }

  bool operator==(const SkinCoords& o) const { return fields_ == o.fields_ && text_ == o.text_; }
  bool operator!=(const SkinCoords& o) const { return !(*this == o); }

 private:
  std::array<double, 8> fields_{};
  std::wstring text_;
};

// A number as the skin text writes it: single precision, no exponent, at most nine decimals.
std::wstring ShortestNumber(double value);

}  // namespace kv
