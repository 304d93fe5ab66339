#pragma once
// CScanResultBanner: the banner that leads to the product page, telling it what the scan found.
//
// Its link comes from one of two templates of the string table: the one without results until
// SetResults is given a result, the one with results afterwards. A click builds the link from the
// template and the four gigabyte counts (BannerLink.h), opens it when it is a URL, and notifies
// the parent (WM_BANNER_CLICKED) whatever the link.
#include <cstdint>
#include <string>

#include "ui/StaticBanner.h"

namespace ui {

class CScanResultBanner : public CStaticBanner {
 public:
  // `opener` opens the link on a click: the default browser when empty.
  CScanResultBanner(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                    LinkOpener opener = {});

  // Stores the results-present flag and the gigabyte counts of the four byte totals.
  void SetResults(bool resultsPresent, std::int64_t documents, std::int64_t images, std::int64_t music,
                  std::int64_t video);
  // Loads both templates from the string table; the template without results becomes the link.
  void LoadLinkTemplates();
  // Makes the current link from the template in force and the gigabyte counts.
  void BuildLink();

 protected:
  void OnBannerClick() override;

 private:
  std::wstring m_strLinkWithoutResults;
  std::wstring m_strLinkWithResults;
  // Gigabyte counts, in the order Documents, Music, Images, Video.
  std::int64_t m_nDocuments = 0;
  std::int64_t m_nMusic = 0;
  std::int64_t m_nImages = 0;
  std::int64_t m_nVideo = 0;
  bool m_bResultsPresent = false;
};

}  // namespace ui
