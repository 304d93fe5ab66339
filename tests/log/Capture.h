#pragma once
// A destination that keeps what it is given, for tests that look at records.
#include <mutex>
#include <string>
#include <vector>

#include "log/Writer.h"

namespace qlog_test {

class capture : public qlog::Destination {
 public:
  void Write(const std::wstring& text) override {
    std::lock_guard<std::mutex> guard(lock_);
    texts_.push_back(text);
  }
  std::vector<std::wstring> take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::wstring> out;
    out.swap(texts_);
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<std::wstring> texts_;
};

// Writes the record's tags as text around its message, so a test sees what reached the writer:
// "<level>|<location>|<thread id>|<message>".
class TagsFormatter : public qlog::Formatter {
 public:
  std::wstring Format(const qlog::Record& r) override {
    return std::to_wstring(r.level) + L"|" + r.location + L"|" + std::to_wstring(r.threadId) + L"|" + r.message;
  }
};

}  // namespace qlog_test
