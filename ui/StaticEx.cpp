/*
 * Draws a one-line label by hand: OnPaint fills the client area with m_brush and writes the
 * current label over it in m_crText. SetLabel and SetAccessibleContext both go through
 * UpdateAccessibleName, so the name given to assistive technologies follows the text. The colour
 * fields are public and read at each paint, so changing one shows only after a Refresh.
 */
#include "ui/StaticEx.h"

#include <algorithm>

#include <wx/dcclient.h>

#include "platform/Accessible.h"
#include "ui/Skin.h"
#include "ui/WindowMove.h"

namespace ui {

CStaticEx::CStaticEx(wxWindow* parent, int id, const wxString& text, const wxPoint& pos,
                     const wxSize& size)
    : wxControl(parent, id, pos, size == wxDefaultSize ? DialogUnitsToPixels(wxSize(62, 8)) : size,
                wxBORDER_NONE),
      m_crText(kLabelColour),
      m_brush(kPanelColour) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxControl::SetLabel(text);
  platform::SetAccessibleRole(GetHandle(), platform::AccessibleRole::Label);
  UpdateAccessibleName();
  Bind(wxEVT_PAINT, &CStaticEx::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CStaticEx::OnLeftDown, this);
}

// Resets both colours too, so assign custom ones after this call.
void CStaticEx::SetLabelFont(const std::wstring& face) {
  m_nFontHeight = 12;
  m_nFontWeight = 700;
  m_strFontFace = face;
  m_crText = kLabelColour;
  m_brush = kPanelColour;
  // Larger text where the desktop asks for it, as far as the skin's rows leave room: the figures
  // stand 18 pixels apart and end where the details buttons begin.
  constexpr int kLargestCell = 15;
  // Adding 0.5 rounds to nearest: scale 1.1 gives 13.7, cut to 13; scale 1.5 gives 18.5, cut to 18
  // and capped at 15.
  const int cell = std::min(kLargestCell, static_cast<int>(m_nFontHeight * platform::TextScale() + 0.5));
  SetFont(MakeFont(std::max(m_nFontHeight, cell), m_nFontWeight, m_strFontFace));
  if (cell > m_nFontHeight) {
    const wxSize size = GetSize();
    // Measured after SetFont, so it is the new font's height; the label grows but never shrinks
    // here.
    SetSize(size.x, std::max(size.y, GetCharHeight()));
  }
  Refresh();
  Update();
}

void CStaticEx::SetLabel(const wxString& label) {
  // Unchanged text costs no repaint or renaming.
  if (label == GetLabel()) return;
  wxControl::SetLabel(label);
  UpdateAccessibleName();
  Refresh();
}

void CStaticEx::SetAccessibleContext(const std::wstring& context) {
  m_accessibleContext = context;
  UpdateAccessibleName();
}

void CStaticEx::UpdateAccessibleName() {
  const std::wstring text = GetLabel().ToStdWstring();
  platform::SetAccessibleName(GetHandle(), m_accessibleContext.empty() ? text : m_accessibleContext + L": " + text);
}

void CStaticEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(m_brush));
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetFont(GetFont());
  dc.SetTextForeground(m_crText);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  wxDCClipper clip(dc, wxRect(size));
  dc.DrawText(GetLabel(), 0, 0);
}

void CStaticEx::OnLeftDown(wxMouseEvent& event) {
  BeginWindowMove(this, event);
  event.Skip();
}

}  // namespace ui
