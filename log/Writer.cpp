#include "log/Writer.h"

#include <new>
#include <utility>

namespace qlog {

void Writer::add_formatter(std::shared_ptr<formatter> f) {
  std::lock_guard<std::mutex> guard(lock_);
  formatter_ = std::move(f);
}

void Writer::add_destination(std::shared_ptr<destination> d) {
  std::lock_guard<std::mutex> guard(lock_);
  destinations_.push_back(std::move(d));
}

void Writer::Write(const Record& record) noexcept {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    const std::wstring text = formatter_ ? formatter_->format(record) : record.message;
    for (auto& d : destinations_) d->write(text);
  } catch (...) {
    // The log never ends the program: a record that cannot be formatted or written is lost.
  }
}

void Logger::Write(const Record& record) noexcept {
  if (!holdingEnded_.load(std::memory_order_acquire)) {
    try {
      std::lock_guard<std::mutex> guard(heldLock_);
      if (holding_) {
        if (held_.size() < kMaxHeld) held_.push_back(record);
        return;
      }
    } catch (...) {
      return;  // out of memory while holding it: the record is dropped
    }
    holdingEnded_.store(true, std::memory_order_release);
  }
  writer_.Write(record);
}

void Logger::end_caching() noexcept {
  if (holdingEnded_.load(std::memory_order_acquire)) return;
  std::vector<Record> held;
  try {
    std::lock_guard<std::mutex> guard(heldLock_);
    if (!holding_) return;
    holding_ = false;
    held.swap(held_);
  } catch (...) {
    return;
  }
  holdingEnded_.store(true, std::memory_order_release);
  // The held lock is released before the writer's is taken: never both at once.
  for (const auto& record : held) writer_.Write(record);
}

Logger& log_instance() noexcept {
  // Placement into static storage that is never destroyed: a thread that ends its last record
  // while the process exits still finds a working logger. Before set-up there is no
  // destination, so the records still held at exit are dropped.
  alignas(Logger) static unsigned char storage[sizeof(Logger)];
  static Logger* const instance = ::new (static_cast<void*>(storage)) Logger();
  return *instance;
}

namespace {
// Bring the logger into being during static initialisation, before the program's own code runs.
[[maybe_unused]] const bool g_loggerCreated = (log_instance(), true);
}  // namespace

}  // namespace qlog
