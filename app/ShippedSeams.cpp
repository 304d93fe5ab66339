#include "app/Seams.h"

namespace app {

void InstallSeams() {}

bool QueryStartupOsVersion(platform::OsVersion& version) { return platform::QueryOsVersion(version); }

// The system's drives, listed by the scan manager when the scan begins.
engine::ScanRoots WindowScanRoots() { return {}; }

// The browser opens the links; the desktop opens and shows the files of the details windows.
ui::WindowActions MainWindowActions() { return {ui::OpenInBrowser, {}, {}}; }

void WatchMainWindow(ui::CMainDlg&) {}

// One fixed braced GUID, chosen for this program.
std::string InstanceName() { return "{7C3E5A19-2B8D-4F60-9E14-A5D2C8B73F06}"; }

}  // namespace app
