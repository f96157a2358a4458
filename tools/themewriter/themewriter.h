#pragma once
// Writing theme files (.qsk) that LoadThemeFile reads back exactly as written. For the tools, tests
// and benchmarks: the programs only read themes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

struct ThemeRecordSource {
  int marginX = 0;              // 0 to 255
  int marginY = 0;              // 1 to 255
  std::vector<uint8_t> bitmap;  // a whole BMP file whose header states its own length
  std::string name;             // for messages
};

// A refusal, with a message that says which record and why.
class ThemeWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr char kThemeDefaultHeader[] = "KELVANEQSK01";

// The file's bytes: the 12-byte header, the records in order, zero padding up to the reader's
// 100-byte minimum. The result is loaded back and compared picture by picture, margins included,
// before it is returned, because the reader finds records by searching for "BM" and some bitmaps
// would be cut or stepped into.
std::vector<uint8_t> BuildThemeBytes(const std::vector<ThemeRecordSource>& records,
                                     const std::string& header = kThemeDefaultHeader);

}  // namespace kv
