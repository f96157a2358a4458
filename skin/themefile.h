#pragma once
// Theme file reading on bytes already in memory: for the fuzzer, the qsk tool and tests.
// LoadThemeFile (basGeneral.h) is the routine the program calls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace kv {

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
