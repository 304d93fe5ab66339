// What a reader learns of our windows through MSAA: the role, name, description and busy state
// given through platform/Accessible.h, and a list's rows through platform/AccessibleTable.h, read
// back as a reader reads them (AccessibleObjectFromWindow).
#include "platform/Accessible.h"
#include "platform/AccessibleTable.h"

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Desktop.h"

namespace {

// IID_IAccessible of MinGW's import library is not the id (platform/win32/AccessibleWindow.h).
const GUID& kIAccessible = __uuidof(IAccessible);

// Joins the test's thread to a COM apartment for one scope. The tests declare it before their
// windows and release each object inside the same scope, so CoUninitialize runs after the last COM
// call.
struct Com {
  Com() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { ::CoUninitialize(); }
};

// A parent window and a child control in it, as the program's skinned controls are.
struct Windows {
  // The parent is created without WS_VISIBLE and stays hidden. The child's caption differs from
  // the names the tests set, so a name read back as expected cannot be the window text.
  Windows() {
    parent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    child = ::CreateWindowExW(0, L"STATIC", L"&Start", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, parent, nullptr, nullptr, nullptr);
  }
  // Destroying a parent destroys its children too, so the child needs no call of its own.
  ~Windows() { ::DestroyWindow(parent); }
  HWND parent, child;
};

// Fetches the client area's object by the route a reader takes. The caller owns the returned
// reference and must Release it; null means the system gave no object. OBJID_CLIENT is a negative
// LONG and the parameter a DWORD, hence the cast.
IAccessible* ObjectOf(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                          reinterpret_cast<void**>(&object))))
    return nullptr;
  return object;
}

// MSAA names a child by a VT_I4 variant: CHILDID_SELF (0) is the object itself, and simple
// children count from 1, so row 0 of a model is child 2 - 1 = 1.
VARIANT Child(long id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible* object, long id = CHILDID_SELF) {
  BSTR text = nullptr;
  const HRESULT result = (object->*get)(Child(id), &text);
  std::wstring out = SUCCEEDED(result) && text != nullptr ? std::wstring(text, ::SysStringLen(text)) : L"<none>";
  ::SysFreeString(text);
  return out;
}
std::wstring Name(IAccessible* o, long id = CHILDID_SELF) { return Text(&IAccessible::get_accName, o, id); }
std::wstring Description(IAccessible* o, long id = CHILDID_SELF) { return Text(&IAccessible::get_accDescription, o, id); }

// The number counterpart of Text. It gives -1 when the getter fails or answers with another type,
// such as a role given as a string. No role constant used here is -1, and -1 has every bit set, so
// an expectation that a state bit is clear cannot pass on a failed read.
long Long(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object, long id = CHILDID_SELF) {
  VARIANT out;
  ::VariantInit(&out);
  const HRESULT result = (object->*get)(Child(id), &out);
  const long value = SUCCEEDED(result) && out.vt == VT_I4 ? out.lVal : -1;
  ::VariantClear(&out);
  return value;
}
long Role(IAccessible* o, long id = CHILDID_SELF) { return Long(&IAccessible::get_accRole, o, id); }
long State(IAccessible* o, long id = CHILDID_SELF) { return Long(&IAccessible::get_accState, o, id); }

