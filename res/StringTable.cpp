/*
 * Keeps the user-visible texts in one map and hands them out by reference, answering an unknown
 * number with a shared empty string instead of an error.
 */
#include "res/StringTable.h"

#include <map>

#include "res/Settings.h"

namespace res {

namespace {
// Built on the first call, once even when threads race for it, and constant afterwards, so
// references into it stay good while the program runs.
const std::map<unsigned, std::wstring>& Table() {
  // The size formats keep the C library's conversions; the texts shown are "%I64d B" and its kin.
  static const std::map<unsigned, std::wstring> table = {
      {158, L"-"},
      {159, L"Lumetra Online Backup Vulnerability Scanner"},
      {160, QUORVEX_BANNER_LINK},
      {161, L"%lld B"},
      {162, L"%.2f KB"},
      {163, L"%.2f MB"},
      {164, L"%.2f GB"},
      {165, L"Lumetra Online Backup Vulnerability Scanner"},
      {166, L"Click here to change filters"},
      {167, L"Documents"},
      {168, L"Images"},
      {169, L"Music"},
      {170, L"Video"},
      {171, L"*.doc; *.docx; *.xls; *.xlsx; *.ppt; *.pptx; *.pdf; *.odf; *.rtf; *.pst; *.ost; *.qbb; *.qdb"},
      {172, L"*.jpg; *.jpeg; *.png; *.bmp; *.gif; *.psd; *.tiff"},
      {173, L"*.mp3; *.wav; *.wma; *.aac; *.mpa; *.m4a; *.aiff; *.aif; *.aifc"},
      {174, L"*.avi; *.3gp; *.flv; *.mkv; *.mov; *.mp4; *.mpg; *.wmv; *.m4v"},
      {175, L"Path"},
      {176, L"Name"},
      {177, L"Type"},
      {178, L"Size"},
      {179, L"Date Modified"},
      {180, L"Get Details"},
      {181, L"&Start"},
      {182, L"&Pause"},
      {183, L"&Resume"},
      {184, QUORVEX_PRODUCT_URL},
      {185, QUORVEX_BANNER_RESULT_LINK},
      {186, QUORVEX_PRODUCT_URL},
  };
  return table;
}
}  // namespace

// Categories.cpp adds a category index to the first number of a run, so 167 to 170 and 171 to 174
// must stay contiguous and in category order.
const std::wstring& LoadString(unsigned id) {
  static const std::wstring empty;
  const auto& table = Table();
  auto it = table.find(id);
  // Both arms are const lvalues of one type, so this yields a reference and not a temporary copy.
  return it == table.end() ? empty : it->second;
}

}  // namespace res
