#include "ui/MainDlg.h"

#include <wx/utils.h>

#include "log/Log.h"
#include "platform/Environment.h"
#include "platform/Locale.h"
#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"
#include "res/Artwork.h"
#include "res/StringTable.h"
#include "engine/EnumMgr.h"
#include "scan/ScanEvents.h"
#include "scan/SizeText.h"
#include "ui/ActivityBar.h"
#include "ui/BitmapButtonEx.h"
#include "ui/DetailsDlg.h"
#include "ui/FinishDlg.h"
#include "ui/HyperLink.h"
#include "ui/ScanResultBanner.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"
#include "ui/StaticEx.h"
#include "ui/TopLevel.h"
#include "ui/WindowTarget.h"

namespace ui {

namespace {

const DialogTemplate kTemplate{102, wxSize(233, 345), DialogFrame::Border};

constexpr unsigned kCategoryNames[4] = {res::IDS_DOCUMENTS, res::IDS_IMAGES, res::IDS_MUSIC,
                                        res::IDS_VIDEO};
constexpr unsigned kPatterns[4] = {res::IDS_DOCUMENTS_PATTERNS, res::IDS_IMAGES_PATTERNS,
                                   res::IDS_MUSIC_PATTERNS, res::IDS_VIDEO_PATTERNS};
// The figures: count then size for each category, then the totals; all at x = 200.
constexpr int kLabelY[10] = {222, 240, 271, 289, 320, 338, 369, 387, 421, 439};
const wxPoint kHintAt[4] = {{136, 222}, {111, 272}, {100, 320}, {100, 369}};
constexpr int kDetailsY[4] = {219, 268, 317, 366};
const wchar_t* const kDetailsRecords[4] = {
    L"The user requiested details about found documents.",
    L"The user requiested details about found images.",
    L"The user requiested details about found music.",
    L"The user requiested details about found video.",
};
constexpr int kMarqueeInterval = 20;

// What a person reads: the digits grouped as the user's locale groups them.
wxString CountText(std::int64_t count) { return wxString(platform::GroupDigits(count)); }

bool DebugRecordsEnabled() { return qlog::LogThreshold() <= qlog::kLevelDebug; }

}  // namespace

CMainDlg::CMainDlg(wxWindow* parent, std::function<void(CMainDlg&)> onInitialized, WindowActions actions)
    : CBitmapDlg(kTemplate, res::IDB_MAIN_BACKGROUND, parent),
      m_onInitialized(std::move(onInitialized)),
      m_actions(std::move(actions)) {
  MakeApplicationWindow(this);
  // Created in tab order: the details buttons, Start, Stop, Close. Start has the focus at first,
  // as the details buttons start disabled.
  for (int i = 0; i < 4; ++i) m_details[i] = new CBitmapButtonEx(this, IDC_DETAILS_DOCUMENTS + i);
  m_start = new CBitmapButtonEx(this, IDC_START, wxString(res::LoadString(res::IDS_START)));
  m_stop = new CBitmapButtonEx(this, IDC_STOP, L"S&top");
  m_close = new CBitmapButtonEx(this, kIdCancel, L"&Close");
  m_banner = new CScanResultBanner(this, IDC_BANNER, wxDefaultPosition,
                                   DialogUnitsToPixels(wxSize(215, 46)), m_actions.openLink);
  for (int i = 0; i < 10; ++i) m_labels[i] = new CStaticEx(this, IDC_DOCUMENTS_COUNT + i);
  m_progress = new CActivityBar(this, IDC_PROGRESS, wxDefaultPosition, DialogUnitsToPixels(wxSize(208, 6)));
  m_progress->Hide();
  for (int i = 0; i < 4; ++i)
    m_hints[i] = new CHyperLink(this, IDC_HINT_DOCUMENTS + i, L"?", wxDefaultPosition, wxDefaultSize,
                                m_actions.openLink);

  m_stop->Disable();
  for (auto* button : m_details) button->Disable();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStartPauseResume(); }, IDC_START);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); }, IDC_STOP);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kIdCancel);
  for (int i = 0; i < 4; ++i)
    Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnDetails(i); }, IDC_DETAILS_DOCUMENTS + i);
  // A hint has no address: its click only tells the window, which has nothing to do about it.
  Bind(EVT_HYPERLINK_CLICKED, [](wxCommandEvent&) {});

  m_target = std::make_unique<CWindowTarget>(
      [this](const platform::Message& message) { return OnMessage(message); });
  m_results.Reset();
}

