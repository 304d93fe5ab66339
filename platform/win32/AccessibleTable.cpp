#include "platform/AccessibleTable.h"

namespace platform {

void SetAccessibleTable(void*, AccessibleTableModel*) {}
void NotifyAccessibleTableChanged(void*) {}
void NotifyAccessibleTableFocus(void*) {}

}  // namespace platform
