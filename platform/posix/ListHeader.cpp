/*
 * Accepts a request for a sort arrow and does nothing.
 */
#include "platform/ListHeader.h"

namespace platform {

void ShowHeaderSortArrow(void*, int, bool) {}

}  // namespace platform
