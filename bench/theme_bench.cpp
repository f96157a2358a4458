// Loading theme files of 111, 222 and 333 styles: the cost should grow in step with the styles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/os/headless/headless.h"
#include "platform/gfx/picture.h"
#include "skin/themefile.h"
#include "tools/themewriter/themewriter.h"

namespace {

namespace fs = std::filesystem;

// 20 x 16 pictures with 24-bit pixels, three per style, written once per size.
const std::string& ThemePath(int styles) {
  // Keyed by the style count, so each benchmark argument builds and writes its file once per
  // process; later calls, including the one in the counters below, return the kept path.
  static std::map<int, std::string> paths;
  auto it = paths.find(styles);
  if (it != paths.end()) return it->second;
  std::vector<kv::ThemeRecordSource> records;
  // Three pictures per style, so 111 styles give 333 records, each with its own colours.
  for (int i = 0; i < styles * 3; ++i) {
    kv::PixelBuffer px(20, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) px.Set(x, y, kv::Rgb((i * 7 + x * 9) & 0xFF, (y * 3 + i) & 0x3F, 180));
    records.push_back({4, 4, kv::EncodeBmp24(px), ""});
  }
  const std::vector<uint8_t> bytes = kv::BuildThemeBytes(records);
  const fs::path p = fs::temp_directory_path() / ("kv_bench_theme_" + std::to_string(styles) + ".qsk");
  // Binary mode keeps the bytes unchanged on Windows, where text mode would translate newlines.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return paths[styles] = p.string();
}

void BM_LoadThemeFile(benchmark::State& state) {
  const int styles = static_cast<int>(state.range(0));
  const std::wstring path = fs::path(ThemePath(styles)).wstring();
  kv::ThemeSet theme;
  for (auto _ : state) {
    theme = kv::LoadThemeFile(path, &theme.pictures);
    benchmark::DoNotOptimize(theme.pictures.data());
  }
  const std::vector<kv::PictureRef>& pictures = theme.pictures;
  // Expects one picture more than three per style: 111 styles must give 334 pictures.
  if (pictures.size() != static_cast<size_t>(styles * 3 + 1)) state.SkipWithError("theme did not load");
  kv::headless::Reset();
  // With Complexity(oN) below, the library fits the times of the 111, 222 and 333 runs against
  // this N.
  state.SetComplexityN(styles);
  // Leaves out the one extra picture, so the counter shows the three per style.
  state.counters["pictures"] = static_cast<double>(pictures.size() - 1);
  state.counters["bytes"] = static_cast<double>(fs::file_size(ThemePath(styles)));
}
BENCHMARK(BM_LoadThemeFile)->Arg(111)->Arg(222)->Arg(333)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