CMainDlg::~CMainDlg() {
  // First of all: no engine message may reach a window that is going away.
  m_target.reset();
  WaitForLists();
}

platform::TargetHandle CMainDlg::TargetHandle() const { return m_target->Handle(); }

bool CMainDlg::OnInitDialog() {
  CBitmapDlg::OnInitDialog();
  if (m_onInitialized) m_onInitialized(*this);
  SetIcons(LoadResourceIcons(res::IDI_APP));
  SetTitle(wxString(res::LoadString(res::IDS_WINDOW_TITLE)));
  m_start->SetFocus();
  LOG_DEBUG(L"Main dialog is initialized");
  return true;
}

void CMainDlg::SetupControls() {
  for (CStaticEx* label : m_labels) {
    label->SetLabelFont(L"MS Shell Dlg");
    label->SetLabel(wxString(res::LoadString(res::IDS_DASH)));
  }
  m_banner->SetBannerBitmaps(res::IDB_BANNER_NORMAL, res::IDB_BANNER_HOVER, res::IDB_BANNER_PRESSED);
  m_banner->Move(14, 120);
  m_banner->SetTooltipText(res::LoadString(res::IDS_APP_TITLE));
  m_banner->LoadLinkTemplates();

  for (int i = 0; i < 10; ++i) m_labels[i]->Move(200, kLabelY[i]);
  m_progress->Move(18, 403);

  SetStartFaces(res::IDB_START_NORMAL, res::IDB_START_PRESSED, res::IDB_START_FOCUS,
                res::IDB_START_DISABLED, res::IDS_START);
  m_start->Move(18, 481);
  m_stop->LoadBitmaps(res::IDB_STOP_NORMAL, res::IDB_STOP_PRESSED, res::IDB_STOP_FOCUS, res::IDB_STOP_DISABLED);
  m_stop->SizeToContent();
  m_stop->Move(106, 481);
  m_close->LoadBitmaps(res::IDB_CLOSE_NORMAL, res::IDB_CLOSE_PRESSED, res::IDB_CLOSE_FOCUS,
                       res::IDB_CLOSE_DISABLED);
  m_close->SizeToContent();
  m_close->Move(245, 481);

  for (int i = 0; i < 4; ++i) {
    m_hints[i]->Move(kHintAt[i]);
    m_hints[i]->SetTooltipText(res::LoadString(kPatterns[i]));
    m_hints[i]->m_crVisited = m_hints[i]->m_crNormal;
  }
  for (int i = 0; i < 4; ++i) {
    CBitmapButtonEx* button = m_details[i];
    button->LoadBitmaps(res::IDB_DETAILS_NORMAL, res::IDB_DETAILS_PRESSED, res::IDB_DETAILS_FOCUS,
                        res::IDB_DETAILS_DISABLED);
    button->SizeToContent();
    button->Move(304, kDetailsY[i]);
    button->SetTooltipText(res::LoadString(res::IDS_GET_DETAILS));
  }
  NameControls();
}

void CMainDlg::NameControls() {
  // The row captions, "Files:" and "Size:" live only in the background picture: the figures and
  // buttons carry them for assistive technologies ("Documents, files: 231,865").
  for (int i = 0; i < 5; ++i) {
    const std::wstring row = i < 4 ? res::LoadString(kCategoryNames[i]) : L"Total";
    m_labels[2 * i]->SetAccessibleContext(row + L", files");
    m_labels[2 * i + 1]->SetAccessibleContext(row + L", size");
  }
  for (int i = 0; i < 4; ++i) {
    const std::wstring category = res::LoadString(kCategoryNames[i]);
    m_hints[i]->SetAccessibleName(category);
    m_details[i]->SetAccessibleName(category + L": get details");
  }
}

platform::LResult CMainDlg::OnMessage(const platform::Message& message) {
  if (message.id == scan::WM_ENUM_FILE_FOUND) {
    if (auto* batch = message.Body<scan::FoundBatch>()) OnFilesFound(*batch);
  } else if (message.id == scan::WM_ENUM_FINISH) {
    OnEnumFinish();
  }
  return 0;
}

