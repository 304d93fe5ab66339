#include "ui/BitmapDlg.h"

#include <cwctype>

#include <wx/dcclient.h>

#include "res/Artwork.h"
#include "ui/BitmapButtonEx.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"
#include "ui/WindowMove.h"

namespace ui {

namespace {
long StyleOf(DialogFrame frame, wxWindow* parent) {
  long style = 0;
  switch (frame) {
    case DialogFrame::None: style = wxBORDER_NONE | wxSYSTEM_MENU; break;
    case DialogFrame::Border: style = wxBORDER_SIMPLE | wxSYSTEM_MENU; break;
    case DialogFrame::Sizing:
      style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX;
      break;
  }
  // Without an owner the dialog stands alone; wx would otherwise pick the top window as owner.
  if (parent == nullptr) style |= wxDIALOG_NO_PARENT;
  return style;
}
}  // namespace

CBitmapDlg::CBitmapDlg(const DialogTemplate& dialogTemplate, unsigned bitmapId, wxWindow* parent)
    : m_icon(LoadResourceIcons(res::IDI_APP)), m_nBitmapId(bitmapId), m_frame(dialogTemplate.frame) {
  Create(parent, static_cast<int>(dialogTemplate.id), wxEmptyString, wxDefaultPosition,
         wxDefaultSize, StyleOf(dialogTemplate.frame, parent));
  SetFont(DialogFont());
  SetClientSize(DialogUnitsToPixels(dialogTemplate.sizeInDialogUnits));
  Bind(wxEVT_PAINT, &CBitmapDlg::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CBitmapDlg::OnLeftDown, this);
  Bind(wxEVT_CHAR_HOOK, &CBitmapDlg::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CBitmapDlg::OnClose, this);
  Bind(wxEVT_SIZE, &CBitmapDlg::OnSize, this);
}

bool CBitmapDlg::Show(bool show) {
  if (show && !m_bInitialized) OnInitDialog();
  return wxDialog::Show(show);
}

int CBitmapDlg::ShowModal() {
  if (!m_bInitialized) OnInitDialog();
  return wxDialog::ShowModal();
}

bool CBitmapDlg::OnInitDialog() {
  if (!m_icon.IsEmpty()) SetIcons(m_icon);
  if (m_nBitmapId != 0) {
    wxBitmap bitmap = LoadResourceBitmap(m_nBitmapId);
    if (bitmap.IsOk()) {
      // The toolkit adds the frame and caption around the client area, so the client area is
      // exactly the picture whatever frame the template has.
      SetClientSize(bitmap.GetLogicalSize());
      m_background = bitmap;
      SetBackgroundStyle(wxBG_STYLE_PAINT);
    }
  }
  Centre(wxBOTH);
  Refresh();
  SetupControls();
  m_bInitialized = true;
  return true;
}

void CBitmapDlg::PaintBackground(wxDC& dc, const wxRect& area) const {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, area.width, area.height);
  if (m_background.IsOk()) dc.DrawBitmap(m_background, -area.x, -area.y, false);
}

void CBitmapDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!m_background.IsOk()) {
    // Without a picture the toolkit's own background stays; only a set colour is painted.
    if (GetBackgroundStyle() != wxBG_STYLE_PAINT) return;
  }
  const wxRect client(wxPoint(0, 0), GetClientSize());
  PaintBackground(dc, client);
  if (m_background.IsOk() && m_frame != DialogFrame::Sizing) {
    // The toolkit draws no border around a frameless top-level window; without one the window
    // has no edge on a light desktop.
    dc.SetPen(wxPen(kBorderColour));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(client);
  }
}

void CBitmapDlg::OnLeftDown(wxMouseEvent& event) {
  // A press on a bare spot of the body moves the window, as a press on a caption would.
  BeginWindowMove(this, event);
  event.Skip();
}

void CBitmapDlg::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
    OnCancel();
    return;
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    OnOK();
    // The focused control still gets the key: a bitmap button clicks on its release.
    event.Skip();
    return;
  }
  if (event.GetModifiers() == wxMOD_ALT && key < 128 && key > 32) {
    if (ClickMnemonic(static_cast<wchar_t>(std::towlower(key)))) return;
  }
  event.Skip();
}

bool CBitmapDlg::ClickMnemonic(wchar_t mnemonic) {
  for (wxWindow* child : GetChildren()) {
    auto* button = dynamic_cast<CBitmapButtonEx*>(child);
    if (button == nullptr || !button->IsShown() || !button->IsEnabled()) continue;
    if (MnemonicOf(button->GetLabel().ToStdWstring()) != mnemonic) continue;
    button->SetFocus();
    button->Click();
    return true;
  }
  return false;
}

void CBitmapDlg::OnClose(wxCloseEvent&) { OnCancel(); }

void CBitmapDlg::OnCancel() { EndDialog(kIdCancel); }

void CBitmapDlg::EndDialog(int result) {
  if (IsModal()) {
    EndModal(result);
  } else {
    SetReturnCode(result);
    Hide();
  }
}

void CBitmapDlg::OnSize(wxSizeEvent& event) {
  // The picture is anchored, not stretched: after a size change the whole body is repainted.
  if (m_bInitialized) Refresh();
  // Controls are placed in pixels. The toolkit's own handling would stretch a lone control over
  // the whole window, so it runs only for a dialog that uses a sizer.
  if (GetSizer() != nullptr) event.Skip();
}

}  // namespace ui
