#include "ui/ListDetails.h"

#include <algorithm>
#include <unordered_set>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/vector.h>

#include "platform/Accessible.h"
#include "platform/AccessibleTable.h"
#include "platform/FileManager.h"
#include "platform/ListHeader.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"
#include "scan/SizeText.h"
#include "ui/CellText.h"
#include "ui/DateText.h"
#include "ui/DetailsSort.h"
#include "ui/ListDetailsAccessible.h"
#include "ui/TypeIcons.h"

namespace ui {

namespace {
// Opening many files at once is never what a click meant: the actions stop after this many.
constexpr std::size_t kMostFilesOpened = 16;
// Date texts measured for the column's width; dates of one locale have few widths.
constexpr std::size_t kDateSamples = 4000;
// Room around a cell's text, and around a heading's text and its sort indicator.
constexpr int kCellPadding = 16;
constexpr int kHeadingPadding = 32;

enum { ID_SHOW_IN_FOLDER = wxID_HIGHEST + 1, ID_SORT_FIRST };  // ID_SORT_FIRST + column: "Sort by" that column
constexpr unsigned kHeadings[kDetailsColumns] = {res::IDS_COLUMN_NAME, res::IDS_COLUMN_PATH, res::IDS_COLUMN_TYPE,
                                                 res::IDS_COLUMN_SIZE, res::IDS_COLUMN_MODIFIED};

// The extension of a stored name (the bytes from its last dot, as platform::FindExtension finds
// it in the name), in wide form.
void ExtensionOf(std::string_view name, std::wstring& out) {
  out.clear();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return;
  const std::string_view bytes = name.substr(dot);
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out = platform::FromFsBytes(bytes);
      return;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
}

// The least a name or a folder column is given when the window is too narrow for them, and what
// they ask for at least when there is room.
constexpr int kLeast = 60;
constexpr int kLeastName = 150;
constexpr int kLeastPath = 200;
// Texts measured for the width a name or folder column would like: the longest by length.
constexpr std::size_t kLongestMeasured = 64;

wxString Shown(std::wstring text) { return wxString(ShownText(std::move(text))); }

// The `count` longest of the texts text(0) .. text(n - 1), by their length in units of View.
template <typename View, typename Text>
std::vector<View> Longest(std::size_t n, std::size_t count, Text text) {
  std::vector<View> longest;
  auto shorter = [](View a, View b) { return a.size() > b.size(); };
  for (std::size_t i = 0; i < n; ++i) {
    const View t = text(i);
    if (longest.size() == count && t.size() <= longest.front().size()) continue;
    if (std::find(longest.begin(), longest.end(), t) != longest.end()) continue;
    if (longest.size() == count) {
      std::pop_heap(longest.begin(), longest.end(), shorter);
      longest.pop_back();
    }
    longest.push_back(t);
    std::push_heap(longest.begin(), longest.end(), shorter);
  }
  return longest;
}
}  // namespace

CListDetails::CListDetails(wxWindow* parent, int id, DetailsActionHook actionHook)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME),
      m_actionHook(std::move(actionHook)) {
  const struct {
    unsigned heading;
    int width;
    wxListColumnFormat format;
  } columns[kDetailsColumns] = {
      {res::IDS_COLUMN_NAME, 150, wxLIST_FORMAT_LEFT},  {res::IDS_COLUMN_PATH, 200, wxLIST_FORMAT_LEFT},
      {res::IDS_COLUMN_TYPE, 45, wxLIST_FORMAT_LEFT},   {res::IDS_COLUMN_SIZE, 70, wxLIST_FORMAT_RIGHT},
      {res::IDS_COLUMN_MODIFIED, 104, wxLIST_FORMAT_LEFT},
  };
  for (const auto& c : columns) AppendColumn(wxString(res::LoadString(c.heading)), c.format, c.width);
  Bind(wxEVT_LIST_COL_CLICK, &CListDetails::OnColumnClick, this);
  // The columns share the width the rows have, once the rows' window has taken its size (the
  // generic list sizes it apart from the control, and its scroll bar comes and goes).
  auto relayout = [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter([this] { LayoutColumns(); });
  };
  Bind(wxEVT_SIZE, relayout);
  if (GetMainWindowOfCompositeControl() != this) GetMainWindowOfCompositeControl()->Bind(wxEVT_SIZE, relayout);
#ifndef __WXMSW__
  // The generic header reports a press, but a second press soon after is a double click to the
  // toolkit and would be lost: two quick clicks on a heading must sort twice (and so reverse).
  for (wxWindow* child : GetChildren()) {
    if (child == GetMainWindowOfCompositeControl()) continue;
    child->Bind(wxEVT_LEFT_DCLICK, [child](wxMouseEvent& event) {
      wxMouseEvent press(event);
      press.SetEventType(wxEVT_LEFT_DOWN);
      child->GetEventHandler()->ProcessEvent(press);
    });
  }
#endif
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &CListDetails::OnActivated, this);
  Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& event) {
    m_accessible->FocusMoved(event.GetIndex());
    AnnounceFocus();
    event.Skip();
  });
  // The toolkit's list draws its header and rows itself and tells assistive technologies nothing
  // of them: the rows' window answers as a table of the rows, and the header says what it shows.
  m_accessible = std::make_unique<AccessibleRows>(*this);
  platform::SetAccessibleTable(RowsWindow()->GetHandle(), m_accessible.get());
  for (auto focus : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS})
    RowsWindow()->Bind(focus, [this](wxFocusEvent& event) {
      event.Skip();
      // Told once the focus has landed, so the table sees where it is; the list may have put
      // the keyboard on its first row without a word.
      CallAfter([this] {
        m_accessible->FocusMoved();
        AnnounceFocus();
      });
    });
  if (wxWindow* header = HeaderWindow())
    platform::SetAccessibleRole(header->GetHandle(), platform::AccessibleRole::ColumnHeader);
  Bind(wxEVT_KEY_DOWN, &CListDetails::OnKeyDown, this);
  Bind(wxEVT_CONTEXT_MENU, &CListDetails::OnContextMenu, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OpenSelected(); }, wxID_OPEN);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowSelectedInFolder(); }, ID_SHOW_IN_FOLDER);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopySelectedPaths(); }, wxID_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) { SortByKeyboard(event.GetId() - ID_SORT_FIRST); }, ID_SORT_FIRST,
       ID_SORT_FIRST + kDetailsColumns - 1);
}

