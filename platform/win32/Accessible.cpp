/*
 * Keeps what the program says about a window in one shared AccessibleFacts and lets screen readers
 * ask for it over MSAA. A setter gets the facts from FactsOf, which subclasses the window on first
 * use, writes them and, for all but the role, raises a WinEvent. A reader then sends WM_GETOBJECT,
 * and AnswerForWindow hands it a WindowAccessible wrapped around the system's object. That object
 * reads the shared facts on each call, so a later change shows without a new object. The window's
 * destruction clears the window and table pointers, after which objects still held by readers
 * mostly answer RPC_E_DISCONNECTED. Nothing here locks the facts.
 */
#include "platform/Accessible.h"

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <string>
#include <unordered_map>

#include "platform/win32/AccessibleWindow.h"

// The Windows build's window library is built without its accessibility layer, so the system's
// own object of a child window answers for it (its window text as its name: for the skinned
// buttons their mnemonic label). Each window we say something about is subclassed and answers
// WM_GETOBJECT with an object of ours: our role, name, description, busy state and, for a list,
// its rows (AccessibleTable.h); everything else (where it is, its parent, its keyboard shortcut)
// is the system object's answer.
namespace platform {

namespace win32 {
namespace {
// Together with AnswerForWindow this identifies the subclass, so removing it must pass the same id
// as setting it.
constexpr UINT_PTR kSubclassId = 0x51564143;  // one subclass of ours per window

long RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::Link: return ROLE_SYSTEM_LINK;
    case AccessibleRole::Label: return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::ProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
    case AccessibleRole::Table: return ROLE_SYSTEM_TABLE;
    case AccessibleRole::ColumnHeader: return ROLE_SYSTEM_COLUMNHEADER;
  }
  // A value outside the enumeration ends here as a plain client area.
  return ROLE_SYSTEM_CLIENT;
}

// The length is passed along, so the text needs no terminator. Empty text still gives a non-null
// BSTR, so callers can take null to mean out of memory. The reader that receives the string frees
// it.
BSTR Copy(const std::wstring& text) { return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Methods sort the child id into three cases: the window itself (CHILDID_SELF), a row of the
// table, or anything else. With a table set, most refuse the third case with E_INVALIDARG, because
// the system's object knows nothing of our rows; without one they pass it on.
class WindowAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to `system`: there is no AddRef here, and the destructor
  // releases it.
  WindowAccessible(std::shared_ptr<AccessibleFacts> facts, IAccessible* system)
      : m_facts(std::move(facts)), m_system(system) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three
    // ids.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // Other interfaces of the system's object (IEnumVARIANT, IOleWindow) stay its own.
    return m_system->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_references)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken from the decrement's own result. Reading m_references afterwards could
    // touch an object that another thread's Release has already deleted.
    const LONG left = ::InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: readers use the interface's own methods.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_system->get_accParent(parent); }

  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    if (!Live()) return RPC_E_DISCONNECTED;
    // The count also sets the valid child ids: 1 up to RowCount().
    if (Table() != nullptr) {
      *count = Table()->RowCount();
      return S_OK;
    }
    return m_system->get_accChildCount(count);
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!Live()) return RPC_E_DISCONNECTED;
    // S_FALSE with a null object tells the reader that the row has no object of its own and is to
    // be asked about here, by its id.
    if (Table() != nullptr) return RowOf(child) >= 0 ? S_FALSE : E_INVALIDARG;  // rows are simple children
    return m_system->get_accChild(child, out);
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (!Live()) return RPC_E_DISCONNECTED;
    if (IsSelf(child)) {
      // A table's own name goes before one set with SetAccessibleName; the system's answer comes
      // last.
      if (Table() != nullptr) return (*name = Copy(Table()->TableName())) != nullptr ? S_OK : E_OUTOFMEMORY;
      if (m_facts->hasName) return (*name = Copy(m_facts->name)) != nullptr ? S_OK : E_OUTOFMEMORY;
      return m_system->get_accName(child, name);
    }
    // A row is named by its first cell, as the system's own lists name their items.
    const int row = RowOf(child);
    // RowOf gives -1 both for an id out of range and when there is no table; only in the second
    // case may the system's object be asked.
    if (row < 0) return Table() != nullptr ? E_INVALIDARG : m_system->get_accName(child, name);
    return (*name = Copy(Table()->CellText(row, 0))) != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (!Live()) return RPC_E_DISCONNECTED;
    if (RowOf(child) >= 0) return S_FALSE;
    return m_system->get_accValue(child, value);
  }

  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (description == nullptr) return E_POINTER;
    *description = nullptr;
    if (!Live()) return RPC_E_DISCONNECTED;
    if (IsSelf(child)) {
      if (Table() != nullptr) return (*description = Copy(Table()->TableDescription())) != nullptr ? S_OK : E_OUTOFMEMORY;
      if (m_facts->hasDescription) return (*description = Copy(m_facts->description)) != nullptr ? S_OK : E_OUTOFMEMORY;
      return m_system->get_accDescription(child, description);
    }
    // The other cells, heading by heading, as the system's own report lists describe an item;
    // the sort column's heading says the direction.
    const int row = RowOf(child);
    if (row < 0) return Table() != nullptr ? E_INVALIDARG : m_system->get_accDescription(child, description);
    std::wstring text;
    AccessibleTableModel* table = Table();
    // Starts at 1 because cell 0 is already the row's name. Headings "Size" and "Type" with cells
    // "12" and "txt" give "Size: 12, Type: txt"; a table of one column gives an empty description.
    for (int c = 1; c < table->ColumnCount(); ++c) {
      if (!text.empty()) text += L", ";
      text += table->Heading(c) + L": " + table->CellText(row, c);
    }
    return (*description = Copy(text)) != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    ::VariantInit(role);
    if (!Live()) return RPC_E_DISCONNECTED;
    // A table is reported as a table even if another role was set. With neither, the window itself
    // falls through to the system's answer below.
    if (IsSelf(child) && (Table() != nullptr || m_facts->hasRole)) {
      role->vt = VT_I4;
      role->lVal = Table() != nullptr ? ROLE_SYSTEM_TABLE : RoleOf(m_facts->role);
      return S_OK;
    }
    if (RowOf(child) >= 0) {
      role->vt = VT_I4;
      role->lVal = ROLE_SYSTEM_ROW;
      return S_OK;
    }
    if (Table() != nullptr) return E_INVALIDARG;
    return m_system->get_accRole(child, role);
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    ::VariantInit(state);
    if (!Live()) return RPC_E_DISCONNECTED;
    const int row = RowOf(child);
    if (row >= 0) {
      AccessibleTableModel* table = Table();
      long bits = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
      if (table->IsRowSelected(row)) bits |= STATE_SYSTEM_SELECTED;
      // FocusedRow alone is not enough: while the keyboard is elsewhere, the list may still
      // remember a row, and that row must not be announced as focused.
      if (table->HasFocus() && table->FocusedRow() == row) bits |= STATE_SYSTEM_FOCUSED;
      if (!table->IsRowShown(row)) bits |= STATE_SYSTEM_OFFSCREEN;
      state->vt = VT_I4;
      state->lVal = bits;
      return S_OK;
    }
    if (!IsSelf(child)) return Table() != nullptr ? E_INVALIDARG : m_system->get_accState(child, state);
    const HRESULT result = m_system->get_accState(child, state);
    // Busy is added to the system's bits, so its own states (disabled, focused and so on) stay.
    // The type is checked first because lVal holds bits only for VT_I4.
    if (SUCCEEDED(result) && state->vt == VT_I4 && m_facts->busy) state->lVal |= STATE_SYSTEM_BUSY;
    return result;
  }

  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    // No Live() check is needed to protect the model: once the window is gone RowOf gives -1, and
    // the system's object is asked.
    if (RowOf(child) >= 0) return Empty(help);
    return m_system->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (RowOf(child) >= 0) return S_FALSE;
    return m_system->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (RowOf(child) >= 0) return Empty(shortcut);
    return m_system->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (RowOf(child) >= 0) return Empty(action);
    return m_system->get_accDefaultAction(child, action);
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    ::VariantInit(focus);
    if (!Live()) return RPC_E_DISCONNECTED;
    if (AccessibleTableModel* table = Table()) {
      if (!table->HasFocus()) return S_FALSE;
      focus->vt = VT_I4;
      // Rows count from 0 and child ids from 1, so focused row 4 is reported as 5. A focused list
      // without a focused row reports itself.
      focus->lVal = table->FocusedRow() >= 0 ? table->FocusedRow() + 1 : CHILDID_SELF;
      return S_OK;
    }
    return m_system->get_accFocus(focus);
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    ::VariantInit(selection);
    if (!Live()) return RPC_E_DISCONNECTED;
    if (AccessibleTableModel* table = Table()) {
      // The focused row when it is selected: a count of a million selected rows is not walked.
      const int row = table->FocusedRow();
      // Also the answer when other rows are selected but the focused one is not.
      if (row < 0 || !table->IsRowSelected(row)) return S_FALSE;
      selection->vt = VT_I4;
      selection->lVal = row + 1;
      return S_OK;
    }
    return m_system->get_accSelection(selection);
  }

  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (RowOf(child) >= 0) return E_NOTIMPL;
    return m_system->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    const int row = RowOf(child);
    if (row < 0) return m_system->accLocation(left, top, width, height, child);
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    // The row spans its first cell to its last.
    AccessibleTableModel* table = Table();
    AccessibleTableModel::Bounds first, last;
    // Both ends are needed before anything is written, so on S_FALSE the caller's values are
    // untouched. A first cell at x 10 and a last one at x 200, 50 wide, give a width of 200 + 50 -
    // 10 = 240.
    if (!table->CellBounds(row, 0, first) || !table->CellBounds(row, table->ColumnCount() - 1, last)) return S_FALSE;
    *left = first.x;
    *top = first.y;
    *width = last.x + last.width - first.x;
    *height = first.height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (RowOf(start) >= 0) return E_NOTIMPL;
    return m_system->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return m_system->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (RowOf(child) >= 0) return E_NOTIMPL;
    return m_system->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that the object can only live on the heap and end through Release.
  ~WindowAccessible() { m_system->Release(); }

  bool Live() const { return m_facts->window != nullptr; }
  // Null when the window is gone as well as when no model is set, so a non-null result needs no
  // further Live() check.
  AccessibleTableModel* Table() const { return Live() ? m_facts->table : nullptr; }
  static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  // The row of a child id (1 for the first row), -1 when it names none.
  int RowOf(const VARIANT& child) const {
    // The range is checked against the present row count on each call, since a reader may hold an
    // id from before the list shrank. With 3 rows, ids 1 to 3 give 0 to 2, while 0 and 4 give -1.
    // CHILDID_SELF is 0 and so gives -1 too: test IsSelf before treating -1 as a bad id.
    AccessibleTableModel* table = Table();
    if (table == nullptr || child.vt != VT_I4 || child.lVal < 1 || child.lVal > table->RowCount()) return -1;
    return static_cast<int>(child.lVal - 1);
  }
  // The answer for a text that a row does not have: a null string and S_FALSE, which still counts
  // as success.
  static HRESULT Empty(BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    return S_FALSE;
  }

  // Starts at 1 for the creator, which must release it once it has passed the object on.
  LONG m_references = 1;
  // Shared with the subclass and Known(), and kept alive by this object after both have let go.
  std::shared_ptr<AccessibleFacts> m_facts;
  // One owned reference, never null: AnswerForWindow checks it before constructing.
  IAccessible* m_system;
};

