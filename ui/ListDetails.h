#pragma once
// CListDetails: the details window's list of one category's found files.
//
// A virtual report list over the records: the window keeps only the display order (one pointer
// per record) and draws each visible cell from its record. Five columns: Name, Path, Type, Size
// (right-aligned) and Date Modified. The desktop is asked once per distinct extension (exact case)
// for the type name and the small icon, which the list keeps per row beside the records; the
// records themselves are only read. It opens
// sorted by Name ascending; a header click sorts by that column ascending, a second click on the
// same column descending (order as CompareItems), with the system's sort indicator, and shows the
// first row, the selected rows staying selected. Type, Size and Date are as wide as their texts;
// Name and Path share the rest of the width, Path taking what is to spare. A control character
// in a name shows as its visible mark (CellText.h); the clipboard and the actions get the real
// names.
//
// On the selected rows: Enter or the context menu's Open opens the files with their default
// applications; a double-click or "Open containing folder" (Ctrl+Enter) shows them in the file
// manager; Ctrl+C or "Copy path" puts their full paths on the clipboard, one per line. Ctrl+A
// selects every row. Ctrl+1 to Ctrl+5, or the context menu's "Sort by", sort by a column as a
// click on its heading does. Given an action hook, the list tells it of each action ("open", "show",
// "copy") with its paths, and leaves opening and showing to it (a test program reports them
// instead of starting anything); the clipboard is filled either way.
//
// Assistive technologies read the rows as a table (platform/AccessibleTable.h): the headings with
// the sort, each row's cells as shown, the selection, and the keyboard's row as it moves; nothing
// is made per row until a reader asks for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/listctrl.h>
#include <wx/vector.h>

#include "output/ScanResults.h"
#include "platform/AccessibleTable.h"
#include "ui/RowTypes.h"

namespace ui {

// Told of a details list's action on its selected files: "open", "show" or "copy".
using DetailsActionHook = std::function<void(const std::string& action, const std::vector<std::wstring>& paths)>;

class CListDetails : public wxListCtrl {
  friend class ListDetailsProbe;  // ui/testing/ListDetailsProbe.h

 public:
  // Without `actionHook` the files are opened and shown by the desktop.
  CListDetails(wxWindow* parent, int id, DetailsActionHook actionHook = {});
  ~CListDetails() override;

  // Lists `records` (nothing for nullptr), sorted by Name ascending.
  void ShowFiles(const output::RecordList* records);
  // Marks the sort column in the header.
  void UpdateSortArrows();

  int GetSortColumn() const { return m_nSortColumn; }
  bool IsSortAscending() const { return m_bSortAscending; }
  // The record shown in row `row`, made from the store's.
  scan::FileProperty RecordAt(long row) const { return m_store->Property(*StoredAt(row)); }
  const output::Record* StoredAt(long row) const { return m_records[m_rows.at(static_cast<std::size_t>(row))]; }
  // The type name shown in row `row`.
  const std::wstring& TypeAt(long row) const { return m_types.Of(m_rows.at(static_cast<std::size_t>(row))); }
  // The full paths of the selected rows, top to bottom.
  std::vector<std::wstring> SelectedPaths() const;

  void CopySelectedPaths();
  void OpenSelected();
  void ShowSelectedInFolder();

 protected:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;

 private:
  long NextSelected(long after) const { return GetNextItem(after, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
  void Sort(int column, bool ascending);
  // Measures what each column needs, then lays them out.
  void FitColumns();
  // Gives the columns their widths for the list's present width.
  void LayoutColumns();
  void OnColumnClick(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void SortByKeyboard(int column);
  // Tells assistive technologies that the rows changed, and where the keyboard is.
  void AnnounceRows();
  void AnnounceFocus();
  // The windows that show the rows and the column headings (nullptr: none of its own).
  wxWindow* RowsWindow();
  wxWindow* HeaderWindow();

  bool m_bSortAscending = false;
  int m_nSortColumn = 0;
  // The type name of each record (by its extension's kind), and each kind's index among the small
  // icons (-1: none).
  RowTypes m_types;
  std::vector<int> m_iconOfKind;
  wxVector<wxBitmapBundle> m_icons;
  // The records in the store's order (not owned), and the rows as shown: positions in m_records.
  const output::ScanResults* m_store = nullptr;
  std::vector<const output::Record*> m_records;
  std::vector<std::uint32_t> m_rows;
  DetailsActionHook m_actionHook;
  // The width each column needs for its texts and heading (0 until measured).
  int m_fitted[5] = {};
  // The rows as a table for assistive technologies (ListDetailsAccessible.cpp).
  class AccessibleRows;
  std::unique_ptr<AccessibleRows> m_accessible;
};

}  // namespace ui