CListDetails::~CListDetails() {
  // Readers may hold the table longer than the list lives: it stops asking the list now.
  platform::SetAccessibleTable(RowsWindow()->GetHandle(), nullptr);
  // The toolkit's list still tells of its rows while it takes its windows down, after this
  // class's members are gone: nothing of ours answers then.
  SetEvtHandlerEnabled(false);
}

void CListDetails::SortByKeyboard(int column) {
  if (column < 0 || column >= kDetailsColumns) return;
  // As a click on the heading: a new column ascending, the same column once more reversed.
  Sort(column, column != m_nSortColumn ? true : !m_bSortAscending);
}

void CListDetails::ShowFiles(const output::RecordList* records) {
  wxBusyCursor wait;
  m_rows.clear();
  m_records.clear();
  m_types.ClearRows();
  if (records == nullptr) {
    SetItemCount(0);
    m_accessible->FocusMoved();
    AnnounceRows();
    Refresh();
    return;
  }
  m_store = &records->Store();
  m_records.reserve(records->size());
  m_types.ReserveRows(records->size());
  const std::size_t iconsBefore = m_icons.size();
  std::wstring extension;  // the wide form of the name's extension, its memory kept from row to row
  for (const output::Record& record : *records) {
    ExtensionOf(record.Name(), extension);
    bool isNew = false;
    m_types.AddRow(extension, &isNew);
    if (isNew) {
      // Asked once per extension and window, like the type name; nothing on disk is touched.
      int index = -1;
      wxBitmapBundle icon = TypeIconOfExtension(extension);
      if (icon.IsOk()) {
        index = static_cast<int>(m_icons.size());
        m_icons.push_back(icon);
      }
      m_iconOfKind.push_back(index);
    }
    m_records.push_back(&record);
  }
  m_rows.resize(m_records.size());
  for (std::uint32_t i = 0; i < m_rows.size(); ++i) m_rows[i] = i;
  if (m_icons.size() != iconsBefore) SetSmallImages(m_icons);
  SetItemCount(static_cast<long>(m_rows.size()));
  m_accessible->FocusMoved();
  FitColumns();
  Sort(kColumnName, true);
}

