#include <gtest/gtest.h>

#include "scan/ScanEvents.h"

namespace {

// The events are process-wide; every test leaves them as the process starts them.
struct ScanEventsTest : testing::Test {
  void TearDown() override {
    scan::ResumeEvent.Reset();
    scan::ForceEvent.Reset();
    scan::EnumFinished.Set();
  }
};

TEST_F(ScanEventsTest, ProcessStartsIdleAndNotPaused) {
  // Reset at the start, yet this is no pause: that takes a running scan too.
  EXPECT_FALSE(scan::ResumeEvent.IsSet());
  EXPECT_FALSE(scan::ForceEvent.IsSet());
  EXPECT_TRUE(scan::EnumFinished.IsSet());
  EXPECT_TRUE(scan::IsIdle());
  EXPECT_FALSE(scan::IsPaused());
  EXPECT_EQ(scan::NotifyWindow.load(), platform::kNoTarget);
}

TEST_F(ScanEventsTest, ToggleAndStopDuringAScan) {
  scan::EnumFinished.Reset();  // a scan runs
  scan::ResumeEvent.Set();
  EXPECT_FALSE(scan::IsIdle());
  EXPECT_FALSE(scan::IsPaused());
  scan::ToggleResume();
  EXPECT_TRUE(scan::IsPaused());
  scan::ToggleResume();
  EXPECT_FALSE(scan::IsPaused());
  EXPECT_TRUE(scan::ResumeEvent.IsSet());
  scan::StopScan();
  EXPECT_TRUE(scan::ForceEvent.IsSet());
  EXPECT_TRUE(scan::ResumeEvent.IsSet()) << "stop leaves the resume state alone";
}

TEST_F(ScanEventsTest, StopWhileIdleOnlySignalsForce) {
  scan::StopScan();
  EXPECT_TRUE(scan::ForceEvent.IsSet());
  // A stop request does not make the process look busy, because idleness follows EnumFinished
  // alone.
  EXPECT_TRUE(scan::IsIdle());
  EXPECT_FALSE(scan::IsPaused());
  EXPECT_FALSE(scan::ResumeEvent.IsSet());
}

}  // namespace
