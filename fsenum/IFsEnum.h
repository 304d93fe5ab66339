#pragma once
// IFsEnum: the base of the enumerators. It holds the category table and the exclusion list that
// the drive worker fills before the enumeration, the pause/stop gate, and the per-file hand-over.
//
// Contract
//   - One object is created, filled, used once and destroyed by one drive worker on that worker's
//     thread; nothing in it is locked.
//   - AddCategory(name, patterns): stores or replaces the pattern list of that category; true.
//   - MatchCategory(text, category): empties `category`; true with the first matching category's
//     name in it when `text` matches a token of some category (table order, then token order, see
//     scan/Categories.h); false otherwise (then `category` means nothing).
//   - AddExclusion(path): appends the path unchanged and returns true; an empty path is ignored
//     and gives false. Entries may repeat and are never removed.
//   - IsExcluded(path): true when the path lies at or below an entry: the entry, trailing "/"
//     removed, equals the common prefix of the path and the entry by whole components, compared
//     without regard to case. "/data/Temp/" excludes "/data/temp/x.doc" but not
//     "/data/Templates/x.doc". An empty list excludes nothing.
//   - WaitForRunOrStop(): the gate every enumerator passes before each entry. Blocks while the
//     scan is paused (neither ResumeEvent nor ForceEvent signalled); false ("stop") when
//     ForceEvent is signalled, also when ResumeEvent is too; true ("go on") when only ResumeEvent
//     is. After a false answer the enumerator reports nothing more and returns. With `paused`, it
//     also tells whether the scan was paused when the gate was reached, so that an enumerator
//     that read attributes ahead reads them again rather than report what they were before.
//   - ReportFile(category, record): when NotifyWindow is a live target and EnumFinished is not
//     signalled, sends WM_ENUM_FILE_FOUND (wParam = category.c_str(), lParam = &record) and waits
//     for the handler; otherwise drops the record without a trace. Never fails.
//   - EnumerateRoot(root): enumerates the tree under `root` (a mount point, or any folder treated
//     as a drive root) and reports every file that matches a category and is not excluded (never
//     a directory, never a symbolic link). Returns when done or stopped; no system error leaves it.
//
// Drives on Linux are named by their root path, so the worker calls EnumerateRoot. The per-letter
// EnumerateDrive of the Windows build is not declared here: it would have no meaning on this
// platform; the Windows build adds it beside EnumerateRoot.
#include <string>
#include <string_view>
#include <vector>

#include "scan/Categories.h"
#include "scan/FileProperty.h"

namespace fsenum {

class IFsEnum {
 public:
  IFsEnum() = default;
  IFsEnum(const IFsEnum&) = delete;
  IFsEnum& operator=(const IFsEnum&) = delete;
  virtual ~IFsEnum();

  virtual bool EnumerateRoot(const std::wstring& root) = 0;

  bool AddCategory(const std::wstring& name, const std::wstring& patterns);
  bool MatchCategory(std::wstring_view text, std::wstring& category) const;
  bool AddExclusion(const std::wstring& path);
  bool IsExcluded(std::wstring_view path) const;

  static bool WaitForRunOrStop();
  static bool WaitForRunOrStop(bool& paused);
  void ReportFile(const std::wstring& category, scan::FileProperty record);

 protected:
  const scan::CategoryTable& Categories() const { return m_categories; }
  const std::vector<std::wstring>& Exclusions() const { return m_exclusions; }

 private:
  scan::CategoryTable m_categories;
  std::vector<std::wstring> m_exclusions;
};

}  // namespace fsenum