void CListDetails::FitColumns() {
  auto width = [this](std::wstring_view text) {
    int w = 0, h = 0;
    GetTextExtent(Shown(std::wstring(text)), &w, &h);
    return w;
  };
  // Type: every distinct type name in the list.
  int type = 0;
  for (const std::wstring& name : m_types.Names()) type = std::max(type, width(name));
  // Size: digits are equally wide, so the largest size of each unit has the widest text.
  const output::Record* widestSize[5] = {};
  auto unitOf = [](std::int64_t size) { return size < 0 ? 0 : size < 1024 ? 1 : size < 0x100000 ? 2 : size < 0x40000000 ? 3 : 4; };
  bool oddDates = false;
  for (const output::Record* r : m_records) {
    const int unit = unitOf(r->size);
    const output::Record*& widest = widestSize[unit];
    if (widest == nullptr || (unit == 0 ? r->size < widest->size : r->size > widest->size)) widest = r;
    oddDates |= r->status != scan::OleDateTime::valid;
  }
  int size = 0;
  for (const output::Record* r : widestSize)
    if (r != nullptr) size = std::max(size, width(scan::SizeText(r->size)));
  // Date Modified: a spread of the records, any date that is not valid, and the heading.
  int date = 0;
  const std::size_t step = std::max<std::size_t>(1, m_rows.size() / kDateSamples);
  for (std::size_t i = 0; i < m_records.size(); i += step) date = std::max(date, width(DateText(m_records[i]->Modified())));
  if (oddDates) {
    for (const output::Record* r : m_records) {
      if (r->status == scan::OleDateTime::valid) continue;
      date = std::max(date, width(DateText(r->Modified())));
      break;
    }
  }
  // Name and Path: the longest texts (the widest among them is near enough for proportional
  // fonts), and room for the row's icon beside the name.
  const std::size_t n = m_records.size();
  int name = 0, path = 0;
  // Lengths are the names' bytes: near enough to their characters to find the longest.
  for (std::string_view t : Longest<std::string_view>(n, kLongestMeasured, [this](std::size_t i) { return m_records[i]->Name(); }))
    name = std::max(name, width(platform::FromFsBytes(t)));
  if (m_store != nullptr) {
    // Records of a folder follow each other: each folder is looked at once.
    std::vector<std::uint32_t> folders;
    std::unordered_set<std::uint32_t> seen;
    for (const output::Record* r : m_records)
      if ((folders.empty() || folders.back() != r->folder) && seen.insert(r->folder).second) folders.push_back(r->folder);
    std::vector<std::string> texts(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) texts[i] = m_store->FolderText(folders[i]);
    for (std::string_view t : Longest<std::string_view>(texts.size(), kLongestMeasured, [&](std::size_t i) { return std::string_view(texts[i]); }))
      path = std::max(path, width(platform::FromFsBytes(t)));
  }
  const int heading = width(res::LoadString(res::IDS_COLUMN_MODIFIED)) + kHeadingPadding;
  m_fitted[kColumnName] = std::max(kLeastName, name + kCellPadding + 24);
  m_fitted[kColumnPath] = std::max(kLeastPath, path + kCellPadding);
  m_fitted[kColumnType] = m_rows.empty() ? 45 : std::max(width(res::LoadString(res::IDS_COLUMN_TYPE)) + kHeadingPadding, type + kCellPadding);
  m_fitted[kColumnSize] = m_rows.empty() ? 70 : std::max(width(res::LoadString(res::IDS_COLUMN_SIZE)) + kHeadingPadding, size + kCellPadding);
  m_fitted[kColumnModified] = std::max(heading, m_rows.empty() ? 0 : date + kCellPadding);
  LayoutColumns();
}

void CListDetails::LayoutColumns() {
  if (m_fitted[kColumnName] == 0) return;  // nothing measured yet
  // Type, Size and Date always show their whole texts; Name and Path share what is left. Path
  // takes all the width to spare, so no empty space stays beside a column that is cut.
  const int available = GetMainWindowOfCompositeControl()->GetClientSize().x;
  const int fixed = m_fitted[kColumnType] + m_fitted[kColumnSize] + m_fitted[kColumnModified];
  const int flexible = available - fixed;
  int name = m_fitted[kColumnName];
  int path = flexible - name;
  if (path < m_fitted[kColumnPath]) {
    // Not room for both whole: the name keeps up to a half, Path the rest, so that every
    // column stays in view; only a window too narrow for a few letters of each scrolls.
    name = std::clamp(flexible / 2, kLeast, std::max(kLeast, m_fitted[kColumnName]));
    path = std::max(kLeast, flexible - name);
  }
  const int widths[kDetailsColumns] = {name, path, m_fitted[kColumnType], m_fitted[kColumnSize],
                                       m_fitted[kColumnModified]};
  for (int c = 0; c < kDetailsColumns; ++c)
    if (GetColumnWidth(c) != widths[c]) SetColumnWidth(c, widths[c]);
}

