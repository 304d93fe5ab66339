#include "ui/DetailsSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace ui {
namespace {

using scan::FileProperty;
using scan::OleDateTime;

// Sizes past 4 GiB expose a cut to 32 bits: 4 * GiB + 1 has just 1 in its low half, so against 2 a
// truncated compare would answer -1 where the table wants 1.
constexpr std::int64_t GiB = 1024LL * 1024 * 1024;

// A record and the type name the window would keep for it.
struct Row {
  FileProperty record;
  std::wstring type;
  // Implicit, so that the table's rows can be passed straight to CompareItems.
  operator DetailsRow() const { return {record, type}; }
};

Row Record(std::wstring path, std::int64_t size = 0, OleDateTime modified = {}, std::wstring type = L"") {
  Row r;
  r.record.Path = std::move(path);
  r.type = std::move(type);
  r.record.Size = size;
  r.record.Modified = modified;
  return r;
}

// Type names as the test gives them: each text is its own "extension".
std::wstring SameText(std::wstring_view text) { return std::wstring(text); }

OleDateTime Valid(double days) { return OleDateTime(days, OleDateTime::valid); }
// Invalid and null dates carry the same number as Valid(0), so the status alone can tell them
// apart.
OleDateTime Invalid() { return OleDateTime(0.0, OleDateTime::invalid); }
OleDateTime Null() { return OleDateTime(0.0, OleDateTime::null); }

TEST(CompareItems, ComparesByTheColumnAndNegatesForDescending) {
  const struct {
    const char* what;
    int column;
    Row first, second;
    int r;  // the ascending answer's sign
  } cases[] = {
      {"name differing only in case", kColumnName, Record(L"/a/Photo.JPG"), Record(L"/b/photo.jpg"), 0},
      {"name ignores case before order", kColumnName, Record(L"/a/a.doc"), Record(L"/a/B.doc"), -1},
      {"name beyond ASCII", kColumnName, Record(L"/a/\u00C4rger.doc"), Record(L"/a/\u00E4rger.DOC"), 0},
      {"shorter name first", kColumnName, Record(L"/a/abc"), Record(L"/a/abcd"), -1},
      {"folder differing only in case", kColumnPath, Record(L"/Data/x.doc"), Record(L"/data/y.doc"), 0},
      {"folder order", kColumnPath, Record(L"/data/a/x.doc"), Record(L"/Data/b/a.doc"), -1},
      // A run of digits goes before other text at the same place, as in the shell's order.
      {"folder digits before text", kColumnPath, Record(L"/data/z/x.doc"), Record(L"/Data2/a.doc"), 1},
      {"names with numbers by value", kColumnName, Record(L"/a/file 9.doc"), Record(L"/a/file 10.doc"), -1},
      {"folders with numbers by value", kColumnPath, Record(L"/2024/9/x"), Record(L"/2024/10/x"), -1},
      {"type differing only in case", kColumnType, Record(L"/a", 0, {}, L"JPEG image"),
       Record(L"/b", 0, {}, L"jpeg IMAGE"), 0},
      {"type order", kColumnType, Record(L"/a", 0, {}, L"PDF document"), Record(L"/b", 0, {}, L"jpeg image"), 1},
      {"sizes above 4 GiB by all 64 bits", kColumnSize, Record(L"/a", 4 * GiB + 1), Record(L"/b", 2), 1},
      {"sizes above 4 GiB", kColumnSize, Record(L"/a", 4 * GiB), Record(L"/b", 5 * GiB), -1},
      {"equal sizes", kColumnSize, Record(L"/a", 6 * GiB), Record(L"/b", 6 * GiB), 0},
      {"earlier time", kColumnModified, Record(L"/a", 0, Valid(45000.25)), Record(L"/b", 0, Valid(45000.5)), -1},
      {"equal times", kColumnModified, Record(L"/a", 0, Valid(45000.5)), Record(L"/b", 0, Valid(45000.5)), 0},
      // -1.25 is 1899-12-29 06:00 and -1.75 is 18:00 the same day: the raw numbers order the other way.
      {"before 1899 as points in time", kColumnModified, Record(L"/a", 0, Valid(-1.25)),
       Record(L"/b", 0, Valid(-1.75)), -1},
      {"before and after 1899-12-30", kColumnModified, Record(L"/a", 0, Valid(-1.5)), Record(L"/b", 0, Valid(0.25)), -1},
      {"valid before invalid", kColumnModified, Record(L"/a", 0, Valid(1e6)), Record(L"/b", 0, Invalid()), -1},
      {"invalid after valid", kColumnModified, Record(L"/a", 0, Invalid()), Record(L"/b", 0, Valid(-600000)), 1},
      {"two invalid", kColumnModified, Record(L"/a", 0, Invalid()), Record(L"/b", 0, Null()), 0},
      {"unknown column", 7, Record(L"/a", 1), Record(L"/b", 2), 0},
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(CompareItems(c.first, c.second, SortParam(c.column, true))), c.r) << c.what;
    EXPECT_EQ(sign(CompareItems(c.first, c.second, SortParam(c.column, false))), -c.r) << c.what << " (descending)";
    EXPECT_EQ(sign(CompareItems(c.second, c.first, SortParam(c.column, true))), -c.r) << c.what << " (swapped)";
  }
}

