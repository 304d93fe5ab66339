#pragma once
// CListDetails::AccessibleRows: the details list's rows as the table assistive technologies read
// (platform/AccessibleTable.h). Every answer is read from the list as it shows; only the focused
// row is kept, told by the list as the keyboard moves.
#include <string>

#include "platform/AccessibleTable.h"
#include "ui/ListDetails.h"

namespace ui {

class CListDetails::AccessibleRows final : public platform::AccessibleTableModel {
 public:
  explicit AccessibleRows(CListDetails& list);

  int RowCount() const override;
  int ColumnCount() const override;
  std::wstring Heading(int column) const override;
  std::wstring CellText(int row, int column) const override;
  int SortColumn() const override;
  bool SortAscending() const override;
  int FocusedRow() const override;
  bool HasFocus() const override;
  bool IsRowSelected(int row) const override;
  bool IsRowShown(int row) const override;
  bool CellBounds(int row, int column, Bounds& bounds) const override;
  std::wstring TableName() const override;
  std::wstring TableDescription() const override;

  // The keyboard is on `row` now (-1: no row), or, without a row, on the one the list says.
  void FocusMoved(long row);
  void FocusMoved();
  // "sorted by Name, ascending"
  std::wstring SortText() const;

 private:
  CListDetails& m_list;
  int m_focusedRow = -1;
};

}  // namespace ui
