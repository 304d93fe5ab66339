#pragma once
// What Accessible.cpp and AccessibleTable.cpp give a window's MSAA object: the window is
// subclassed once, and answers WM_GETOBJECT with an object of ours that says these and asks the
// system's own object of the window for the rest.
#include <windows.h>
#include <oleacc.h>

#include <memory>
#include <string>

#include "platform/Accessible.h"
#include "platform/AccessibleTable.h"

namespace platform::win32 {

// IAccessible's interface id. MinGW's oleacc import library resolves IID_IAccessible to an
// import thunk's code, not to the id: the header's own declaration of the id is used.
inline const GUID& kIAccessible = __uuidof(IAccessible);

struct AccessibleFacts {
  HWND window = nullptr;  // null once the window is gone
  bool hasName = false, hasDescription = false, hasRole = false, busy = false;
  std::wstring name, description;
  AccessibleRole role = AccessibleRole::Label;
  AccessibleTableModel* table = nullptr;
};

// The facts of `window`, subclassing it on the first call; nullptr for a null or dead window.
std::shared_ptr<AccessibleFacts> FactsOf(HWND window);
// The facts of `window` if it was ever given any.
std::shared_ptr<AccessibleFacts> KnownFactsOf(HWND window);

}  // namespace platform::win32