void CMainDlg::OnFilesFound(scan::FoundBatch& batch) {
  m_output.Receive(batch);
  ShowFigures();
}

// Labels only invalidate: the figures are painted with the next frame, once per batch of files.
void CMainDlg::ShowFigures() {
  for (int i = 0; i < 4; ++i) {
    // A category shows figures once it has a file; until then it keeps its "-".
    if (m_results.Find(res::LoadString(kCategoryNames[i])) == nullptr) continue;
    m_labels[2 * i]->SetLabel(CountText(m_results.CategoryCount(i)));
    m_labels[2 * i + 1]->SetLabel(wxString(scan::SizeText(m_results.CategorySize(i))));
  }
  m_labels[8]->SetLabel(CountText(m_results.TotalCount()));
  m_labels[9]->SetLabel(wxString(scan::SizeText(m_results.TotalSize())));
  GiveBannerResults(true);
}

void CMainDlg::GiveBannerResults(bool present) {
  if (!present) {
    m_banner->SetResults(false, 0, 0, 0, 0);
    return;
  }
  m_banner->SetResults(true, m_results.CategorySize(0), m_results.CategorySize(1),
                       m_results.CategorySize(2), m_results.CategorySize(3));
}

void CMainDlg::OnEnumFinish() {
  LOG_DEBUG(L"EnumFinish message received.");
  m_scanning = false;
  ShowReady();
  m_start->SetFocus();

  if (DebugRecordsEnabled()) StartWritingLists();

  if (!m_results.StopRequested() && m_results.TotalCount() > 0) {
    const std::wstring count = CountText(m_results.TotalCount()).ToStdWstring() + L" files";
    const std::wstring size = scan::SizeText(m_results.TotalSize());
    // The log keeps the plain number, whatever the user's locale.
    LOG_DEBUG(L"The dialog with scanning results is about to be shown: " << std::to_wstring(m_results.TotalCount())
                                                                           << L" files, " << size);
    CFinishDlg finish(count, size, this, m_actions.openLink);
    finish.Banner().SetResults(true, m_results.CategorySize(0), m_results.CategorySize(1),
                               m_results.CategorySize(2), m_results.CategorySize(3));
    finish.ShowModal();
  }

  if (m_results.CloseRequested()) QueueClose();
}

// Posted, as the close command would be: it runs once the handler that queues it has returned.
void CMainDlg::QueueClose() {
  auto* close = new wxCommandEvent(wxEVT_BUTTON, kIdCancel);
  close->SetEventObject(m_close);
  GetEventHandler()->QueueEvent(close);
}

// The state after a scan (or a scan that could not start): Start offered, Stop off, the bar
// hidden, details for the categories with files unless the window is closing.
void CMainDlg::ShowReady() {
  m_progress->Hide();
  m_progress->SetMarquee(false, 0);
  EnableDetailsWithFiles();
  m_stop->Disable();
  SetStartFaces(res::IDB_START_NORMAL, res::IDB_START_PRESSED, res::IDB_START_FOCUS,
                res::IDB_START_DISABLED, res::IDS_START);
  m_start->Enable();
  m_start->Refresh();
}

// Documents, Images, Music, Video, in this order, through one opening of the folder, off the
// window's thread: the figures and the buttons show Ready while the lists of a large scan are
// written.
void CMainDlg::StartWritingLists() {
  WaitForLists();
  m_listWriter = std::thread([this, hook = m_actions.writeLists] {
    // Any failure ends the writing without a word, as a list that cannot be written does.
    const std::function<void()> write = [this] {
      try {
        m_output.WriteProgramFolderLists();
      } catch (...) {
      }
    };
    if (hook)
      hook(write);
    else
      write();
  });
}

void CMainDlg::WaitForLists() {
  if (m_listWriter.joinable()) m_listWriter.join();
}

void CMainDlg::WriteCategoryList(unsigned nameId) {
  WaitForLists();
  const int index = scan::CategoryIndex(res::LoadString(nameId));
  if (index < 0) return;
  std::array<bool, scan::kCategoryCount> skip{};
  skip.fill(true);
  skip[static_cast<std::size_t>(index)] = false;
  m_output.WriteProgramFolderLists(skip);
}