// Cuts each wide character to one byte so that gtest prints readable text. This holds for ASCII,
// which is what the expected strings here are.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(AccessibleOnWindows, RoleNameDescriptionAndBusyAreWhatTheProgramSays) {
  SKIP_WITHOUT_WINDOWS();
  Com com;
  Windows w;
  const struct {
    platform::AccessibleRole role;
    long expected;
  } roles[] = {
      {platform::AccessibleRole::PushButton, ROLE_SYSTEM_PUSHBUTTON}, {platform::AccessibleRole::Link, ROLE_SYSTEM_LINK},
      {platform::AccessibleRole::Label, ROLE_SYSTEM_STATICTEXT},      {platform::AccessibleRole::ProgressBar, ROLE_SYSTEM_PROGRESSBAR},
      {platform::AccessibleRole::Table, ROLE_SYSTEM_TABLE},           {platform::AccessibleRole::ColumnHeader, ROLE_SYSTEM_COLUMNHEADER},
  };
  for (const auto& r : roles) {
    platform::SetAccessibleRole(w.child, r.role);
    // The object is fetched anew for each role, after the role is set, and released before the
    // next round.
    IAccessible* object = ObjectOf(w.child);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Role(object), r.expected);
    object->Release();
  }
  platform::SetAccessibleRole(w.child, platform::AccessibleRole::PushButton);
  platform::SetAccessibleName(w.child, L"Documents: get details");
  platform::SetAccessibleDescription(w.child, L"Get Details");
  IAccessible* object = ObjectOf(w.child);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Narrow(Name(object)), "Documents: get details");
  EXPECT_EQ(Narrow(Description(object)), "Get Details");
  EXPECT_EQ(State(object) & STATE_SYSTEM_BUSY, 0);
  platform::SetAccessibleBusy(w.child, true);
  EXPECT_NE(State(object) & STATE_SYSTEM_BUSY, 0) << "an object a reader holds sees the change";
  platform::SetAccessibleBusy(w.child, false);
  EXPECT_EQ(State(object) & STATE_SYSTEM_BUSY, 0);
  // Renamed: the new name, not the first.
  platform::SetAccessibleName(w.child, L"Pause");
  EXPECT_EQ(Narrow(Name(object)), "Pause");
  // What we do not say is the system's answer: the parent is the window's.
  IDispatch* parent = nullptr;
  EXPECT_EQ(object->get_accParent(&parent), S_OK);
  EXPECT_NE(parent, nullptr);
  if (parent != nullptr) parent->Release();
  object->Release();
}

// A small model whose public fields the tests change between reads. Accessible objects read it
// through the pointer given to SetAccessibleTable, so it must outlive that registration; the tests
// end the registration by passing null.
class Rows final : public platform::AccessibleTableModel {
 public:
  std::vector<std::vector<std::wstring>> cells = {
      {L"alpha.pdf", L"C:\\b\\", L"10 B"}, {L"zeta.doc", L"C:\\", L"2.93 KB"}, {L"photo.png", L"C:\\", L"700 B"}};
  // These are row indexes from 0, while readers see child ids from 1: row 1 is child 2. With
  // shownUpTo at 1, rows 0 and 1 are on screen and row 2 is not.
  int focused = 1, selected = 1, shownUpTo = 1;
  bool focus = true;

  int RowCount() const override { return static_cast<int>(cells.size()); }
  int ColumnCount() const override { return 3; }
  std::wstring Heading(int c) const override { return c == 0 ? L"Name" : c == 1 ? L"Path" : L"Size"; }
  std::wstring CellText(int r, int c) const override { return cells.at(r).at(c); }
  int SortColumn() const override { return 0; }
  bool SortAscending() const override { return true; }
  int FocusedRow() const override { return focused; }
  bool HasFocus() const override { return focus; }
  bool IsRowSelected(int r) const override { return r == selected; }
  bool IsRowShown(int r) const override { return r <= shownUpTo; }
  // Cells are 50 wide and 20 high, starting at (100, 200). Row 1 has its cells at x 100, 150 and
  // 200, all at y 220. A row outside the model gives false and leaves b untouched.
  bool CellBounds(int r, int c, Bounds& b) const override {
    if (r < 0 || r >= RowCount()) return false;
    b = {100 + 50 * c, 200 + 20 * r, 50, 20};
    return true;
  }
  std::wstring TableName() const override { return std::to_wstring(cells.size()) + L" files, sorted by Name, ascending"; }
  std::wstring TableDescription() const override { return L"Row " + std::to_wstring(focused + 1); }
};

