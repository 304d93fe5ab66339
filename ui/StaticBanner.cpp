#include "ui/StaticBanner.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include "ui/Links.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"

namespace ui {

CStaticBanner::CStaticBanner(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                             LinkOpener opener)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), m_opener(std::move(opener)), m_cursor(wxCURSOR_HAND) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(m_cursor);
  Bind(wxEVT_PAINT, &CStaticBanner::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CStaticBanner::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CStaticBanner::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CStaticBanner::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CStaticBanner::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CStaticBanner::OnLeftUp, this);
}

bool CStaticBanner::SetBannerBitmaps(unsigned normal, unsigned hover, unsigned pressed) {
  m_normal = LoadResourceBitmap(normal);
  m_hover = LoadResourceBitmap(hover);
  m_pressed = LoadResourceBitmap(pressed);
  if (!m_normal.IsOk()) return false;
  ShowPicture(m_normal);
  return true;
}

void CStaticBanner::SetTooltipText(const std::wstring& text) {
  m_strToolTip = text;
  ApplyToolTip(this, text, 0);
}

void CStaticBanner::ShowPicture(const wxBitmap& picture) {
  if (!picture.IsOk()) return;
  m_shown = picture;
  Refresh();
}

void CStaticBanner::OnBannerClick() { OpenLink(m_strLink, m_opener); }

void CStaticBanner::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintParentBackground(this, dc);
  if (m_shown.IsOk()) dc.DrawBitmap(m_shown, 0, 0, true);
}

void CStaticBanner::OnEnter(wxMouseEvent& event) {
  m_bPressed = wxGetMouseState().LeftIsDown();
  ShowPicture(m_bPressed ? m_pressed : m_hover);
  event.Skip();
}

void CStaticBanner::OnLeave(wxMouseEvent& event) {
  m_bPressed = false;
  ShowPicture(m_normal);
  event.Skip();
}

void CStaticBanner::OnLeftDown(wxMouseEvent& event) {
  m_bPressed = true;
  ShowPicture(m_pressed);
  event.Skip();
}

void CStaticBanner::OnLeftUp(wxMouseEvent& event) {
  m_bPressed = false;
  // The toolkit delivers the release to the banner even when the pointer has left it since the
  // press; only a release over the banner is a click.
  if (!wxRect(GetClientSize()).Contains(event.GetPosition())) {
    ShowPicture(m_normal);
    event.Skip();
    return;
  }
  OnBannerClick();
  PostToParent(this, EVT_BANNER_CLICKED, WM_BANNER_CLICKED);
  // The pointer is still over the banner: back to the hover picture at once.
  ShowPicture(m_hover);
  event.Skip();
}

}  // namespace ui