// The windows we answer for, and what we say of each. The windows are the window thread's, and so
// is this table; the system's GetWindowSubclass is not exported by name, so the table is ours.
std::unordered_map<HWND, std::shared_ptr<AccessibleFacts>>& Known() {
  static std::unordered_map<HWND, std::shared_ptr<AccessibleFacts>> windows;
  return windows;
}

// `data` points to a shared_ptr on the heap that belongs to the subclass; FactsOf makes it and
// WM_NCDESTROY deletes it.
LRESULT CALLBACK AnswerForWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* facts = reinterpret_cast<std::shared_ptr<AccessibleFacts>*>(data);
  // Only the low 32 bits are compared. OBJID_CLIENT is -4, and in a 64-bit process lParam may
  // carry it as 0xFFFFFFFC or sign-extended; both become -4 as LONG.
  if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
    IAccessible* system = nullptr;
    // If the system gives no object, the message goes on to DefSubclassProc, and the window
    // answers as if it had not been subclassed.
    if (SUCCEEDED(::CreateStdAccessibleObject(window, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&system))) &&
        system != nullptr) {
      auto* ours = new WindowAccessible(*facts, system);
      const LRESULT result = ::LresultFromObject(kIAccessible, wParam, ours);
      // LresultFromObject takes the references it needs, so the creator's is given back here.
      ours->Release();
      return result;
    }
  }
  // The last message a window gets. The facts are cleared through `facts` before it is deleted,
  // and the call after this block uses only the message's own arguments.
  if (message == WM_NCDESTROY) {
    (*facts)->window = nullptr;
    (*facts)->table = nullptr;
    ::RemoveWindowSubclass(window, AnswerForWindow, kSubclassId);
    // Windows reuses handles: an entry left behind would give a later window these facts, and
    // FactsOf would then not subclass it.
    Known().erase(window);
    delete facts;
  }
  return ::DefSubclassProc(window, message, wParam, lParam);
}
}  // namespace

