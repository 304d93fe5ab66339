#pragma once
// The log's only destination: a fixed set of files P, P.2, ... P.n written in turn.
//
// Each record is appended to the current file. A record that would take a file that already
// holds something past the size limit goes to the next file of the set instead (after P.n comes
// P again); that file is emptied first when the record does not fit in it either. So no record
// is lost to a rotation, a file exceeds the limit only with a single record longer than the limit
// (written whole), and with one file in the set the file is emptied before the record that would
// not fit.
//
// Records are written whole or not at all: when the system takes only part of one (disk full,
// file-size limit), the file is cut back and the record is lost; the next record tries again,
// reopening the file when it had to be given up.
//
// Files live in one folder held open by its descriptor (platform::PrivateFolder) and are opened,
// sized and removed relative to it. They are opened through platform::SafeFile: a link is never
// followed and a file of another user is never touched; such a file stays closed and its records
// are lost. Text is written as UTF-8 whatever the locale, and a file name decoded from bytes that
// are not UTF-8 is written as those original bytes (platform::ToFsBytes).
//
// A running copy of the program claims P (an advisory lock held as long as the destination
// lives). A destination created on a set whose P another live destination has claimed, in this
// or another process, touches nothing, writes nothing and says so through in_use(): a second
// copy never erases the files of the first. Nothing here throws out of write().
#include <cstdint>
#include <memory>
#include <string>

#include "log/Writer.h"
#include "platform/SafeFile.h"

namespace qlog {

struct rotation_settings {
  std::int32_t size_limit = 0x200000;  // bytes
  std::int32_t rotation_count = 1;     // files in the set, at least 1
  bool erase_at_start = false;         // empty every file of the set on creation
  bool resume_below_limit = true;      // start at the first file missing or below the limit
};

class rolling_file_t : public destination {
 public:
  // The set named by a path: its folder is opened as the path names it. Erases (if asked),
  // chooses the start file and opens it.
  rolling_file_t(std::string name_prefix, rotation_settings settings);
  // The set `leaf`, `leaf`.2, ... in a folder already held open; `folder_path` only names it.
  // The folder is shared: set-up may make a second set in the same folder.
  rolling_file_t(std::shared_ptr<const platform::PrivateFolder> folder, std::string folder_path,
                 std::string leaf, rotation_settings settings);

  // Each record reaches the file before this returns: the file is written unbuffered.
  void write(const std::wstring& text) override;

  // P for index 0, P.<index+1> otherwise, with the folder's path in front.
  std::string file_name(std::int32_t index) const;
  std::int32_t current_index() const noexcept { return current_index_; }
  // True when another live destination (another running copy) had claimed the set: this one
  // then did and does nothing.
  bool in_use() const noexcept { return in_use_; }

 private:
  void start();
  // Opens P and takes the claim on it; false (and in_use_ set) when another writer holds it.
  bool claim_set();
  std::string leaf_name(std::int32_t index) const;
  // Opens the current file; empties it when `incoming` more bytes would take it past the limit.
  void open_current(std::size_t incoming);

  std::shared_ptr<const platform::PrivateFolder> folder_;
  std::string folder_path_;  // the file system's bytes, for file_name()
  std::string leaf_;         // P's name inside the folder
  rotation_settings settings_;
  std::int32_t current_index_ = 0;
  platform::SafeFile out_;   // the current file; records as UTF-8 bytes, each whole or not at all
  bool out_failed_ = false;  // a record could not be written: the file is opened again first
  platform::SafeFile claim_;  // P, locked while this destination lives
  bool in_use_ = false;
};

}  // namespace qlog