TEST(AccessibleOnWindows, AListIsATableOfRowsNamedByTheirCells) {
  SKIP_WITHOUT_WINDOWS();
  Com com;
  Windows w;
  Rows rows;
  platform::SetAccessibleTable(w.child, &rows);
  IAccessible* object = ObjectOf(w.child);
  ASSERT_NE(object, nullptr);
  // No role was set on this window: the table role comes with the model.
  EXPECT_EQ(Role(object), ROLE_SYSTEM_TABLE);
  EXPECT_EQ(Narrow(Name(object)), "3 files, sorted by Name, ascending");
  EXPECT_EQ(Narrow(Description(object)), "Row 2");
  long count = -1;
  EXPECT_EQ(object->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  const char* names[] = {"alpha.pdf", "zeta.doc", "photo.png"};
  // The first column is the row's name; the others become its description, each as "heading:
  // text", joined by commas.
  const char* descriptions[] = {"Path: C:\\b\\, Size: 10 B", "Path: C:\\, Size: 2.93 KB", "Path: C:\\, Size: 700 B"};
  for (long id = 1; id <= 3; ++id) {
    SCOPED_TRACE(id);
    // Starts as a non-null value so that the check below proves the call itself cleared the
    // pointer.
    IDispatch* child = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(object->get_accChild(Child(id), &child), S_FALSE) << "rows are simple children";
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(Role(object, id), ROLE_SYSTEM_ROW);
    EXPECT_EQ(Narrow(Name(object, id)), names[id - 1]);
    EXPECT_EQ(Narrow(Description(object, id)), descriptions[id - 1]);
    const long state = State(object, id);
    EXPECT_EQ((state & STATE_SYSTEM_SELECTED) != 0, id == 2);
    EXPECT_EQ((state & STATE_SYSTEM_FOCUSED) != 0, id == 2);
    EXPECT_EQ((state & STATE_SYSTEM_OFFSCREEN) != 0, id == 3);
    EXPECT_NE(state & STATE_SYSTEM_SELECTABLE, 0);
    long x = 0, y = 0, cx = 0, cy = 0;
    EXPECT_EQ(object->accLocation(&x, &y, &cx, &cy, Child(id)), S_OK);
    // Child 2 is row 1: y is 200 + 20 * 1 = 220, and the width is three cells of 50, so 150.
    EXPECT_EQ(std::vector<long>({x, y, cx, cy}), std::vector<long>({100, 200 + 20 * (id - 1), 150, 20}))
        << "a row spans its cells";
  }
  // Past the rows: no such child.
  EXPECT_EQ(Role(object, 4), -1);
  EXPECT_EQ(Narrow(Name(object, 4)), "<none>");

  VARIANT focus;
  ::VariantInit(&focus);
  EXPECT_EQ(object->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, 2);
  // Changed with no notification in between: focus and state are asked of the model at the time of
  // the call.
  rows.focus = false;
  EXPECT_EQ(object->get_accFocus(&focus), S_FALSE);
  EXPECT_EQ(State(object, 2) & STATE_SYSTEM_FOCUSED, 0) << "without the keyboard no row is focused";

  // A new order: the same object answers with the rows as they show now.
  std::swap(rows.cells[0], rows.cells[1]);
  // The swap gave zeta, alpha, photo; dropping the last leaves zeta and alpha, so child 1 is now
  // zeta.doc and the count in the table's name falls to 2.
  rows.cells.pop_back();
  platform::NotifyAccessibleTableChanged(w.child);
  EXPECT_EQ(object->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Narrow(Name(object, 1)), "zeta.doc");
  EXPECT_EQ(Narrow(Name(object)), "2 files, sorted by Name, ascending");

  // Taken back (the list closes): no rows, not the list's memory.
  platform::SetAccessibleTable(w.child, nullptr);
  // The object is still held and must keep answering, now without the model behind it.
  EXPECT_NE(Role(object), ROLE_SYSTEM_TABLE);
  EXPECT_EQ(Role(object, 1), -1);
  object->Release();
}

// The focus and selection events a reader hears, as the system hands them out.
struct HeardEvent {
  DWORD event;
  HWND window;
  LONG object, child;
  // Compares every field, so comparing whole vectors checks the order of events and that there are
  // no extra ones.
  bool operator==(const HeardEvent&) const = default;
};
// A WinEvent callback has no parameter for caller data, hence a global. Out-of-context callbacks
// run on the thread that set the hook, here the test's own, so no lock is needed.
std::vector<HeardEvent> g_heard;
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  g_heard.push_back({event, window, object, child});
}

