#pragma once
// CNotSupportedPlatformDlg: the warning shown before anything else when the system is older than
// the program supports. Continue ends it with 6, Cancel with 7; Escape and the window manager's
// close end it with IDCANCEL (2). Only 6 means "go on".
#include "ui/BitmapDlg.h"

namespace ui {

class CBitmapButtonEx;

class CNotSupportedPlatformDlg : public CBitmapDlg {
 public:
  static constexpr int IDC_CONTINUE = 6;
  static constexpr int IDC_CANCEL = 7;

  CNotSupportedPlatformDlg();

  CBitmapButtonEx* ContinueButton() const { return m_continue; }
  CBitmapButtonEx* CancelButton() const { return m_cancel; }

 protected:
  bool OnInitDialog() override;
  void SetupControls() override;

 private:
  CBitmapButtonEx* m_continue;
  CBitmapButtonEx* m_cancel;
};

}  // namespace ui
