#pragma once
// The log's writer: what a record is made of on its way to the file, the formatter and
// destination interfaces, the writer that runs them under one lock, and the logger with its
// cache of the records made before set-up. Used by the log's own code, by set-up and by tests
// that look at records; a file that only logs includes log/Log.h.
//
// Until the log is set up (configure_log, log/Setup.h) the logger holds every record in memory;
// set-up replays them and from then on each record is formatted and written at once, under one
// lock, so records of different threads never interleave.
//
// Lifetime: the logger lives in storage that is never destroyed, so a thread that is still
// ending its last record while the process exits never meets a destroyed logger. Destinations
// flush after every record; an exit hook flushes once more under the writer lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log/Log.h"

namespace qlog {

// A wide text with free room before and after it, so that formatters can prepend and append
// short pieces without moving the text.
class cache_string_one_str {
 public:
  static constexpr std::size_t growth_step = 10;

  cache_string_one_str() : cache_string_one_str(std::wstring_view()) {}
  explicit cache_string_one_str(std::wstring_view text);

  void prepend_string(std::wstring_view s);
  void append_string(std::wstring_view s);

  // The text between the two free rooms; computed once until the next change.
  const std::wstring& full_string();

  std::size_t room_before() const noexcept { return before_; }
  std::size_t room_after() const noexcept { return after_; }

 private:
  std::wstring buffer_;
  std::size_t before_ = growth_step;
  std::size_t after_ = growth_step;
  bool computed_ = false;
  std::wstring full_;
};

namespace tag {
// One record as it travels from the statement through the formatters: its text buffer and the
// three tags (thread id, location tag, level).
struct holder {
  cache_string_one_str string;
  std::uint32_t thread_id = 0;
  const wchar_t* nimbo_file_line = L"";  // static storage, never owned
  std::uint32_t level = 0;
};
}  // namespace tag

// One step of the writer's formatter chain: prepends or appends text to the record.
class formatter {
 public:
  virtual ~formatter() = default;
  virtual void format(tag::holder& record) = 0;
};

// A place the formatted text of each record goes to.
class destination {
 public:
  virtual ~destination() = default;
  virtual void write(const std::wstring& text) = 0;
  virtual void flush() {}
};

// Runs the formatters in order on a record, then hands its full text to every destination.
class format_write {
 public:
  void add_formatter(std::shared_ptr<formatter> f) { formatters_.push_back(std::move(f)); }
  void add_destination(std::shared_ptr<destination> d) { destinations_.push_back(std::move(d)); }
  void write(tag::holder& record);
  void flush();
  bool empty() const noexcept { return formatters_.empty() && destinations_.empty(); }

 private:
  std::vector<std::shared_ptr<formatter>> formatters_;
  std::vector<std::shared_ptr<destination>> destinations_;
};

// format_write under one lock: formatting and writing a record is one step for every thread.
// A formatter or destination that throws loses that record only; nothing leaves write().
class ts_write {
 public:
  void add_formatter(std::shared_ptr<formatter> f);
  void add_destination(std::shared_ptr<destination> d);
  void write(tag::holder& record) noexcept;
  void flush() noexcept;

 private:
  std::mutex lock_;
  format_write inner_;
};

// The records made before set-up, in arrival order.
class cache_before_init {
 public:
  // Records held beyond this number are dropped: a run without the log holds its records until
  // it ends, and that must not grow without bound.
  static constexpr std::size_t max_held = 100000;

  bool is_caching();
  // Holds a copy of the record; false when caching has ended (the caller writes it instead).
  bool add_msg(const tag::holder& record);
  // Ends caching and hands over the held records; later calls get an empty list.
  std::vector<tag::holder> stop_caching();

 private:
  std::mutex lock_;
  bool caching_ = true;
  std::vector<tag::holder> held_;
};

class logger {
 public:
  logger() = default;
  logger(const logger&) = delete;
  logger& operator=(const logger&) = delete;

  // Holds the record while caching, writes it afterwards. Never throws.
  void write(tag::holder& record) noexcept;
  // Ends caching and writes the held records through the writer, in order. Idempotent.
  void end_caching() noexcept;
  ts_write& writer() noexcept { return writer_; }

 private:
  cache_before_init cache_;
  std::atomic<bool> caching_ended_{false};
  ts_write writer_;
};

}  // namespace qlog
