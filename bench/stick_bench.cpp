// Scanning a stick's root of 10,000 entries through the headless backend: names, attributes, the
// shortcuts read, the rules applied. The window runs this on a worker thread when a stick comes in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/headless/drivecontrols.h"
#include "platform/os/headless/reset.h"
#include "platform/os/headless/stickcontrols.h"
#include "protect/stick.h"

namespace {

namespace fs = std::filesystem;

// 8,600 files of the user's, 400 hidden folders each with a worm's shortcut and a copy named as it,
// and 200 document shortcuts.
void MakeStick(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  kv::headless::Drive drive;
  drive.folder = folder.wstring();
  kv::headless::AddDrive(L'E', drive);
  for (int i = 0; i < 8600; ++i) std::ofstream(folder / ("photo" + std::to_string(i) + ".jpg")) << "JPEG";
  for (int i = 0; i < 400; ++i) {
    const std::wstring name = L"Folder" + std::to_wstring(i);
    fs::create_directory(folder / name);
    kv::backend::SetFileAttributesOf(L"E:\\" + name, kv::backend::kAttrHidden | kv::backend::kAttrSystem);
    kv::headless::PlaceShortcut(L"E:\\" + name + L".lnk",
                                {L"C:\\Windows\\system32\\cmd.exe", L"/c start wscript x.vbs & start explorer " + name,
                                 L"", L"shell32.dll", 4});
    std::ofstream(folder / (name + L".exe")) << "MZ";
  }
  for (int i = 0; i < 200; ++i)
    kv::headless::PlaceShortcut(L"E:\\doc" + std::to_wstring(i) + L".lnk", {L"E:\\photo1.jpg", L"", L"", L"", 0});
}

void BM_ScanStickRoot(benchmark::State& state) {
  kv::headless::Reset();
  const fs::path folder = fs::temp_directory_path() / "kv_bench_stick";
  MakeStick(folder);
  size_t findings = 0, entries = 0;
  for (auto _ : state) {
    const kv::protect::StickScan scan = kv::protect::ScanStick(L'E');
    findings = scan.findings.size();
    entries = scan.entries;
    benchmark::DoNotOptimize(findings);
  }
  if (entries != 10000 || findings != 1400)
    state.SkipWithError(("the stick was not read as made: " + std::to_string(entries) + " entries, " +
                         std::to_string(findings) + " findings")
                            .c_str());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["findings"] = static_cast<double>(findings);
  kv::headless::Reset();
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_ScanStickRoot)->Unit(benchmark::kMillisecond);

}  // namespace
