#include "platform/TypeIcon.h"

namespace platform {

// Not yet read from the shell (SHGetFileInfoW): the details list shows its rows without icons.
IconPixels TypeIconOfExtension(std::wstring_view, int) { return {}; }

}  // namespace platform
