// The main window's start as far as the program's own work goes: the embedded form data parsed
// (pictures decoded), the window, its labels and buttons built, and the first paint.
#include <benchmark/benchmark.h>

#include "app/mainwindow.h"
#include "platform/os/headless/headless.h"

namespace kv {
namespace {

void BM_MainWindow_Start(benchmark::State& state) {
  app::SetTitle(L"Kelvane");
  headless::Reset();
  for (auto _ : state) {
    auto window = MainWindow::Create(MainWindow::StoredFormData());
    window->Show();
    DoEvents();
    benchmark::DoNotOptimize(window->form().window().surface().pixels());
    state.PauseTiming();
    window.reset();
    headless::Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindow_Start)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
