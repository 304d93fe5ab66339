#pragma once
// A list the program draws itself, told to assistive technologies as a table: its column headings
// (the sort column's heading says the direction), its rows and their cells, which rows are
// selected, and the row the keyboard is on. The list is asked for each of these when a reader
// wants it: no object exists per row up front, so a list of a million rows costs nothing until a
// reader looks, and then only the cells it looks at.
//
// The list is named by the toolkit's native handle of the window that shows the rows
// (wxWindow::GetHandle()), passed as an opaque pointer; a null handle is ignored.
//
// Linux: a table of our own (ATK) under the rows window's accessible object, its cells made when
// asked for and dropped when the rows change. Windows: the rows window's MSAA object answers as a
// table whose children are the rows, each named by its cells (Wine included).
#include <string>

namespace platform {

class AccessibleTableModel {
 public:
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual std::wstring Heading(int column) const = 0;
  // What the list shows in the cell.
  virtual std::wstring CellText(int row, int column) const = 0;
  // -1: not sorted.
  virtual int SortColumn() const = 0;
  virtual bool SortAscending() const = 0;
  // The row the keyboard is on (-1: none), and whether the list has the keyboard focus.
  virtual int FocusedRow() const = 0;
  virtual bool HasFocus() const = 0;
  virtual bool IsRowSelected(int row) const = 0;
  // Whether the row is scrolled into view.
  virtual bool IsRowShown(int row) const = 0;
  // Where the cell is drawn, in screen pixels (a magnifier follows it); false when it is not
  // known.
  struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
  };
  virtual bool CellBounds(int row, int column, Bounds& bounds) const = 0;
  // The table's own name and description ("2 files, sorted by Name, ascending").
  virtual std::wstring TableName() const = 0;
  virtual std::wstring TableDescription() const = 0;

 protected:
  ~AccessibleTableModel() = default;
};

// Makes the rows window `widget` a table answered by `model`, which must outlive it or be taken
// back with nullptr first.
void SetAccessibleTable(void* widget, AccessibleTableModel* model);
// The rows changed: a new list, another order, a new name. Cells already handed out are
// replaced.
void NotifyAccessibleTableChanged(void* widget);
// The keyboard moved to another row, or the list gained or lost the focus: the focused row's
// first cell is announced as focused.
void NotifyAccessibleTableFocus(void* widget);

}  // namespace platform
