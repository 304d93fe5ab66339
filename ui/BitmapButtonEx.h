#pragma once
// CBitmapButtonEx: a push button drawn from four pictures (normal, pressed, focus, disabled).
//
// We draw it entirely ourselves, so no theme frame appears around the faces. The face, first match
// wins: pressed while held down (mouse or space bar), focus while it has the keyboard focus or the
// mouse rests on it, disabled while disabled, normal otherwise; a missing face falls through to
// the next. While it has the keyboard focus a focus mark is drawn over the face's edge (the
// mouse alone does not draw it). Parts of a face that are transparent show the parent's background.
//
// A click sends wxEVT_BUTTON with the button's id to the parent, as a native button does. Enter
// clicks the focused button once, on key release, when the key went down on this button (a
// release left over from elsewhere clicks nothing). The space bar clicks on release too. The
// label is not drawn (the faces carry the caption); it is the keyboard mnemonic: "&Start" makes
// Alt+S click the button (the dialog handles that). While Alt is held, as the desktop shows
// mnemonics, the mnemonic's letter is underlined on the face. The cursor is a hand; the tooltip
// wraps at 200 pixels.
#include <string>

#include <wx/bitmap.h>
#include <wx/control.h>

class wxDC;

namespace ui {

// The keyboard focus mark of the skinned controls: a dotted frame of alternating white and dark
// dots, `inset` pixels inside `area`, that shows on light and dark pictures alike. The hover look
// never draws it, so focus and hover tell apart.
void DrawFocusMark(wxDC& dc, const wxRect& area, int inset);

class CBitmapButtonEx : public wxControl {
 public:
  CBitmapButtonEx(wxWindow* parent, int id, const wxString& label = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~CBitmapButtonEx() override;

  // Whether the faces underline their mnemonic now (Alt is held).
  static bool ShowsMnemonic();

  // Loads the four faces from the resources. Returns whether the normal face loaded; a missing
  // face is simply left out.
  bool LoadBitmaps(unsigned normal, unsigned pressed = 0, unsigned focus = 0, unsigned disabled = 0);
  // Gives the button the size of its normal face (nothing without one).
  void SizeToContent();

  // The tooltip text; empty for none. Long texts wrap at 200 pixels.
  void SetTooltipText(const std::wstring& text);
  const std::wstring& GetTooltipText() const { return m_strToolTip; }

  // What assistive technologies call the button: its label without the mnemonic mark ("Start"
  // for "&Start"), kept with the label, unless a name is given here (a button without a label).
  // The tooltip is its description.
  void SetAccessibleName(const std::wstring& name);
  void SetLabel(const wxString& label) override;

  // Clicks the button: wxEVT_BUTTON with its id, processed now.
  void Click();

  bool IsHovered() const { return m_bHover; }
  bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
  bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }

 protected:
  wxSize DoGetBestSize() const override;
  void DoEnable(bool enable) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnFocus(wxFocusEvent& event);
  void PostClick();

  wxBitmap m_faces[4];
  wxCursor m_cursor;
  bool m_bHover = false;
  std::wstring m_strToolTip;
  std::wstring m_accessibleName;  // given; empty: the label's caption
  bool m_mouseDown = false;    // left button went down here and is still held
  bool m_mouseInside = false;  // ... and the pointer is over the button
  bool m_spaceDown = false;
  bool m_enterDown = false;
};

}  // namespace ui
