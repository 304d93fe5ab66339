#include "ui/DetailsDlg.h"

#include <algorithm>
#include <cmath>

#include <wx/display.h>

#include "platform/Accessible.h"
#include "res/Artwork.h"
#include "res/StringTable.h"
#include "ui/BitmapButtonEx.h"
#include "ui/ListDetails.h"
#include "ui/Skin.h"

namespace ui {

namespace {
const DialogTemplate kTemplate{169, wxSize(405, 321), DialogFrame::Sizing};
}

CDetailsDlg::CDetailsDlg(const output::RecordList* records, wxWindow* parent,
                         DetailsActionHook actionHook)
    : CBitmapDlg(kTemplate, 0, parent),
      m_closeButton(new CBitmapButtonEx(this, kIdCancel, L"&Close")),
      m_fileList(new CListDetails(this, IDC_FILE_LIST, std::move(actionHook))),
      m_records(records) {
  // The window has no picture behind it, only text: like a dialog whose units follow its font, it
  // opens larger where the desktop draws text larger, so that names and paths keep their room
  // beside the columns that grow with the text. Never past the screen's work area.
  if (const double scale = platform::TextScale(); scale > 1) {
    const wxSize client = GetClientSize();
    const wxSize frame = GetSize() - client;
    const int screen = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    const wxRect work = wxDisplay(screen == wxNOT_FOUND ? 0u : static_cast<unsigned>(screen)).GetClientArea();
    SetClientSize(std::min(static_cast<int>(std::lround(client.x * scale)), work.width - frame.x),
                  std::min(static_cast<int>(std::lround(client.y * scale)), work.height - frame.y));
  }
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kIdCancel);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    if (IsInitialized()) SetupControls();
    event.Skip();  // the base repaints the whole body
  });
}

bool CDetailsDlg::OnInitDialog() {
  CBitmapDlg::OnInitDialog();
  SetTitle(wxString(res::LoadString(res::IDS_WINDOW_TITLE)));
  m_fileList->ShowFiles(m_records);
  SetBackgroundColour(kWindowBlue);
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // the base paints the colour
  Refresh();
  m_initialRect = GetRect();
  SetMinSize(m_initialRect.GetSize());
  // The list has the focus: arrow keys move in it at once, and Enter, which acts on the selected
  // files there, cannot close the window by clicking Close.
  m_fileList->SetFocus();
  return true;
}

void CDetailsDlg::SetupControls() {
  const wxSize client = GetClientSize();
  m_fileList->SetSize(5, 5, client.x - 10, client.y - 50);
  m_closeButton->LoadBitmaps(res::IDB_CLOSE_NORMAL, res::IDB_CLOSE_PRESSED, res::IDB_CLOSE_FOCUS,
                             res::IDB_CLOSE_DISABLED);
  m_closeButton->SizeToContent();
  const wxSize close = m_closeButton->GetSize();
  m_closeButton->Move(client.x - close.x - 5, client.y - close.y - 10);
}

}  // namespace ui