// Out-of-context events arrive as messages of this thread: handled until `count` have come (or
// long after they should have).
void HearUntil(std::size_t count) {
  // The wait below lasts at most 50 ms at a time, so the deadline is looked at again even when no
  // message comes. Running out of time is not reported here; the caller's comparison of g_heard
  // shows it.
  const ULONGLONG deadline = ::GetTickCount64() + 60000;
  while (g_heard.size() < count && ::GetTickCount64() < deadline) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

TEST(AccessibleOnWindows, TheKeyboardsRowIsAnnouncedAsTheFocusedChild) {
  SKIP_WITHOUT_WINDOWS();
  Com com;
  Windows w;
  Rows rows;
  platform::SetAccessibleTable(w.child, &rows);
  // Emptied before the hook is set, since the list outlives a single test.
  g_heard.clear();
  // The range is inclusive and its two constants are neighbours, so just focus and selection
  // events come through, and just from this process; thread 0 means all its threads.
  HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, Hear,
                                         ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // Without the keyboard nothing is said; with it, the row (child 2) gets the focus and, being
  // selected, is the selection; then row 1, not selected, only the focus.
  rows.focus = false;
  // An event wrongly sent here would stand first in g_heard and break the comparison below.
  platform::NotifyAccessibleTableFocus(w.child);
  rows.focus = true;
  platform::NotifyAccessibleTableFocus(w.child);
  // Only the focus moves: selected stays 1, so row 0 is announced as child 1 with no selection
  // event. The total is 2 + 1 = 3 events.
  rows.focused = 0;
  platform::NotifyAccessibleTableFocus(w.child);
  // Must run before the hook is removed, as the callbacks are delivered while this thread handles
  // its messages.
  HearUntil(3);
  ::UnhookWinEvent(hook);
  const LONG client = OBJID_CLIENT;
  EXPECT_EQ(g_heard, (std::vector<HeardEvent>{{EVENT_OBJECT_FOCUS, w.child, client, 2},
                                              {EVENT_OBJECT_SELECTION, w.child, client, 2},
                                              {EVENT_OBJECT_FOCUS, w.child, client, 1}}));
  platform::SetAccessibleTable(w.child, nullptr);
}

TEST(AccessibleOnWindows, AnObjectKeptAfterItsWindowIsGoneAnswersThatItIsGone) {
  SKIP_WITHOUT_WINDOWS();
  Com com;
  IAccessible* object = nullptr;
  {
    // The inner scope destroys the windows while COM and the reference to the object live on.
    Windows w;
    platform::SetAccessibleName(w.child, L"Close");
    object = ObjectOf(w.child);
    ASSERT_NE(object, nullptr);
    // Shows that the object did answer, so the failure after the scope comes from the window's
    // end.
    EXPECT_EQ(Narrow(Name(object)), "Close");
  }
  BSTR name = nullptr;
  EXPECT_FALSE(SUCCEEDED(object->get_accName(Child(CHILDID_SELF), &name)));
  ::SysFreeString(name);
  // The reference is still ours after the window is gone, and is given back before com closes the
  // apartment.
  object->Release();
}

}  // namespace
