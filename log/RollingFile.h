#pragma once
// The log's only destination: a fixed set of files P, P.2, ... P.n written in turn.
//
// Each record is appended to the current file; once a write leaves that file above the size
// limit, the next file of the set becomes current (after P.n comes P again), and it is emptied
// first when it is already above the limit. So a file exceeds the limit by at most one record.
//
// Files are opened through platform::SafeFile: a link is never followed and a file of another
// user is never touched; such a file stays closed and its records are lost. The text is written
// in the multibyte encoding of the process-wide locale at the time the file is opened (UTF-8 under
// a UTF-8 locale); a character that encoding cannot represent is written as "?". A failed write
// leaves the file failed: later records are dropped until the next rotation opens a file again.
// Nothing here throws out of write().
#include <cstdint>
#include <ios>
#include <locale>
#include <memory>
#include <string>

#include "log/Log.h"
#include "platform/SafeFile.h"

namespace qlog {

struct rotation_settings {
  std::int32_t size_limit = 0x200000;  // bytes
  std::int32_t rotation_count = 1;     // files in the set, at least 1
  bool erase_at_start = false;         // delete every file of the set on creation
  bool resume_below_limit = true;      // start at the first file missing or below the limit
  bool flush_each_record = true;       // each record reaches the file before write() returns
  std::ios_base::openmode extra_open_mode = std::ios_base::binary;  // text is never translated
};

// The current file: wide text encoded through a locale, written to a SafeFile.
class encoded_file {
 public:
  encoded_file(platform::SafeFile file, std::locale loc);
  ~encoded_file() { flush(); }
  encoded_file(const encoded_file&) = delete;
  encoded_file& operator=(const encoded_file&) = delete;
  bool good() const noexcept { return file_.is_open() && !failed_; }
  void write(const std::wstring& text);
  void flush();
  // The write position (the file's size in append mode), counting text not yet flushed; -1 once
  // the file failed or could not be opened.
  std::int64_t tellp() const noexcept;

 private:
  platform::SafeFile file_;
  std::locale loc_;
  std::string pending_;
  bool failed_ = false;
};

struct rolling_file_info {
  std::shared_ptr<encoded_file> out;
  std::string name_prefix;  // the file system's bytes
  rotation_settings settings;
  std::int32_t current_index = 0;
};

class rolling_file_t : public destination {
 public:
  // Erases (if asked), chooses the start file and opens it.
  rolling_file_t(std::string name_prefix, rotation_settings settings);

  void write(const std::wstring& text) override;
  void flush() override;

  // P for index 0, P.<index+1> otherwise.
  std::string file_name(std::int32_t index) const;
  std::int32_t current_index() const noexcept { return info_->current_index; }

 private:
  void open_current();
  std::shared_ptr<rolling_file_info> info_;
};

}  // namespace qlog
