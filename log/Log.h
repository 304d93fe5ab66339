#pragma once
// The diagnostic log as its call sites see it: levels, the process-wide threshold, the one
// logger and the statement that a call site builds for one record.
//
// Call sites use the macros at the end of this file:
//
//   LOG_DEBUG(L"Working thread for drive " << root << L" started");
//   LOG_ERROR(L"Cannot open volume " << letter);
//   LOG_AT(level, pieces);
//
// The threshold test comes first: when LogThreshold() is greater than the level nothing else
// happens and no piece of the message is evaluated. Otherwise a Statement is made on the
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
// This header is all a file that logs needs. The logger itself, its records held before set-up
// and the writer that formats and writes them are in log/Writer.h.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace qlog {

// Levels in use. Any other value (0 included) is shown as no level at all.
inline constexpr std::uint32_t kLevelDebug = 1000;
inline constexpr std::uint32_t kLevelInfo = 2000;
inline constexpr std::uint32_t kLevelWarn = 3000;
inline constexpr std::uint32_t kLevelError = 4000;
inline constexpr std::uint32_t kLevelFatal = 5000;
// Threshold values with a fixed meaning besides the levels.
inline constexpr std::uint32_t kThresholdAll = 0;
inline constexpr std::uint32_t kThresholdNone = 0xFFFFFFFFu;

namespace detail {
// Constant-initialised: 0 before any dynamic initialisation runs, never destroyed.
inline std::uint32_t g_threshold = kThresholdAll;
}  // namespace detail

// The process-wide threshold: a record of level L is made only when LogThreshold() <= L.
// Read without a lock; only set-up writes it, on the main thread, before other threads exist.
inline std::uint32_t& LogThreshold() noexcept { return detail::g_threshold; }

class Logger;  // log/Writer.h

// The process-wide logger. Created on first use (and at static initialisation), never destroyed.
Logger& LogInstance() noexcept;

// A text that may be empty, inserted as "<Empty>" when it is.
struct EmptyMarked {
  explicit EmptyMarked(const std::wstring& t) : text(t) {}
  const std::wstring& text;
};

// The statement's message stream. Narrow text is decoded as the file system's bytes; everything
// else goes to a std::wostringstream, made with the process-wide locale of the moment (made and
// read in Log.cpp, so that call sites need not see the string stream).
class MessageStream {
 public:
  MessageStream();
  ~MessageStream();
  MessageStream(const MessageStream&) = delete;
  MessageStream& operator=(const MessageStream&) = delete;

  template <class T>
  MessageStream& operator<<(const T& value) {
    *m_out << value;
    return *this;
  }
  MessageStream& operator<<(const std::wstring& s) {
    *m_out << s;
    return *this;
  }
  MessageStream& operator<<(const wchar_t* s) {
    if (s) *m_out << s;
    return *this;
  }
  MessageStream& operator<<(wchar_t c) {
    *m_out << c;
    return *this;
  }
  MessageStream& operator<<(char c) {
    Widen(std::string_view(&c, 1));
    return *this;
  }
  MessageStream& operator<<(const char* s) {
    if (s) Widen(s);
    return *this;
  }
  MessageStream& operator<<(const std::string& s) {
    Widen(s);
    return *this;
  }
  MessageStream& operator<<(std::string_view s) {
    Widen(s);
    return *this;
  }
  MessageStream& operator<<(const EmptyMarked& m) {
    if (m.text.empty())
      *m_out << L"<Empty>";
    else
      *m_out << m.text;
    return *this;
  }
  MessageStream& operator<<(std::wostream& (*manip)(std::wostream&)) {
    manip(*m_out);
    return *this;
  }

  std::wstring Text() const;

 private:
  void Widen(std::string_view s);
  std::wostream* m_out;  // a std::wostringstream owned by this object
};

// One record in the making; lives on the call site's stack. Its end hands the record to the
// logger, on the normal path and when unwinding alike.
class Statement {
 public:
  explicit Statement(Logger& target);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& SetLocation(const wchar_t* staticTag) noexcept {
    m_location = staticTag ? staticTag : L"";
    return *this;
  }
  Statement& SetLevel(std::uint32_t level) noexcept {
    m_level = level;
    return *this;
  }
  MessageStream& Stream() noexcept { return m_stream; }

 private:
  Logger& m_target;
  std::uint32_t m_threadId;
  const wchar_t* m_location = L"";
  std::uint32_t m_level = 0;
  MessageStream m_stream;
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
    if (!(::qlog::LogThreshold() > qlog_level_)) {                                   \
      ::qlog::Statement qlog_statement_(::qlog::LogInstance());                      \
      qlog_statement_.SetLocation(QLOG_LOCATION).SetLevel(qlog_level_);               \
      qlog_statement_.Stream() << __VA_ARGS__;                                        \
    }                                                                                 \
  } while (0)

#define LOG_DEBUG(...) LOG_AT(::qlog::kLevelDebug, __VA_ARGS__)
#define LOG_ERROR(...) LOG_AT(::qlog::kLevelError, __VA_ARGS__)
