// quorvex-ui-demo NAME [options]: opens one skinned dialog and reports on standard output, one
// line per event, so that window tests can drive it and read what happened.
//
// NAME: notsupported | bitmapdlg | controls | result | details | present
// Options: --bitmap ID (bitmapdlg: background bitmap, 0 for none)
//          --link TEXT (the "?" link's address; default none: it notifies the window)
//          --banner-link TEXT (the banner's address; default none)
//          --banner-missing (banner without hover and pressed pictures)
//          --empty (empty label texts and tooltips)
//          --figures (sample figures in the labels, to look at the layout)
//          --count TEXT, --size TEXT (result: the two texts; default "1234 files", "3.50 GB")
//          --results D I M V (result: the banner's byte totals of Documents, Images, Music,
//            Video; without it the banner has no results)
//          --after-other-window (result: the dialog opens once another window took the focus)
//          --browser (result: the banner opens its link in the user's browser as the program
//            does, instead of printing "open ADDRESS")
//          --records N (details: N generated records; default a fixed sample of six, -2 none)
//          --bench (details: time header clicks once painted, report memory, close)
//          --odd-names (details: with the fixed sample, names holding a line break, accents and
//            numbers, to look at how they show and sort)
//          --when-file PATH (present: present the window again once PATH exists)
//
// Lines: "setup", "control NAME X Y W H" then "ready client X Y W H" (screen coordinates) once
// the dialog has painted; the same controls then "at client X Y W H" for each line "where" read
// from standard input,
// "moved X Y", "size W H" (client area after a resize), "click ID", "hyperlink MSG ID visited=V", "banner MSG ID", "open ADDRESS",
// "result N"; result also prints "active" when it is activated, "owner active" / "owner inactive"
// (--after-other-window), "pid N" first (details too) and "texts COUNT|SIZE|TITLE" at the end. details prints
// "columns X W ..." (screen x and width of each column) and "rows width W" (the width the rows have)
// at the start and after each size change, "selected NAME" when a row is selected, "view top ROW
// selected NAME..." after each header click, "extensions N" (distinct extensions
// asked for), "icons N first WxH" (how many of them have an icon, the first one's size), "sorted COL ASC indicator COL ASC rows N
// NAMES..." at the start and after each header click, "layout list X Y W H close X Y W H" (client
// coordinates) after each size change, "action open|show|copy PATHS" and "painted MS" (time from
// construction to the list's first paint with rows). Links never start a browser here: "open" is printed instead.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "res/Artwork.h"
#include "res/StringTable.h"
#include "ui/BitmapButtonEx.h"
#include "ui/BitmapDlg.h"
#include "ui/DetailsDlg.h"
#include "ui/FinishDlg.h"
#include "ui/ListDetails.h"
#include "ui/ScanResultBanner.h"
#include "ui/HyperLink.h"
#include "ui/Links.h"
#include "ui/NotSupportedPlatformDlg.h"
#include "ui/Present.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"
#include "ui/StaticBanner.h"
#include "ui/StaticEx.h"
#include "TargetDemo.h"
#include "ui/testing/ListDetailsProbe.h"

