/*
 * A reader thread appends lines to a list under a mutex and wakes waiters, which scan it from
 * their callers' cursors.
 */
#include "LineLog.h"

#include <chrono>

namespace uitest {

// Destroying a std::thread that is still joinable would terminate the program.
LineLog::~LineLog() { Join(); }

// The thread holds `in` by reference, so the stream must outlive it.
void LineLog::Start(boost::process::ipstream& in) {
  m_reader = std::thread([this, &in] {
    std::string line;
    while (std::getline(in, line)) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back(line);
      m_changed.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
  });
}

void LineLog::Join() {
  if (m_reader.joinable()) m_reader.join();
}

std::string LineLog::WaitFor(const std::string& prefix, double seconds, std::size_t& cursor) {
  std::unique_lock lock(m_mutex);
  // Fixed once, so lines that do not match cannot prolong the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    for (; cursor < m_lines.size(); ++cursor)
      if (m_lines[cursor].rfind(prefix, 0) == 0) return m_lines[cursor++];
    // Checked only after the scan, so lines that came before the end are still found.
    if (m_ended) return "";
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) return "";
  }
}

std::vector<std::string> LineLog::Lines() {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

std::size_t LineLog::Size() {
  std::lock_guard lock(m_mutex);
  return m_lines.size();
}

}  // namespace uitest
