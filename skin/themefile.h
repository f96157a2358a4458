#pragma once
// Theme files (.qsk): skin pictures, each with the border sizes it is sliced by.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/picture.h"

namespace kv {

// The border sizes of picture k of the last load, in pixels; entries above its count keep what an
// earlier load left there.
extern std::array<int32_t, 1001> ThemeMarginX;
extern std::array<int32_t, 1001> ThemeMarginY;

// The skin text a style picked from the last load hands a button: the reference size 1000 x 300
// twips, then the borders of its normal, hover and pressed pictures (t, t + 1, t + 2) in twips.
std::wstring StyleCoordinates(int32_t t);

// Waits for both busy flags, then fills Pictures (entry 0 empty, then the pictures in file order)
// and the margin tables. A missing file loads nothing; a failure shows a box and keeps what was read.
void LoadThemeFile(const std::wstring& ThemeFilePath, std::vector<PictureRef>& Pictures);

// LoadThemeFile with the file's whole content given instead of its path: the same waits, busy
// flag, results and failure box.
void LoadThemeBytes(const uint8_t* data, size_t size, std::vector<PictureRef>& Pictures);

// The scan alone: fills Pictures (already holding the empty entry 0) and the margin tables, and
// raises the error that would end a load. No wait, no busy flag, no message box.
void ScanThemeBytes(const uint8_t* data, size_t size, std::vector<PictureRef>& Pictures);

// Bytes of a theme file below which nothing is read, and the most records a file may hold.
constexpr size_t kThemeMinBytes = 100;
constexpr size_t kThemeHeaderBytes = 12;
constexpr int kThemeMaxRecords = 1000;

// Decoded pixels and kept bytes of one load stay under this: overlapping bitmaps with lying
// headers could otherwise turn a small file into thousands of full-size pictures.
constexpr uint64_t kThemeMemoryBudget = uint64_t{512} << 20;

}  // namespace kv
