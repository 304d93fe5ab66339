#pragma once
// File times that give no date: the record keeps them as an invalid date, and every text made
// from one says so.
#include <cstdint>

#include "scan/FileProperty.h"

namespace testing_env {

inline constexpr scan::UtcTime kUnconvertibleTimes[] = {
    {INT64_MAX, 0},               // beyond what the system can make local
    {253402300800LL + 86400, 0},  // 10000-01-02: local, but no automation date
    {-62135596800LL - 86400, 0},  // before the year 1
};

}  // namespace testing_env
