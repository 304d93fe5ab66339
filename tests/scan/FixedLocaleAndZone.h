#pragma once
// Dates and numbers in these tests are those of the C locale in UTC. Both are set during static
// initialisation, before anything reads them.
#include <cstdlib>
#include <ctime>

#include "tests/support/HostFiles.h"

namespace testing_env {

inline const bool kLocaleAndZoneFixed = [] {
  host_files::SetEnvironment("LC_ALL", "C");
  host_files::SetEnvironment("TZ", "UTC");
  tzset();
  return true;
}();

}  // namespace testing_env
