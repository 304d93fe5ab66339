#pragma once
// CDetailsDlg: the window that lists the found files of one category.
//
// A resizable window with a caption on the window blue, the list (CListDetails) 5 pixels inside
// the edges and Close 5 pixels from the right and 10 from the bottom, both following every
// resize. It opens at its template's size and can be enlarged or maximised but never made smaller
// than it opened. Close has the focus when it opens, the list comes next in tab order. Enter does
// not close it (on the list it acts on the rows; on Close it clicks Close); Escape and Close do. The
// records stay the caller's and are only read.
#include "output/ScanResults.h"
#include "ui/BitmapDlg.h"
#include "ui/ListDetails.h"

namespace ui {

class CBitmapButtonEx;

class CDetailsDlg : public CBitmapDlg {
 public:
  static constexpr int IDC_FILE_LIST = 1022;

  // `actionHook` goes to the list (CListDetails): without one the desktop opens and shows the files.
  CDetailsDlg(const output::RecordList* records, wxWindow* parent,
              DetailsActionHook actionHook = {});

  CListDetails* FileList() const { return m_fileList; }
  CBitmapButtonEx* CloseButton() const { return m_closeButton; }
  // The window's rectangle when it opened: its smallest size.
  const wxRect& InitialRect() const { return m_initialRect; }

 protected:
  bool OnInitDialog() override;
  void SetupControls() override;

 private:
  CBitmapButtonEx* m_closeButton;
  CListDetails* m_fileList;
  const output::RecordList* m_records;
  wxRect m_initialRect;
};

}  // namespace ui
