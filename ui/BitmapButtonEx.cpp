/*
 * Turns mouse, key and focus events into a few state flags and draws the button from them. The
 * handlers change the flags and call Refresh; OnPaint alone turns flags into a picture, through
 * ChooseFace. Mouse and keyboard both end in Click, which the mouse reaches directly on release
 * and the keyboard through PostClick, after its handler has returned. A press counts only while
 * its flag stays set, so disabling the button, losing the capture or losing the focus clears the
 * flags concerned and drops the click.
 */
#include "ui/BitmapButtonEx.h"

#include <wx/dcclient.h>

#include "ui/Skin.h"
#include "ui/SkinText.h"

namespace ui {

namespace {
constexpr int kTooltipWidth = 200;
}

CBitmapButtonEx::CBitmapButtonEx(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL | wxWANTS_CHARS),
      m_cursor(wxCURSOR_HAND) {
  SetLabel(label);
  // Leaves the background to OnPaint, which therefore has to paint the parent's part before the
  // face.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(m_cursor);
  Bind(wxEVT_PAINT, &CBitmapButtonEx::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CBitmapButtonEx::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CBitmapButtonEx::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CBitmapButtonEx::OnLeftDown, this);
  // The second press of a quick pair arrives as a double click, not as a button-down; without this
  // line that click would be lost.
  Bind(wxEVT_LEFT_DCLICK, &CBitmapButtonEx::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CBitmapButtonEx::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CBitmapButtonEx::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBitmapButtonEx::OnCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, &CBitmapButtonEx::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CBitmapButtonEx::OnKeyUp, this);
  Bind(wxEVT_SET_FOCUS, &CBitmapButtonEx::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CBitmapButtonEx::OnFocus, this);
}

bool CBitmapButtonEx::LoadBitmaps(unsigned normal, unsigned pressed, unsigned focus, unsigned disabled) {
  const unsigned ids[4] = {normal, pressed, focus, disabled};
  // An id of 0 empties its slot, so a second call leaves no face of the first behind.
  for (int i = 0; i < 4; ++i) m_faces[i] = ids[i] != 0 ? LoadResourceBitmap(ids[i]) : wxBitmap();
  // wx caches the best size, which DoGetBestSize takes from the normal face.
  InvalidateBestSize();
  Refresh();
  return m_faces[static_cast<int>(Face::Normal)].IsOk();
}

void CBitmapButtonEx::SizeToContent() {
  const wxBitmap& normal = m_faces[static_cast<int>(Face::Normal)];
  if (normal.IsOk()) SetSize(normal.GetLogicalSize());
}

wxSize CBitmapButtonEx::DoGetBestSize() const {
  const wxBitmap& normal = m_faces[static_cast<int>(Face::Normal)];
  return normal.IsOk() ? normal.GetLogicalSize() : wxSize(86, 28);
}

void CBitmapButtonEx::SetTooltipText(const std::wstring& text) {
  m_strToolTip = text;
  ApplyToolTip(this, text, kTooltipWidth);
}

void CBitmapButtonEx::Click() {
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

void CBitmapButtonEx::PostClick() {
  // Posted, as a click message would be: the key handler returns before the command runs.
  CallAfter([this] {
    // The button can be disabled or hidden between the key release and this call, so its state is
    // checked again.
    if (IsEnabled() && IsShown()) Click();
  });
}

void CBitmapButtonEx::DoEnable(bool enable) {
  wxControl::DoEnable(enable);
  if (!enable) {
    // A disabled button gets no leave notice; it must not keep its hover look. Nor may it keep
    // the pointer: its release would never come here, and the whole desktop's mouse would stay
    // captured.
    m_bHover = false;
    m_mouseDown = m_mouseInside = m_spaceDown = m_enterDown = false;
    if (HasCapture()) ReleaseMouse();
  }
  // The hand promises a click; a disabled button has none to give.
  SetCursor(enable ? m_cursor : wxNullCursor);
  Refresh();
}

void CBitmapButtonEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintParentBackground(this, dc);
  FaceState state;
  // Dragging off the button while holding it shows it raised; dragging back presses it again.
  state.pressed = (m_mouseDown && m_mouseInside) || m_spaceDown;
  state.focused = HasFocus() || m_bHover;
  // Asks for the button's own flag, so disabling only the parent does not bring up the disabled
  // face.
  state.disabled = !IsThisEnabled();
  const bool has[4] = {m_faces[0].IsOk(), m_faces[1].IsOk(), m_faces[2].IsOk(), m_faces[3].IsOk()};
  const wxBitmap& face = m_faces[static_cast<int>(ChooseFace(state, has))];
  if (face.IsOk()) dc.DrawBitmap(face, 0, 0, true);
}

void CBitmapButtonEx::OnEnter(wxMouseEvent& event) {
  m_bHover = true;
  m_mouseInside = true;
  Refresh();
  event.Skip();
}

void CBitmapButtonEx::OnLeave(wxMouseEvent& event) {
  m_bHover = false;
  m_mouseInside = false;
  Refresh();
  event.Skip();
}

void CBitmapButtonEx::OnLeftDown(wxMouseEvent&) {
  if (!IsEnabled()) return;
  SetFocus();
  m_mouseDown = true;
  m_mouseInside = true;
  // With the capture, moves and the release arrive even when the pointer has left the button.
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

void CBitmapButtonEx::OnMotion(wxMouseEvent& event) {
  if (m_mouseDown) {
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (inside != m_mouseInside) {
      m_mouseInside = inside;
      Refresh();
    }
  }
  event.Skip();
}

void CBitmapButtonEx::OnLeftUp(wxMouseEvent& event) {
  // A release whose press began elsewhere, or was dropped since, clicks nothing.
  if (!m_mouseDown) return;
  const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
  m_mouseDown = false;
  if (HasCapture()) ReleaseMouse();
  m_mouseInside = inside;
  m_bHover = inside;
  Refresh();
  // Click comes last because its handler may open a modal dialog; the press and the capture have
  // ended by then.
  if (inside) Click();
}

// The capture is already gone here, so it is not released again; with the flag cleared, a later
// release does not click.
void CBitmapButtonEx::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_mouseDown = false;
  Refresh();
}

void CBitmapButtonEx::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // Key repeat while Enter is held only sets the flag again; the click waits for the release.
    m_enterDown = true;
    return;
  }
  if (key == WXK_SPACE && event.GetModifiers() == wxMOD_NONE) {
    if (!m_spaceDown) {
      m_spaceDown = true;
      Refresh();
    }
    return;
  }
  // wxWANTS_CHARS brings Tab here instead of moving the focus, so the button passes it on itself.
  if (key == WXK_TAB) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    return;
  }
  event.Skip();
}

void CBitmapButtonEx::OnKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && m_enterDown) {
    m_enterDown = false;
    PostClick();
    return;
  }
  if (key == WXK_SPACE && m_spaceDown) {
    m_spaceDown = false;
    Refresh();
    PostClick();
    return;
  }
  event.Skip();
}

void CBitmapButtonEx::OnFocus(wxFocusEvent& event) {
  if (event.GetEventType() == wxEVT_KILL_FOCUS) {
    // The release of a held key would go to the window that now has the focus; without this the
    // space bar would leave the pressed face showing.
    m_spaceDown = false;
    m_enterDown = false;
  }
  Refresh();
  event.Skip();
}

}  // namespace ui
