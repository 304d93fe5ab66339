#include "scan/SizeText.h"

#include <gtest/gtest.h>

namespace {

// The C library's locale stays "C" in this program: a full stop as the decimal separator.
TEST(SizeText, UnitsAndDecimals) {
  const struct {
    long long size;
    const wchar_t* text;
  } cases[] = {
      {0, L"0 B"},           {1023, L"1023 B"},          {1024, L"1.00 KB"},
      {1536, L"1.50 KB"},    {1048575, L"1024.00 KB"},   {1048576, L"1.00 MB"},
      {123456789, L"117.74 MB"}, {1073741824, L"1.00 GB"}, {5000000000, L"4.66 GB"},
      {-5, L"-5 B"},         {1099511627776, L"1024.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(scan::SizeText(c.size), c.text) << "size " << c.size;
}

}  // namespace
