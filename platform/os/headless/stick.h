#pragma once
// The headless stick parts' own state: the local time, the shortcuts read, and the device files
// names without "\\?\" can reach. Internal to platform/os/headless.
#include <filesystem>

#include "platform/os/stickfiles.h"

namespace kv::headless::internal {

// The devices Win32 reaches by name, each a file of this process's own folder.
class DeviceFiles {
 public:
  DeviceFiles();
  ~DeviceFiles();
  DeviceFiles(const DeviceFiles&) = delete;
  DeviceFiles& operator=(const DeviceFiles&) = delete;
  void Empty();  // every device there again, holding nothing
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

struct StickState {
  static constexpr backend::LocalTime kDefaultTime{2024, 5, 1, 12, 0, 0};
  backend::LocalTime now = kDefaultTime;
  int readerCalls = 0;  // shortcuts that reached the system's reader
  DeviceFiles devices;
  void Reset();
};
StickState& Stick();

}  // namespace kv::headless::internal