namespace {

struct Options {
  std::string name;
  unsigned bitmap = res::IDB_UNSUPPORTED_BACKGROUND;
  std::wstring link;
  std::wstring bannerLink;
  bool bannerMissing = false;
  bool empty = false;
  bool figures = false;
  std::wstring countText = L"1234 files";
  std::wstring sizeText = L"3.50 GB";
  bool results = false;
  std::int64_t totals[4] = {0, 0, 0, 0};  // Documents, Images, Music, Video
  bool afterOtherWindow = false;
  bool browser = false;
  long records = -1;
  bool bench = false;
  bool oddNames = false;
  std::string trigger;  // present: the file whose appearance makes the window present itself  // details: -1 the fixed sample, -2 no list at all, else that many generated
};

void Say(const std::string& line) { std::cout << line << std::endl; }

// The demo's windows report the links they open instead of starting a browser.
void SayLink(const std::wstring& url) { Say("open " + wxString(url).ToStdString()); }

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
    if (onReady) onReady();
  }
  std::function<void()> onReady;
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
    e.Skip();
  });
  dialog->Bind(EVT_BANNER_CLICKED, [](wxCommandEvent& e) {
    Say("banner " + std::to_string(e.GetInt()) + " " + std::to_string(e.GetId()));
    e.Skip();  // the dialog's own handling follows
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
      if (e.GetId() == ui::kIdCancel) OnCancel();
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
  auto* banner = new ui::CStaticBanner(&d, 1001, wxPoint(14, 120), wxSize(322, 74), SayLink);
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
  AddButton(d, ui::kIdCancel, L"&Close", kClose, wxPoint(245, 481), "close", L"");
  for (int i = 0; i < 4; ++i) {
    auto* hint = new ui::CHyperLink(&d, 1020 + i, o.empty ? L"" : L"?", hints[i], wxDefaultSize, SayLink);
    hint->SetTooltipText(o.empty ? L"" : res::LoadString(res::IDS_DOCUMENTS_PATTERNS + i));
    if (i == 0) hint->SetLinkAddress(o.link);
    else hint->m_crVisited = hint->m_crNormal;
    d.controls.emplace_back(std::string("hint-") + names[i], hint);
  }
  d.FindWindow(1013)->SetFocus();
}

// The scan result dialog with the given texts and results. With --after-other-window an owner
// window comes first ("owner"); the dialog opens once another program has taken the focus from it.
int RunResult(const Options& o) {
  Say("pid " + std::to_string(wxGetProcessId()));
  wxFrame* owner = nullptr;
  if (o.afterOtherWindow) {
    owner = new wxFrame(nullptr, wxID_ANY, "Demo owner", wxPoint(20, 20), wxSize(300, 200));
    bool wasActive = false;
    wxGUIEventLoop loop;
    owner->Bind(wxEVT_ACTIVATE, [&](wxActivateEvent& e) {
      if (e.GetActive()) {
        if (!wasActive) Say("owner active");
        wasActive = true;
      } else if (wasActive && loop.IsRunning()) {
        loop.ScheduleExit();
      }
      e.Skip();
    });
    owner->Show();
    loop.Run();
    Say("owner inactive");
  }
  ui::CFinishDlg dlg(o.countText, o.sizeText, owner, o.browser ? ui::LinkOpener(ui::OpenInBrowser) : SayLink);
  dlg.Banner().SetResults(o.results, o.totals[0], o.totals[1], o.totals[2], o.totals[3]);
  ReportNotices(&dlg);
  Reporter reporter(&dlg, [&]() -> Reporter::Controls {
    return {{"count", dlg.CountLabel()}, {"size", dlg.SizeLabel()}, {"banner", &dlg.Banner()},
            {"close", dlg.CloseButton()}};
  });
  dlg.Bind(wxEVT_ACTIVATE, [](wxActivateEvent& e) {
    if (e.GetActive()) Say("active");
    e.Skip();
  });
  const int result = dlg.ShowModal();
  Say("texts " + dlg.CountLabel()->GetLabel().ToStdString() + "|" + dlg.SizeLabel()->GetLabel().ToStdString() +
      "|" + dlg.GetTitle().ToStdString());
  if (owner != nullptr) owner->Destroy();
  return result;
}

// Records for the details window: a fixed sample that shows the sorting rules, or `count`
// generated ones (folders of a photo library, a few kinds of file) for measuring.
// Kept in a store as a scan keeps them, a batch at a time.
void MakeRecords(long count, output::ScanResults& store, bool oddNames = false) {
  const std::wstring category = L"Images";
  scan::FoundBatch batch;
  auto add = [&](std::wstring path, std::int64_t size, double date, scan::OleDateTime::Status status) {
    scan::FileProperty r;
    r.Path = std::move(path);
    r.Size = size;
    r.Modified = scan::OleDateTime(date, status);
    batch.Add(category, r);
    if (batch.size() == 4096) {
      store.Add(batch);
      batch.clear();
    }
  };
  struct Flush {
    output::ScanResults& store;
    scan::FoundBatch& batch;
    ~Flush() { store.Add(batch); }
  } flush{store, batch};
  const auto valid = scan::OleDateTime::valid;
  if (count < 0) {
    add(L"/data/photos/beach.JPG", 5LL << 30, 43831.5, valid);              // 5 GiB, 2020
    add(L"/data/Photos/Alpha.jpg", 2, -1.25, valid);                        // 1899-12-29 06:00
    add(L"/data/docs/report.pdf", (4LL << 30) + 1, 36526.25, valid);        // 4 GiB + 1, 2000
    add(L"/data/docs/alpha.PDF", 1023, 0, scan::OleDateTime::invalid);
    add(L"/data/music/zulu.mp3", 1536, -1.75, valid);                       // 1899-12-29 18:00
    add(L"/data/music/Mike.mp3", 0, 45000.75, valid);
    if (oddNames) {
      add(L"/data/docs/two\nlines.pdf", 48213, 46150.3, valid);
      add(L"/data/docs/\u00E9mile.pdf", 1246743, 46150.4, valid);
      add(L"/data/docs/file 10.pdf", 2048, 46151.5, valid);
      add(L"/data/docs/file 9.pdf", 4096, 46152.5, valid);
      add(L"/data/docs 10/report 2.pdf", 12, 46153.5, valid);
      add(L"/data/docs 9/report 10.pdf", 13, 46154.5, valid);
    }
    return;
  }
  const wchar_t* kinds[] = {L".jpg", L".JPG", L".png", L".jpeg", L".pdf", L".docx", L".mp3", L".mkv"};
  std::uint64_t seed = 88172645463325252ULL;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (long i = 0; i < count; ++i) {
    const std::uint64_t r = next();
    std::wstring path = L"/home/user/Pictures/" + std::to_wstring(2000 + i / 50000) + L"/album_" +
                        std::to_wstring(i / 40) + L"/IMG_" + std::to_wstring(20000000 + r % 10000000) +
                        kinds[(r >> 24) % 8];
    add(std::move(path), static_cast<std::int64_t>((r >> 8) % (8LL << 30)), 32874.0 + (r >> 40) % 12000 + 0.37,
        (r >> 20) % 100 == 0 ? scan::OleDateTime::invalid : valid);
  }
}

// The details window on generated records; reports the order, the sort indicator, the layout and
// what the list's actions would do.
// Resident and peak resident memory of this process in KiB, from the kernel's status file.
std::string Memory() {
  std::ifstream status("/proc/self/status");
  std::string line, rss = "?", peak = "?";
  while (std::getline(status, line)) {
    std::istringstream in(line);
    std::string key, value;
    in >> key >> value;
    if (key == "VmRSS:") rss = value;
    if (key == "VmHWM:") peak = value;
  }
  return rss + " " + peak;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// --bench: once the list has painted, times header clicks on Size, Name and Path (sort and
// repaint) and reports memory, then closes the window.
void BenchDetails(ui::CDetailsDlg& dlg) {
  ui::CListDetails* list = dlg.FileList();
  Say("memory open " + Memory());
  for (int column : {3, 0, 1, 2, 4}) {
    const auto start = std::chrono::steady_clock::now();
    wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
    click.SetEventObject(list);
    click.m_col = column;
    list->GetEventHandler()->ProcessEvent(click);
    list->Update();
    Say("sort " + std::to_string(column) + " " + std::to_string(MillisecondsSince(start)));
  }
  Say("memory sorted " + Memory());
  dlg.EndModal(ui::kIdCancel);
}

int RunDetails(const Options& o) {
  Say("pid " + std::to_string(wxGetProcessId()));
  output::ScanResults store;
  MakeRecords(o.records, store, o.oddNames);
  const output::RecordList* records = store.Find(L"Images");
  Say("memory records " + Memory());
  // The list's actions are reported instead of carried out.
  auto sayAction = [](const std::string& action, const std::vector<std::wstring>& paths) {
    std::string line = "action " + action;
    for (const auto& p : paths) line += " " + wxString(p).ToStdString();
    Say(line);
  };
  const auto opening = std::chrono::steady_clock::now();
  ui::CDetailsDlg dlg(o.records == -2 ? nullptr : records, nullptr, sayAction);
  ui::CListDetails* list = dlg.FileList();
  auto sorted = [&] {
    std::string line = "sorted " + std::to_string(list->GetSortColumn()) + " " + (list->IsSortAscending() ? "1" : "0") +
                       " indicator " + std::to_string(list->GetSortIndicator()) + " " +
                       (list->IsAscendingSortIndicator() ? "1" : "0") + " rows " + std::to_string(list->GetItemCount());
    for (long i = 0; i < std::min(static_cast<long>(list->GetItemCount()), 8L); ++i) line += " " + list->GetItemText(i, 0).ToStdString();
    Say(line);
  };
  auto columns = [&] {
    std::string line = "columns";
    int x = list->ClientToScreen(wxPoint(0, 0)).x;
    for (int i = 0; i < list->GetColumnCount(); ++i) {
      line += " " + std::to_string(x) + " " + std::to_string(list->GetColumnWidth(i));
      x += list->GetColumnWidth(i);
    }
    Say(line);
    Say("rows width " + std::to_string(list->GetMainWindowOfCompositeControl()->GetClientSize().x));
  };
  auto layout = [&] {
    const wxRect l = list->GetRect(), c = dlg.CloseButton()->GetRect();
    Say("layout list " + Rect(l) + " close " + Rect(c));
    // The columns follow once the list has its new width.
    dlg.CallAfter([&] { dlg.CallAfter(columns); });
  };
  // The first row in view and the selected rows, after a sort.
  auto view = [&] {
    std::string line = "view top " + std::to_string(list->GetTopItem());
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      line += " selected " + list->GetItemText(row, 0).ToStdString();
    Say(line);
  };
  list->Bind(wxEVT_LIST_ITEM_SELECTED, [&](wxListEvent& e) {
    e.Skip();
    Say("selected " + list->GetItemText(e.GetIndex(), 0).ToStdString());
  });
  Reporter reporter(&dlg, [&]() -> Reporter::Controls { return {{"list", list}, {"close", dlg.CloseButton()}}; });
  reporter.onReady = [&] {
    columns();
    Say("extensions " + std::to_string(ui::ListDetailsProbe::ExtensionsAsked(*list)));
    const wxSize icon = ui::ListDetailsProbe::FirstIconSize(*list);
    Say("icons " + std::to_string(ui::ListDetailsProbe::IconsFound(*list)) + " first " +
        std::to_string(icon.x) + "x" + std::to_string(icon.y));
    sorted();
    layout();
  };
  list->Bind(wxEVT_LIST_COL_CLICK, [&](wxListEvent& e) {
    e.Skip();
    dlg.CallAfter(sorted);  // after the list's own handling
    dlg.CallAfter([&] { dlg.CallAfter(view); });
  });
  dlg.Bind(wxEVT_SIZE, [&](wxSizeEvent& e) {
    e.Skip();
    dlg.CallAfter(layout);
  });
  // Measuring: the time from construction to the first paint of the list with its rows.
  bool painted = false;
  list->GetMainWindowOfCompositeControl()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    e.Skip();
    if (painted || list->GetItemCount() == 0) return;
    painted = true;
    dlg.CallAfter([&, opening] {
      Say("painted " + std::to_string(MillisecondsSince(opening)));
      if (o.bench) BenchDetails(dlg);
    });
  });
  return dlg.ShowModal();
}

