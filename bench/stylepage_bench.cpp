// The style page with the shipped theme of 333 styles: loading it, building its preview grid of 999
// images (all of them drawn, and only what the viewport shows, as the window paints it), and the
// whole file choice (load, grid, and the canvas drawn whole).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/os/headless/headless.h"
#include "skin/themefile.h"
#include "stylepage/stylepage.h"

namespace {

namespace fs = std::filesystem;

const std::wstring& BigTheme() {
  static const std::wstring path = (fs::path(KV_RESOURCE_DIR) / "themes" / "21_rainbow_333.qsk").wstring();
  return path;
}

void BM_StylePage_LoadTheme(benchmark::State& state) {
  kv::headless::Reset();
  kv::ThemeSet theme;
  for (auto _ : state) theme = kv::LoadThemeFile(BigTheme(), &theme.pictures);
  if (theme.pictures.size() != 1000) state.SkipWithError("the theme did not load");
}
BENCHMARK(BM_StylePage_LoadTheme)->Unit(benchmark::kMillisecond);

void BM_StylePage_BuildPreview(benchmark::State& state) {
  kv::headless::Reset();
  kv::StylePage page({});
  page.Theme = kv::LoadThemeFile(BigTheme());
  for (auto _ : state) {
    page.BuildPreview();
    benchmark::DoNotOptimize(page.Canvas.Pixels().scanline(0));
  }
  if (page.NormalCells.Count() != 333) state.SkipWithError("the grid is not whole");
}
BENCHMARK(BM_StylePage_BuildPreview)->Unit(benchmark::kMillisecond);

// What a user waits for: the cells out of view are neither cut nor drawn.
void BM_StylePage_BuildPreviewShown(benchmark::State& state) {
  kv::headless::Reset();
  kv::StylePage page({});
  page.Theme = kv::LoadThemeFile(BigTheme());
  for (auto _ : state) {
    page.BuildPreview();
    kv::headless::Paint(page.Canvas.hWnd());
  }
  if (page.NormalCells.Count() != 333) state.SkipWithError("the grid is not whole");
}
BENCHMARK(BM_StylePage_BuildPreviewShown)->Unit(benchmark::kMillisecond);

void BM_StylePage_ChooseFile(benchmark::State& state) {
  kv::headless::Reset();
  kv::headless::SetApplicationFolder(fs::path(KV_RESOURCE_DIR).wstring());
  kv::StylePage page({});
  for (auto _ : state) {
    page.LastThemeFile.clear();  // so the same file loads again
    page.ThemeFileList.SetListIndex(-1);
    page.ThemeFileList.SetListIndex(20);
    benchmark::DoNotOptimize(page.Canvas.Pixels().scanline(0));
  }
  if (page.NormalCells.Count() != 333) state.SkipWithError("the grid is not whole");
}
BENCHMARK(BM_StylePage_ChooseFile)->Unit(benchmark::kMillisecond);

}  // namespace
