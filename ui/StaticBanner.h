#pragma once
// CStaticBanner: a clickable picture with normal, hover and pressed pictures.
//
// The banner keeps the size it was created with; pictures are drawn at its top-left corner,
// never scaled. The mouse over it shows the hover picture, or the pressed picture while the left
// button is held (also when it entered with the button already down); leaving shows the normal
// picture. Releasing the left button on it runs OnBannerClick (open the link address when it is a
// URL, with the banner's link opener) and then posts WM_BANNER_CLICKED (EVT_BANNER_CLICKED, see SkinMessages.h) to the parent,
// whatever the address. A picture that is missing leaves the current picture in place.
// The banner is a tab stop: with the keyboard focus it shows the focus mark, and Enter or the
// space bar, released on it, click it as the mouse does (the pressed picture while held).
#include <string>

#include <wx/bitmap.h>
#include <wx/control.h>

#include "ui/Links.h"

namespace ui {

class CStaticBanner : public wxControl {
 public:
  // `opener` opens the link address on a click: the default browser when empty.
  CStaticBanner(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                LinkOpener opener = {});

  // Replaces the three pictures with bitmaps `normal`, `hover` and `pressed` of the resources and,
  // when the normal one loaded, shows it. Returns whether the normal picture loaded.
  bool SetBannerBitmaps(unsigned normal, unsigned hover, unsigned pressed);

  void SetTooltipText(const std::wstring& text);
  // What assistive technologies call the banner (the words its pictures show) and tell about it.
  void SetAccessibleText(const std::wstring& name, const std::wstring& description);
  void SetLinkAddress(const std::wstring& address) { m_strLink = address; }
  const std::wstring& GetLinkAddress() const { return m_strLink; }

  bool IsPressed() const { return m_bPressed; }
  bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
  bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }

 protected:
  // The click action: opens the link address when it is a URL.
  virtual void OnBannerClick();

  std::wstring m_strLink;

 private:
  LinkOpener m_opener;
  void ShowPicture(const wxBitmap& picture);
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnFocus(wxFocusEvent& event);
  void Activate();
  bool m_keyDown = false;  // Enter or space went down on the banner and is still held

  wxCursor m_cursor;
  std::wstring m_strToolTip;
  bool m_bPressed = false;
  wxBitmap m_normal, m_hover, m_pressed;
  wxBitmap m_shown;  // the picture on screen
};

}  // namespace ui