// Never subclasses, so it suits callers that have nothing to say about a window not yet known.
std::shared_ptr<AccessibleFacts> KnownFactsOf(HWND window) {
  auto found = Known().find(window);
  return found != Known().end() ? found->second : nullptr;
}

std::shared_ptr<AccessibleFacts> FactsOf(HWND window) {
  if (window == nullptr || !::IsWindow(window)) return nullptr;
  if (auto known = KnownFactsOf(window)) return known;
  // Subclass data is a single pointer-sized value, so the shared_ptr itself goes on the heap and
  // keeps its count there.
  auto* facts = new std::shared_ptr<AccessibleFacts>(std::make_shared<AccessibleFacts>());
  (*facts)->window = window;
  // The window is entered in Known() only after this succeeds. Otherwise later calls would find
  // facts that no subclass answers with. Subclassing fails from a thread other than the window's.
  if (!::SetWindowSubclass(window, AnswerForWindow, kSubclassId, reinterpret_cast<DWORD_PTR>(facts))) {
    delete facts;
    return nullptr;
  }
  Known()[window] = *facts;
  return *facts;
}
}  // namespace win32

namespace {
HWND WindowOf(void* widget) { return static_cast<HWND>(widget); }
// Call it after the facts are written: a reader may ask for the new value as soon as it hears the
// event.
void Tell(HWND window, DWORD event) { ::NotifyWinEvent(event, window, OBJID_CLIENT, CHILDID_SELF); }
}  // namespace

