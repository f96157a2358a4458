#pragma once
// The headless backend back to a fresh state, between tests.

namespace kv::headless {

// No events queued, clock 0, no recorded calls, an empty registry, no drives, every failure off.
void Reset();

}  // namespace kv::headless
