// The details list as assistive technologies read it: a table answered from the rows as shown,
// nothing kept per row.
#include <wx/window.h>

#include "res/StringTable.h"
#include "ui/DetailsSort.h"
#include "ui/ListDetailsAccessible.h"

namespace ui {

namespace {
constexpr unsigned kHeadings[kDetailsColumns] = {res::IDS_COLUMN_NAME, res::IDS_COLUMN_PATH, res::IDS_COLUMN_TYPE,
                                                 res::IDS_COLUMN_SIZE, res::IDS_COLUMN_MODIFIED};
}

CListDetails::AccessibleRows::AccessibleRows(CListDetails& list) : m_list(list) {}

int CListDetails::AccessibleRows::RowCount() const { return static_cast<int>(m_list.m_rows.size()); }
int CListDetails::AccessibleRows::ColumnCount() const { return kDetailsColumns; }

std::wstring CListDetails::AccessibleRows::Heading(int column) const {
  return column >= 0 && column < kDetailsColumns ? res::LoadString(kHeadings[column]) : std::wstring();
}

std::wstring CListDetails::AccessibleRows::CellText(int row, int column) const {
  return m_list.OnGetItemText(row, column).ToStdWstring();
}

int CListDetails::AccessibleRows::SortColumn() const { return m_list.m_nSortColumn; }
bool CListDetails::AccessibleRows::SortAscending() const { return m_list.m_bSortAscending; }
int CListDetails::AccessibleRows::FocusedRow() const { return m_focusedRow; }

bool CListDetails::AccessibleRows::HasFocus() const {
  const wxWindow* focus = wxWindow::FindFocus();
  return focus != nullptr && (focus == &m_list || focus == m_list.RowsWindow());
}

bool CListDetails::AccessibleRows::IsRowSelected(int row) const {
  return row >= 0 && row < RowCount() && m_list.GetItemState(row, wxLIST_STATE_SELECTED) != 0;
}

bool CListDetails::AccessibleRows::IsRowShown(int row) const {
  const long top = m_list.GetTopItem();
  // The last row in view may show in part.
  return row >= top && row <= top + m_list.GetCountPerPage();
}

bool CListDetails::AccessibleRows::CellBounds(int row, int column, Bounds& bounds) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kDetailsColumns) return false;
  wxRect rect;
  if (!m_list.GetSubItemRect(row, column, rect)) return false;
  // In the list's client area (the generic list counts its header in), scrolled as it shows.
  const wxPoint origin = m_list.ClientToScreen(rect.GetPosition());
  bounds = {origin.x, origin.y, rect.width, rect.height};
  return true;
}

std::wstring CListDetails::AccessibleRows::SortText() const {
  return L"sorted by " + Heading(m_list.m_nSortColumn) + (m_list.m_bSortAscending ? L", ascending" : L", descending");
}

std::wstring CListDetails::AccessibleRows::TableName() const {
  const std::size_t n = m_list.m_rows.size();
  return std::to_wstring(n) + (n == 1 ? L" file, " : L" files, ") + SortText();
}

std::wstring CListDetails::AccessibleRows::TableDescription() const {
  // The focused row's cells, heading by heading: what a reader says as the focus moves.
  const int row = m_focusedRow;
  if (row < 0 || row >= RowCount()) return std::wstring();
  std::wstring text = L"Row " + std::to_wstring(row + 1) + L" of " + std::to_wstring(RowCount());
  for (int c = 0; c < kDetailsColumns; ++c) text += L"; " + Heading(c) + L": " + CellText(row, c);
  return text;
}

void CListDetails::AccessibleRows::FocusMoved(long row) {
  m_focusedRow = row >= 0 && row < RowCount() ? static_cast<int>(row) : -1;
}

void CListDetails::AccessibleRows::FocusMoved() {
  // The list finds its focused row by walking the rows before it: asked once here, never for
  // each question a reader asks.
  FocusMoved(m_list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
}

}  // namespace ui