// Raises no event; readers see the role when they next ask.
void SetAccessibleRole(void* widget, AccessibleRole role) {
  auto facts = win32::FactsOf(WindowOf(widget));
  if (facts == nullptr) return;
  facts->hasRole = true;
  facts->role = role;
}

void SetAccessibleName(void* widget, const std::wstring& name) {
  auto facts = win32::FactsOf(WindowOf(widget));
  // hasName is tested along with the text because the stored name starts empty: a first call with
  // an empty name must still replace the system's name. Repeating a name raises no event, so
  // readers do not announce it again.
  if (facts == nullptr || (facts->hasName && facts->name == name)) return;
  facts->hasName = true;
  facts->name = name;
  Tell(WindowOf(widget), EVENT_OBJECT_NAMECHANGE);
}

void SetAccessibleDescription(void* widget, const std::wstring& description) {
  auto facts = win32::FactsOf(WindowOf(widget));
  if (facts == nullptr || (facts->hasDescription && facts->description == description)) return;
  facts->hasDescription = true;
  facts->description = description;
  Tell(WindowOf(widget), EVENT_OBJECT_DESCRIPTIONCHANGE);
}

void SetAccessibleBusy(void* widget, bool busy) {
  auto facts = win32::FactsOf(WindowOf(widget));
  // Busy starts as false, so a first call with false raises no event, though FactsOf has
  // subclassed the window by then.
  if (facts == nullptr || facts->busy == busy) return;
  facts->busy = busy;
  Tell(WindowOf(widget), EVENT_OBJECT_STATECHANGE);
}

// A missing value, or one that is not a DWORD, counts as no scaling.
double TextScale() {
  DWORD percent = 0, size = sizeof(percent);
  if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor",
                     RRF_RT_REG_DWORD, nullptr, &percent, &size) != ERROR_SUCCESS)
    return 1;
  // 150 gives 1.5; 100 or less gives 1, so text is never made smaller.
  return percent > 100 ? percent / 100.0 : 1;
}

}  // namespace platform
