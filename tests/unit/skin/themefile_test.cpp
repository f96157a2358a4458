// Theme files: the reader's scan and piece rule, its results and failure, and the writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/os/eventloop.h"
#include "platform/os/headless/headless.h"
#include "platform/gfx/littleendian.h"
#include "platform/gfx/picture.h"
#include "skin/themefile.h"
#include "skin/waitbusy.h"
#include "surface_fixture.h"
#include "tools/themewriter/themewriter.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A 24-bit BMP whose pixels depend on `seed`, so pictures can be told apart.
std::vector<uint8_t> Bmp(int w, int h, int seed) {
  PixelBuffer px(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.Set(x, y, Rgb((seed * 37 + x * 11) & 0xFF, (y * 23 + seed) & 0x3F, 200));  // green < 0x42: no "BM"
  return EncodeBmp24(px);
}

// Theme bytes written by hand, so tests can also hold what the writer refuses.
struct Theme {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(12, 'h');
  // Returns the record's file offset.
  size_t Add(uint32_t marginY, uint32_t marginX, const std::vector<uint8_t>& bitmap) {
    const size_t at = bytes.size();
    AppendLe32(bytes, marginY);
    AppendLe32(bytes, marginX);
    bytes.insert(bytes.end(), bitmap.begin(), bitmap.end());
    return at;
  }
  void PadTo(size_t n) { bytes.resize(n, 0); }
};

// The picture shows what the BMP file decodes to.
::testing::AssertionResult SameAsBmp(const PictureRef& got, const std::vector<uint8_t>& bmp) {
  if (!got) return ::testing::AssertionFailure() << "no picture";
  return testing::SamePixels(got->pixels(), Picture::Load(bmp)->pixels());
}

// Every test runs in its own current folder: the reader must leave no "Button.tmp" there or
// beside the theme, and the busy flag must be down whichever way the load ended.
class ThemeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    GeneralBusy = SubBusy = false;
    dir_ =
        fs::temp_directory_path() / ("kv_theme_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cwd");
    oldCwd_ = fs::current_path();
    fs::current_path(dir_ / "cwd");
  }
  void TearDown() override {
    EXPECT_FALSE(GeneralBusy);
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      EXPECT_NE(entry.path().filename(), "Button.tmp") << entry.path();
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }

  std::wstring Write(const std::vector<uint8_t>& bytes, const std::string& name = "theme.qsk") {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return (dir_ / name).wstring();
  }
  ThemeSet Load(const std::vector<uint8_t>& bytes) {
    std::vector<PictureRef> previous(3, Picture::Empty());  // whatever a previous load left
    ThemeSet set = LoadThemeFile(Write(bytes), &previous);
    EXPECT_EQ(previous.size(), 1u);
    EXPECT_TRUE(headless::MessageBoxes().empty()) << "the caller shows the failure";
    return set;
  }
  // Bytes inside a bitmap passed for record 3: its margins were taken, its picture failed and the
  // load ended there.
  static void ExpectFalseThirdRecord(const ThemeSet& set, int32_t marginY, int32_t marginX) {
    ASSERT_EQ(set.pictures.size(), 4u);
    EXPECT_EQ(set.pictures[3], nullptr);
    EXPECT_EQ(set.MarginY(3), marginY);
    EXPECT_EQ(set.MarginX(3), marginX);
    EXPECT_EQ(set.failure, std::optional<std::wstring>(L"Invalid picture"));
  }

  fs::path dir_, oldCwd_;
};

TEST_F(ThemeFile, FilesUnder100BytesAreNotScanned) {
  Theme t;
  t.Add(4, 4, Bmp(1, 1, 1));  // 78 bytes in all
  for (size_t size : {99u, 100u}) {
    SCOPED_TRACE(size);
    Theme padded = t;
    padded.PadTo(size);
    const ThemeSet set = Load(padded.bytes);
    EXPECT_EQ(set.pictures.size(), size == 99 ? 1u : 2u);
    EXPECT_EQ(set.pictures[0], nullptr);
    EXPECT_FALSE(set.failure);
  }
}

TEST_F(ThemeFile, RecordsFillEntriesFromOneAndEntryZeroStaysEmpty) {
  const std::vector<std::vector<uint8_t>> bmps = {Bmp(20, 16, 1), Bmp(7, 3, 2), Bmp(12, 9, 3)};
  Theme t;
  t.Add(4, 5, bmps[0]);
  t.Add(255, 0, bmps[1]);  // a second number of 0 is stored as 0
  t.Add(1, 255, bmps[2]);
  const ThemeSet set = Load(t.bytes);
  const auto& pictures = set.pictures;
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures[0], nullptr);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(SameAsBmp(pictures[k], bmps[k - 1])) << k;
  EXPECT_EQ(set.marginY, (std::vector<int32_t>{0, 4, 255, 1}));
  EXPECT_EQ(set.marginX, (std::vector<int32_t>{0, 5, 0, 255}));
  EXPECT_FALSE(set.failure);
}

