#pragma once
// The lines a child process writes on its standard output, read on a thread of their own as they
// arrive, for tests that wait until a certain line has come.
#include <boost/process.hpp>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

class LineLog {
 public:
  LineLog() = default;
  LineLog(const LineLog&) = delete;
  LineLog& operator=(const LineLog&) = delete;
  ~LineLog();

  // Reads `in` until it ends, on a thread of its own. Call once.
  void Start(boost::process::ipstream& in);
  // Waits until the stream has ended (the child has closed it); call after the child is gone.
  void Join();

  // The first line at or after `cursor` that starts with `prefix`; the cursor moves past it. Waits
  // up to `seconds` for one to come; "" when the stream ends or the time runs out first.
  std::string WaitFor(const std::string& prefix, double seconds, std::size_t& cursor);

  std::vector<std::string> Lines();
  std::size_t Size();

 private:
  std::thread m_reader;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_lines;
  bool m_ended = false;
};

}  // namespace uitest
