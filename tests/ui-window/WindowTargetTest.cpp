// The window's message target with the window's event loop running (quorvex-ui-demo target).
#include <gtest/gtest.h>

#include "XSession.h"

namespace {

using uitest::Demo;
using uitest::XSession;

using WindowTarget = uitest::DisplayTest;

TEST_F(WindowTarget, SendsReachANestedLoopKeepEachSendersOrderAndDieWithTheWindow) {
  Demo demo({"target"}, false);
  // A send that arrives while an earlier one's handler runs a modal dialog is handled inside that
  // dialog's loop; otherwise both would wait for each other.
  EXPECT_EQ(demo.WaitFor("nested B", 120), "nested B") << "the send waited for the outer handler";
  EXPECT_EQ(demo.WaitFor("A ", 120), "A 7");
  EXPECT_EQ(demo.WaitFor("order", 300), "order 40000");
  EXPECT_EQ(demo.WaitFor("released", 120), "released 0 handled 0");
  EXPECT_EQ(demo.Result(120), 0);
}

}  // namespace
