// A worker held at a listing or a change until the test lets it go, so a test sees the window
// exactly while a long job is half-way.
#include "platform/os/headless/gate.h"

#include <chrono>
#include <cwctype>
#include <condition_variable>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/os/headless/drivefiles.h"
#include "platform/os/headless/stickcontrols.h"

namespace kv::headless {

namespace internal {

struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  std::wstring listing;  // the folder's key; "" none
  wchar_t letter = 0;    // 0: no change is held
  int changes = 0;       // left before the held one
  bool waiting = false, released = false;
};

Gate& TheGate() {
  static Gate gate;
  return gate;
}

namespace {

// Only the thread at the gate clears it: a release before it came still lets it through.
void WaitHere(std::unique_lock<std::mutex>& hold) {
  Gate& g = TheGate();
  g.waiting = true;
  g.changed.notify_all();
  g.changed.wait(hold, [&] { return g.released; });
  g.waiting = g.released = false;
}

}  // namespace

void PassListingGate(const std::filesystem::path& folder) {
  Gate& g = TheGate();
  std::unique_lock<std::mutex> hold(g.lock);
  if (g.listing.empty() || g.listing != AttributeKey(folder)) return;
  g.listing.clear();
  WaitHere(hold);
}

void PassChangeGate(wchar_t letter) {
  Gate& g = TheGate();
  std::unique_lock<std::mutex> hold(g.lock);
  if (g.letter != letter || g.changes-- > 0) return;
  g.letter = 0;
  WaitHere(hold);
}

void ResetGate() {
  Gate& g = TheGate();
  std::lock_guard<std::mutex> hold(g.lock);
  g.listing.clear();
  g.letter = 0;
  if (g.waiting) g.released = true;
  g.changed.notify_all();
}

}  // namespace internal

void HoldListing(const std::wstring& folder) {
  const auto host = internal::DrivePath(folder);
  if (!host) Raise(kErrPathAccess, L"\"" + folder + L"\" is on no drive");
  std::lock_guard<std::mutex> hold(internal::TheGate().lock);
  internal::TheGate().listing = internal::AttributeKey(*host);
}

void HoldAfterChanges(wchar_t letter, int changes) {
  std::lock_guard<std::mutex> hold(internal::TheGate().lock);
  internal::TheGate().letter = static_cast<wchar_t>(std::towupper(letter));
  internal::TheGate().changes = changes;
}

void AwaitHeld() {
  internal::Gate& g = internal::TheGate();
  std::unique_lock<std::mutex> hold(g.lock);
  if (!g.changed.wait_for(hold, std::chrono::minutes(1), [&] { return g.waiting && !g.released; }))
    Raise(kErrInvalidCall, L"Nothing came to the gate within a minute");
}

void ReleaseHeld() {
  internal::Gate& g = internal::TheGate();
  std::lock_guard<std::mutex> hold(g.lock);
  if (g.waiting) g.released = true;
  g.changed.notify_all();
}

}  // namespace kv::headless
