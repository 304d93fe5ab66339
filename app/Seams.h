#pragma once
// Link-time seams of the window program. The shipped program links ShippedSeams.cpp, which asks
// the system; the end-to-end test build links its own definitions, which take the folders to scan,
// the system version and where opened links go from the test. The shipped program therefore has no such setting at all.
#include <string>

#include "engine/ScanRoots.h"
#include "platform/OsVersion.h"
#include "ui/MainDlg.h"

namespace app {

// Runs first thing in main, before any other start-up step.
void InstallSeams();
// The system version that the start-up checks.
bool QueryStartupOsVersion(platform::OsVersion& version);
// The name of the single-instance guard.
std::string InstanceName();
// What the main window's Start scans.
engine::ScanRoots WindowScanRoots();
// What the main window's links and details windows do with what the user picks.
ui::WindowActions MainWindowActions();
// Runs once the main window is set up, before it is first shown.
void WatchMainWindow(ui::CMainDlg& window);

}  // namespace app
