// The window program: start-up, the main window's modal run, and the way out.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "app/CommandLine.h"
#include "app/Seams.h"
#include "app/SingleInstance.h"
#include "log/Log.h"
#include "log/Setup.h"
#include "output/ScanOutput.h"
#include "platform/Display.h"
#include "platform/Module.h"
#include "platform/OsVersion.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/Settings.h"
#include "engine/EnumMgr.h"
#include "ui/MainDlg.h"
#include "ui/NotSupportedPlatformDlg.h"

namespace app {

namespace {
// Below this version the program warns first and goes on only if the user agrees. 5.1 is Windows
// XP, the oldest system the program was made for. On Linux the platform answers with the kernel's
// release, and 5.1 is also the first kernel with io_uring: an older one runs the program without
// its batched reads, so the same warning fits.
constexpr std::uint32_t kOldestMajor = 5;
constexpr std::uint32_t kOldestMinor = 1;
constexpr int kContinue = ui::CNotSupportedPlatformDlg::IDC_CONTINUE;

std::vector<std::wstring> Arguments(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::FromFsBytes(argv[i]));
  return args;
}
}  // namespace

class CQuorvexApp : public wxApp {
 public:
  CQuorvexApp() {
    // The window class that the desktop entry names (StartupWMClass); the toolkit takes it from
    // the application's name.
    SetAppName(QUORVEX_APP_ID);
    SetClassName(QUORVEX_APP_ID);
  }
  // The toolkit's own command-line parsing would refuse arguments that the program ignores.
  bool OnInit() override { return true; }
  // The start-up runs instead of an application loop: the main window's modal loop is the
  // program's only one.
  int OnRun() override;

 private:
  void InitInstance();
};

void CQuorvexApp::InitInstance() {
  CScannerCommandLineInfo cmdInfo;
  ParseCommandLine(Arguments(argc, argv), cmdInfo);
  if (cmdInfo.m_bDebug) {
    std::wstring name(platform::FindFileName(platform::ModuleFileName(nullptr)));
    qlog::ConfigureLog(output::ProgramFolder(true), name + L".log", 0x200000, 1, L"full", true);
  }

  platform::OsVersion version;
  QueryStartupOsVersion(version);
  LOG_DEBUG(L"OS Major Version = " << version.major << L"; OS Minor Version = " << version.minor);
  if (version.major < kOldestMajor || (version.major == kOldestMajor && version.minor < kOldestMinor)) {
    ui::CNotSupportedPlatformDlg warning;
    const int result = warning.ShowModal();
    LOG_DEBUG(L"Message about unsupported platform was shown. The user "
              << (result == kContinue ? L"agreed to continue" : L"didn't agree and close the Scanner"));
    if (result != kContinue) return;
  }

  ui::CMainDlg dialog(
      nullptr,
      [](ui::CMainDlg& window) {
        PublishMainWindow(&window);
        WatchMainWindow(window);
      },
      MainWindowActions());
  dialog.SetScanRoots(WindowScanRoots);
  SetTopWindow(&dialog);
  dialog.ShowModal();
  PublishMainWindow(nullptr);
  SetTopWindow(nullptr);
}

int CQuorvexApp::OnRun() {
  InitInstance();
  // No loop runs any more, so nothing can block a manager thread that is finishing: its last
  // record is written whole before the log goes away.
  engine::WaitManagerThreads();
  CloseSingleInstance();
  return 0;
}

}  // namespace app

int main(int argc, char** argv) {
  using namespace app;
  switch (FindEarlyAnswer(Arguments(argc, argv))) {
    case EarlyAnswer::Help: std::fputs(HelpText().c_str(), stdout); return 0;
    case EarlyAnswer::Version: std::fputs(VersionText().c_str(), stdout); return 0;
    case EarlyAnswer::None: break;
  }
  InstallSeams();
  if (!EnsureSingleInstance()) return 0;

  if (!platform::OpenDisplay(argc, argv, QUORVEX_APP_ID_NARROW)) {
    std::fputs("quorvex: no display to open a window on (neither X11 nor Wayland is reachable; "
               "is DISPLAY set?); quorvex-scan scans without a window\n",
               stderr);
    CloseSingleInstance();
    return 1;
  }
  wxApp::SetInstance(new CQuorvexApp);
  return wxEntry(argc, argv);
}