// A plain window that presents itself again, as the first copy of the program does when a second
// start asks for it: once another program has taken the focus from it and the file `trigger`
// exists (so that the other program can get the user's input first).
int RunPresent(const std::string& trigger) {
  Say("pid " + std::to_string(wxGetProcessId()));
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Demo present", wxPoint(40, 40), wxSize(300, 200));
  wxGUIEventLoop loop;
  wxTimer watch;
  bool wasActive = false, presented = false;
  frame->Bind(wxEVT_ACTIVATE, [&](wxActivateEvent& e) {
    if (e.GetActive()) {
      Say(wasActive ? "active" : "owner active");
      wasActive = true;
    } else if (wasActive && !presented) {
      presented = true;
      Say("inactive");
      watch.Start(50);
    }
    e.Skip();
  });
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!std::filesystem::exists(trigger)) return;
    watch.Stop();
    ui::PresentWindow(frame);
    Say("presented");
  });
  frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { loop.ScheduleExit(0); });
  frame->Show();
  loop.Run();
  frame->Destroy();
  return 0;
}

int Run(const Options& o) {
  int result = 0;
  if (o.name == "notsupported") {
    ui::CNotSupportedPlatformDlg dlg;
    Reporter reporter(&dlg, [&]() -> Reporter::Controls {
      return {{"continue", dlg.ContinueButton()}, {"cancel", dlg.CancelButton()}};
    });
    result = dlg.ShowModal();
  } else if (o.name == "result") {
    result = RunResult(o);
  } else if (o.name == "details") {
    result = RunDetails(o);
  } else if (o.name == "target") {
    result = demo::RunTarget();
  } else if (o.name == "present") {
    result = RunPresent(o.trigger);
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
      else if (a == "--count" && hasValue) m_options.countText = wxString::FromUTF8(args[++i]).ToStdWstring();
      else if (a == "--size" && hasValue) m_options.sizeText = wxString::FromUTF8(args[++i]).ToStdWstring();
      else if (a == "--results" && i + 4 < args.size()) {
        m_options.results = true;
        for (auto& total : m_options.totals) total = std::stoll(args[++i]);
      }
      else if (a == "--after-other-window") m_options.afterOtherWindow = true;
      else if (a == "--browser") m_options.browser = true;
      else if (a == "--records" && hasValue) m_options.records = std::stol(args[++i]);
      else if (a == "--bench") m_options.bench = true;
      else if (a == "--odd-names") m_options.oddNames = true;
      else if (a == "--when-file" && hasValue) m_options.trigger = args[++i];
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