void CListDetails::Sort(int column, bool ascending) {
  wxBusyCursor wait;
  // Rows are positions: the selection follows its records to their new places.
  std::unordered_set<const output::Record*> selected;
  for (long row = NextSelected(-1); row != -1; row = NextSelected(row)) selected.insert(StoredAt(row));
  const long focused = m_accessible->FocusedRow();
  const output::Record* focusedRecord = focused >= 0 && focused < GetItemCount() ? StoredAt(focused) : nullptr;
  if (!selected.empty()) SetItemState(-1, 0, wxLIST_STATE_SELECTED);

  if (m_store != nullptr) SortRecords(*m_store, m_records, m_types, m_rows, column, ascending);
  m_nSortColumn = column;
  m_bSortAscending = ascending;

  for (std::size_t row = 0; (!selected.empty() || focusedRecord != nullptr) && row < m_rows.size(); ++row) {
    const output::Record* record = m_records[m_rows[row]];
    if (!selected.empty() && selected.count(record) != 0)
      SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (record == focusedRecord) {
      SetItemState(static_cast<long>(row), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
      m_accessible->FocusMoved(static_cast<long>(row));
    }
  }
  UpdateSortArrows();
  // A sort is read from the top: the view goes to the first row, wherever the selection landed.
  if (!m_rows.empty()) EnsureVisible(0);
  Refresh();
}

void CListDetails::UpdateSortArrows() {
  ShowSortIndicator(m_nSortColumn, m_bSortAscending);
  // Where the toolkit's indicator does not reach the system's header (Wine), it is set there.
  platform::ShowHeaderSortArrow(GetHandle(), m_nSortColumn, m_bSortAscending);
  // The sort in force, as the header's state for assistive technologies.
  std::wstring headings;
  for (int c = 0; c < kDetailsColumns; ++c) headings += (c > 0 ? L", " : L"") + res::LoadString(kHeadings[c]);
  const std::wstring sort = L"Sorted by " + res::LoadString(kHeadings[m_nSortColumn]) +
                            (m_bSortAscending ? L", ascending" : L", descending");
  if (wxWindow* header = HeaderWindow()) {
    platform::SetAccessibleName(header->GetHandle(), headings);
    platform::SetAccessibleDescription(header->GetHandle(), sort);
  }
  AnnounceRows();
}

void CListDetails::AnnounceRows() {
  platform::NotifyAccessibleTableChanged(RowsWindow()->GetHandle());
  AnnounceFocus();
}

void CListDetails::AnnounceFocus() { platform::NotifyAccessibleTableFocus(RowsWindow()->GetHandle()); }

wxWindow* CListDetails::RowsWindow() {
#ifndef __WXMSW__
  // The generic list scrolls its rows' window, a child of its own beside the header's.
  if (wxWindow* rows = GetTargetWindow(); rows != nullptr && rows != this) return rows;
#endif
  return this;
}

wxWindow* CListDetails::HeaderWindow() {
  wxWindow* rows = RowsWindow();
  if (rows == this) return nullptr;
  for (wxWindow* child : GetChildren())
    if (child != rows) return child;
  return nullptr;
}

wxString CListDetails::OnGetItemText(long item, long column) const {
  if (item < 0 || static_cast<std::size_t>(item) >= m_rows.size()) return wxString();
  const scan::FileProperty r = RecordAt(item);
  switch (column) {
    case kColumnName: return Shown(r.GetName());
    case kColumnPath: return Shown(r.GetFolder());
    case kColumnType: return Shown(TypeAt(item));
    case kColumnSize: return wxString(scan::SizeText(r.Size));
    case kColumnModified: return wxString(DateText(r.Modified));
    default: return wxString();
  }
}

int CListDetails::OnGetItemImage(long item) const {
  if (item < 0 || static_cast<std::size_t>(item) >= m_rows.size()) return -1;
  return m_iconOfKind[m_types.KindOf(m_rows[static_cast<std::size_t>(item)])];
}

std::vector<std::wstring> CListDetails::SelectedPaths() const {
  std::vector<std::wstring> paths;
  for (long row = NextSelected(-1); row != -1; row = NextSelected(row)) paths.push_back(RecordAt(row).Path);
  return paths;
}

void CListDetails::CopySelectedPaths() {
  const std::vector<std::wstring> paths = SelectedPaths();
  if (paths.empty()) return;
  std::wstring text;
  for (const auto& path : paths) {
    if (!text.empty()) text += L'\n';
    text += path;
  }
  if (m_actionHook) m_actionHook("copy", paths);
  wxLogNull silence;
  if (!wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(wxString(CopiedText(text))));
  wxTheClipboard->Close();
}

void CListDetails::OpenSelected() {
  std::vector<std::wstring> paths = SelectedPaths();
  if (paths.size() > kMostFilesOpened) paths.resize(kMostFilesOpened);
  if (paths.empty()) return;
  if (m_actionHook) return m_actionHook("open", paths);
  // A file without an application is the desktop's to report; the toolkit's box would only repeat it.
  wxLogNull silence;
  for (const auto& path : paths) wxLaunchDefaultApplication(wxString(path));
}

void CListDetails::ShowSelectedInFolder() {
  std::vector<std::wstring> paths = SelectedPaths();
  if (paths.size() > kMostFilesOpened) paths.resize(kMostFilesOpened);
  if (paths.empty()) return;
  if (m_actionHook) return m_actionHook("show", paths);
  if (platform::ShowItemsInFileManager(paths)) return;
  // No file manager answers on the bus: open each folder instead.
  wxLogNull silence;
  std::vector<std::wstring> folders;
  for (const auto& path : paths) {
    std::wstring folder = platform::RemoveFileSpec(path);
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    folders.push_back(folder);
    wxLaunchDefaultApplication(wxString(folder));
  }
}

void CListDetails::OnColumnClick(wxListEvent& event) {
  const int column = event.GetColumn();
  if (column < 0 || column >= kDetailsColumns) return;
  const bool ascending = column != m_nSortColumn ? true : !m_bSortAscending;
  Sort(column, ascending);
  event.Skip();  // the window may want to know as well
}

void CListDetails::OnActivated(wxListEvent&) { ShowSelectedInFolder(); }

void CListDetails::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    if (modifiers == wxMOD_CONTROL) ShowSelectedInFolder();
    else if (modifiers == wxMOD_NONE) OpenSelected();
    return;
  }
  if (modifiers == wxMOD_CONTROL && (key == 'C' || key == WXK_INSERT)) {
    CopySelectedPaths();
    return;
  }
  if (modifiers == wxMOD_CONTROL && key >= '1' && key < '1' + kDetailsColumns) {
    SortByKeyboard(key - '1');
    return;
  }
  if (modifiers == wxMOD_CONTROL && key == 'A') {
    if (GetItemCount() > 0) SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    return;
  }
  event.Skip();
}

