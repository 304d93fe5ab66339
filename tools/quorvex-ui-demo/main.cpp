// quorvex-ui-demo NAME [options]: opens one skinned dialog and reports on standard output, one
// line per event, so that window tests can drive it and read what happened.
//
// NAME: notsupported | bitmapdlg | controls | result | details
// Options: --bitmap ID (bitmapdlg: background bitmap, 0 for none)
//          --link TEXT (the "?" link's address; default none: it notifies the window)
//          --banner-link TEXT (the banner's address; default none)
//          --banner-missing (banner without hover and pressed pictures)
//          --empty (empty label texts and tooltips)
//          --figures (sample figures in the labels, to look at the layout)
//
// Lines: "setup", "control NAME X Y W H" then "ready client X Y W H" (screen coordinates) once
// the dialog has painted; the same controls then "at client X Y W H" for each line "where" read
// from standard input,
// "moved X Y", "size W H" (client area after a resize), "click ID", "hyperlink MSG ID visited=V", "banner MSG ID", "open ADDRESS",
// "result N". Links never start a browser here: "open" is printed instead.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "res/Artwork.h"
#include "res/StringTable.h"
#include "ui/BitmapButtonEx.h"
#include "ui/BitmapDlg.h"
#include "ui/HyperLink.h"
#include "ui/Links.h"
#include "ui/NotSupportedPlatformDlg.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"
#include "ui/StaticBanner.h"
#include "ui/StaticEx.h"

namespace {

struct Options {
  std::string name;
  unsigned bitmap = res::IDB_UNSUPPORTED_BACKGROUND;
  std::wstring link;
  std::wstring bannerLink;
  bool bannerMissing = false;
  bool empty = false;
  bool figures = false;
};

void Say(const std::string& line) { std::cout << line << std::endl; }

std::string Rect(const wxRect& r) {
  return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height);
}

// Reports a dialog's geometry once it has painted, on every "where" read from standard input
// (the test asks once the window manager is done with the window: positions come from the X
// server at that moment), and every move after the first report.
class Reporter {
 public:
  using Controls = std::vector<std::pair<std::string, wxWindow*>>;
  Reporter(wxDialog* dialog, std::function<Controls()> controls)
      : m_dialog(dialog), m_controls(std::move(controls)) {
    Current() = this;
    dialog->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      if (!m_painted) {
        m_painted = true;
        m_dialog->CallAfter([this] { Report("ready client "); });
      }
      e.Skip();
    });
    dialog->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      if (m_ready) {
        const wxSize c = m_dialog->GetClientSize();
        Say("size " + std::to_string(c.x) + " " + std::to_string(c.y));
      }
      e.Skip();
    });
    dialog->Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
      if (m_ready) {
        const wxPoint p = m_dialog->ClientToScreen(wxPoint(0, 0));
        Say("moved " + std::to_string(p.x) + " " + std::to_string(p.y));
      }
      e.Skip();
    });
  }
  ~Reporter() { Current() = nullptr; }
  // The controls, then `label` and the client area.
  void Report(const std::string& label) {
    for (auto& [name, window] : m_controls()) {
      Say("control " + name + " " + Rect(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetSize())));
    }
    const wxPoint origin = m_dialog->ClientToScreen(wxPoint(0, 0));
    Say(label + Rect(wxRect(origin, m_dialog->GetClientSize())));
    m_ready = true;
  }
  // The reporter of the dialog on screen, for the "where" requests.
  static Reporter*& Current() {
    static Reporter* current = nullptr;
    return current;
  }

 private:
  wxDialog* m_dialog;
  std::function<Controls()> m_controls;
  bool m_ready = false;
  bool m_painted = false;
};

void ReportNotices(wxWindow* dialog) {
  dialog->Bind(EVT_HYPERLINK_CLICKED, [](wxCommandEvent& e) {
    auto* link = dynamic_cast<ui::CHyperLink*>(e.GetEventObject());
    Say("hyperlink " + std::to_string(e.GetInt()) + " " + std::to_string(e.GetId()) +
        " visited=" + std::to_string(link != nullptr && link->IsVisited() ? 1 : 0));
  });
  dialog->Bind(EVT_BANNER_CLICKED, [](wxCommandEvent& e) {
    Say("banner " + std::to_string(e.GetInt()) + " " + std::to_string(e.GetId()));
  });
}

// A skinned dialog whose controls are laid out by a function given at construction.
class DemoDlg : public ui::CBitmapDlg {
 public:
  DemoDlg(const ui::DialogTemplate& t, unsigned bitmap, std::function<void(DemoDlg&)> setup)
      : CBitmapDlg(t, bitmap, nullptr), m_setup(std::move(setup)) {
    ReportNotices(this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      Say("click " + std::to_string(e.GetId()));
      if (e.GetId() == ui::IDCANCEL) OnCancel();
    });
  }
  std::vector<std::pair<std::string, wxWindow*>> controls;

 protected:
  void SetupControls() override {
    Say(std::string("setup initialized=") + (IsInitialized() ? "1" : "0"));
    if (m_setup) m_setup(*this);
  }

 private:
  std::function<void(DemoDlg&)> m_setup;
};

