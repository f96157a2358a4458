#pragma once
// Theme files (.qsk): skin pictures, each with the border sizes it is sliced by.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/picture.h"

namespace kv {

// What one load read: entry 0 empty, then the pictures in file order, each with its border sizes
// in pixels. A load that failed keeps what was read before the failure and says why.
struct ThemeSet {
  std::vector<PictureRef> pictures{nullptr};
  std::vector<int32_t> marginX{0}, marginY{0};  // as many as records were read
  std::optional<std::wstring> failure;

  // Picture k's borders in pixels; 0 past the records read.
  int32_t MarginX(size_t k) const { return k < marginX.size() ? marginX[k] : 0; }
  int32_t MarginY(size_t k) const { return k < marginY.size() ? marginY[k] : 0; }
  // The skin text a style starting at picture t hands a button: the reference size
  // (kSkinReferenceWidth x kSkinReferenceHeight twips), then the borders of its normal, hover and pressed pictures (t,
  // t + 1, t + 2) in twips.
  std::wstring StyleCoordinates(int32_t t) const;
};

// Waits for both busy flags, then loads. A missing file loads nothing. A failure is returned, not
// shown: the caller decides whether a box comes up.
// `replaced`: the pictures this load replaces, let go (down to the empty entry 0) once the waits
// are over, so a large theme's memory serves the next one.
ThemeSet LoadThemeFile(const std::wstring& ThemeFilePath, std::vector<PictureRef>* replaced = nullptr);
// The same with the file's whole content given instead of its path.
ThemeSet LoadThemeBytes(const uint8_t* data, size_t size, std::vector<PictureRef>* replaced = nullptr);

// The scan alone: adds to `into` what it reads and raises the error that would end a load. No wait,
// no busy flag.
void ScanThemeBytes(const uint8_t* data, size_t size, ThemeSet& into);

// Bytes of a theme file below which nothing is read, and the most records a file may hold.
constexpr size_t kThemeMinBytes = 100;
constexpr size_t kThemeHeaderBytes = 12;
constexpr int kThemeMaxRecords = 1000;

// Decoded pixels and kept bytes of one load stay under this: overlapping bitmaps with lying
// headers could otherwise turn a small file into thousands of full-size pictures.
constexpr uint64_t kThemeMemoryBudget = uint64_t{512} << 20;

}  // namespace kv
