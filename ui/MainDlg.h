#pragma once
// CMainDlg: the program's window. It shows per category and in all how many files the scan has
// found and how many bytes they hold; starts, pauses, resumes and stops the scan; receives the
// engine's messages (it is their target) and keeps what was found in its results store; opens
// the details window of a category; writes the category list files and shows the result dialog
// when a scan ends.
//
// A scan runs, for the window, from its Start until the window has handled its finish notice:
// the engine is idle a moment earlier, and a click in between must not start a new scan over the
// results of the one that is ending. Within a scan, paused or not is read from the scan events.
// Close during a scan stops it and completes once the finish notice has been handled, and only
// after a details window open over the results has closed; Enter never closes the window; Escape
// acts like Close.
//
// At the end of a scan the window shows Ready at once and writes the list files on a thread of
// its own, which only reads the results: nothing changes them until the next Start or the close,
// and both wait for the writer first (a close hides the window while it waits).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/ScanRoots.h"
#include "platform/MessageTarget.h"
#include "output/ScanOutput.h"
#include "ui/BitmapDlg.h"
#include "ui/Links.h"
#include "ui/ListDetails.h"

namespace ui {

class CActivityBar;
class CBitmapButtonEx;
class CHyperLink;
class CScanResultBanner;
class CStaticEx;
class CWindowTarget;

// What the window's links and its details windows do with what the user picks; the product's
// where empty: the default browser opens links, the desktop opens and shows the files.
struct WindowActions {
  LinkOpener openLink;
  DetailsActionHook detailsAction;
  // Runs the writing of the list files (`write`) on the writer's thread: a test holds it, or tells
  // when it is done. Empty: `write` runs as it is.
  std::function<void(const std::function<void()>& write)> writeLists;
};

class CMainDlg : public CBitmapDlg {
 public:
  enum : int {
    IDC_BANNER = 1001,
    IDC_DOCUMENTS_COUNT = 1002,  // count and size labels alternate up to 1011
    IDC_TOTAL_COUNT = 1010,
    IDC_TOTAL_SIZE = 1011,
    IDC_PROGRESS = 1012,
    IDC_START = 1013,
    IDC_STOP = 1014,
    IDC_DETAILS_DOCUMENTS = 1015,  // to 1018
    IDC_HINT_DOCUMENTS = 1020,     // to 1023
  };

  // `onInitialized` runs once the window is set up (before it is first shown): the start-up
  // publishes the window for the single-instance guard there. `actions` go to the banner, the
  // hints, the result dialog and the details windows.
  explicit CMainDlg(wxWindow* parent, std::function<void(CMainDlg&)> onInitialized = {},
                    WindowActions actions = {});
  ~CMainDlg() override;

  platform::TargetHandle TargetHandle() const;
  output::ScanResults& Results() { return m_output.Results(); }

  // What Start scans: `roots` is asked at each Start. Unset, the system's drives.
  void SetScanRoots(std::function<engine::ScanRoots()> roots) { m_scanRoots = std::move(roots); }

  // Writes the list file of the category whose name is string `nameId`.
  void WriteCategoryList(unsigned nameId);

 protected:
  bool OnInitDialog() override;
  void SetupControls() override;
  void NameControls();
  void OnCancel() override;

 private:
  platform::LResult OnMessage(const platform::Message& message);
  void OnFilesFound(scan::FoundBatch& batch);
  void ShowFigures();
  void ShowReady();
  void QueueClose();
  void StartWritingLists();
  void WaitForLists();
  void OnEnumFinish();
  void OnStartPauseResume();
  void OnStop();
  void OnDetails(int index);
  void SetStartFaces(unsigned normal, unsigned pressed, unsigned focus, unsigned disabled,
                     unsigned textId);
  void EnableDetailsWithFiles();
  void DisableDetails();
  void GiveBannerResults(bool present);

  std::function<void(CMainDlg&)> m_onInitialized;
  std::function<engine::ScanRoots()> m_scanRoots;
  WindowActions m_actions;
  std::unique_ptr<CWindowTarget> m_target;
  // What the scan found: records, tallies, list files. The window only shows it.
  output::ScanOutput m_output;
  output::ScanResults& m_results = m_output.Results();
  // In tab order: the details buttons, Start, Stop, Close.
  std::array<CBitmapButtonEx*, 4> m_details{};
  CBitmapButtonEx* m_start = nullptr;
  CBitmapButtonEx* m_stop = nullptr;
  CBitmapButtonEx* m_close = nullptr;
  CScanResultBanner* m_banner = nullptr;
  std::array<CStaticEx*, 10> m_labels{};  // count, size per category, then the totals
  CActivityBar* m_progress = nullptr;
  std::array<CHyperLink*, 4> m_hints{};
  bool m_scanning = false;     // from a started scan until its finish notice has been handled
  bool m_detailsOpen = false;  // a details window shows the store's records
  std::thread m_listWriter;    // writes the list files after a scan, reading the store
};

}  // namespace ui
