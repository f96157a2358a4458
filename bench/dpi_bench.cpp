// Laying the main window out again at a new resolution, as a move to another display does: the
// window, its labels, the four buttons with their three state images re-cut, the backdrop and the
// button pictures at the new size.
#include <benchmark/benchmark.h>

#include "app/mainwindow.h"
#include "platform/os/headless/headless.h"
#include "platform/gfx/scaling.h"

namespace kv {
namespace {

// Alternates 144 and 192 dpi so every pass cuts anew. cold (1): no art for the scale and no copies
// kept, so every picture is scaled smoothly anew (the most work there can be); warm (0): the art and
// copies kept for a resolution seen before.
void BM_MainWindow_NewDpi(benchmark::State& state) {
  headless::Reset();
  app::SetTitle(L"Kelvane");
  const bool cold = state.range(0) != 0;
  auto window = MainWindow::Create(MainWindow::StoredFormData());
  window->Show();
  DoEvents();
  const uint32_t handle = window->form().window().handle();
  int dpi = 144;
  for (auto _ : state) {
    if (cold) SetArtLookup(nullptr);  // no art, and the kept copies go
    const int w = 7485 * dpi / 1440, h = 4725 * dpi / 1440;
    headless::PostDpiChanged(handle, dpi, 0, 0, w, h);
    DoEvents();
    benchmark::DoNotOptimize(window->form().window().surface().pixels());
    dpi = dpi == 144 ? 192 : 144;
  }
  window.reset();
  headless::Reset();
}
BENCHMARK(BM_MainWindow_NewDpi)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
