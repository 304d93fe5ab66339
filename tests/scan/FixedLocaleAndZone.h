#pragma once
// Dates and numbers in these tests are those of the C locale in UTC. Both are set during static
// initialisation, before anything reads them.
#include <cstdlib>
#include <ctime>

namespace testing_env {

inline const bool kLocaleAndZoneFixed = [] {
  setenv("LC_ALL", "C", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

}  // namespace testing_env
