#pragma once
// The log's writer: a record on its way to the file, the formatter and destination interfaces,
// and the logger that holds the records made before set-up and then writes each record under
// one lock. Used by the log's own code, by set-up and by tests that look at records; a file that
// only logs includes log/Log.h.
//
// Until the log is set up (ConfigureLog, log/Setup.h) the logger holds every record in memory;
// set-up replays them and from then on each record is formatted and written at once, under one
// lock, so records of different threads never interleave and are numbered in file order.
//
// Lifetime: the logger lives in storage that is never destroyed, so a thread that is still
// ending its last record while the process exits never meets a destroyed logger. Destinations
// write every record through to the system before the logging call returns.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/Log.h"

namespace qlog {

// One record as the statement made it.
struct Record {
  std::wstring message;
  std::uint32_t threadId = 0;
  const wchar_t* location = L"";  // the location tag, static storage, never owned
  std::uint32_t level = 0;        // 0 when never set
};

// Turns a record into the text the destinations get. Set-up gives the writer the record line
// (log/RecordLine.h); without a formatter the destinations get the bare message.
class Formatter {
 public:
  virtual ~Formatter() = default;
  virtual std::wstring Format(const Record& record) = 0;
};

// A place the text of each record goes to.
class Destination {
 public:
  virtual ~Destination() = default;
  virtual void Write(const std::wstring& text) = 0;
};

// Formats a record and hands its text to every destination, one record at a time. A formatter
// or destination that throws loses that record only; nothing leaves Write().
class Writer {
 public:
  // The writer has one formatter: a later one replaces it.
  void SetFormatter(std::shared_ptr<Formatter> f);
  void AddDestination(std::shared_ptr<Destination> d);
  void Write(const Record& record) noexcept;

 private:
  std::mutex m_lock;
  std::shared_ptr<Formatter> m_formatter;
  std::vector<std::shared_ptr<Destination>> m_destinations;
};

class Logger {
 public:
  // Records held beyond this number are dropped: a run without the log holds its records until
  // it ends, and that must not grow without bound.
  static constexpr std::size_t kMaxHeld = 100000;

  Logger() = default;
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Holds the record until EndCaching(), writes it afterwards. Never throws.
  void Write(const Record& record) noexcept;
  // Ends the holding and writes the held records through the writer, in order. Idempotent.
  void EndCaching() noexcept;
  Writer& GetWriter() noexcept { return m_writer; }

 private:
  std::mutex m_heldLock;  // never taken together with the writer's lock
  bool m_holding = true;
  std::vector<Record> m_held;
  std::atomic<bool> m_holdingEnded{false};  // read without m_heldLock once it is true
  Writer m_writer;
};

}  // namespace qlog
