#include "log/Writer.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace qlog {

// ---------------------------------------------------------------------------------------------
// cache_string_one_str

cache_string_one_str::cache_string_one_str(std::wstring_view text) {
  buffer_.reserve(text.size() + before_ + after_);
  buffer_.append(before_, L' ');
  buffer_.append(text);
  buffer_.append(after_, L' ');
}

void cache_string_one_str::prepend_string(std::wstring_view s) {
  if (before_ < s.size()) {
    const std::size_t room = s.size() + growth_step;
    std::wstring rebuilt;
    rebuilt.reserve(room + buffer_.size() - before_);
    rebuilt.append(room, L' ');
    rebuilt.append(buffer_, before_, std::wstring::npos);
    buffer_ = std::move(rebuilt);
    before_ = room;
  }
  buffer_.replace(before_ - s.size(), s.size(), s);
  before_ -= s.size();
  computed_ = false;
}

void cache_string_one_str::append_string(std::wstring_view s) {
  if (after_ < s.size()) {
    const std::size_t room = s.size() + growth_step;
    buffer_.resize(buffer_.size() - after_);
    buffer_.append(room, L' ');
    after_ = room;
  }
  const std::size_t at = buffer_.size() - after_;
  buffer_.replace(at, s.size(), s);
  after_ -= s.size();
  computed_ = false;
}

const std::wstring& cache_string_one_str::full_string() {
  if (!computed_) {
    full_.assign(buffer_, before_, buffer_.size() - before_ - after_);
    computed_ = true;
  }
  return full_;
}

// ---------------------------------------------------------------------------------------------
// The writer

void format_write::write(tag::holder& record) {
  for (auto& f : formatters_) f->format(record);
  for (auto& d : destinations_) d->write(record.string.full_string());
}

void format_write::flush() {
  for (auto& d : destinations_) d->flush();
}

void ts_write::add_formatter(std::shared_ptr<formatter> f) {
  std::lock_guard<std::mutex> guard(lock_);
  inner_.add_formatter(std::move(f));
}

void ts_write::add_destination(std::shared_ptr<destination> d) {
  std::lock_guard<std::mutex> guard(lock_);
  inner_.add_destination(std::move(d));
}

void ts_write::write(tag::holder& record) noexcept {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    inner_.write(record);
  } catch (...) {
    // The log never ends the program: a record that cannot be formatted or written is lost.
  }
}

void ts_write::flush() noexcept {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    inner_.flush();
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// The cache of records made before set-up

bool cache_before_init::is_caching() {
  std::lock_guard<std::mutex> guard(lock_);
  return caching_;
}

bool cache_before_init::add_msg(const tag::holder& record) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!caching_) return false;
  if (held_.size() < max_held) held_.push_back(record);
  return true;
}

std::vector<tag::holder> cache_before_init::stop_caching() {
  std::vector<tag::holder> out;
  std::lock_guard<std::mutex> guard(lock_);
  caching_ = false;
  out.swap(held_);
  return out;
}

// ---------------------------------------------------------------------------------------------
// logger

void logger::write(tag::holder& record) noexcept {
  if (!caching_ended_.load(std::memory_order_acquire)) {
    try {
      if (cache_.add_msg(record)) return;
    } catch (...) {
      return;  // out of memory while holding it: the record is dropped
    }
    caching_ended_.store(true, std::memory_order_release);
  }
  writer_.write(record);
}

void logger::end_caching() noexcept {
  if (caching_ended_.load(std::memory_order_acquire)) return;
  std::vector<tag::holder> held;
  try {
    if (!cache_.is_caching()) return;
    held = cache_.stop_caching();
  } catch (...) {
    return;
  }
  caching_ended_.store(true, std::memory_order_release);
  // The cache lock is released before the writer lock is taken: never both at once.
  for (auto& record : held) writer_.write(record);
}

namespace {

void flush_at_exit() {
  logger& l = log_instance();
  l.end_caching();  // before set-up there is no destination: held records are dropped
  l.writer().flush();
}

}  // namespace

logger& log_instance() noexcept {
  // Placement into static storage that is never destroyed: a thread that ends its last record
  // while the process exits still finds a working logger.
  alignas(logger) static unsigned char storage[sizeof(logger)];
  static logger* const instance = [] {
    logger* created = ::new (static_cast<void*>(storage)) logger();
    std::atexit(flush_at_exit);
    return created;
  }();
  return *instance;
}

namespace {
// Bring the logger into being during static initialisation, before the program's own code runs.
[[maybe_unused]] const bool g_logger_created = (log_instance(), true);
}  // namespace

}  // namespace qlog
