#pragma once
// CBitmapDlg: the base of the skinned dialogs.
//
// The window takes the size of its background bitmap (client area = bitmap), shows the bitmap
// anchored at the top-left corner and never stretched, centres itself on its owner (or the
// screen), carries the application icon, can be moved by pressing the left button on any bare
// spot (or on a label that passes the mouse through), ignores Enter (OnOK does nothing; a focused
// bitmap button reacts to Enter itself), and closes with Escape or the window manager's close
// through OnCancel. Alt+letter clicks the bitmap button whose text has that mnemonic.
//
// Set-up: OnInitDialog runs once, just before the window is first shown (Show or ShowModal): it
// sizes and centres the window, sets the background, calls SetupControls, and sets the
// initialised flag. A bitmap that cannot be loaded leaves the template's size and no background;
// SetupControls runs all the same. Bitmap 0 means no background: the template's size and frame.
#include <string>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/iconbndl.h>

class wxDC;

namespace ui {

// Dialog results of the Windows dialog manager (IDOK, IDCANCEL), kept by the callers of ShowModal.
// Named apart from them, as Windows headers define those names as macros.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// The frame of a dialog template.
enum class DialogFrame {
  None,     // popup without border (system menu only)
  Border,   // popup with a thin border, own taskbar button
  Sizing,   // caption and sizing border
};

// What a dialog template gives the window: its number, size in dialog units, frame and caption.
struct DialogTemplate {
  unsigned id = 0;
  wxSize sizeInDialogUnits;
  DialogFrame frame = DialogFrame::None;
};

class CBitmapDlg : public wxDialog {
 public:
  // Creates the window (hidden) from `dialogTemplate` with background bitmap `bitmapId` (0 for
  // none) and owner `parent` (nullptr: no owner, never the application's top window).
  CBitmapDlg(const DialogTemplate& dialogTemplate, unsigned bitmapId, wxWindow* parent);

  // Runs OnInitDialog first when the window has not been set up yet.
  bool Show(bool show = true) override;
  int ShowModal() override;

  // Paints what this window shows inside `area` (client coordinates) into `dc`, whose origin is
  // `area`'s top-left corner. Skinned controls call it to draw their transparent parts.
  void PaintBackground(wxDC& dc, const wxRect& area) const;

  unsigned GetBitmapId() const { return m_nBitmapId; }
  bool IsInitialized() const { return m_bInitialized; }
  // The background in use; invalid when there is none.
  const wxBitmap& GetBackground() const { return m_background; }

 protected:
  virtual bool OnInitDialog();
  // The set-up hook: place and skin the controls in pixels. Runs exactly once per window.
  virtual void SetupControls() = 0;
  // Enter: nothing, so Enter never closes a skinned dialog.
  virtual void OnOK() {}
  // Escape and the window manager's close: end with IDCANCEL.
  virtual void OnCancel();
  // Ends the dialog with `result`: a modal run returns it; a modeless window hides.
  void EndDialog(int result);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  bool ClickMnemonic(wchar_t mnemonic);

  wxIconBundle m_icon;
  unsigned m_nBitmapId = 0;
  DialogFrame m_frame = DialogFrame::None;
  bool m_bInitialized = false;
  wxBitmap m_background;
};

}  // namespace ui
