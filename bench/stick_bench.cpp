// Scanning a stick through the headless backend: names, attributes, the shortcuts read, the rules
// applied. The window runs this on a worker thread when a stick comes in. A root of 10,000 entries,
// and a whole stick of 100,000 entries in 1,000 folders beside one plain listing of the same tree.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/headless/drivecontrols.h"
#include "platform/os/headless/reset.h"
#include "platform/os/headless/stickcontrols.h"
#include "platform/os/stickfiles.h"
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

// 10 albums of 99 days and 99 photos, each day of 99 entries: 1,000 folders, 100,000 entries. In
// every tenth day a worm's shortcut and a hidden script.
void MakeWholeStick(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  kv::headless::Drive drive;
  drive.folder = folder.wstring();
  kv::headless::AddDrive(L'E', drive);
  for (int a = 0; a < 10; ++a) {
    const fs::path album = folder / ("Album" + std::to_string(a));
    for (int i = 0; i < 99; ++i) {
      fs::create_directories(album / ("Day" + std::to_string(i)));
      std::ofstream(album / ("photo" + std::to_string(i) + ".jpg")) << "JPEG";
    }
    for (int d = 0; d < 99; ++d) {
      const fs::path day = album / ("Day" + std::to_string(d));
      const std::wstring name = L"E:\\Album" + std::to_wstring(a) + L"\\Day" + std::to_wstring(d);
      int photos = 99;
      if (d % 10 == 0) {
        photos -= 2;
        kv::headless::PlaceShortcut(name + L"\\Day.lnk", {L"cmd.exe", L"/c start x.vbs", L"", L"", 0});
        std::ofstream(day / "x.vbs") << "worm";
        kv::backend::SetFileAttributesOf(name + L"\\x.vbs", kv::backend::kAttrHidden | kv::backend::kAttrSystem);
      }
      for (int i = 0; i < photos; ++i) std::ofstream(day / ("photo" + std::to_string(i) + ".jpg")) << "JPEG";
    }
  }
}

// Every folder listed once, nothing judged: what the walk cannot do without.
size_t PlainListing(const std::wstring& root) {
  std::vector<std::wstring> folders{root};
  size_t entries = 0;
  while (!folders.empty()) {
    const std::wstring at = folders.back();
    folders.pop_back();
    for (const auto& e : kv::backend::ListFolder(at, kv::protect::kMaxStickEntries).entries) {
      ++entries;
      if (e.attributes & kv::backend::kAttrDirectory)
        folders.push_back(at + (at.back() == L'\\' ? L"" : L"\\") + e.name);
    }
  }
  return entries;
}
// The walk's own cost beside the listing alone: state.counters carry both per run.
void BM_ScanWholeStick(benchmark::State& state) {
  kv::headless::Reset();
  const fs::path folder = fs::temp_directory_path() / "kv_bench_whole_stick";
  MakeWholeStick(folder);
  size_t findings = 0, entries = 0;
  for (auto _ : state) {
    const kv::protect::StickScan scan = kv::protect::ScanStick(L'E');
    findings = scan.findings.size();
    entries = scan.entries;
    benchmark::DoNotOptimize(findings);
  }
  if (entries != 100000) state.SkipWithError(("the stick was not walked: " + std::to_string(entries)).c_str());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["findings"] = static_cast<double>(findings);
  kv::headless::Reset();
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_ScanWholeStick)->Unit(benchmark::kMillisecond);

void BM_ListWholeStick(benchmark::State& state) {
  kv::headless::Reset();
  const fs::path folder = fs::temp_directory_path() / "kv_bench_whole_stick";
  MakeWholeStick(folder);
  size_t entries = 0;
  for (auto _ : state) benchmark::DoNotOptimize(entries = PlainListing(L"\\\\?\\E:\\"));
  state.counters["entries"] = static_cast<double>(entries);
  kv::headless::Reset();
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_ListWholeStick)->Unit(benchmark::kMillisecond);

}  // namespace