ui::CBitmapButtonEx* AddButton(DemoDlg& d, int id, const wchar_t* text, const unsigned faces[4],
                               wxPoint pos, const std::string& name, const std::wstring& tip) {
  auto* b = new ui::CBitmapButtonEx(&d, id, text);
  b->LoadBitmaps(faces[0], faces[1], faces[2], faces[3]);
  b->SizeToContent();
  b->Move(pos);
  b->SetTooltipText(tip);
  d.controls.emplace_back(name, b);
  return b;
}

const unsigned kClose[4] = {res::IDB_CLOSE_NORMAL, res::IDB_CLOSE_PRESSED, res::IDB_CLOSE_FOCUS,
                            res::IDB_CLOSE_DISABLED};

// The main window's layout: labels, hints, banner, details buttons and Start / Stop / Close.
void SetupMainLayout(DemoDlg& d, const Options& o) {
  const std::wstring dash = o.empty ? L"" : res::LoadString(res::IDS_DASH);
  const int rows[5] = {222, 271, 320, 369, 421};
  const char* names[5] = {"documents", "images", "music", "video", "total"};
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 2; ++k) {
      static const wchar_t* sample[10] = {L"1234", L"3.50 GB", L"20417", L"48.72 GB", L"3051",
                                          L"17.09 GB", L"212", L"96.41 GB", L"24914", L"165.72 GB"};
      auto* label = new ui::CStaticEx(&d, 1002 + i * 2 + k, o.figures ? sample[i * 2 + k] : dash);
      label->SetLabelFont(L"MS Shell Dlg");
      label->Move(200, rows[i] + 18 * k);
      d.controls.emplace_back(std::string(names[i]) + (k ? "-size" : "-count"), label);
    }
  }
  auto* banner = new ui::CStaticBanner(&d, 1001, wxPoint(14, 120), wxSize(322, 74));
  if (o.bannerMissing) banner->SetBannerBitmaps(res::IDB_BANNER_NORMAL, 9999, 9998);
  else banner->SetBannerBitmaps(res::IDB_BANNER_NORMAL, res::IDB_BANNER_HOVER, res::IDB_BANNER_PRESSED);
  banner->SetTooltipText(o.empty ? L"" : res::LoadString(res::IDS_APP_TITLE));
  banner->SetLinkAddress(o.bannerLink);
  d.controls.emplace_back("banner", banner);
  const unsigned start[4] = {res::IDB_START_NORMAL, res::IDB_START_PRESSED, res::IDB_START_FOCUS,
                             res::IDB_START_DISABLED};
  const unsigned stop[4] = {res::IDB_STOP_NORMAL, res::IDB_STOP_PRESSED, res::IDB_STOP_FOCUS,
                            res::IDB_STOP_DISABLED};
  const unsigned details[4] = {res::IDB_DETAILS_NORMAL, res::IDB_DETAILS_PRESSED, res::IDB_DETAILS_FOCUS,
                               res::IDB_DETAILS_DISABLED};
  const wxPoint hints[4] = {{136, 222}, {111, 272}, {100, 320}, {100, 369}};
  for (int i = 0; i < 4; ++i) {
    auto* b = AddButton(d, 1015 + i, L"", details, wxPoint(304, rows[i] - 3),
                        std::string("details-") + names[i],
                        o.empty ? L"" : res::LoadString(res::IDS_GET_DETAILS));
    if (i >= 2) b->Disable();  // both looks on one screen: two enabled, two disabled
  }
  AddButton(d, 1013, L"&Start", start, wxPoint(18, 481), "start", L"");
  AddButton(d, 1014, L"S&top", stop, wxPoint(106, 481), "stop", L"")->Disable();
  AddButton(d, ui::IDCANCEL, L"&Close", kClose, wxPoint(245, 481), "close", L"");
  for (int i = 0; i < 4; ++i) {
    auto* hint = new ui::CHyperLink(&d, 1020 + i, o.empty ? L"" : L"?", hints[i]);
    hint->SetTooltipText(o.empty ? L"" : res::LoadString(res::IDS_DOCUMENTS_PATTERNS + i));
    if (i == 0) hint->SetLinkAddress(o.link);
    else hint->m_crVisited = hint->m_crNormal;
    d.controls.emplace_back(std::string("hint-") + names[i], hint);
  }
  d.FindWindow(1013)->SetFocus();
}

// The scan result dialog's layout.
void SetupResultLayout(DemoDlg& d, const Options& o) {
  auto* count = new ui::CStaticEx(&d, 1010, o.empty ? L"" : L"1234 files");
  auto* size = new ui::CStaticEx(&d, 1011, o.empty ? L"" : L"3.50 GB");
  count->SetLabelFont(L"MS Shell Dlg");
  size->SetLabelFont(L"MS Shell Dlg");
  count->Move(130, 83);
  size->Move(130, 102);
  auto* banner = new ui::CStaticBanner(&d, 1001, wxPoint(49, 200), wxSize(317, 70));
  banner->SetBannerBitmaps(res::IDB_RESULT_BANNER_NORMAL, res::IDB_RESULT_BANNER_HOVER,
                           res::IDB_RESULT_BANNER_PRESSED);
  banner->SetTooltipText(res::LoadString(res::IDS_APP_TITLE));
  banner->SetLinkAddress(o.bannerLink);
  const wxSize client = d.GetClientSize();
  auto* close = AddButton(d, ui::IDCANCEL, L"&Close", kClose, wxPoint(0, 0), "close", L"");
  close->Move(client.x - close->GetSize().x - 15, client.y - close->GetSize().y - 12);
  close->SetFocus();
  d.controls.emplace_back("count", count);
  d.controls.emplace_back("size", size);
  d.controls.emplace_back("banner", banner);
}

