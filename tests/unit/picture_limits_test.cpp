// Picture loading against headers that state more than the bytes hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/errors.h"
#include "platform/picture.h"

namespace kv {
namespace {

void PutLe(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Loads(const std::vector<uint8_t>& bytes) {
  try {
    Picture::Load(bytes);
    return true;
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrInvalidPicture);
    return false;
  }
}

// 9 x 2, 1 bit per pixel, with the small (12-byte) info header: rows of 4 bytes from offset 32.
std::vector<uint8_t> CoreHeaderBmp() {
  std::vector<uint8_t> b(40, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe(b, 2, 40, 4);
  PutLe(b, 10, 32, 4);
  PutLe(b, 14, 12, 4);
  PutLe(b, 18, 9, 2);
  PutLe(b, 20, 2, 2);
  PutLe(b, 22, 1, 2);
  PutLe(b, 24, 1, 2);
  b[29] = b[30] = b[31] = 0xFF;  // palette entry 1 white
  b[32] = 0xAA;
  return b;
}

// The decoder itself paints rows it cannot read black; a header must not conjure a large picture
// out of a few bytes.
TEST(PictureLimits, BitmapsWhoseRowsRunPastTheirBytesAreInvalid) {
  std::vector<uint8_t> big(60, 0);  // claims 4096 x 4096 at 24 bits
  big[0] = 'B';
  big[1] = 'M';
  PutLe(big, 2, 60, 4);
  PutLe(big, 10, 54, 4);
  PutLe(big, 14, 40, 4);
  PutLe(big, 18, 4096, 4);
  PutLe(big, 22, 4096, 4);
  PutLe(big, 26, 1, 2);
  PutLe(big, 28, 24, 2);
  EXPECT_FALSE(Loads(big));
  PutLe(big, 2, 0, 4);  // no stated length: all 60 bytes are read, still too few
  EXPECT_FALSE(Loads(big));

  const auto core = CoreHeaderBmp();
  EXPECT_TRUE(Loads(core));
  auto shortCore = core;
  shortCore.resize(39);
  PutLe(shortCore, 2, 39, 4);
  EXPECT_FALSE(Loads(shortCore));

}

// A 1 x 1 PNG whose compressed stream inflates to 4 MB: the decoder would take it all in.
TEST(PictureLimits, CompressedDataFarBeyondThePictureIsInvalid) {
  std::ifstream in(KV_FIXTURE_DIR "/pictures/inflates_past_its_size.png", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_FALSE(Loads(bytes));
}

}  // namespace
}  // namespace kv
