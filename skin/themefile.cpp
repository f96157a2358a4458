#include "skin/themefile.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/gfx/units.h"
#include "skin/stretchskin.h"
#include "skin/waitbusy.h"

namespace kv {

std::wstring ThemeSet::StyleCoordinates(int32_t t) const {
  if (t < 1 || t + 2 > kThemeMaxRecords) Raise(kErrSubscript);
  std::wstring cords = std::to_wstring(kSkinReferenceWidth) + L"," + std::to_wstring(kSkinReferenceHeight);
  for (int32_t i = t; i <= t + 2; ++i)
    cords += L"," + std::to_wstring(MarginX(i) * kTwipsPerPixel) + L"," + std::to_wstring(MarginY(i) * kTwipsPerPixel);
  return cords;
}

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The first "BM" pair starting at or after index `from` of d[0..n), or kNone.
size_t FirstBM(const uint8_t* d, size_t n, size_t from) {
  for (size_t q = from; q + 1 < n; ++q)
    if (d[q] == 0x42 && d[q + 1] == 0x4D) return q;
  return kNone;
}

bool IsRecordAt(const uint8_t* d, size_t i) {
  return d[i] != 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 0 && d[i + 5] == 0 && d[i + 6] == 0 &&
         d[i + 7] == 0 && d[i + 8] == 0x42 && d[i + 9] == 0x4D;
}

uint64_t Footprint(const Picture& p) {
  const PixelBuffer* px = p.pixels();
  const uint64_t pixels = px ? uint64_t(px->width()) * uint64_t(px->height()) : 0;
  return pixels * 4 + p.source().size();
}

// The frame shared by both entry points: `withContent` gets a callable that scans the bytes.
// The content is gone and the busy flag down before the failure is handed back.
template <class WithContent>
ThemeSet RunLoad(std::vector<PictureRef>* replaced, WithContent&& withContent) {
  WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
  WaitBusy(kBusyWaitSeconds, BusyFlag::kLoading);
  ThemeSet set;
  {
    BusyScope busy(GeneralBusy);
    try {
      if (replaced) replaced->assign(1, nullptr);
      withContent([&](const uint8_t* data, size_t size) { ScanThemeBytes(data, size, set); });
    } catch (const RuntimeError& e) {
      set.failure = e.description();
    } catch (const std::bad_alloc&) {
      set.failure = DefaultErrorText(kErrOutOfMemory);
    }
  }
  return set;
}

}  // namespace

// Positions are indices into d, the bytes after the file's 12-byte header.
void ScanThemeBytes(const uint8_t* data, size_t size, ThemeSet& into) {
  std::vector<PictureRef>& Pictures = into.pictures;
  if (!data || size < kThemeMinBytes) return;
  const uint8_t* d = data + kThemeHeaderBytes;
  const size_t n = size - kThemeHeaderBytes;
  uint64_t used = 0;
  size_t i = 0;
  while (i + 13 <= n) {
    if (!IsRecordAt(d, i)) {
      ++i;
      continue;
    }
    const size_t next = FirstBM(d, n, i + 50);
    // The piece runs to the next "BM" after the record's own, measured from the start of d, not
    // from the record; so later pieces run on past their own bitmap. The decoder reads only what
    // the bitmap's header states, so a view into the buffer gives what a copied piece would.
    size_t pieceLen = n - i;
    if (next != kNone) {
      const size_t p = FirstBM(d, n, i + 10);  // found: next lies at or after it
      if (p - 8 < pieceLen) pieceLen = p - 8;
    }
    const size_t bitmapLen = pieceLen > 8 ? pieceLen - 8 : 0;

    const size_t k = Pictures.size();
    Pictures.push_back(nullptr);
    if (k > static_cast<size_t>(kThemeMaxRecords)) Raise(kErrSubscript);
    into.marginX.resize(k + 1, 0);
    into.marginY.resize(k + 1, 0);
    into.marginX[k] = d[i + 4];
    into.marginY[k] = d[i];
    PictureRef picture = Picture::Load(d + i + 8, bitmapLen);
    used += Footprint(*picture);
    if (used > kThemeMemoryBudget) Raise(kErrOutOfMemory);
    Pictures[k] = std::move(picture);

    // On from 7 bytes before the next "BM"'s record, or past this record's first 51 bytes.
    i = next != kNone ? next - 15 : i + 51;
  }
}

ThemeSet LoadThemeBytes(const uint8_t* data, size_t size, std::vector<PictureRef>* replaced) {
  return RunLoad(replaced, [&](auto scan) { scan(data, size); });
}

ThemeSet LoadThemeFile(const std::wstring& ThemeFilePath, std::vector<PictureRef>* replaced) {
  return RunLoad(replaced, [&](auto scan) {
    if (!backend::FileExists(ThemeFilePath)) return;  // normal files only: hidden or system ones count as absent
    const std::vector<uint8_t> content = backend::ReadWholeFile(ThemeFilePath);
    scan(content.data(), content.size());
  });
}

}  // namespace kv
