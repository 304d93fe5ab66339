#include "ui/Skin.h"

#include <algorithm>
#include <cwctype>

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/window.h>

#include "platform/DialogFont.h"
#include "res/Artwork.h"
#include "ui/BitmapDlg.h"
#include "ui/SkinText.h"

namespace ui {

namespace {
std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

wxImage DecodePng(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return wxImage();
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxImage();
  return image;
}
}  // namespace

wxString FontFace(const std::wstring& face) {
  const std::wstring lower = Lower(face);
  if (lower == L"ms shell dlg" || lower == L"ms shell dlg 2" || lower == L"ms sans serif" ||
      lower == L"tahoma" || lower == L"segoe ui" || lower.empty()) {
    return wxString(platform::DialogFontFace());
  }
  return wxString(face);
}

wxFont DialogFont() {
  return wxFont(wxFontInfo(8).FaceName(FontFace(L"MS Shell Dlg")));
}

wxFont MakeFont(int height, int weight, const std::wstring& face) {
  // The toolkit's pixel sizes depend on the screen's resolution setting, so the size is measured:
  // the largest font whose line (ascent plus descent) is at most one pixel taller than the cell
  // asked for. DejaVu's line is taller than that of the faces it stands in for; one pixel more
  // keeps it as large to the eye and still fits the 13-pixel labels.
  auto make = [&](int px) {
    wxFontInfo info(wxSize(0, px));
    info.FaceName(FontFace(face)).Weight(weight);
    return wxFont(info);
  };
  const int cell = height > 0 ? height : static_cast<int>(-height * 1.164 + 0.5);
  wxScreenDC dc;
  wxFont best = make(std::max(1, cell * 11 / 12));
  for (int px = 4; px <= 4 * cell + 8; ++px) {
    wxFont font = make(px);
    int w = 0, h = 0;
    dc.GetTextExtent(wxString("Ag"), &w, &h, nullptr, nullptr, &font);
    if (h > cell + 1) break;
    best = font;
  }
  return best;
}

wxSize DialogUnitsToPixels(const wxSize& units) {
  return wxSize((units.x * 6 + 2) / 4, (units.y * 13 + 4) / 8);
}

wxBitmap LoadResourceBitmap(unsigned id) {
  wxImage image = DecodePng(res::FindBitmap(id));
  if (!image.IsOk()) return wxBitmap();
  // A screen at a scale of 2 (or more) gets the picture drawn at twice the size, so that it stays
  // sharp; its logical size (GetLogicalSize) is still the picture's.
  if (wxDisplay().GetScaleFactor() >= 2) {
    wxImage doubled = DecodePng(res::FindBitmap2x(id));
    if (doubled.IsOk() && doubled.GetSize() == image.GetSize() * 2) {
      wxBitmap bitmap(doubled);
      bitmap.SetScaleFactor(2);
      return bitmap;
    }
  }
  return wxBitmap(image);
}

wxIconBundle LoadResourceIcons(unsigned id) {
  wxIconBundle bundle;
  for (auto bytes : res::FindIcon(id)) {
    wxImage image = DecodePng(bytes);
    if (!image.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    bundle.AddIcon(icon);
  }
  return bundle;
}

void PaintParentBackground(wxWindow* child, wxDC& dc) {
  wxWindow* parent = child->GetParent();
  const wxSize size = child->GetClientSize();
  if (auto* dialog = dynamic_cast<CBitmapDlg*>(parent)) {
    dialog->PaintBackground(dc, wxRect(child->GetPosition(), size));
    return;
  }
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : child->GetBackgroundColour()));
  dc.DrawRectangle(0, 0, size.x, size.y);
}

void ApplyToolTip(wxWindow* window, const std::wstring& text, int maxWidth) {
  if (text.empty()) {
    window->UnsetToolTip();
    return;
  }
  if (maxWidth <= 0) {
    window->SetToolTip(wxString(text));
    return;
  }
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  auto width = [&](const std::wstring& line) {
    int w = 0, h = 0;
    window->GetTextExtent(wxString(line), &w, &h, nullptr, nullptr, &font);
    return w;
  };
  window->SetToolTip(wxString(WrapText(text, maxWidth, width)));
}

}  // namespace ui