int Run(const Options& o) {
  ui::SetLinkOpener([](const std::wstring& url) { Say("open " + wxString(url).ToStdString()); });
  int result = 0;
  if (o.name == "notsupported") {
    ui::CNotSupportedPlatformDlg dlg;
    Reporter reporter(&dlg, [&]() -> Reporter::Controls {
      return {{"continue", dlg.ContinueButton()}, {"cancel", dlg.CancelButton()}};
    });
    result = dlg.ShowModal();
  } else {
    std::function<void(DemoDlg&)> setup;
    ui::DialogTemplate t{900, wxSize(200, 120), ui::DialogFrame::None};
    unsigned bitmap = o.bitmap;
    if (o.name == "bitmapdlg") {
      if (bitmap == 0) t.frame = ui::DialogFrame::Sizing;
      setup = [&](DemoDlg& d) {
        auto* label = new ui::CStaticEx(&d, 1010, o.empty ? L"" : L"Drag me", wxPoint(20, 60));
        label->SetLabelFont(L"MS Shell Dlg");
        d.controls.emplace_back("label", label);
      };
    } else if (o.name == "controls" || o.name == "main") {
      t = {102, wxSize(233, 398), ui::DialogFrame::Border};
      bitmap = res::IDB_MAIN_BACKGROUND;
      setup = [&](DemoDlg& d) { SetupMainLayout(d, o); };
    } else if (o.name == "result") {
      t = {168, wxSize(316, 183), ui::DialogFrame::None};
      bitmap = res::IDB_RESULT_BACKGROUND;
      setup = [&](DemoDlg& d) { SetupResultLayout(d, o); };
    } else if (o.name == "details") {
      t = {169, wxSize(400, 220), ui::DialogFrame::Sizing};
      bitmap = 0;
      setup = [&](DemoDlg& d) {
        d.SetBackgroundColour(ui::kWindowBlue);
        const wxSize client = d.GetClientSize();
        auto* close = AddButton(d, ui::IDCANCEL, L"&Close", kClose, wxPoint(0, 0), "close", L"");
        // As the details window does: the button follows every size change.
        auto place = [&d, close] {
          const wxSize c = d.GetClientSize();
          close->Move(c.x - close->GetSize().x - 5, c.y - close->GetSize().y - 10);
        };
        place();
        d.Bind(wxEVT_SIZE, [place](wxSizeEvent& e) {
          place();
          e.Skip();
        });
      };
    } else {
      std::cerr << "unknown dialog: " << o.name << "\n";
      return 2;
    }
    DemoDlg dlg(t, bitmap, setup);
    dlg.SetTitle(wxString(res::LoadString(res::IDS_WINDOW_TITLE)));
    Reporter reporter(&dlg, [&] { return dlg.controls; });
    result = dlg.ShowModal();
  }
  Say("result " + std::to_string(result));
  return result;
}

}  // namespace

class DemoApp : public wxApp {
 public:
  bool OnInit() override {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].ToStdString());
    if (args.empty()) {
      std::cerr << "usage: quorvex-ui-demo notsupported|bitmapdlg|controls|result|details [options]\n";
      m_status = 2;
      return false;
    }
    m_options.name = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      const bool hasValue = i + 1 < args.size();
      if (a == "--bitmap" && hasValue) m_options.bitmap = static_cast<unsigned>(std::stoul(args[++i]));
      else if (a == "--link" && hasValue) m_options.link = wxString(args[++i]).ToStdWstring();
      else if (a == "--banner-link" && hasValue) m_options.bannerLink = wxString(args[++i]).ToStdWstring();
      else if (a == "--banner-missing") m_options.bannerMissing = true;
      else if (a == "--empty") m_options.empty = true;
      else if (a == "--figures") m_options.figures = true;
      else {
        std::cerr << "unknown option: " << a << "\n";
        m_status = 2;
        return false;
      }
    }
    // "where" on standard input asks for the geometry again, answered on the window's thread.
    std::thread([] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (line != "where") continue;
        wxTheApp->CallAfter([] {
          if (Reporter* r = Reporter::Current()) r->Report("at client ");
        });
      }
    }).detach();
    return true;
  }
  // The dialog's own modal loop is the only loop; the exit status is the dialog's result.
  int OnRun() override { return Run(m_options); }
  int OnExit() override { return m_status; }

 private:
  int m_status = 0;
  Options m_options;
};

wxIMPLEMENT_APP(DemoApp);
