#include "ui/BitmapButtonEx.h"

#include "platform/Accessible.h"

#include <set>

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/eventfilter.h>
#include <wx/pen.h>

#include "ui/Skin.h"
#include "ui/SkinText.h"

namespace ui {

namespace {
constexpr int kTooltipWidth = 200;

// How the artwork lays out a face's caption (res/art/make-svg.py): a 9-pixel glyph, a 6-pixel gap
// and the caption in DejaVu Sans Bold of 11.5 pixels, centred together on the 86 x 28 face, the
// baseline 4.2 pixels below the middle; a pressed face moves all of it one pixel right and down.
// The advances (in em) are those of the font for the letters captions use.
constexpr double kCaptionSize = 11.5;
double Advance(wchar_t c) {
  switch (c) {
    case L'A': return .774; case L'C': return .734; case L'D': return .830; case L'L': return .637;
    case L'P': return .733; case L'R': return .770; case L'S': return .720; case L'T': return .682;
    case L'a': return .675; case L'c': return .593; case L'e': return .678; case L'l': return .343;
    case L'n': return .712; case L'o': return .687; case L'p': return .716; case L'r': return .493;
    case L's': return .595; case L't': return .478; case L'u': return .712; case L'i': return .343;
    case L' ': return .348; default: return .7;
  }
}

// The caption of a label ("S&top" gives "Stop") and the place of its mnemonic letter in it
// (1 for "S&top"); npos when it has none.
std::wstring Caption(const std::wstring& label, std::size_t& mnemonic) {
  std::wstring caption;
  mnemonic = std::wstring::npos;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == L'&' && i + 1 < label.size()) {
      ++i;
      if (label[i] != L'&' && mnemonic == std::wstring::npos) mnemonic = caption.size();
    }
    caption += label[i];
  }
  return caption;
}

// The text colour of each face (Normal, Pressed, Focus, Disabled), for the mnemonic's underline.
const wxColour kCaptionColour[4] = {{0x0F, 0x3F, 0x66}, {0x0F, 0x3F, 0x66}, {0x00, 0x33, 0x98}, {0x6A, 0x83, 0x96}};

// Whether Alt is held, as the desktop shows mnemonics: only then. Every key press and release of
// Alt in the program passes here, whichever window has the focus, and the buttons redraw.
std::set<CBitmapButtonEx*>& LiveButtons() {
  static std::set<CBitmapButtonEx*> buttons;
  return buttons;
}
bool g_altHeld = false;

class AltWatch : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    bool held = g_altHeld;
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) {
      const auto& key = static_cast<const wxKeyEvent&>(event);
      if (key.GetKeyCode() == WXK_ALT) held = type == wxEVT_KEY_DOWN;
      else if (type == wxEVT_KEY_DOWN && !key.AltDown()) held = false;
    } else if (type == wxEVT_ACTIVATE || type == wxEVT_ACTIVATE_APP) {
      // A release while another program has the keyboard never reaches us.
      held = false;
    }
    if (held != g_altHeld) {
      g_altHeld = held;
      for (CBitmapButtonEx* button : LiveButtons()) button->Refresh();
    }
    return Event_Skip;
  }
};
AltWatch g_altWatch;

// The mark stays within the faces' outer pixels, clear of the caption and the glyph.
constexpr int kFocusInset = 2;
}  // namespace

void DrawFocusMark(wxDC& dc, const wxRect& area, int inset) {
  wxRect frame = area;
  frame.Deflate(inset);
  if (frame.width < 2 || frame.height < 2) return;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(*wxWHITE, 1));
  dc.DrawRectangle(frame);
  wxPen dots(wxColour(0x10, 0x24, 0x45), 1, wxPENSTYLE_DOT);
  dc.SetPen(dots);
  dc.DrawRectangle(frame);
}

CBitmapButtonEx::CBitmapButtonEx(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL | wxWANTS_CHARS),
      m_cursor(wxCURSOR_HAND) {
  platform::SetAccessibleRole(GetHandle(), platform::AccessibleRole::PushButton);
  SetLabel(label);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(m_cursor);
  Bind(wxEVT_PAINT, &CBitmapButtonEx::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, &CBitmapButtonEx::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &CBitmapButtonEx::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CBitmapButtonEx::OnLeftDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CBitmapButtonEx::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CBitmapButtonEx::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CBitmapButtonEx::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBitmapButtonEx::OnCaptureLost, this);
  Bind(wxEVT_KEY_DOWN, &CBitmapButtonEx::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CBitmapButtonEx::OnKeyUp, this);
  Bind(wxEVT_SET_FOCUS, &CBitmapButtonEx::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CBitmapButtonEx::OnFocus, this);
  if (LiveButtons().empty()) wxEvtHandler::AddFilter(&g_altWatch);
  LiveButtons().insert(this);
}

CBitmapButtonEx::~CBitmapButtonEx() {
  LiveButtons().erase(this);
  if (LiveButtons().empty()) {
    wxEvtHandler::RemoveFilter(&g_altWatch);
    g_altHeld = false;
  }
}

bool CBitmapButtonEx::ShowsMnemonic() { return g_altHeld; }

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
  platform::SetAccessibleDescription(GetHandle(), text);
}

void CBitmapButtonEx::SetAccessibleName(const std::wstring& name) {
  m_accessibleName = name;
  std::size_t mnemonic = 0;
  platform::SetAccessibleName(GetHandle(), !name.empty() ? name : Caption(GetLabel().ToStdWstring(), mnemonic));
}

void CBitmapButtonEx::SetLabel(const wxString& label) {
  wxControl::SetLabel(label);
  // Start turns into Pause and Resume by its label: the name follows.
  SetAccessibleName(m_accessibleName);
  Refresh();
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
  state.pressed = (m_mouseDown && m_mouseInside) || m_spaceDown;
  state.focused = HasFocus() || m_bHover;
  state.disabled = !IsThisEnabled();
  const bool has[4] = {m_faces[0].IsOk(), m_faces[1].IsOk(), m_faces[2].IsOk(), m_faces[3].IsOk()};
  const Face chosen = ChooseFace(state, has);
  const wxBitmap& face = m_faces[static_cast<int>(chosen)];
  if (!face.IsOk()) return;
  dc.DrawBitmap(face, 0, 0, true);
  if (HasFocus()) DrawFocusMark(dc, wxRect(face.GetLogicalSize()), kFocusInset);
  if (!g_altHeld) return;
  // The face carries the caption; the letter of the label's mnemonic is underlined under it, where
  // the artwork put that letter.
  std::size_t mnemonic = 0;
  const std::wstring caption = Caption(GetLabel().ToStdWstring(), mnemonic);
  if (mnemonic == std::wstring::npos || face.GetLogicalSize() != wxSize(86, 28)) return;
  double captionWidth = 0, before = 0;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (i == mnemonic) before = captionWidth;
    captionWidth += Advance(caption[i]) * kCaptionSize;
  }
  const int shift = chosen == Face::Pressed ? 1 : 0;
  const double left = (86 - (15 + captionWidth)) / 2 + shift + 15 + before;
  const double right = left + Advance(caption[mnemonic]) * kCaptionSize;
  const int y = static_cast<int>(14 + 4.2 + shift + 1.5 + 0.5);
  dc.SetPen(wxPen(kCaptionColour[static_cast<int>(chosen)], 1));
  dc.DrawLine(static_cast<int>(left + 0.5), y, static_cast<int>(right + 0.5), y);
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