void CMainDlg::SetStartFaces(unsigned normal, unsigned pressed, unsigned focus, unsigned disabled,
                             unsigned textId) {
  m_start->LoadBitmaps(normal, pressed, focus, disabled);
  m_start->SizeToContent();
  m_start->SetLabel(wxString(res::LoadString(textId)));
}

void CMainDlg::EnableDetailsWithFiles() {
  // A window that is closing empties the store: no details window may open over it any more.
  const bool closing = m_results.CloseRequested();
  for (int i = 0; i < 4; ++i) m_details[i]->Enable(!closing && m_results.CategoryCount(i) != 0);
}

void CMainDlg::DisableDetails() {
  for (auto* button : m_details) button->Disable();
}

void CMainDlg::OnStartPauseResume() {
  std::lock_guard lock(m_results.Lock());
  if (!m_scanning) {
    LOG_DEBUG(L"The user Start scanning.");
    GiveBannerResults(false);
    for (CStaticEx* label : m_labels) label->SetLabel(wxString(res::LoadString(res::IDS_DASH)));
    m_progress->Show();
    m_progress->SetMarquee(true, kMarqueeInterval);
    m_stop->Enable();
    SetStartFaces(res::IDB_PAUSE_NORMAL, res::IDB_PAUSE_PRESSED, res::IDB_PAUSE_FOCUS,
                  res::IDB_PAUSE_DISABLED, res::IDS_PAUSE);
    m_start->Refresh();
    DisableDetails();
    // The lists of the last scan are written before its results go.
    WaitForLists();
    m_results.Reset();
    if (!engine::StartScan(m_target->Handle(), m_scanRoots ? m_scanRoots() : engine::ScanRoots{})) {
      // Nothing will ever send a finish notice: the window must not wait for one.
      LOG_ERROR(L"The scan could not be started.");
      ShowReady();
      return;
    }
    m_scanning = true;
    return;
  }
  // The engine has ended and its finish notice is on its way: there is nothing left to pause.
  if (scan::IsIdle()) return;
  scan::ToggleResume();
  if (scan::IsPaused()) {
    LOG_DEBUG(L"The user Paused scanning.");
    m_progress->SetMarquee(false, 0);
    SetStartFaces(res::IDB_RESUME_NORMAL, res::IDB_RESUME_PRESSED, res::IDB_RESUME_FOCUS,
                  res::IDB_RESUME_DISABLED, res::IDS_RESUME);
    EnableDetailsWithFiles();
  } else {
    LOG_DEBUG(L"The user Resumed scanning.");
    m_progress->SetMarquee(true, kMarqueeInterval);
    SetStartFaces(res::IDB_PAUSE_NORMAL, res::IDB_PAUSE_PRESSED, res::IDB_PAUSE_FOCUS,
                  res::IDB_PAUSE_DISABLED, res::IDS_PAUSE);
    DisableDetails();
  }
  m_start->Refresh();
}

void CMainDlg::OnStop() {
  LOG_DEBUG(L"Stopping scanning.");
  m_results.SetStopRequested(true);
  m_start->Disable();
  scan::StopScan();
}

void CMainDlg::OnCancel() {
  if (!m_results.CloseRequested()) {
    LOG_DEBUG(L"The user pressed Close button");
    OnStop();
    m_results.SetCloseRequested(true);
    DisableDetails();
  }
  // The window closes only once the scan has ended (the finish notice posts the close again) and
  // no details window shows the records it is about to drop (its end posts it).
  if (m_scanning || m_detailsOpen) return;
  LOG_DEBUG(L"All threads finished. Close application.");
  // The lists of a large scan may still be on their way: the window goes at once, the program
  // when they are written.
  if (m_listWriter.joinable()) Hide();
  WaitForLists();
  m_results.Reset();
  EndDialog(kIdCancel);
}

void CMainDlg::OnDetails(int index) {
  if (m_results.CloseRequested() || m_detailsOpen) return;
  const output::RecordList* list = m_results.Find(res::LoadString(kCategoryNames[index]));
  if (list == nullptr) return;
  LOG_DEBUG(kDetailsRecords[index]);
  {
    wxBusyCursor wait;
    CDetailsDlg details(list, this, m_actions.detailsAction);
    m_detailsOpen = true;
    details.ShowModal();
    m_detailsOpen = false;
  }
  // A close that came while the details window was open completes now.
  if (m_results.CloseRequested() && !m_scanning) QueueClose();
}

}  // namespace ui
