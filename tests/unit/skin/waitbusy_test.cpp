// The cooperative wait: at least one event pass, and a deadline measured as elapsed time.
#include <gtest/gtest.h>

#include "platform/os/eventloop.h"
#include "platform/os/headless/headless.h"
#include "skin/waitbusy.h"

namespace kv {
namespace {

// Each test starts from a reset headless host with both busy flags down, and puts the flags down
// again so a set flag never carries into the next test.
class Wait : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    SubBusy = GeneralBusy = false;
  }
  void TearDown() override { SubBusy = GeneralBusy = false; }
};

TEST_F(Wait, FlagClearOnEntryRunsOnePassWithoutTheClock) {
  // With the flag already clear, one event pass runs and the wait returns without reading the
  // clock; passes add up across calls, giving 1 and then 2.
  WaitBusy(2, BusyFlag::kDrawing);
  EXPECT_EQ(headless::DoEventsPasses(), 1);
  WaitBusy(0, BusyFlag::kLoading);
  EXPECT_EQ(headless::DoEventsPasses(), 2);
  EXPECT_EQ(headless::ClockReads(), 0);
}

TEST_F(Wait, AFlagSetDuringThePassIsWaitedForItsLimit) {
  headless::SetAutoAdvance(7);
  int passes = 0;
  // The flag goes up during the first pass, so the check after it finds the flag busy and the wait
  // runs to its 2-second limit.
  headless::SetDuringDoEvents([&] {
    if (++passes == 1) SubBusy = true;
  });
  WaitBusy(2, BusyFlag::kDrawing);
  EXPECT_GE(backend::TimeGetTime(), 2000u);
  EXPECT_LT(backend::TimeGetTime(), 2014u);
}

TEST_F(Wait, SecondsZeroRunsOnePassEvenWhenBusy) {
  SubBusy = true;
  WaitBusy(0, BusyFlag::kDrawing);
  EXPECT_EQ(headless::DoEventsPasses(), 1);
}

TEST_F(Wait, StuckFlagEndsAfterTheLimit) {
  struct Case {
    uint32_t start;
    bool general;
  } cases[] = {{0, false}, {0, true}, {0xFFFFFF00u, false}};  // the last one wraps the counter
  for (const Case& c : cases) {
    headless::Reset();
    headless::SetClock(c.start);
    headless::SetAutoAdvance(7);
    (c.general ? GeneralBusy : SubBusy) = true;
    WaitBusy(2, c.general ? BusyFlag::kLoading : BusyFlag::kDrawing);
    const uint32_t elapsed = backend::TimeGetTime() - c.start;
    EXPECT_GE(elapsed, 2000u) << c.start;
    EXPECT_LT(elapsed, 2007u) << c.start;
    SubBusy = GeneralBusy = false;
  }
}

TEST_F(Wait, WaitsOnlyOnTheChosenFlag) {
  GeneralBusy = true;
  WaitBusy(2, BusyFlag::kDrawing);
  EXPECT_EQ(headless::DoEventsPasses(), 1);
}

TEST_F(Wait, AHandlerClearingTheFlagEndsTheWait) {
  SubBusy = true;
  int passes = 0;
  // Clearing SubBusy on the third pass ends the wait right after that pass, so exactly three
  // passes run.
  headless::SetDuringDoEvents([&] {
    if (++passes == 3) SubBusy = false;
  });
  WaitBusy(2, BusyFlag::kDrawing);
  EXPECT_EQ(passes, 3);
}

}  // namespace
}  // namespace kv