// The fast sort of the window gives exactly the order of a stable sort by CompareItems, on names
// that share long beginnings, fold outside ASCII, and paths of unusual forms.
TEST(SortRecords, GivesTheOrderOfCompareItems) {
  const std::vector<std::wstring> paths = {
      L"/p/IMG_20190512_123456.jpg", L"/p/img_20190512_123457.JPG", L"/P/IMG_20190512_123456.jpg",
      L"/p/IMG_20190512_12345.jpg", L"/p/img_20190512_1234567.jpg", L"/q/\u212Aelvin.doc", L"/q/kelvin.doc",
      L"/q/Kelvin.doc", L"/q/\u00C4rger.pdf", L"/q/\u00E4rger.pdf", L"/q/zebra.pdf", L"/q/a", L"/q/A",
      L"/q/ab", L"/q/a b", std::wstring(L"/q/") + wchar_t(0xDCFF) + L"raw.mp3", L"/x.doc", L"relative.doc", L"//double//slash.doc",
      L"/dir/", L"/Q/zz.doc", L"/q/", L"/q/~tilde.doc", L"/q/_under.doc", L"/q/[b].doc", L"/q/0.doc",
      L"/q/file 9.doc", L"/q/file 10.doc", L"/q/File 010.doc", L"/q9/a.doc", L"/q10/a.doc", L"/Q9/b.doc"};
  const OleDateTime times[] = {Valid(45000.5), Valid(-1.25), Valid(-1.75), Invalid(), Null(), Valid(0), Valid(-0.0),
                               Valid(45000.5), Valid(2958465.99)};
  const std::int64_t sizes[] = {0, 1, 4 * GiB + 1, 2, -5, 4 * GiB, 1023, 5 * GiB, 2};
  const wchar_t* types[] = {L"JPEG image", L"jpeg IMAGE", L"PDF document", L"", L"Word document", L"\u00C4 type"};
  std::vector<Row> store;
  for (std::size_t i = 0; i < paths.size() * 3; ++i) {
    store.push_back(Record(paths[i % paths.size()], sizes[i % std::size(sizes)], times[i % std::size(times)],
                           types[i % std::size(types)]));
  }
  // Kept as the window keeps them: in the scan's store, each made again on demand.
  output::ScanResults kept;
  for (auto& r : store) kept.Add(L"Documents", r.record);
  std::vector<const output::Record*> records;
  std::vector<FileProperty> made;
  RowTypes rowTypes(&SameText);
  for (const output::Record& r : *kept.Find(L"Documents")) {
    records.push_back(&r);
    made.push_back(kept.Property(r));
    rowTypes.AddRow(store[records.size() - 1].type);
  }
  for (std::size_t i = 0; i < store.size(); ++i) ASSERT_EQ(made[i].Path, store[i].record.Path) << "kept exactly";
  // The rows as shown before the sort: any order.
  std::vector<std::uint32_t> shown(records.size());
  for (std::uint32_t i = 0; i < shown.size(); ++i) shown[i] = i;
  std::shuffle(shown.begin(), shown.end(), std::mt19937(7));
  for (int column = 0; column < kDetailsColumns; ++column) {
    for (bool ascending : {true, false}) {
      std::vector<std::uint32_t> expected = shown;
      std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareItems({made[a], rowTypes.Of(a)}, {made[b], rowTypes.Of(b)},
                            SortParam(column, ascending)) < 0;
      });
      std::vector<std::uint32_t> order = shown;
      SortRecords(kept, records, rowTypes, order, column, ascending);
      EXPECT_EQ(order, expected) << "column " << column << " ascending " << ascending;
    }
  }
  // Without a type for every record a Type sort leaves the rows as they are.
  std::vector<std::uint32_t> order = shown;
  SortRecords(kept, records, RowTypes(&SameText), order, kColumnType, true);
  EXPECT_EQ(order, shown);
}

}  // namespace
}  // namespace ui
