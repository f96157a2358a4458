/*
 * Checks the platform's value layer: rounding and narrowing to integers, himetric, twip and pixel
 * conversions, property bag defaults and conversions, reading and writing of "&H" and decimal
 * numbers, the form-data parser and writer, counted drawing objects, the dropped-error sink and
 * folder search patterns. Each TEST stands alone and builds its own values. Process-wide state is
 * touched only through the live drawing-object count, which is compared before and after a scope,
 * and the dropped-error sink, which its test sets back to null before it ends.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/base/errors.h"
#include "platform/formdata/formdata.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/numbers.h"
#include "platform/gfx/paths.h"
#include "platform/formdata/propertybag.h"
#include "platform/gfx/units.h"

namespace kv {
namespace {

TEST(Units, RoundsHalvesToEven) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {-0.5, 0},  {-1.5, -2},
               {10.5, 10}, {88.5, 88}, {16.5, 16}, {12.5, 12}, {0.49, 0}};
  // Halves go to the even neighbour: 2.5 gives 2, 1.5 gives 2 and -1.5 gives -2, while 0.49 simply
  // rounds down to 0.
  for (const Case& c : cases) EXPECT_EQ(CLng(c.in), c.out) << c.in;
}

TEST(Units, NarrowingOverflowRaises) {
  EXPECT_EQ(CInt(32767.0), 32767);
  EXPECT_EQ(CInt(-32768.4), -32768);
  // Rounding comes first and the range check after it: -32768.4 rounds to -32768, which fits, but
  // 32767.5 rounds to the even 32768, which does not.
  EXPECT_THROW(CInt(32767.5), RuntimeError);  // rounds to 32768
  EXPECT_THROW(CLng(3e9), RuntimeError);
}

TEST(Units, HimetricToTwipsFloorsIn32BitArithmetic) {
  EXPECT_EQ(HimetricToTwips(847), 480);
  EXPECT_EQ(HimetricToTwips(1058), 599);
  EXPECT_EQ(HimetricToTwips(1588), 900);
  EXPECT_EQ(HimetricToTwips(529), 299);
  EXPECT_EQ(HimetricToTwips(3387), 1920);
  // The result is floored, so -1 himetric gives -1 twip instead of 0.
  EXPECT_EQ(HimetricToTwips(-1), -1);  // floor, not truncation
  try {
    // 3787561 × 567 = 2,147,547,087, just above 2,147,483,647, so the product overflows 32 bits
    // and raises.
    HimetricToTwips(3787561);  // 3787561 * 567 passes 2^31
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
  // These give the inputs of the first cases, so 32 pixels become 847 himetric and then 480 twips,
  // and 128 pixels become 3387 and then 1920, 15 twips a pixel.
  EXPECT_EQ(PixelsToHimetric(128), 3387);
  EXPECT_EQ(PixelsToHimetric(32), 847);
}

TEST(PropertyBag, DefaultsCaseAndOmittedEntries) {
  PropertyBag bag;
  bag.WriteProperty(L"Enabled", Variant(int32_t{0}), Variant(L"0"));  // equals the text default: left out
  bag.WriteProperty(L"Forecolor", Variant(int32_t{0}), Variant(int16_t{0}));
  bag.WriteProperty(L"Backcolor", Variant(int32_t(0x8000000F)), Variant(int32_t(0x8000000F)));
  bag.WriteProperty(L"ToolbarMode", Variant(false));  // no default: always written
  bag.WriteProperty(L"Skin_Cords", Variant(L""), Variant(L"0,0,0,0,0,0,0,0"));
  bag.WriteProperty(L"PicState1", Variant(PictureRef()), Variant(Nothing{}));
  // Only ToolbarMode, which has no default, and Skin_Cords, whose "" differs from its default, are
  // kept, in write order; the other four equal their defaults across types and are left out.
  ASSERT_EQ(bag.entries().size(), 2u);
  EXPECT_EQ(bag.entries()[0].key, L"ToolbarMode");
  EXPECT_EQ(bag.ReadProperty(L"skin_cords", Variant(L"x")).ToText(), L"");
  // Enabled was left out, so the read falls back to the caller's default of 0, which is false.
  EXPECT_FALSE(bag.ReadProperty(L"ENABLED", Variant(int16_t{0})).ToBool());
  EXPECT_EQ(bag.ReadProperty(L"theme_no", Variant(int16_t{7})).ToInt16(), 7);

  // -1 differs from the default "0", so this time the entry is stored and reads as true.
  bag.WriteProperty(L"Enabled", Variant(int32_t{-1}), Variant(L"0"));
  EXPECT_TRUE(bag.ReadProperty(L"enabled", Variant(int16_t{0})).ToBool());
}

TEST(PropertyBag, ConversionsRaiseOnBadValues) {
  EXPECT_THROW(Variant(L"abc").ToInt16(), RuntimeError);
  EXPECT_THROW(Variant(int32_t{40000}).ToInt16(), RuntimeError);
  EXPECT_THROW(Variant(L"text").ToPicture(), RuntimeError);
  // The bits 0x80000012 read as signed: 2,147,483,666 - 2^32 = -2,147,483,630.
  EXPECT_EQ(Variant(L"&H80000012&").ToInt32(), -2147483630);
  EXPECT_TRUE(Variant(L"True").ToBool());
}

// A text and a form data value read "&H" numbers alike: one to eight digits and an optional
// closing "&", the 32 bits taken as a signed number.
TEST(Numbers, HexLiteralsReadAlikeInTextsAndFormData) {
  // Each text is tried both as a Variant and as a value in form data; a valid one must give the
  // same number both ways, and an invalid one must raise in both.
  const struct {
    const char* text;
    bool valid;
    int32_t value;
  } cases[] = {
      {"&H0", true, 0},
      {"&hff&", true, 255},
      {"&H7FFFFFFF", true, 2147483647},
      {"&H80000012&", true, -2147483630},
      {"&HFFFFFFFF", true, -1},
      {"&H00000000F", false, 0},  // nine digits
      {"&H", false, 0},
      {"&H&", false, 0},
      {"&HG", false, 0},
      {"&H1G", false, 0},
      {"&H12&&", false, 0},
      {"&X1", false, 0},
  };
  const auto noFiles = [](const std::wstring&) { return std::vector<uint8_t>(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    const Variant asText(std::wstring(text.begin(), text.end()));
    const std::string formData = "Begin Form f\n x = " + text + "\nEnd\n";
    if (c.valid) {
      EXPECT_EQ(asText.ToInt32(), c.value);
      EXPECT_EQ(ParseFormData(formData, noFiles).props.ReadProperty(L"x").ToInt32(), c.value);
    } else {
      EXPECT_THROW(asText.ToDouble(), RuntimeError);
      EXPECT_THROW(ParseFormData(formData, noFiles), RuntimeError);
    }
  }
}

// Decimal texts read exactly, in any locale; beyond the range of a double they read as an
// infinity or zero, as strtod gives them.
TEST(Numbers, DecimalTexts) {
  // 401 digits exceed the largest double and read as infinity; the tiny value underflows to zero.
  const std::string huge = "1" + std::string(400, '0'), tiny = "0." + std::string(400, '0') + "1";
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::string text;
    double value;
  } valid[] = {
      {"0", 0},           {"+5", 5},
      {"5.", 5},          {".5", 0.5},
      {"007.250", 7.25},  {"1e5", 1e5},
      {"1.5E-3", 0.0015}, {"-2.5e+2", -250},
      {"0.1", 0.1},       {"4.9e-324", 4.9e-324},
      {"1e400", inf},     {"-1e400", -inf},
      {huge, inf},        {"1e-400", 0},
      {tiny, 0},          {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : valid) {
    const std::optional<double> v = ReadDecimal(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  // Halfway between two doubles goes to the even one; a non-zero digit however far after tips it
  // up; and a text of thousands of digits has its point where the exponent puts it.
  const struct {
    // 9007199254740993 is 2^53 + 1, exactly halfway between two doubles, so it goes to the even
    // 2^53.
    std::string text;
    double value;
  } longTexts[] = {
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740993." + std::string(900, '0') + "1", 9007199254740994.0},
      {"9007199254740993" + std::string(900, '0') + "1e-901", 9007199254740994.0},
      {"1" + std::string(2000, '0') + "e-2000", 1},
      {"0." + std::string(2000, '0') + "1e2001", 1},
  };
  for (const auto& c : longTexts) EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text.substr(0, 20);
  // The sign survives both for "-0" and for a negative value that underflows to zero.
  EXPECT_TRUE(std::signbit(*ReadDecimal("-0")));
  EXPECT_TRUE(std::signbit(*ReadDecimal("-1e-400")));
  // Anything beyond sign, digits, one point and an exponent with digits is rejected, including
  // spaces, hex, inf, nan and a comma, which is never taken as a decimal point.
  for (const char* text :
       {"", "-", "+", ".", "1.2.3", "1e", "1e+", "e5", "0x10", "inf", "nan", " 1", "1 ", "1,5", "--1", "+-1"})
    EXPECT_FALSE(ReadDecimal(text).has_value()) << text;
}

// Written like printf's %.*g and %.*f; the shortest form is the first that reads back unchanged.
TEST(Numbers, DecimalFormats) {
  const struct {
    double value;
    std::chars_format format;
    int precision;
    const char* text;
  } cases[] = {
      {1e20, std::chars_format::general, 15, "1e+20"},
      {1e-5, std::chars_format::general, 15, "1e-05"},
      {100000, std::chars_format::general, 15, "100000"},
      {123456789012345678.0, std::chars_format::general, 15, "1.23456789012346e+17"},
      {-0.0, std::chars_format::general, 15, "-0"},
      {3135, std::chars_format::fixed, 0, "3135"},
      {0.125, std::chars_format::fixed, 2, "0.12"},  // an exact half goes to the even digit
      {2.5, std::chars_format::fixed, 0, "2"},
  };
  // General format writes at least two exponent digits, so 1e-5 becomes "1e-05", as printf does.
  for (const auto& c : cases) EXPECT_EQ(FormatDecimal(c.value, c.format, c.precision), c.text) << c.text;

  const struct {
    double value;
    const char* text;
  } shortest[] = {
      {0.1, "0.1"},
      {8.25, "8.25"},
      {1.0 / 3, "0.3333333333333333"},
      {1e23, "1e+23"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},  // 15 digits would read as infinity
  };
  for (const auto& c : shortest) {
    // Precisions 15, 16 and 17 are tried in turn: 0.1 reads back at 15, 1/3 first reads back at 16
    // and 0.1 + 0.2 needs 17.
    EXPECT_EQ(ShortestDecimal(c.value, std::chars_format::general, 15, 17), c.text);
    EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text;
  }
}

TEST(FormData, ParsesAndWritesBack) {
  const std::string text =
      "' comment\n"
      "Begin Form frmindex\n"
      "   Caption = \"Kel\"\"vane\" & vbCrLf & \"ñ\"\n"
      "   ForeColor = &H80000012&\n"
      "   Size = 8.25\n"
      "   Begin ctlButton cmd\n"
      "      font = Font(\"Tahoma\", 8.25, 700, False, True, False)\n"
      "      toolbarmode = False\n"
      "      pic = Picture(\"missing.bmp\")\n"
      "   End\n"
      "End\n";
  // Every picture lookup raises error 53 here, so the pic value is kept as its text instead of
  // failing the parse.
  FormObject f = ParseFormData(text, [](const std::wstring&) -> std::vector<uint8_t> { throw RuntimeError(53, L""); });
  // A doubled quote gives one quote, and & joins the parts, with vbCrLf giving CR LF.
  EXPECT_EQ(f.props.ReadProperty(L"caption").ToText(), L"Kel\"vane\r\n\u00f1");
  EXPECT_EQ(f.props.ReadProperty(L"forecolor").ToInt32(), static_cast<int32_t>(0x80000012u));
  const FormObject* cmd = f.Child(L"CMD");
  ASSERT_NE(cmd, nullptr);
  FontRef font = cmd->props.ReadProperty(L"Font").ToFont();
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, L"Tahoma");
  EXPECT_TRUE(font->bold);
  EXPECT_TRUE(font->underline);
  EXPECT_THROW(cmd->props.ReadProperty(L"pic").ToPicture(), RuntimeError);  // kept as text

  // The saver returns each picture's name unchanged, so the written text refers to the same names.
  const std::string again = WriteFormData(f, [](const std::wstring& n, const std::vector<uint8_t>&) { return n; });
  FormObject g = ParseFormData(again, [](const std::wstring&) { return std::vector<uint8_t>(); });
  EXPECT_EQ(g.props.ReadProperty(L"caption").ToText(), L"Kel\"vane\r\n\u00f1");
}

TEST(FormData, NumbersReadBackExactly) {
  // Large and small numbers are written with an exponent; the reader takes them back.
  for (double d : {1e23, 1e-7, 0.1, 8.25, -2147483648.5, 123456789012345678.0}) {
    FormObject f;
    f.kind = L"Form";
    f.name = L"f";
    f.props.WriteProperty(L"n", Variant(d));
    const std::string text = WriteFormData(f, [](const std::wstring& n, const std::vector<uint8_t>&) { return n; });
    FormObject g = ParseFormData(text, [](const std::wstring&) { return std::vector<uint8_t>(); });
    EXPECT_EQ(g.props.ReadProperty(L"n").ToDouble(), d) << text;
  }
}

TEST(FormData, BadSyntaxNamesTheLine) {
  // In order: empty text, Begin without a name, an unclosed string, no "=", a missing End, a font
  // with a negative size, and two top-level objects.
  const char* bad[] = {"",
                       "Begin Form\nEnd\n",
                       "Begin Form f\n x = \"open\nEnd\n",
                       "Begin Form f\n x 1\nEnd\n",
                       "Begin Form f\n",
                       "Begin Form f\n x = Font(\"a\", -1, 400, False, False, False)\nEnd\n",
                       "Begin Form f\nEnd\nBegin Form g\nEnd\n"};
  for (const char* t : bad) {
    EXPECT_THROW(ParseFormData(t, [](const std::wstring&) { return std::vector<uint8_t>(); }), RuntimeError) << t;
  }
}

TEST(Gdi, ObjectsAreCountedAndReleased) {
  const size_t before = gdi::LiveObjectCount();
  {
    ScopedDC dc(gdi::CreateCompatibleDC(0));
    ScopedBitmap bmp(gdi::CreateCompatibleBitmap(gdi::GetDC(0), 4, 3));
    ScopedSelect sel(dc.get(), bmp.get());
    // The DC and the bitmap add two to the count; leaving the scope must release both.
    EXPECT_EQ(gdi::LiveObjectCount(), before + 2);
    EXPECT_EQ(gdi::GetPixel(dc.get(), 0, 0), 0u);  // new bitmaps are black
    // x = 4 lies outside the 4-pixel-wide bitmap, which gives kInvalidColour.
    EXPECT_EQ(gdi::GetPixel(dc.get(), 4, 0), kInvalidColour);
    gdi::SetPixel(dc.get(), 1, 1, Rgb(10, 20, 30));
    EXPECT_EQ(gdi::GetPixel(dc.get(), 1, 1), Rgb(10, 20, 30));
  }
  EXPECT_EQ(gdi::LiveObjectCount(), before);
}

TEST(Gdi, FloodFillStopsAtBoundaryOnly) {
  ScopedDC dc(gdi::CreateCompatibleDC(0));
  ScopedBitmap bmp(gdi::CreateCompatibleBitmap(gdi::GetDC(0), 5, 5));
  ScopedSelect sel(dc.get(), bmp.get());
  // A red column at x = 2 splits the black 5 x 5 bitmap; the fill from (1, 1) paints only the left
  // part white and stops at the red.
  for (int y = 0; y < 5; ++y) gdi::SetPixel(dc.get(), 2, y, Rgb(255, 0, 0));
  EXPECT_TRUE(gdi::FloodFill(dc.get(), 1, 1, Rgb(255, 0, 0)));
  EXPECT_EQ(gdi::GetPixel(dc.get(), 0, 4), Rgb(255, 255, 255));
  EXPECT_EQ(gdi::GetPixel(dc.get(), 3, 0), 0u);                 // beyond the wall
  // No pixel has the system colour, so the fill spreads everywhere, over the red column too.
  EXPECT_TRUE(gdi::FloodFill(dc.get(), 3, 3, kSysButtonFace));  // a system colour bounds nothing
  EXPECT_EQ(gdi::GetPixel(dc.get(), 4, 4), Rgb(255, 255, 255));
  EXPECT_EQ(gdi::GetPixel(dc.get(), 2, 2), Rgb(255, 255, 255));
}

// Failures dropped on purpose can still be seen by a developer: where, and what.
TEST(Errors, DroppedFailuresReachTheSink) {
  std::vector<std::pair<int, std::wstring>> heard;
  std::string where;
  SetDroppedErrorSink([&](const char* file, int line, const std::wstring& what) {
    where = file;
    heard.push_back({line, what});
  });
  // The expected line is the next one, where the first TryStep runs; the sink must report that
  // line and this file.
  const int line = __LINE__ + 1;
  EXPECT_FALSE(TryStep([] { Raise(kErrSubscript); }));
  EXPECT_FALSE(TryStep([] { throw std::runtime_error("plain"); }));
  EXPECT_TRUE(TryStep([] {}));
  SetDroppedErrorSink(nullptr);
  EXPECT_FALSE(TryStep([] { Raise(kErrOverflow); }));  // no sink: dropped quietly
  ASSERT_EQ(heard.size(), 2u);
  // Raised errors reach the sink as "error N: text", while a plain std::runtime_error passes on
  // its own message.
  EXPECT_EQ(heard[0], std::make_pair(line, std::wstring(L"error 9: Subscript out of range")));
  EXPECT_EQ(heard[1].second, L"plain");
  EXPECT_NE(where.find("platform_test.cpp"), std::string::npos);
}

// A root, whether a drive, a share or a lone backslash, gets "\*" so its entries are listed; any
// other folder loses its trailing separators of either kind and is searched for as itself.
TEST(Paths, AFolderIsSearchedForByItselfOrARootByItsEntries) {
  const struct {
    const wchar_t* folder;
    const wchar_t* pattern;
  } cases[] = {
      {L"C:\\themes", L"C:\\themes"},
      {L"C:\\themes\\", L"C:\\themes"},
      {L"C:\\themes//", L"C:\\themes"},
      {L"D:\\", L"D:\\*"},
      {L"D:", L"D:\\*"},
      {L"\\\\server\\share\\", L"\\\\server\\share\\*"},
      {L"\\\\server\\share\\themes\\", L"\\\\server\\share\\themes"},
      {L"\\", L"\\*"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderSearchPattern(c.folder), c.pattern) << c.folder;
}

}  // namespace
}  // namespace kv