TEST_F(ThemeFile, RecordsThatFailTheTenByteTestArePassedOver) {
  const auto a = Bmp(9, 9, 1), b = Bmp(9, 9, 2), c = Bmp(9, 9, 3);
  Theme t;
  t.Add(0, 4, a);      // first number 0
  t.Add(4, 0x100, b);  // second number above 255: byte 5 is not 0
  t.Add(0x104, 4, b);  // first number above 255
  t.Add(6, 2, c);
  const ThemeSet set = Load(t.bytes);
  ASSERT_EQ(set.pictures.size(), 2u);
  EXPECT_TRUE(SameAsBmp(set.pictures[1], c));
  EXPECT_EQ(set.MarginY(1), 6);
  EXPECT_EQ(set.MarginX(1), 2);
}

// A bitmap may state more bytes than its pixels need; the decoder then wants all of them, so the
// stated length shows where the piece ends: the first piece exactly before the next record; a
// later one is as long as the next record's distance from the first (so it runs on into the
// following records); the last ends with the file.
TEST_F(ThemeFile, PiecesFollowTheCutRule) {
  const auto b1 = Bmp(10, 4, 1), b2 = Bmp(6, 6, 2), b3 = Bmp(30, 2, 3);
  const size_t pad = 40;
  auto stating = [](std::vector<uint8_t> b, size_t length) {
    WriteLe32(b.data() + 2, static_cast<uint32_t>(length));
    return b;
  };
  // Record 2's piece is as long as record 3's offset (b1 + b2 + 16); its bitmap is that less 8.
  const size_t room2 = b1.size() + b2.size() + 8;
  struct Case {
    const char* what;
    size_t stated1, stated2, stated3;
    bool loads;
  } cases[] = {
      {"all exact", b1.size(), b2.size(), b3.size(), true},
      {"first one byte into record 2", b1.size() + 1, b2.size(), b3.size(), false},
      {"second up to its room", b1.size(), room2, b3.size(), true},
      {"second one byte past its room", b1.size(), room2 + 1, b3.size(), false},
      {"last up to the end of the file", b1.size(), b2.size(), b3.size() + pad, true},
      {"last past the end of the file", b1.size(), b2.size(), b3.size() + pad + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    Theme t;
    t.Add(4, 4, stating(b1, c.stated1));
    t.Add(4, 4, stating(b2, c.stated2));
    t.Add(4, 4, stating(b3, c.stated3));
    t.PadTo(t.bytes.size() + pad);
    const ThemeSet set = Load(t.bytes);
    const auto& pictures = set.pictures;
    EXPECT_EQ(!set.failure, c.loads);
    if (c.loads) {
      ASSERT_EQ(pictures.size(), 4u);
      EXPECT_TRUE(SameAsBmp(pictures[1], b1));
      EXPECT_TRUE(SameAsBmp(pictures[2], b2));
      EXPECT_TRUE(SameAsBmp(pictures[3], b3));
      EXPECT_EQ(pictures[2]->source().size(), c.stated2);
    }
  }
}

TEST_F(ThemeFile, SingleRecordPieceRunsToTheEndOfTheFile) {
  const auto bmp = Bmp(5, 5, 1);
  auto stating = bmp;
  WriteLe32(stating.data() + 2, 400 - 20);  // everything after the margins
  Theme t;
  t.Add(3, 3, stating);
  t.PadTo(400);
  const ThemeSet set = Load(t.bytes);
  ASSERT_EQ(set.pictures.size(), 2u);
  EXPECT_EQ(set.pictures[1]->source().size(), 400u - 20);
  EXPECT_TRUE(SameAsBmp(set.pictures[1], bmp));
  EXPECT_FALSE(set.failure);
}

TEST_F(ThemeFile, SmallerSecondLoadShrinksPicturesAndClearsUpperMargins) {
  Theme big, small;
  for (int i = 1; i <= 5; ++i) big.Add(i, 10 + i, Bmp(4, 4, i));
  small.Add(40, 50, Bmp(4, 4, 9));
  small.Add(41, 51, Bmp(4, 4, 8));
  ThemeSet set = LoadThemeFile(Write(big.bytes, "big.qsk"));
  ASSERT_EQ(set.pictures.size(), 6u);
  set = LoadThemeFile(Write(small.bytes, "small.qsk"), &set.pictures);
  ASSERT_EQ(set.pictures.size(), 3u);
  EXPECT_EQ((std::vector<int32_t>{set.MarginY(1), set.MarginY(2), set.MarginY(3), set.MarginY(5)}),
            (std::vector<int32_t>{40, 41, 0, 0}));
  EXPECT_EQ((std::vector<int32_t>{set.MarginX(1), set.MarginX(2), set.MarginX(3), set.MarginX(5)}),
            (std::vector<int32_t>{50, 51, 0, 0}));
}

TEST_F(ThemeFile, LoadReturnsWhatItReadAndLeavesTheBoxToTheCaller) {
  Theme t;
  for (int i = 1; i <= 3; ++i) t.Add(i, 20 + i, Bmp(4, 4, i));
  const ThemeSet set = LoadThemeFile(Write(t.bytes, "three.qsk"));
  ASSERT_EQ(set.pictures.size(), 4u);
  EXPECT_EQ(set.pictures[0], nullptr);
  EXPECT_TRUE(SameAsBmp(set.pictures[2], Bmp(4, 4, 2)));
  EXPECT_EQ(set.marginY, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(set.marginX, (std::vector<int32_t>{0, 21, 22, 23}));
  EXPECT_FALSE(set.failure);
  EXPECT_EQ(set.StyleCoordinates(1), L"1000,300,315,15,330,30,345,45");
  EXPECT_EQ(set.StyleCoordinates(2), L"1000,300,330,30,345,45,0,0");  // past the records: no borders

  Theme tooMany;
  for (int i = 0; i < 1001; ++i) tooMany.Add(1, 1, Bmp(1, 1, i));
  const ThemeSet failed = LoadThemeBytes(tooMany.bytes.data(), tooMany.bytes.size());
  EXPECT_EQ(failed.failure, std::optional<std::wstring>(L"Subscript out of range"));
  EXPECT_EQ(failed.pictures.size(), 1002u);
  EXPECT_EQ(failed.marginX.size(), 1001u);
  EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(ThemeFile, RecordOneThousandAndOneEndsTheLoad) {
  Theme t;
  for (int i = 0; i < 1001; ++i) t.Add(1 + i % 200, i % 256, Bmp(2, 1, i));
  const ThemeSet set = Load(t.bytes);
  const auto& pictures = set.pictures;
  EXPECT_EQ(set.failure, std::optional<std::wstring>(L"Subscript out of range"));
  ASSERT_EQ(pictures.size(), 1002u);  // grown for the 1001st, which stays empty
  EXPECT_EQ(pictures[1001], nullptr);
  for (int k = 1; k <= 1000; ++k) ASSERT_TRUE(SameAsBmp(pictures[k], Bmp(2, 1, k - 1))) << k;
  EXPECT_EQ(set.MarginY(1000), 1 + 999 % 200);
  EXPECT_EQ(set.MarginX(1000), 999 % 256);
}

// A pixel with blue 0x42 and green 0x4D is stored as the bytes "BM".
std::vector<uint8_t> BmpWithBmPixel(int w, int h, int x, int y) {
  PixelBuffer px(w, h);
  px.Fill(Rgb(10, 20, 30));
  px.Set(x, y, Rgb(0x11, 0x4D, 0x42));
  return EncodeBmp24(px);
}

TEST_F(ThemeFile, BmInsideTheFirstBitmapCutsItWhenTheSearchGoesOn) {
  auto headerBm = Bmp(6, 6, 1);
  headerBm[38] = 0x42;  // horizontal resolution: "BM" 47 bytes into the data region
  headerBm[39] = 0x4D;
  const auto pixelBm = BmpWithBmPixel(6, 6, 0, 5);  // bottom row, stored first
  struct Case {
    const char* what;
    const std::vector<uint8_t>& first;
    bool second;
    bool loads;
  } cases[] = {
      {"header BM, alone: no BM from position 51, the piece is the whole rest", headerBm, false, true},
      {"header BM, a record follows: cut", headerBm, true, false},
      {"pixel BM, alone: past position 51 it cuts too", pixelBm, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Reset();
    Theme t;
    t.Add(7, 8, c.first);
    if (c.second) t.Add(4, 4, Bmp(5, 5, 2));
    const ThemeSet set = Load(t.bytes);
    const auto& pictures = set.pictures;
    ASSERT_GE(pictures.size(), 2u);
    EXPECT_EQ(set.MarginY(1), 7);
    if (c.loads) {
      EXPECT_TRUE(SameAsBmp(pictures[1], c.first));
      EXPECT_FALSE(set.failure);
    } else {
      EXPECT_EQ(pictures.size(), 2u);
      EXPECT_EQ(pictures[1], nullptr);
      EXPECT_EQ(set.failure, std::optional<std::wstring>(L"Invalid picture"));
    }
  }
}

TEST_F(ThemeFile, BmFarIntoALaterBitmapMakesTheScanStepThroughIt) {
  const auto first = Bmp(8, 8, 1), last = Bmp(8, 8, 3);
  auto middle = BmpWithBmPixel(8, 8, 3, 4);
  Theme t;
  t.Add(4, 4, first);
  t.Add(4, 4, middle);
  t.Add(4, 4, last);
  ThemeSet set = Load(t.bytes);
  ASSERT_EQ(set.pictures.size(), 4u);
  EXPECT_TRUE(SameAsBmp(set.pictures[2], middle));
  EXPECT_TRUE(SameAsBmp(set.pictures[3], last));
  EXPECT_FALSE(set.failure);

  // Stepping through, bytes that happen to pass the record test are taken as a record.
  const size_t pixelAt = 12 + 8 + first.size() + 8 + 54 + 3 * 24;  // row 3 from the bottom
  const uint8_t fake[10] = {5, 0, 0, 0, 9, 0, 0, 0, 0x42, 0x4D};
  std::copy(fake, fake + 10, t.bytes.begin() + pixelAt);
  set = Load(t.bytes);
  ExpectFalseThirdRecord(set, 5, 9);
  ASSERT_EQ(set.pictures.size(), 4u);
  EXPECT_NE(set.pictures[2], nullptr);
}

// After a record the scan goes on 15 bytes before the next "BM" (7 before its record), so a record
// pattern just before that "BM" is still seen. Here record 2's own header holds "BM" at bitmap
// offsets 36 (image size) and 42 (vertical resolution): the scan resumes at bitmap offset 27 and
// finds the pattern 24,0,0,0,0,0,0,0,"BM" at offset 28 (bits per pixel, compression, image size).
TEST_F(ThemeFile, ScanResumesSevenBytesBeforeTheNextHeader) {
  auto crafted = Bmp(6, 6, 2);
  WriteLe32(crafted.data() + 34, 0x4D420000);
  WriteLe32(crafted.data() + 38, 0);
  WriteLe32(crafted.data() + 42, 0x4D42);
  Theme t;
  t.Add(4, 4, Bmp(6, 6, 1));
  t.Add(4, 4, crafted);
  t.Add(9, 9, Bmp(6, 6, 3));
  const ThemeSet set = Load(t.bytes);
  ExpectFalseThirdRecord(set, 24, 0);
  ASSERT_EQ(set.pictures.size(), 4u);
  EXPECT_TRUE(SameAsBmp(set.pictures[2], crafted));
}

TEST_F(ThemeFile, AbsentFilesLoadNothingSilently) {
  fs::create_directories(dir_ / "folder.qsk");
  for (const fs::path& p : {dir_ / "missing.qsk", dir_ / "folder.qsk"}) {
    std::vector<PictureRef> pictures(4, Picture::Empty());
    const ThemeSet set = LoadThemeFile(p.wstring(), &pictures);
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(set.pictures.size(), 1u);
    EXPECT_EQ(set.pictures[0], nullptr);
    EXPECT_FALSE(set.failure);
  }
}

TEST_F(ThemeFile, WaitsForBothFlagsBeforeLoading) {
  Theme t;
  t.Add(4, 4, Bmp(20, 16, 1));
  SubBusy = GeneralBusy = true;  // stuck: each wait runs its full 2 seconds
  const uint32_t start = backend::TimeGetTime();
  const ThemeSet set = Load(t.bytes);
  EXPECT_GE(backend::TimeGetTime() - start, 4000u);
  EXPECT_LT(backend::TimeGetTime() - start, 4100u);
  EXPECT_EQ(set.pictures.size(), 2u);
  EXPECT_TRUE(SubBusy);
}

TEST_F(ThemeFile, BytesEntryPointMatchesTheFileEntryPoint) {
  Theme t;
  t.Add(4, 4, Bmp(6, 6, 1));
  t.Add(4, 4, Bmp(6, 6, 2));
  t.bytes.resize(t.bytes.size() + 1001 * 70, 0);  // no record here
  for (int i = 0; i < 1001; ++i) t.Add(4, 4, Bmp(1, 1, i));
  const ThemeSet fromBytes = LoadThemeBytes(t.bytes.data(), t.bytes.size());
  const ThemeSet fromFile = Load(t.bytes);
  ASSERT_EQ(fromBytes.pictures.size(), fromFile.pictures.size());
  for (size_t k = 1; k < fromFile.pictures.size(); ++k)
    EXPECT_EQ(fromBytes.pictures[k] != nullptr, fromFile.pictures[k] != nullptr);
  EXPECT_EQ(fromBytes.marginX, fromFile.marginX);
  EXPECT_EQ(fromBytes.marginY, fromFile.marginY);
  ASSERT_TRUE(fromFile.failure);
  EXPECT_EQ(fromBytes.failure, fromFile.failure);
}

// ---- the writer

TEST_F(ThemeFile, WrittenThemesLoadBackAsWritten) {
  std::vector<ThemeRecordSource> records;
  for (int i = 0; i < 7; ++i) records.push_back({i * 40 % 256, 1 + i * 37 % 255, Bmp(20 + i, 16 - i, i), ""});
  records.push_back({0, 255, BmpWithBmPixel(20, 16, 10, 2), "stepped through"});
  records.push_back({255, 1, Bmp(1, 1, 99), ""});
  const auto bytes = BuildThemeBytes(records, "ABCDEFGHIJKL");
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "ABCDEFGHIJKL");
  const ThemeSet set = Load(bytes);
  ASSERT_EQ(set.pictures.size(), records.size() + 1);
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_TRUE(SameAsBmp(set.pictures[i + 1], records[i].bitmap)) << i;
    EXPECT_EQ(set.MarginX(i + 1), records[i].marginX) << i;
    EXPECT_EQ(set.MarginY(i + 1), records[i].marginY) << i;
  }

  // A tiny theme is padded to the reader's minimum.
  const auto tiny = BuildThemeBytes({{2, 2, Bmp(1, 1, 5), ""}});
  EXPECT_EQ(tiny.size(), 100u);
  EXPECT_EQ(Load(tiny).pictures.size(), 2u);
}

TEST_F(ThemeFile, WriterRefusesWhatWouldNotLoadBack) {
  auto sizeLie = Bmp(4, 4, 1);
  WriteLe32(sizeLie.data() + 2, 0);
  std::vector<uint8_t> notBmp = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  auto cutShort = Bmp(4, 4, 1);
  cutShort.resize(cutShort.size() - 4);
  WriteLe32(cutShort.data() + 2, static_cast<uint32_t>(cutShort.size()));
  auto endsInB = Bmp(4, 4, 1);
  endsInB.back() = 0x42;
  struct Case {
    std::vector<ThemeRecordSource> records;
    const char* mentions;
  } cases[] = {
      {{{4, 0, Bmp(4, 4, 1), "a.bmp"}}, "MarginY must be 1 to 255"},
      {{{4, 256, Bmp(4, 4, 1), "a.bmp"}}, "MarginY must be 1 to 255"},
      {{{256, 4, Bmp(4, 4, 1), "a.bmp"}}, "MarginX must be 0 to 255"},
      {{{-1, 4, Bmp(4, 4, 1), "a.bmp"}}, "MarginX must be 0 to 255"},
      {{{4, 4, sizeLie, "a.bmp"}}, "states 0 bytes"},
      {{{4, 4, notBmp, "a.bmp"}}, "not a BMP"},
      {{{4, 4, cutShort, "a.bmp"}}, "refuses it"},
      {{}, "no pictures"},
      {{{4, 4, BmpWithBmPixel(8, 8, 1, 1), "first.bmp"}, {4, 4, Bmp(4, 4, 2), "b.bmp"}},
       "record 1 (first.bmp) would not load back"},
      {{{4, 4, endsInB, "b.bmp"}, {4, 0x4D, Bmp(4, 4, 3), "c.bmp"}}, "read as \"BM\""},
  };
  for (const Case& c : cases) {
    try {
      BuildThemeBytes(c.records);
      ADD_FAILURE() << "accepted; expected: " << c.mentions;
    } catch (const ThemeWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(BuildThemeBytes({{4, 4, Bmp(4, 4, 1), ""}}, "short"), ThemeWriteError);
  EXPECT_THROW(BuildThemeBytes(std::vector<ThemeRecordSource>(1001, {4, 4, Bmp(1, 1, 1), ""})), ThemeWriteError);
}

}  // namespace
}  // namespace kv
