#pragma once
// Where a worker thread waits for the test: the next listing of one folder, or the change after so
// many on one drive. Internal to platform/os/headless.
#include <filesystem>

namespace kv::headless::internal {

// Called by a listing of the host folder, and by a change on the drive; waits when held there.
void PassListingGate(const std::filesystem::path& folder);
void PassChangeGate(wchar_t letter);
void ResetGate();  // also lets a waiting thread go

}  // namespace kv::headless::internal
