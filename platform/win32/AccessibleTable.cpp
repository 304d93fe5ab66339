#include "platform/AccessibleTable.h"

#include <windows.h>
#include <oleacc.h>

#include "platform/win32/AccessibleWindow.h"

// The rows are the simple children of the window's object (child id = row + 1, as the system's
// own lists number their items), asked of the list each time (Accessible.cpp).
namespace platform {

void SetAccessibleTable(void* widget, AccessibleTableModel* model) {
  HWND window = static_cast<HWND>(widget);
  auto facts = model != nullptr ? win32::FactsOf(window) : win32::KnownFactsOf(window);
  if (facts == nullptr || facts->table == model) return;
  facts->table = model;
  ::NotifyWinEvent(EVENT_OBJECT_REORDER, window, OBJID_CLIENT, CHILDID_SELF);
}

void NotifyAccessibleTableChanged(void* widget) {
  HWND window = static_cast<HWND>(widget);
  auto facts = win32::KnownFactsOf(window);
  if (facts == nullptr || facts->table == nullptr) return;
  ::NotifyWinEvent(EVENT_OBJECT_REORDER, window, OBJID_CLIENT, CHILDID_SELF);
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

void NotifyAccessibleTableFocus(void* widget) {
  HWND window = static_cast<HWND>(widget);
  auto facts = win32::KnownFactsOf(window);
  if (facts == nullptr || facts->table == nullptr || !facts->table->HasFocus()) return;
  const int row = facts->table->FocusedRow();
  const LONG child = row >= 0 ? row + 1 : CHILDID_SELF;
  ::NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, child);
  if (row >= 0 && facts->table->IsRowSelected(row))
    ::NotifyWinEvent(EVENT_OBJECT_SELECTION, window, OBJID_CLIENT, child);
}

}  // namespace platform
