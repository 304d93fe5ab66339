#include "platform/Accessible.h"

// The Windows build's window library is built without its accessibility layer, and the system's
// default proxy of a child window takes the window text as its name, which for the skinned
// buttons is their mnemonic label: the controls keep that.
namespace platform {

void SetAccessibleRole(void*, AccessibleRole) {}
void SetAccessibleName(void*, const std::wstring&) {}
void SetAccessibleDescription(void*, const std::wstring&) {}
void SetAccessibleBusy(void*, bool) {}

}  // namespace platform
