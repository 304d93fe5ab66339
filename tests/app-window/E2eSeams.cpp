// The seams of the end-to-end test build of the window program (see app/Seams.h). The test
// chooses through the environment:
//   QUORVEX_E2E_ROOTS     folders scanned as the fixed drives, one per line
//   QUORVEX_E2E_GATE      a file: drives whose folder name ends in ".gated" wait, before they
//                         start, until it exists (also when the scan is stopped meanwhile)
//   QUORVEX_E2E_KERNEL    the system version the start-up sees, "major.minor"
//   QUORVEX_E2E_INSTANCE  the single-instance name, so tests never meet a real copy
//   QUORVEX_E2E_LINKS     a file that opened links are appended to, instead of a browser
//   QUORVEX_E2E_CLICK_AT_END  a file: once it exists, the window's thread opens the gate and
//                         waits until the engine has ended, then clicks Start / Pause while the
//                         finish notice still waits for it (the narrowest gap there is)
//   QUORVEX_E2E_ENGINE_BUSY   "1": the engine seems busy from the start, so it refuses to start
//   QUORVEX_E2E_OBSERVE_MS    how often the window's state is looked at (default 50 ms)
//   QUORVEX_E2E_LISTS_GATE    a file: the list files of a scan are written once it exists
// and reads on standard output, one line per change, what the main window shows:
//   state start=TEXT:ENABLED stop=E details=EEEE bar=SHOWN:RUNNING focus=ID labels=L0|...|L9
//   finish COUNT|SIZE       (the result dialog is open)
//   details open            (another modal window, the details window, is open)
//   no dialog               (the last of those has closed)
//   clicked at the end      (QUORVEX_E2E_CLICK_AT_END has clicked)
//   lists written           (the list files of a scan have been written, or could not be)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "app/Seams.h"
#include "engine/ChosenFolders.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scan/ScanEvents.h"
#include "ui/ActivityBar.h"
#include "ui/BitmapButtonEx.h"
#include "ui/FinishDlg.h"
#include "ui/Links.h"
#include "ui/MainDlg.h"
#include "ui/StaticEx.h"

namespace app {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The test's folders answer for their volumes as the system does, except that a gated root waits
// for the test before its scan.
class GatedVolumes final : public platform::IDriveList {
 public:
  std::vector<platform::Drive> Drives() override { return {}; }
  std::wstring FileSystemName(const platform::Drive& drive) override {
    const std::string gate = Env("QUORVEX_E2E_GATE");
    if (!gate.empty() && drive.root.ends_with(L".gated")) {
      while (!Exists(gate))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return platform::SystemDriveList().FileSystemName(drive);
  }
};

// The folders the window scans, scanned as chosen folders; none: the system's drives.
bool g_rootsGiven = false;
std::vector<platform::Drive> g_roots;
GatedVolumes g_volumes;

std::string Utf8(const wxString& text) { return platform::ToUtf8(text.ToStdWstring()); }

// A hidden child of the main window: it goes away with the window, and so does its timer. It
// finds the window's controls by their ids, as a user's tool would.
class Observer : public wxWindow {
 public:
  explicit Observer(ui::CMainDlg& window) : wxWindow(&window, wxID_ANY, wxPoint(0, 0), wxSize(0, 0)), m_main(window), m_timer(this) {
    Hide();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Report(); });
    const int every = std::atoi(Env("QUORVEX_E2E_OBSERVE_MS").c_str());
    m_timer.Start(every > 0 ? every : 50);
  }
  bool AcceptsFocus() const override { return false; }

