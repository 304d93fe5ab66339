#include "ui/StaticBanner.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include "platform/Accessible.h"
#include "ui/BitmapButtonEx.h"
#include "ui/Links.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"

namespace ui {

CStaticBanner::CStaticBanner(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                             LinkOpener opener)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL | wxWANTS_CHARS), m_opener(std::move(opener)), m_cursor(wxCURSOR_HAND) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(m_cursor);
  platform::SetAccessibleRole(GetHandle(), platform::AccessibleRole::Link);
  Bind(wxEVT_PAINT, &CStaticBanner::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CStaticBanner::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CStaticBanner::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CStaticBanner::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CStaticBanner::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CStaticBanner::OnLeftUp, this);
  Bind(wxEVT_KEY_DOWN, &CStaticBanner::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CStaticBanner::OnKeyUp, this);
  Bind(wxEVT_SET_FOCUS, &CStaticBanner::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CStaticBanner::OnFocus, this);
}

bool CStaticBanner::SetBannerBitmaps(unsigned normal, unsigned hover, unsigned pressed) {
  m_normal = LoadResourceBitmap(normal);
  m_hover = LoadResourceBitmap(hover);
  m_pressed = LoadResourceBitmap(pressed);
  // All three members are already replaced here, but on failure m_shown keeps the earlier picture
  // until a mouse event changes it.
  if (!m_normal.IsOk()) return false;
  ShowPicture(m_normal);
  return true;
}

void CStaticBanner::SetTooltipText(const std::wstring& text) {
  m_strToolTip = text;
  ApplyToolTip(this, text, 0);
}

void CStaticBanner::SetAccessibleText(const std::wstring& name, const std::wstring& description) {
  platform::SetAccessibleName(GetHandle(), name);
  platform::SetAccessibleDescription(GetHandle(), description);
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
  // Inside the pictures' rounded corners.
  if (HasFocus()) DrawFocusMark(dc, wxRect(GetClientSize()), 4);
}

void CStaticBanner::OnEnter(wxMouseEvent& event) {
  // A button that went down elsewhere sent no press event here, so its state is read from the
  // mouse itself.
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
  Activate();
  // The pointer is still over the banner: back to the hover picture at once.
  ShowPicture(m_hover);
  event.Skip();
}

void CStaticBanner::Activate() {
  OnBannerClick();
  PostToParent(this, EVT_BANNER_CLICKED, WM_BANNER_CLICKED);
}

namespace {
bool IsActivationKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  return key == WXK_RETURN || key == WXK_NUMPAD_ENTER || (key == WXK_SPACE && event.GetModifiers() == wxMOD_NONE);
}
}  // namespace

void CStaticBanner::OnKeyDown(wxKeyEvent& event) {
  if (IsActivationKey(event)) {
    if (!m_keyDown) {
      m_keyDown = true;
      ShowPicture(m_pressed);
    }
    return;
  }
  if (event.GetKeyCode() == WXK_TAB) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    return;
  }
  event.Skip();
}

void CStaticBanner::OnKeyUp(wxKeyEvent& event) {
  // Only a key that went down here clicks: a release left over from another window does not.
  if (m_keyDown && IsActivationKey(event)) {
    m_keyDown = false;
    ShowPicture(wxRect(GetClientSize()).Contains(ScreenToClient(wxGetMousePosition())) ? m_hover : m_normal);
    // Posted, as a click on a button is: the key handler returns before the link opens.
    CallAfter([this] { Activate(); });
    return;
  }
  event.Skip();
}

void CStaticBanner::OnFocus(wxFocusEvent& event) {
  if (event.GetEventType() == wxEVT_KILL_FOCUS && m_keyDown) {
    m_keyDown = false;
    ShowPicture(m_normal);
  }
  Refresh();
  event.Skip();
}

}  // namespace ui
