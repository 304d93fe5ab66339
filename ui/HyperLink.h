#pragma once
// CHyperLink: a text label drawn like a web link.
//
// The text is underlined, in the normal colour, the hover colour while the mouse is over it, and
// the visited colour for good once it has been clicked (visited wins over hover). Its background
// is transparent: the parent's picture shows through. A click opens the link address in the
// browser (or with the link's opener) when it is a URL (IsUrl); otherwise it posts WM_HYPERLINK_CLICKED (EVT_HYPERLINK_CLICKED,
// see SkinMessages.h) to the parent. The cursor is a hand; the tooltip wraps at 200 pixels.
// The link is a tab stop: with the keyboard focus it shows the focus mark around its text, and
// Enter or the space bar, released on it, click it.
#include <string>

#include <wx/control.h>

#include "ui/Links.h"

namespace ui {

class CHyperLink : public wxControl {
 public:
  // A link showing `text` in the parent's font, underlined; sized to the text unless `size`.
  // `opener` opens the link address on a click: the default browser when empty.
  CHyperLink(wxWindow* parent, int id, const wxString& text, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, LinkOpener opener = {});

  // The tooltip is also the link's description for assistive technologies.
  void SetTooltipText(const std::wstring& text);
  // What assistive technologies call the link; its text until one is given.
  void SetAccessibleName(const std::wstring& name);
  void SetLinkAddress(const std::wstring& address) { m_strLink = address; }
  const std::wstring& GetLinkAddress() const { return m_strLink; }

  wxColour m_crNormal{0, 0, 206};
  wxColour m_crHover{255, 0, 0};
  wxColour m_crVisited{132, 0, 132};

  bool IsHovered() const { return m_bHover; }
  bool IsVisited() const { return m_bVisited; }
  // The colour the text is drawn in now.
  wxColour CurrentColour() const;

  void SetLabel(const wxString& label) override;
  bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
  bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnFocus(wxFocusEvent& event);
  void Activate();
  bool m_keyDown = false;

  wxCursor m_cursor;
  bool m_bHover = false;
  bool m_bVisited = false;
  long m_lastPress = 0;  // time of the last press that counted as a click
  wxFont m_linkFont;
  std::wstring m_strToolTip;
  std::wstring m_strLink;
  std::wstring m_accessibleName;
  LinkOpener m_opener;
};

}  // namespace ui
