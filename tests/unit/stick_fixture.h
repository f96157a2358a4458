#pragma once
// A removable E: on a fresh host folder, what a shortcut worm leaves on it, and a snapshot of every
// entry with its bytes and attributes: what the user would find.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "cli_fixture.h"
#include "platform/base/text.h"
#include "platform/os/headless/drivecontrols.h"
#include "platform/os/headless/reset.h"
#include "platform/os/headless/stickcontrols.h"
#include "protect/stick.h"
#include "temp_fixture.h"

namespace kv::testing {

namespace fs = std::filesystem;
using backend::ShortcutInfo;
using protect::Action;
using protect::FindingKind;

constexpr uint32_t kHiddenSystem = backend::kAttrHidden | backend::kAttrSystem;

inline std::string ReadHost(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StickFixture : public ::testing::Test {
 protected:
  // Names as they are: "con.lnk" and "Photos " are the stick's files here, as in the code tested.
  static inline const std::wstring kRoot = L"\\\\?\\E:\\";
  void SetUp() override {
    headless::Reset();
    temp_ = FreshTestFolder("kv-stick-");
    fs::create_directories(temp_ / "E");
    fs::create_directories(temp_ / "elsewhere");
    Mount();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }
  // E: on a fresh host folder, or again after it was pulled out (its attributes are kept).
  void Mount(headless::Drive drive = {}) {
    drive.folder = (temp_ / "E").wstring();
    drive.label = L"STICK";
    headless::AddDrive(L'E', drive);
  }
  fs::path Host(std::wstring name) const {
    for (auto& c : name)
      if (c == L'\\') c = L'/';
    return temp_ / "E" / ToUtf8(name);
  }
  void Put(const std::wstring& name, const std::string& bytes, uint32_t attributes = 0) {
    std::ofstream(Host(name), std::ios::binary) << bytes;
    if (attributes) backend::SetFileAttributesOf(kRoot + name, attributes);
  }
  void Folder(const std::wstring& name, uint32_t attributes = 0) {
    fs::create_directories(Host(name));
    if (attributes) backend::SetFileAttributesOf(kRoot + name, attributes);
  }
  void Shortcut(const std::wstring& name, const ShortcutInfo& info, uint32_t attributes = 0) {
    headless::PlaceShortcut(kRoot + name, info);
    if (attributes) backend::SetFileAttributesOf(kRoot + name, attributes);
  }
  // What the worm leaves: the user's folder hidden, a shortcut in its place that runs a hidden
  // script first, and a copy of itself named as the folder.
  void Infect() {
    Folder(L"Photos", kHiddenSystem);
    Put(L"Photos\\beach.jpg", "JPEG bytes");
    Put(L"~$WDF1.vbs", "worm script", kHiddenSystem);
    Shortcut(L"Photos.lnk", {L"C:\\Windows\\system32\\cmd.exe",
                             L"/c start wscript /e:VBScript.Encode ~$WDF1.vbs & start explorer Photos & exit", L"",
                             L"%SystemRoot%\\system32\\shell32.dll", 4});
    Put(L"Photos.exe", "MZ copy");
    Put(L"autorun.inf", "[autorun]\r\nopen=Photos.exe\r\nicon=Photos.exe,0\r\n", kHiddenSystem);
    Put(L"notes.txt", "the user's own");
  }
  // Every entry on the stick, each with its bytes and attributes: what the user would find.
  std::map<std::wstring, std::string> Snapshot() const {
    std::map<std::wstring, std::string> all;
    const fs::path root = temp_ / "E";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::wstring rel = FromUtf8(it->path().lexically_relative(root).string());
      std::wstring drivePath = kRoot + rel;
      for (auto& c : drivePath)
        if (c == L'/') c = L'\\';
      const auto attributes = backend::FileAttributesOf(drivePath);
      all[rel] = (it->is_directory() ? std::string("<folder>") : ReadHost(it->path())) + " attributes " +
                 std::to_string(attributes.value_or(0xFFFFFFFF));
    }
    return all;
  }
  const protect::Finding* Find(const protect::StickScan& scan, const std::wstring& name) {
    for (const auto& f : scan.findings)
      if (f.name == name) return &f;
    return nullptr;
  }
  fs::path temp_;
};

}  // namespace kv::testing