 private:
  void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }

  // The main window's control with window id `id`, of type T. A control that is missing, or of
  // another type, ends the program: what it reported would mean nothing.
  template <typename T = wxWindow>
  T& Control(int id) const {
    auto* control = dynamic_cast<T*>(m_main.FindWindow(id));
    if (control == nullptr) {
      std::fprintf(stderr, "quorvex-e2e: the main window has no such control with id %d\n", id);
      std::abort();
    }
    return *control;
  }

  void Report() {
    using ui::CMainDlg;
    ClickAtTheEnd();
    std::ostringstream state;
    auto& start = Control<ui::CBitmapButtonEx>(CMainDlg::IDC_START);
    state << "state start=" << Utf8(start.GetLabel()) << ":" << start.IsEnabled()
          << " stop=" << Control<ui::CBitmapButtonEx>(CMainDlg::IDC_STOP).IsEnabled() << " details=";
    for (int i = 0; i < 4; ++i) state << Control<ui::CBitmapButtonEx>(CMainDlg::IDC_DETAILS_DOCUMENTS + i).IsEnabled();
    auto& bar = Control<ui::CActivityBar>(CMainDlg::IDC_PROGRESS);
    state << " bar=" << bar.IsShown() << ":" << bar.IsRunning();
    wxWindow* focus = wxWindow::FindFocus();
    state << " focus=" << (focus != nullptr ? focus->GetId() : 0) << " labels=";
    for (int i = 0; i < 10; ++i)
      state << (i ? "|" : "") << Utf8(Control<ui::CStaticEx>(CMainDlg::IDC_DOCUMENTS_COUNT + i).GetLabel());
    if (state.str() != m_lastState) Say(m_lastState = state.str());

    std::string dialogs;
    for (wxWindow* top : wxTopLevelWindows) {
      if (!top->IsShown()) continue;
      if (auto* finish = dynamic_cast<ui::CFinishDlg*>(top))
        dialogs += "finish " + Utf8(finish->CountLabel()->GetLabel()) + "|" + Utf8(finish->SizeLabel()->GetLabel());
      else if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog != nullptr && dialog != &m_main && dialog->IsModal())
        dialogs += "details open";
    }
    if (dialogs != m_lastDialogs) {
      m_lastDialogs = dialogs;
      Say(dialogs.empty() ? "no dialog" : dialogs);
    }
  }

  // Holds the window's thread from before the scan's last drive is let go until the engine is
  // idle: its finish notice is then queued behind this handler, and the click comes first.
  void ClickAtTheEnd() {
    const std::string arm = Env("QUORVEX_E2E_CLICK_AT_END");
    if (m_clicked || arm.empty() || !Exists(arm)) return;
    m_clicked = true;
    std::ofstream(Env("QUORVEX_E2E_GATE")).close();
    while (!scan::IsIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto& start = Control<ui::CBitmapButtonEx>(ui::CMainDlg::IDC_START);
    wxCommandEvent click(wxEVT_BUTTON, ui::CMainDlg::IDC_START);
    click.SetEventObject(&start);
    start.HandleWindowEvent(click);
    Say("clicked at the end");
  }

  ui::CMainDlg& m_main;
  bool m_clicked = false;
  wxTimer m_timer;
  std::string m_lastState;
  std::string m_lastDialogs;
};

}  // namespace

void InstallSeams() {
  if (Env("QUORVEX_E2E_ENGINE_BUSY") == "1") scan::EnumFinished.Reset();
  const std::string roots = Env("QUORVEX_E2E_ROOTS");
  if (!roots.empty()) {
    std::vector<platform::Drive> drives;
    std::istringstream lines(roots);
    for (std::string root; std::getline(lines, root);) {
      if (root.empty()) continue;
      drives.push_back(platform::DriveForFolder(platform::FromFsBytes(root)));
    }
    g_roots = std::move(drives);
    g_rootsGiven = true;
  }
}

ui::WindowActions MainWindowActions() {
  ui::WindowActions actions{ui::OpenInBrowser, {}, {}};
  const std::string links = Env("QUORVEX_E2E_LINKS");
  if (!links.empty())
    actions.openLink = [links](const std::wstring& address) {
      std::ofstream(links, std::ios::app) << platform::ToUtf8(address) << "\n";
    };
  actions.writeLists = [gate = Env("QUORVEX_E2E_LISTS_GATE")](const std::function<void()>& write) {
    if (!gate.empty())
      while (!Exists(gate)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write();
    // From the writer's thread: one whole line, as every line here is written.
    std::fputs("lists written\n", stdout);
    std::fflush(stdout);
  };
  return actions;
}

engine::ScanRoots WindowScanRoots() {
  if (!g_rootsGiven) return {};
  engine::ScanRoots roots = engine::ChosenFolderRoots(g_roots);
  roots.volumes = &g_volumes;
  return roots;
}

bool QueryStartupOsVersion(platform::OsVersion& version) {
  const std::string kernel = Env("QUORVEX_E2E_KERNEL");
  if (kernel.empty()) return platform::QueryOsVersion(version);
  return platform::ParseOsRelease(kernel, version);
}

std::string InstanceName() {
  const std::string name = Env("QUORVEX_E2E_INSTANCE");
  return name.empty() ? "{7C3E5A19-2B8D-4F60-9E14-A5D2C8B73F06}" : name;
}

void WatchMainWindow(ui::CMainDlg& window) { new Observer(window); }

}  // namespace app
