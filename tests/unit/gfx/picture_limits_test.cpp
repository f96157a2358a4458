// Picture loading against headers that state more than the bytes hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/base/errors.h"
#include "platform/gfx/littleendian.h"
#include "platform/gfx/picture.h"

namespace kv {
namespace {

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
  WriteLe32(b.data() + 2, 40);
  WriteLe32(b.data() + 10, 32);
  WriteLe32(b.data() + 14, 12);
  WriteLe16(b.data() + 18, 9);
  WriteLe16(b.data() + 20, 2);
  WriteLe16(b.data() + 22, 1);
  WriteLe16(b.data() + 24, 1);
  b[29] = b[30] = b[31] = 0xFF;  // palette entry 1 white
  b[32] = 0xAA;
  return b;
}

// The decoder itself paints rows it cannot read black; a header must not conjure a large picture
// out of a few bytes.
TEST(PictureLimits, BitmapsWhoseRowsRunPastTheirBytesAreInvalid) {
  std::vector<uint8_t> big = EncodeBmp24(PixelBuffer(1, 1));
  ASSERT_TRUE(Loads(big));
  WriteLe32(big.data() + 18, 4096);  // claims 4096 x 4096 at 24 bits
  WriteLe32(big.data() + 22, 4096);
  EXPECT_FALSE(Loads(big));
  WriteLe32(big.data() + 2, 0);  // no stated length: all 58 bytes are read, still too few
  EXPECT_FALSE(Loads(big));

  const auto core = CoreHeaderBmp();
  EXPECT_TRUE(Loads(core));
  auto shortCore = core;
  shortCore.resize(39);
  WriteLe32(shortCore.data() + 2, 39);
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
