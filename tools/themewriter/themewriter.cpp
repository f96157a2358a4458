/*
 * Packs theme records into one byte buffer and refuses any result that the program's own reader
 * would not load back unchanged. BuildThemeBytes first checks the header length, the record count
 * and each record's margins, BMP signature and stated length, and keeps each bitmap's decoded
 * pixels. It then writes the header and, per record, MarginY and MarginX as little-endian 32-bit
 * words followed by the bitmap, padded with zeros. ScanThemeBytes reads the buffer back; record i
 * must come out at slot i + 1 with the same pixels and margins, or the error names the record and,
 * through BmHint, where stray "BM" bytes lie.
 */
#include "tools/themewriter/themewriter.h"

#include <sstream>

#include "platform/base/errors.h"
#include "platform/gfx/littleendian.h"
#include "platform/gfx/picture.h"
#include "platform/base/text.h"
#include "skin/themefile.h"

namespace kv {

namespace {

// Numbers records from one for people: index 0 named "sky" gives "record 1 (sky)".
std::string Label(size_t index, const ThemeRecordSource& r) {
  std::ostringstream s;
  s << "record " << index + 1;
  if (!r.name.empty()) s << " (" << r.name << ")";
  return s.str();
}

// Where the reader's search for "BM" could stop inside records `index` - 1 and `index`: pairs in
// a bitmap after its own, and pairs made with a neighbouring MarginY.
std::string BmHint(const std::vector<ThemeRecordSource>& records, size_t index) {
  std::string hint;
  // Looks at records index - 1 and index, clamped to the vector; for index 0 only record 0 is
  // searched.
  for (size_t i = index > 0 ? index - 1 : 0; i <= index && i < records.size(); ++i) {
    const std::vector<uint8_t>& b = records[i].bitmap;
    std::ostringstream s;
    int found = 0;
    // Starts at offset 2 to skip the bitmap's own leading "BM", and reports at most four offsets.
    for (size_t q = 2; q + 1 < b.size() && found < 4; ++q)
      if (b[q] == 0x42 && b[q + 1] == 0x4D) s << (found++ ? ", " : "") << q;
    if (found)
      hint += " The bitmap of " + Label(i, records[i]) + " holds the bytes \"BM\" at offset " + s.str() +
              "; change those bytes (a pixel's colour by one step) and pack again.";
    // Because MarginY is written first and little-endian, its low byte directly follows the
    // previous bitmap's last byte, so a MarginY of 77 after a trailing 0x42 forms "BM".
    if (i + 1 < records.size() && !b.empty() && b.back() == 0x42 && records[i + 1].marginY == 0x4D)
      hint += " The last byte of " + Label(i, records[i]) + " (0x42) and the next MarginY (77) read as \"BM\".";
  }
  return hint;
}

}  // namespace

std::vector<uint8_t> BuildThemeBytes(const std::vector<ThemeRecordSource>& records, const std::string& header) {
  if (header.size() != kThemeHeaderBytes)
    throw ThemeWriteError("the header must be exactly 12 bytes, not " + std::to_string(header.size()));
  if (records.empty()) throw ThemeWriteError("no pictures to pack");
  if (records.size() > static_cast<size_t>(kThemeMaxRecords))
    throw ThemeWriteError("a theme file holds at most 1000 pictures, not " + std::to_string(records.size()));

  std::vector<PictureRef> expected;
  for (size_t i = 0; i < records.size(); ++i) {
    const ThemeRecordSource& r = records[i];
    if (r.marginY < 1 || r.marginY > 255)
      throw ThemeWriteError(Label(i, r) + ": MarginY must be 1 to 255, not " + std::to_string(r.marginY));
    if (r.marginX < 0 || r.marginX > 255)
      throw ThemeWriteError(Label(i, r) + ": MarginX must be 0 to 255, not " + std::to_string(r.marginX));
    const std::vector<uint8_t>& b = r.bitmap;
    if (b.size() < 6 || b[0] != 'B' || b[1] != 'M') throw ThemeWriteError(Label(i, r) + ": not a BMP file");
    // A length field that disagrees with the real size is refused here, before anything is packed.
    if (ReadLe32(b.data() + 2) != b.size())
      throw ThemeWriteError(Label(i, r) + ": its header states " + std::to_string(ReadLe32(b.data() + 2)) +
                            " bytes but the file has " + std::to_string(b.size()));
    try {
      // The decoded pixels are the reference for the read-back comparison below.
      expected.push_back(Picture::Load(b));
    } catch (const RuntimeError& e) {
      throw ThemeWriteError(Label(i, r) + ": the picture loader refuses it: " + ToUtf8(e.description()));
    }
  }

  std::vector<uint8_t> out(header.begin(), header.end());
  for (const ThemeRecordSource& r : records) {
    AppendLe32(out, static_cast<uint32_t>(r.marginY));
    AppendLe32(out, static_cast<uint32_t>(r.marginX));
    out.insert(out.end(), r.bitmap.begin(), r.bitmap.end());
  }
  // Zeros never start a record, and the last piece runs to the end anyway.
  if (out.size() < kThemeMinBytes) out.resize(kThemeMinBytes, 0);

  // Read back with the program's own scan.
  ThemeSet back;
  std::string failure;
  try {
    // A scan error is kept as text rather than rethrown, so the pictures read before it can still
    // be checked one by one.
    ScanThemeBytes(out.data(), out.size(), back);
  } catch (const RuntimeError& e) {
    failure = ToUtf8(e.description());
  }
  const std::vector<PictureRef>& loaded = back.pictures;
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t k = i + 1;
    std::string what;
    // A short list with no error means the record was never found; with an error, loading stopped
    // first.
    if (k >= loaded.size()) {
      what = failure.empty() ? "the reader does not find it" : "the load ends before it";
    } else if (!loaded[k]) {
      what = "the reader fails on it: " + failure;
    } else if (!loaded[k]->pixels() || !SamePixels(*loaded[k]->pixels(), *expected[i]->pixels())) {
      what = "the reader cuts or shifts it and loads different pixels";
    } else if (back.MarginX(k) != records[i].marginX || back.MarginY(k) != records[i].marginY) {
      what = "the reader takes other margins for it";
    }
    if (!what.empty())
      throw ThemeWriteError(Label(i, records[i]) + " would not load back as written: " + what + "." +
                            BmHint(records, i));
  }
  // More pictures than records means a bitmap was split; the hint is taken from the last record.
  if (loaded.size() != records.size() + 1) {
    throw ThemeWriteError("the reader would find " + std::to_string(loaded.size() - 1) + " pictures instead of " +
                          std::to_string(records.size()) + (failure.empty() ? "" : " (" + failure + ")") +
                          ": a bitmap holds bytes that read as another record." + BmHint(records, records.size() - 1));
  }
  return out;
}

}  // namespace kv
