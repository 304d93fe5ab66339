#include "log/Writer.h"

#include <new>
#include <utility>

namespace qlog {

void Writer::SetFormatter(std::shared_ptr<Formatter> f) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_formatter = std::move(f);
}

void Writer::AddDestination(std::shared_ptr<Destination> d) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_destinations.push_back(std::move(d));
}

void Writer::Write(const Record& record) noexcept {
  try {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::wstring text = m_formatter ? m_formatter->Format(record) : record.message;
    for (auto& d : m_destinations) d->Write(text);
  } catch (...) {
    // The log never ends the program: a record that cannot be formatted or written is lost.
  }
}

void Logger::Write(const Record& record) noexcept {
  if (!m_holdingEnded.load(std::memory_order_acquire)) {
    try {
      std::lock_guard<std::mutex> guard(m_heldLock);
      if (m_holding) {
        if (m_held.size() < kMaxHeld) m_held.push_back(record);
        return;
      }
    } catch (...) {
      return;  // out of memory while holding it: the record is dropped
    }
    m_holdingEnded.store(true, std::memory_order_release);
  }
  m_writer.Write(record);
}

void Logger::EndCaching() noexcept {
  if (m_holdingEnded.load(std::memory_order_acquire)) return;
  std::vector<Record> held;
  try {
    std::lock_guard<std::mutex> guard(m_heldLock);
    if (!m_holding) return;
    m_holding = false;
    held.swap(m_held);
  } catch (...) {
    return;
  }
  m_holdingEnded.store(true, std::memory_order_release);
  // The held lock is released before the writer's is taken: never both at once.
  for (const auto& record : held) m_writer.Write(record);
}

Logger& LogInstance() noexcept {
  // Placement into static storage that is never destroyed: a thread that ends its last record
  // while the process exits still finds a working logger. Before set-up there is no
  // destination, so the records still held at exit are dropped.
  alignas(Logger) static unsigned char storage[sizeof(Logger)];
  static Logger* const instance = ::new (static_cast<void*>(storage)) Logger();
  return *instance;
}

namespace {
// Bring the logger into being during static initialisation, before the program's own code runs.
[[maybe_unused]] const bool g_loggerCreated = (LogInstance(), true);
}  // namespace

}  // namespace qlog
