#pragma once
// CStaticEx: a text label with its own font, text colour and background colour.
//
// Until SetLabelFont it draws in the parent's font, label blue on the panel colour. The text is
// left-aligned at the top-left corner and clipped to the label. The label passes a left-button
// press on to its window's move, so the window can be dragged by its labels.
#include <string>

#include <wx/control.h>

namespace ui {

class CStaticEx : public wxControl {
 public:
  CStaticEx(wxWindow* parent, int id, const wxString& text = wxEmptyString,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Font 12 pixels high, bold, face `face`; text RGB(0, 51, 152) on RGB(229, 245, 255). Where the
  // desktop scales its text (platform/Accessible.h), up to 15 pixels, the label as tall as its line.
  void SetLabelFont(const std::wstring& face);

  void SetLabel(const wxString& label) override;
  // What the figure means, for assistive technologies: the label's name is "context: text"
  // ("Documents, files: 231,865"), kept with the text; without a context, the text alone.
  void SetAccessibleContext(const std::wstring& context);
  bool AcceptsFocus() const override { return false; }

  int m_nFontHeight = 0;
  int m_nFontWeight = 0;
  std::wstring m_strFontFace;
  wxColour m_crText;
  wxColour m_brush;

 private:
  void UpdateAccessibleName();
  std::wstring m_accessibleContext;

  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
};

}  // namespace ui
