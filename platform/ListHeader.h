#pragma once
// The sort arrow in the header of the system's own report list, where the window toolkit's way
// of setting it does not reach the header. The list is named by the toolkit's native handle
// (wxWindow::GetHandle()), passed as an opaque pointer; a null handle is ignored.

namespace platform {

// Shows the header's sort arrow on `column` (up for an ascending sort, down for a descending
// one) and on no other column; -1 removes it. Windows: the header control's own arrow
// (HDF_SORTUP / HDF_SORTDOWN), which every version of its list shows, Wine's too. Linux: nothing,
// the toolkit's list draws its header itself.
void ShowHeaderSortArrow(void* list, int column, bool ascending);

}  // namespace platform
