#pragma once
// IFsEnum: the base of the enumerators. It holds the category table and the exclusion list that
// the drive worker fills before the enumeration, the pause/stop gate, and the per-file hand-over.
//
// Contract
//   - One object is created, filled, used once and destroyed by one drive worker on that worker's
//     thread; nothing in it is locked. It is created with the settings of its hand-over's batches
//     (fsenum/HandOver.h; the program's when not given).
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
//     is. After a false answer the enumerator reports nothing more and returns. Before it blocks
//     for a pause, and before it answers "stop", it sends the files reported so far
//     (fsenum/HandOver.h), so nothing found stays in flight while the scan is paused and a stop
//     drops nothing found before it; otherwise it sends them once the first has waited long
//     enough. With `paused`, it also tells whether the scan was paused when the gate was reached,
//     so that an enumerator that read attributes ahead reads them again rather than report what
//     they were before.
//   - ReportFile(category, record): hands the file over to the window (NotifyWindow), a batch of
//     files per send (fsenum/HandOver.h): sent only while NotifyWindow is a live target and
//     EnumFinished is not signalled, otherwise dropped without a trace. Never fails on its own;
//     an exception of the window's handler reaches the caller. The batch names the category by
//     the enumerator's own copy of the name (the category table's, or one kept for a name the
//     table does not hold), so the caller's string may go right after the call.
//   - ReportFound(category, folder, name, size, modified): ReportFile of the file whose path's bytes
//     are folder + name (the folder ends in its separator), with FileProperty::FromFile's record,
//     made without the wide path (the walk has the bytes, the batch keeps bytes).
//   - FlushReports(): sends what ReportFile has collected. Every enumeration ends with it, on
//     every path, so its last files reach the window before the enumerator returns.
//   - EnumerateRoot(root): enumerates the tree under `root` (a mount point, or any folder treated
//     as a drive root) and reports every file that matches a category and is not excluded (never
//     a directory, never a symbolic link). Returns when done or stopped; no system error leaves it.
//   - SetUnreadFolderSink(sink): where the enumeration tells of each folder it could not read, or
//     not to its end: the folder's path and the reason (the system's text for the error, or the
//     failure's). The drive worker records and counts them; without a sink (the default) such a
//     folder is passed over without a word. A sink that throws is ignored: the enumeration goes on.
//
// A drive is named by its root path on every system ("/media/data", "C:\"), and a chosen folder
// is scanned like a drive, so the worker always calls EnumerateRoot: an operation that takes a
// drive letter alone could name neither.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fsenum/HandOver.h"
#include "scan/Categories.h"
#include "scan/FileProperty.h"

namespace fsenum {

class IFsEnum {
 public:
  explicit IFsEnum(BatchSettings batching = {}) : m_handOver(batching) {}
  IFsEnum(const IFsEnum&) = delete;
  IFsEnum& operator=(const IFsEnum&) = delete;
  virtual ~IFsEnum();

  virtual bool EnumerateRoot(const std::wstring& root) = 0;

  bool AddCategory(const std::wstring& name, const std::wstring& patterns);
  bool MatchCategory(std::wstring_view text, std::wstring& category) const;
  bool AddExclusion(const std::wstring& path);
  bool IsExcluded(std::wstring_view path) const;

  using UnreadFolderSink =
      std::function<void(const std::wstring& path, const std::wstring& reason)>;
  void SetUnreadFolderSink(UnreadFolderSink sink) { m_unreadFolderSink = std::move(sink); }

  bool WaitForRunOrStop();
  bool WaitForRunOrStop(bool& paused);
  void ReportFile(const std::wstring& category, scan::FileProperty record);
  void ReportFound(const std::wstring& category, std::string_view folder, std::string_view name,
                   std::int64_t size, scan::UtcTime modified);
  void FlushReports();

 protected:
  const scan::CategoryTable& Categories() const { return m_categories; }
  const std::vector<std::wstring>& Exclusions() const { return m_exclusions; }
  // Tells the sink of a folder that could not be read; never throws.
  void FolderNotRead(const std::wstring& path, const std::wstring& reason) noexcept;

 private:
  const std::wstring& KeptName(const std::wstring& category);

  scan::CategoryTable m_categories;
  std::vector<std::wstring> m_exclusions;
  std::deque<std::wstring> m_otherNames;  // names reported that the table does not hold
  HandOver m_handOver;
  platform::LocalTimeCache m_times;  // the reports' times made local
  UnreadFolderSink m_unreadFolderSink;
};

// Sends an enumeration's last files however the enumeration ends; a failing send at the end of a
// failed enumeration is that enumeration's loss only.
class FlushAtEnd {
 public:
  explicit FlushAtEnd(IFsEnum& e) : m_enum(e) {}
  ~FlushAtEnd() {
    try {
      m_enum.FlushReports();
    } catch (...) {
    }
  }
  FlushAtEnd(const FlushAtEnd&) = delete;
  FlushAtEnd& operator=(const FlushAtEnd&) = delete;

 private:
  IFsEnum& m_enum;
};

}  // namespace fsenum
