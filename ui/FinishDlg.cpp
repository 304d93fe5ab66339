#include "ui/FinishDlg.h"

#include "platform/Accessible.h"
#include "res/Artwork.h"
#include "res/StringTable.h"
#include "ui/BitmapButtonEx.h"
#include "ui/Present.h"
#include "ui/ScanResultBanner.h"
#include "ui/Skin.h"
#include "ui/SkinMessages.h"
#include "ui/StaticEx.h"

namespace ui {

namespace {
const DialogTemplate kTemplate{168, wxSize(316, 183), DialogFrame::None};
// The banner's template size: 211 x 43 dialog units, the size of its pictures.
const wxSize kBannerUnits(211, 43);
}  // namespace

CFinishDlg::CFinishDlg(const std::wstring& countText, const std::wstring& sizeText, wxWindow* parent,
                       LinkOpener openLink)
    : CBitmapDlg(kTemplate, res::IDB_RESULT_BACKGROUND, parent),
      m_strCount(countText),
      m_strSize(sizeText),
      m_count(new CStaticEx(this, IDC_COUNT)),
      m_size(new CStaticEx(this, IDC_SIZE)),
      m_banner(new CScanResultBanner(this, IDC_BANNER, wxDefaultPosition, DialogUnitsToPixels(kBannerUnits),
                                     std::move(openLink))),
      m_close(new CBitmapButtonEx(this, kIdCancel, L"&Close")) {
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kIdCancel);
  // The banner has opened its link by the time this notice arrives.
  Bind(EVT_BANNER_CLICKED, [this](wxCommandEvent&) { EndDialog(kIdOk); });
}

bool CFinishDlg::OnInitDialog() {
  CBitmapDlg::OnInitDialog();
  SetTitle(wxString(res::LoadString(res::IDS_WINDOW_TITLE)));
  m_close->SetFocus();
  // The scan may end while the user works in another program: the window is brought to the front
  // as it appears, and asked once more when it is on screen.
  PrepareToPresent(this);
  CallAfter([this] { PresentWindow(this); });
  return true;
}

void CFinishDlg::SetupControls() {
  m_count->SetLabel(wxString(m_strCount));
  m_size->SetLabel(wxString(m_strSize));
  m_count->SetLabelFont(L"MS Shell Dlg");
  m_size->SetLabelFont(L"MS Shell Dlg");
  // The captions and the warning are words of the background picture (res/art).
  m_count->SetAccessibleContext(L"You have");
  m_size->SetAccessibleContext(L"Total");
  platform::SetAccessibleDescription(GetHandle(),
                                     L"Warning! These files are at risk of deletion, virus attack or corruption. "
                                     L"What would you do if you lost all of your data?");
  m_count->Move(130, 83);
  m_size->Move(130, 102);

  m_banner->SetBannerBitmaps(res::IDB_RESULT_BANNER_NORMAL, res::IDB_RESULT_BANNER_HOVER,
                             res::IDB_RESULT_BANNER_PRESSED);
  m_banner->Move(49, 200);
  m_banner->SetTooltipText(res::LoadString(res::IDS_APP_TITLE));
  m_banner->LoadLinkTemplates();

  m_close->LoadBitmaps(res::IDB_CLOSE_NORMAL, res::IDB_CLOSE_PRESSED, res::IDB_CLOSE_FOCUS,
                       res::IDB_CLOSE_DISABLED);
  m_close->SizeToContent();
  const wxSize client = GetClientSize();
  const wxSize close = m_close->GetSize();
  m_close->Move(client.x - close.x - 15, client.y - close.y - 12);
}

}  // namespace ui