void CListDetails::OnContextMenu(wxContextMenuEvent& event) {
  const bool any = GetSelectedItemCount() > 0;
  wxMenu menu;
  menu.Append(wxID_OPEN, "&Open\tEnter");
  menu.Append(ID_SHOW_IN_FOLDER, "Open containing &folder\tCtrl+Enter");
  menu.AppendSeparator();
  menu.Append(wxID_COPY, "&Copy path\tCtrl+C");
  menu.AppendSeparator();
  // Sorting without the mouse; the mark shows the sort in force.
  auto* sortBy = new wxMenu;
  for (int c = 0; c < kDetailsColumns; ++c) {
    sortBy->AppendCheckItem(ID_SORT_FIRST + c, wxString::Format("%s\tCtrl+%d", res::LoadString(kHeadings[c]), c + 1));
    sortBy->Check(ID_SORT_FIRST + c, c == m_nSortColumn);
  }
  menu.AppendSubMenu(sortBy, "&Sort by");
  for (int id : {static_cast<int>(wxID_OPEN), static_cast<int>(ID_SHOW_IN_FOLDER), static_cast<int>(wxID_COPY)})
    menu.Enable(id, any);
  wxPoint at = event.GetPosition();
  at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
  PopupMenu(&menu, at);
}

}  // namespace ui
