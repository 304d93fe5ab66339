/*
 * Keeps the scan's figures and puts them into the banner's link at the click. SetResults only
 * stores them, so the address stays unchanged until BuildLink runs; LoadLinkTemplates must come
 * first, as both templates start out empty.
 */
#include "ui/ScanResultBanner.h"

#include "res/StringTable.h"
#include "ui/BannerLink.h"

namespace ui {

CScanResultBanner::CScanResultBanner(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                     LinkOpener opener)
    : CStaticBanner(parent, id, pos, size, std::move(opener)) {
  // The words of both banners' pictures (res/art).
  SetAccessibleText(L"Start backing up now",
                    L"Protect your data from viruses, crashes, theft and natural disasters.");
}

void CScanResultBanner::SetResults(bool resultsPresent, std::int64_t documents, std::int64_t images,
                                   std::int64_t music, std::int64_t video) {
  m_bResultsPresent = resultsPresent;
  m_nDocuments = GigabyteCount(documents);
  m_nImages = GigabyteCount(images);
  m_nMusic = GigabyteCount(music);
  m_nVideo = GigabyteCount(video);
}

void CScanResultBanner::LoadLinkTemplates() {
  m_strLinkWithoutResults = res::LoadString(res::IDS_BANNER_LINK);
  m_strLinkWithResults = res::LoadString(res::IDS_BANNER_RESULT_LINK);
  SetLinkAddress(m_strLinkWithoutResults);
}

void CScanResultBanner::BuildLink() {
  const std::wstring& linkTemplate = m_bResultsPresent ? m_strLinkWithResults : m_strLinkWithoutResults;
  // The order is documents, images, music, video, not that of the fields; all four share one type,
  // so a swap would compile unnoticed.
  SetLinkAddress(BuildBannerLink(linkTemplate, {m_nDocuments, m_nImages, m_nMusic, m_nVideo}));
}

void CScanResultBanner::OnBannerClick() {
  // Must precede the base class's handling, which would otherwise use the address set earlier,
  // without the latest counts.
  BuildLink();
  CStaticBanner::OnBannerClick();
}

}  // namespace ui
