#include "ui/NotSupportedPlatformDlg.h"

#include "res/Artwork.h"
#include "res/StringTable.h"
#include "ui/BitmapButtonEx.h"

namespace ui {

namespace {
const DialogTemplate kTemplate{167, wxSize(316, 183), DialogFrame::None};
}

CNotSupportedPlatformDlg::CNotSupportedPlatformDlg()
    : CBitmapDlg(kTemplate, res::IDB_UNSUPPORTED_BACKGROUND, nullptr),
      // Created in tab order: Continue first, so it has the focus when the dialog opens.
      m_continue(new CBitmapButtonEx(this, IDC_CONTINUE, L"Co&ntinue")),
      m_cancel(new CBitmapButtonEx(this, IDC_CANCEL, L"&Cancel")) {
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(IDC_CONTINUE); }, IDC_CONTINUE);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(IDC_CANCEL); }, IDC_CANCEL);
}

bool CNotSupportedPlatformDlg::OnInitDialog() {
  CBitmapDlg::OnInitDialog();
  SetTitle(wxString(res::LoadString(res::IDS_WINDOW_TITLE)));
  m_continue->SetFocus();
  return true;
}

void CNotSupportedPlatformDlg::SetupControls() {
  const wxSize client = GetClientSize();
  m_continue->LoadBitmaps(res::IDB_CONTINUE_NORMAL, res::IDB_CONTINUE_PRESSED, res::IDB_CONTINUE_FOCUS,
                          res::IDB_CONTINUE_DISABLED);
  m_continue->SizeToContent();
  m_cancel->LoadBitmaps(res::IDB_CANCEL_NORMAL, res::IDB_CANCEL_PRESSED, res::IDB_CANCEL_FOCUS,
                        res::IDB_CANCEL_DISABLED);
  m_cancel->SizeToContent();
  // One row, 15 pixels from the right and 12 from the bottom, 10 pixels between the buttons.
  const wxSize cancel = m_cancel->GetSize();
  const wxSize cont = m_continue->GetSize();
  const int y = client.y - cancel.y - 12;
  m_cancel->Move(client.x - cancel.x - 15, y);
  m_continue->Move(client.x - cancel.x - cont.x - 25, y);
}

}  // namespace ui
