#pragma once
// The shared look of the skinned windows: palette, fonts, dialog units, resource pictures, and the
// background that a skinned control shows through its transparent parts.
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/iconbndl.h>

class wxDC;
class wxWindow;

namespace ui {

// Palette.
inline const wxColour kPanelColour(229, 245, 255);  // pale-blue panels behind the figures
inline const wxColour kLabelColour(0, 51, 152);     // figures and captions
inline const wxColour kWindowBlue(16, 68, 105);    // window background without a picture
inline const wxColour kBorderColour(16, 68, 105);  // the thin edge of a frameless window

// The face that stands in for a Windows face name: "MS Shell Dlg" (and its kin) become the
// system's dialog face (platform/DialogFont.h: DejaVu Sans on Linux); any other name is used as
// given.
wxString FontFace(const std::wstring& face);

// The dialog font, "MS Shell Dlg" 8 point, on this desktop.
wxFont DialogFont();

// A font of `height` pixels in the Windows sense (a positive height is the character cell:
// ascent plus descent), weight `weight` (400 normal, 700 bold), face `face` through FontFace.
wxFont MakeFont(int height, int weight, const std::wstring& face);

// Dialog units of the dialog font to pixels (base units 6 x 13, as with "MS Shell Dlg" 8).
wxSize DialogUnitsToPixels(const wxSize& units);

// Bitmap `id` of the program's resources; an invalid bitmap when it has none or it cannot be read.
// On a screen at a scale of 2 it holds twice the pixels: lay it out by GetLogicalSize().
wxBitmap LoadResourceBitmap(unsigned id);

// Every size of icon `id`; empty when the program has none.
wxIconBundle LoadResourceIcons(unsigned id);

// Paints, into `dc` of `child`, what `child`'s parent shows behind it: the part of a skinned
// dialog's background picture under the child, or the parent's background colour.
void PaintParentBackground(wxWindow* child, wxDC& dc);

// Shows `text` as `window`'s tooltip, broken into lines of at most `maxWidth` pixels of the
// tooltip font (0: no limit); an empty text removes the tooltip.
void ApplyToolTip(wxWindow* window, const std::wstring& text, int maxWidth);

}  // namespace ui
