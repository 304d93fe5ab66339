/*
 * Follows a file's modified time from its record into the displayed text, for a valid time,
 * unconvertible ones and a null date.
 */
#include "ui/DateText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "tests/scan/FixedLocaleAndZone.h"
#include "tests/scan/UnconvertibleTimes.h"

namespace {

using scan::FileProperty;
using scan::OleDateTime;


TEST(DateText, OfARecordMadeFromAFile) {
  // 2024-03-01 13:14:15.9 UTC; milliseconds play no part.
  const FileProperty p = FileProperty::FromFile(L"/data/x.doc", 5000000000, {1709298855, 900000000});
  EXPECT_EQ(ui::DateText(p.Modified), L"03/01/2024 13:14:15");
}

TEST(DateText, UnconvertibleTimesAreInvalidTwice) {
  for (const auto& t : testing_env::kUnconvertibleTimes) {
    const FileProperty p = FileProperty::FromFile(L"/x.jpg", 1, t);
    EXPECT_EQ(ui::DateText(p.Modified), L"Invalid DateTime Invalid DateTime") << t.seconds;
  }
}

TEST(DateText, NewRecordAndNullDate) {
  FileProperty p;
  // A new record's date is day zero of OLE time, midnight on 1899-12-30, and shows as a valid
  // date.
  EXPECT_EQ(ui::DateText(p.Modified), L"12/30/1899 00:00:00");
  p.Modified.SetStatus(OleDateTime::null);
  // Null leaves only the space that otherwise parts date and time.
  EXPECT_EQ(ui::DateText(p.Modified), L" ");
}

}  // namespace
