/*
 * Picks the unit for a byte count at powers of 1,024 and formats it with that unit's string.
 */
#include "scan/SizeText.h"

#include <cwchar>

#include "res/StringTable.h"

namespace scan {

std::wstring SizeText(std::int64_t size) {
  wchar_t buf[64];
  int n;
  const double value = static_cast<double>(size);
  // The unit is chosen before rounding: 1,048,575 bytes read 1024.00 in KB, not 1.00 MB.
  if (size < 1024)
    n = std::swprintf(buf, 64, res::LoadString(res::IDS_SIZE_BYTES).c_str(),
                      static_cast<long long>(size));
  else if (size < 0x100000)
    n = std::swprintf(buf, 64, res::LoadString(res::IDS_SIZE_KB).c_str(), value / 1024);
  else if (size < 0x40000000)
    n = std::swprintf(buf, 64, res::LoadString(res::IDS_SIZE_MB).c_str(), value / 1024 / 1024);
  else
    n = std::swprintf(buf, 64, res::LoadString(res::IDS_SIZE_GB).c_str(),
                      value / 1024 / 1024 / 1024);
  // A failed conversion gives an empty string.
  return n < 0 ? std::wstring() : std::wstring(buf, static_cast<std::size_t>(n));
}

}  // namespace scan
