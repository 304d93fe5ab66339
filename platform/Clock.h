#pragma once
// A cheap clock for deadlines of a few tens of milliseconds that are checked very often (once per
// directory entry): it ticks in steps of a few milliseconds and costs a fraction of a precise read.
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point; never goes back.
std::int64_t CoarseMilliseconds();

}  // namespace platform
