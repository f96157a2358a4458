// Skin stretching as the button and the style picker use it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "skin/stretchskin.h"
#include "skin/waitbusy.h"

namespace kv {
namespace {

// A 41 x 21 px button skin with 4 px borders: key-coloured rounded corners, a dark frame and a
// vertical gradient, tinted per state.
PictureRef ButtonSkin(int tint) {
  constexpr int kW = 41, kH = 21;
  PixelBuffer px(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int cx = x < 3 ? 3 - x : x > kW - 4 ? x - (kW - 4) : 0;
      const int cy = y < 3 ? 3 - y : y > kH - 4 ? y - (kH - 4) : 0;
      Colour c;
      if (cx * cx + cy * cy > 9)
        c = Rgb(255, 0, 255);
      else if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1 || cx * cx + cy * cy > 4)
        c = Rgb(60, 60, 70);
      else
        c = Rgb(250 - 2 * y - tint, 250 - y, 255 - 3 * y + tint / 2);
      px.Set(x, y, c);
    }
  return Picture::FromPixels(px);
}

struct Target {
  explicit Target(int w, int h)
      : dc(gdi::CreateCompatibleDC(0)),
        bitmap(gdi::CreateCompatibleBitmap(screen.get(), w, h)),
        select(dc.get(), bitmap.get()) {}
  ScopedScreenDC screen;
  ScopedDC dc;
  ScopedBitmap bitmap;
  ScopedSelect select;
};

// RecutStateImages: the three state images of a 209 x 53 px button re-cut with smooth pieces.
void BM_ButtonRecut(benchmark::State& state) {
  const std::array<PictureRef, 3> skins = {ButtonSkin(0), ButtonSkin(20), ButtonSkin(40)};
  Target button(209, 53);
  for (auto _ : state) {
    for (const PictureRef& skin : skins) {
      StretchSkin(skin, button.dc.get(), SkinFit{60, 60, 3135, 795}, true, kSysButtonFace);
    }
    benchmark::DoNotOptimize(gdi::BufferOf(button.dc.get())->scanline(0)[0]);
  }
  SubBusy = false;
}
BENCHMARK(BM_ButtonRecut)->Unit(benchmark::kMicrosecond);

// Style picker: one preview of 1335 x 300 twips, keyed pieces.
void BM_StylePreview(benchmark::State& state) {
  const PictureRef skin = ButtonSkin(0);
  Target preview(89, 20);
  for (auto _ : state) {
    StretchSkin(skin, preview.dc.get(), SkinFit{60, 60, 1335, 300}, false, Rgb(236, 233, 216));
    benchmark::DoNotOptimize(gdi::BufferOf(preview.dc.get())->scanline(0)[0]);
  }
}
BENCHMARK(BM_StylePreview)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
