#include "fsenum/IFsEnum.h"

#include "platform/CaseFold.h"
#include "platform/MessageTarget.h"
#include "platform/Path.h"
#include "scan/ScanEvents.h"

namespace fsenum {

IFsEnum::~IFsEnum() = default;

bool IFsEnum::AddCategory(const std::wstring& name, const std::wstring& patterns) {
  m_categories.Add(name, patterns);
  return true;
}

bool IFsEnum::MatchCategory(std::wstring_view text, std::wstring& category) const {
  category.clear();
  const std::wstring* hit = m_categories.Match(text);
  if (!hit) return false;
  category = *hit;
  return true;
}

bool IFsEnum::AddExclusion(const std::wstring& path) {
  if (path.empty()) return false;
  m_exclusions.push_back(path);
  return true;
}

bool IFsEnum::IsExcluded(std::wstring_view path) const {
  for (const auto& entry : m_exclusions) {
    std::wstring_view copy = entry;
    while (!copy.empty() && copy.back() == platform::kPathSeparator) copy.remove_suffix(1);
    // The shared part is a prefix of `path`, so only a path that starts with the entry (case
    // folded, which keeps lengths) can match: everything else is settled without building text.
    if (path.size() < copy.size() || !platform::EqualNoCase(path.substr(0, copy.size()), copy))
      continue;
    if (platform::EqualNoCase(platform::CommonPrefix(path, copy), copy)) return true;
  }
  return false;
}

bool IFsEnum::WaitForRunOrStop() {
  return platform::Event::WaitAny(scan::ForceEvent, scan::ResumeEvent) == 1;
}

bool IFsEnum::WaitForRunOrStop(bool& paused) {
  paused = !scan::ForceEvent.IsSet() && !scan::ResumeEvent.IsSet();
  return WaitForRunOrStop();
}

void IFsEnum::ReportFile(const std::wstring& category, scan::FileProperty record) {
  const platform::TargetHandle target = scan::NotifyWindow.load();
  if (!platform::IsTarget(target) || scan::EnumFinished.IsSet()) return;
  platform::Send(target, scan::WM_ENUM_FILE_FOUND,
                 reinterpret_cast<platform::WParam>(category.c_str()),
                 reinterpret_cast<platform::LParam>(&record));
}

}  // namespace fsenum
