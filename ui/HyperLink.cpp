#include "ui/HyperLink.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "platform/Accessible.h"
#include "ui/BitmapButtonEx.h"
#include "ui/Links.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"

namespace ui {

CHyperLink::CHyperLink(wxWindow* parent, int id, const wxString& text, const wxPoint& pos,
                       const wxSize& size, LinkOpener opener)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL | wxWANTS_CHARS), m_cursor(wxCURSOR_HAND), m_opener(std::move(opener)) {
  m_linkFont = parent->GetFont().IsOk() ? parent->GetFont() : DialogFont();
  m_linkFont.SetUnderlined(true);
  SetFont(m_linkFont);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(m_cursor);
  wxControl::SetLabel(text);
  platform::SetAccessibleRole(GetHandle(), platform::AccessibleRole::Link);
  platform::SetAccessibleName(GetHandle(), text.ToStdWstring());
  if (size == wxDefaultSize) SetSize(GetBestSize());
  Bind(wxEVT_PAINT, &CHyperLink::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CHyperLink::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CHyperLink::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CHyperLink::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, &CHyperLink::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CHyperLink::OnKeyUp, this);
  Bind(wxEVT_SET_FOCUS, &CHyperLink::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CHyperLink::OnFocus, this);
}

void CHyperLink::SetTooltipText(const std::wstring& text) {
  m_strToolTip = text;
  ApplyToolTip(this, text, 200);
  platform::SetAccessibleDescription(GetHandle(), text);
}

void CHyperLink::SetAccessibleName(const std::wstring& name) {
  m_accessibleName = name;
  platform::SetAccessibleName(GetHandle(), !name.empty() ? name : GetLabel().ToStdWstring());
}

wxColour CHyperLink::CurrentColour() const {
  if (m_bVisited) return m_crVisited;
  if (m_bHover) return m_crHover;
  return m_crNormal;
}

void CHyperLink::SetLabel(const wxString& label) {
  wxControl::SetLabel(label);
  SetAccessibleName(m_accessibleName);
  InvalidateBestSize();
  Refresh();
}

wxSize CHyperLink::DoGetBestSize() const {
  const wxString text = GetLabel();
  int w = 0, h = 0;
  // A space stands in for empty text, so the height is still that of a line.
  GetTextExtent(text.empty() ? wxString(" ") : text, &w, &h, nullptr, nullptr, &m_linkFont);
  return wxSize(text.empty() ? 1 : w, h);
}

void CHyperLink::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintParentBackground(this, dc);
  dc.SetFont(m_linkFont);
  dc.SetTextForeground(CurrentColour());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(GetLabel(), 0, 0);
  if (HasFocus()) DrawFocusMark(dc, wxRect(GetClientSize()), 0);
}

void CHyperLink::OnEnter(wxMouseEvent& event) {
  m_bHover = true;
  Refresh();
  Update();
  event.Skip();
}

void CHyperLink::OnLeave(wxMouseEvent& event) {
  m_bHover = false;
  Refresh();
  Update();
  event.Skip();
}

void CHyperLink::OnLeftDown(wxMouseEvent& event) {
  // The second press of a double-click is part of the same click, not a second one.
  const long now = event.GetTimestamp();
  const bool secondPress = m_lastPress != 0 && now - m_lastPress >= 0 &&
                           now - m_lastPress <= wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
  m_lastPress = secondPress ? 0 : now;
  if (secondPress) return;
  Activate();
}

void CHyperLink::Activate() {
  if (!OpenLink(m_strLink, m_opener)) PostToParent(this, EVT_HYPERLINK_CLICKED, WM_HYPERLINK_CLICKED);
  m_bVisited = true;
  Refresh();
}

namespace {
bool IsActivationKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  return key == WXK_RETURN || key == WXK_NUMPAD_ENTER || (key == WXK_SPACE && event.GetModifiers() == wxMOD_NONE);
}
}  // namespace

void CHyperLink::OnKeyDown(wxKeyEvent& event) {
  if (IsActivationKey(event)) {
    m_keyDown = true;
    return;
  }
  if (event.GetKeyCode() == WXK_TAB) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    return;
  }
  event.Skip();
}

void CHyperLink::OnKeyUp(wxKeyEvent& event) {
  if (m_keyDown && IsActivationKey(event)) {
    m_keyDown = false;
    CallAfter([this] { Activate(); });
    return;
  }
  event.Skip();
}

void CHyperLink::OnFocus(wxFocusEvent& event) {
  if (event.GetEventType() == wxEVT_KILL_FOCUS) m_keyDown = false;
  Refresh();
  event.Skip();
}

}  // namespace ui
