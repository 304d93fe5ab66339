#pragma once
// quorvex-ui-demo target: the window's message target under real senders (see TargetDemo.cpp).
namespace demo {
int RunTarget();
}
