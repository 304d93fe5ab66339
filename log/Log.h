#pragma once
// The diagnostic log's front end: levels, the process-wide threshold, the one logger and the
// statement that a call site builds for one record.
//
// Call sites use the macros at the end of this file:
//
//   LOG_DEBUG(L"Working thread for drive " << root << L" started");
//   LOG_ERROR(L"Cannot open volume " << letter);
//   LOG_AT(level, pieces);
//
// The threshold test comes first: when log_threshold() is greater than the level nothing else
// happens and no piece of the message is evaluated. Otherwise a log_statement is made on the
// caller's stack, stamped with the thread id, the location tag " [File: <__FILE__>] [Line: <n>]"
// (a static wide literal) and the level; the pieces are written into its wide stream, and the
// record goes to the logger when the statement ends.
//
// Pieces may be wide text (std::wstring, std::wstring_view, const wchar_t*), narrow text
// (std::string, const char*, decoded as the file system's bytes whatever the locale: UTF-8, and
// a byte outside a valid sequence kept as its escape, see platform/Text.h, so that the file
// shows it as the original byte), single characters, integers and anything else a
// std::wostream can print. EmptyMarked(text) writes "<Empty>" for an empty text.
//
// Until the log is set up (configure_log, log/Setup.h) the logger holds every record in memory;
// set-up replays them and from then on each record is formatted and written at once, under one
// lock, so records of different threads never interleave.
//
// Lifetime: the logger and the threshold live in storage that is never destroyed, so a thread
// that is still ending its last record while the process exits never meets a destroyed logger.
// Destinations flush after every record; an exit hook flushes once more under the writer lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qlog {

// Levels in use. Any other value (0 included) is shown as no level at all.
inline constexpr std::uint32_t level_debug = 1000;
inline constexpr std::uint32_t level_info = 2000;
inline constexpr std::uint32_t level_warn = 3000;
inline constexpr std::uint32_t level_error = 4000;
inline constexpr std::uint32_t level_fatal = 5000;
// Threshold values with a fixed meaning besides the levels.
inline constexpr std::uint32_t threshold_all = 0;
inline constexpr std::uint32_t threshold_none = 0xFFFFFFFFu;

namespace detail {
// Constant-initialised: 0 before any dynamic initialisation runs, never destroyed.
inline std::uint32_t g_threshold = threshold_all;
}  // namespace detail

// The process-wide threshold: a record of level L is made only when log_threshold() <= L.
// Read without a lock; only set-up writes it, on the main thread, before other threads exist.
inline std::uint32_t& log_threshold() noexcept { return detail::g_threshold; }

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

// The process-wide logger. Created on first use (and at static initialisation), never destroyed.
logger& log_instance() noexcept;

// A text that may be empty, inserted as "<Empty>" when it is.
struct EmptyMarked {
  explicit EmptyMarked(const std::wstring& t) : text(t) {}
  const std::wstring& text;
};

// The statement's message stream. Narrow text is widened per character through the stream's
// locale; everything else goes to the underlying std::wostringstream.
class ostream_like {
 public:
  ostream_like() = default;

  template <class T>
  ostream_like& operator<<(const T& value) {
    out_ << value;
    return *this;
  }
  ostream_like& operator<<(const std::wstring& s) {
    out_ << s;
    return *this;
  }
  ostream_like& operator<<(const wchar_t* s) {
    if (s) out_ << s;
    return *this;
  }
  ostream_like& operator<<(wchar_t c) {
    out_ << c;
    return *this;
  }
  ostream_like& operator<<(char c) {
    widen(std::string_view(&c, 1));
    return *this;
  }
  ostream_like& operator<<(const char* s) {
    if (s) widen(s);
    return *this;
  }
  ostream_like& operator<<(const std::string& s) {
    widen(s);
    return *this;
  }
  ostream_like& operator<<(std::string_view s) {
    widen(s);
    return *this;
  }
  ostream_like& operator<<(const EmptyMarked& m) {
    if (m.text.empty())
      out_ << L"<Empty>";
    else
      out_ << m.text;
    return *this;
  }
  ostream_like& operator<<(std::wostream& (*manip)(std::wostream&)) {
    manip(out_);
    return *this;
  }

  std::wstring str() const { return out_.str(); }
  std::wostream& stream() noexcept { return out_; }

 private:
  void widen(std::string_view s);
  std::wostringstream out_;
};

// One record in the making; lives on the call site's stack. Its end hands the record to the
// logger, on the normal path and when unwinding alike.
class log_statement {
 public:
  explicit log_statement(logger& target);
  ~log_statement();
  log_statement(const log_statement&) = delete;
  log_statement& operator=(const log_statement&) = delete;

  log_statement& set_location(const wchar_t* static_tag) noexcept {
    location_ = static_tag ? static_tag : L"";
    return *this;
  }
  log_statement& set_level(std::uint32_t level) noexcept {
    level_ = level;
    return *this;
  }
  ostream_like& stream() noexcept { return stream_; }

 private:
  logger& target_;
  std::uint32_t thread_id_;
  const wchar_t* location_ = L"";
  std::uint32_t level_ = 0;
  ostream_like stream_;
};

}  // namespace qlog

#define QLOG_WIDEN_2(x) L##x
#define QLOG_WIDEN(x) QLOG_WIDEN_2(x)
#define QLOG_STRINGIFY_2(x) #x
#define QLOG_STRINGIFY(x) QLOG_STRINGIFY_2(x)
// The location tag of the line it is written on, a static wide literal.
#define QLOG_LOCATION \
  L" [File: " QLOG_WIDEN(__FILE__) L"] [Line: " QLOG_WIDEN(QLOG_STRINGIFY(__LINE__)) L"]"

#define LOG_AT(level, ...)                                                            \
  do {                                                                                \
    const std::uint32_t qlog_level_ = static_cast<std::uint32_t>(level);              \
    if (!(::qlog::log_threshold() > qlog_level_)) {                                   \
      ::qlog::log_statement qlog_statement_(::qlog::log_instance());                  \
      qlog_statement_.set_location(QLOG_LOCATION).set_level(qlog_level_);             \
      qlog_statement_.stream() << __VA_ARGS__;                                        \
    }                                                                                 \
  } while (0)

#define LOG_DEBUG(...) LOG_AT(::qlog::level_debug, __VA_ARGS__)
#define LOG_ERROR(...) LOG_AT(::qlog::level_error, __VA_ARGS__)
