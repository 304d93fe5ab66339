#include "platform/ListHeader.h"

#include <windows.h>
#include <commctrl.h>

namespace platform {

void ShowHeaderSortArrow(void* list, int column, bool ascending) {
  if (list == nullptr) return;
  // The list view's LVM_SETCOLUMN passes only its own format bits on to the header (Wine's drops
  // the sort bits), so the arrow is set on the header items themselves.
  const HWND header = reinterpret_cast<HWND>(::SendMessageW(static_cast<HWND>(list), LVM_GETHEADER, 0, 0));
  if (header == nullptr) return;
  const int count = static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    int format = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) format |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    if (format == item.fmt) continue;
    item.fmt = format;
    ::SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

}  // namespace platform
