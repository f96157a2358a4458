#pragma once
// Headless files: what the backend keeps about them beyond the host's. Internal to
// platform/os/headless.
#include <cstdint>
#include <string>

namespace kv::headless::internal {

struct FileState {
  std::wstring appFolder = L".";
  std::wstring failMovesTo;
  uint64_t bytesRead = 0;
  void Reset() { *this = FileState(); }
};
FileState& Files();

}  // namespace kv::headless::internal
