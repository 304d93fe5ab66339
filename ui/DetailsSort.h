#pragma once
// The order of the details window's rows: the comparison of two records by a column, and the
// sort of a whole category's records that gives the same order fast enough for a million rows.
// Apart from any window so that both are tested without a display.
#include <cstdint>
#include <vector>

#include <string_view>

#include "output/ScanResults.h"
#include "scan/FileProperty.h"
#include "ui/RowTypes.h"

namespace ui {

// The columns of the details window, in display order.
enum DetailsColumn { kColumnName = 0, kColumnPath = 1, kColumnType = 2, kColumnSize = 3, kColumnModified = 4 };
inline constexpr int kDetailsColumns = 5;

// The sort parameter: the column in the low 16 bits, the direction in the high 16 bits (non-zero
// is ascending).
constexpr std::uint32_t SortParam(int column, bool ascending) {
  return (ascending ? 0x10000u : 0u) | (static_cast<std::uint32_t>(column) & 0xFFFFu);
}

// A row as the comparison sees it: its record and the type name the window keeps for it.
struct DetailsRow {
  const scan::FileProperty& record;
  std::wstring_view type;
};

// Compares two rows for the column and direction of `param`: negative when `first` goes before
// `second`, 0 when they are equal for it, positive otherwise; a descending sort negates the
// column's answer.
//   Name, Path: GetName and GetFolder in the order the user's file manager lists names
//     (platform::CompareNames: letter case ignored, digit runs by their value, the rest in the
//     user's locale);
//   Type: the row's type name without regard to letter case (each character folded, then
//     compared by code);
//   Size: the 64-bit sizes;
//   Date Modified: points in time (dates before 1899-12-30 too); a date that is not valid goes
//     after every valid one and equals another that is not valid, so the order is consistent.
//   Any other column: 0.
int CompareItems(const DetailsRow& first, const DetailsRow& second, std::uint32_t param);

// Puts `order` (the rows as shown: positions in `records`) into the order that CompareItems gives
// for `column` and `ascending`, row i being store.Property(*records[i]) with the type name
// types.Of(i); rows that compare equal keep their order. The records are read as the store keeps
// them (name bytes, folder, size, date): no FileProperty is made but for a path of an unusual form.
// `records` is best in the order the records lie in memory (the store's): each is read once, in
// that order. `order` holds every position once; a Type sort needs a type for every record and
// leaves `order` as it is otherwise. Needs about 24 bytes per record while it runs (a Name, Path or
// Type sort about 12), and for Name and Path also what platform::RankNames needs.
void SortRecords(const output::ScanResults& store, const std::vector<const output::Record*>& records,
                 const RowTypes& types, std::vector<std::uint32_t>& order, int column, bool ascending);

}  // namespace ui
