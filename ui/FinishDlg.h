#pragma once
// CFinishDlg: the scan result dialog. It tells how many files and bytes were found, above the
// banner to the product page, and comes to the front when it opens, even over another program.
//
// Close (the only tab stop, focused when it opens; Enter clicks it on release), Escape and the
// window manager's close end it with IDCANCEL; a click on the banner opens the link and then ends
// it with IDOK. The caller gives the banner the results (Banner().SetResults) before ShowModal.
#include <string>

#include "ui/BitmapDlg.h"
#include "ui/Links.h"

namespace ui {

class CBitmapButtonEx;
class CScanResultBanner;
class CStaticEx;

class CFinishDlg : public CBitmapDlg {
 public:
  static constexpr int IDC_COUNT = 1010;
  static constexpr int IDC_SIZE = 1011;
  static constexpr int IDC_BANNER = 1001;

  // `openLink` opens the banner's link: the default browser when empty.
  CFinishDlg(const std::wstring& countText, const std::wstring& sizeText, wxWindow* parent,
             LinkOpener openLink = {});

  CScanResultBanner& Banner() { return *m_banner; }
  CStaticEx* CountLabel() const { return m_count; }
  CStaticEx* SizeLabel() const { return m_size; }
  CBitmapButtonEx* CloseButton() const { return m_close; }

 protected:
  bool OnInitDialog() override;
  void SetupControls() override;

 private:
  std::wstring m_strCount;
  std::wstring m_strSize;
  CStaticEx* m_count;
  CStaticEx* m_size;
  CScanResultBanner* m_banner;
  CBitmapButtonEx* m_close;
};

}  // namespace ui
