#pragma once
// The end-to-end build of the window program (quorvex-e2e) on the tests' private X display: a
// copy started with the test's drives, its state lines, its log and list files, its window.
#include <boost/process.hpp>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../ui-window/XSession.h"

namespace apptest {

// What the main window shows, from one state line.
struct MainState {
  std::string start;  // the Start button's text: "&Start", "&Pause" or "&Resume"
  bool startEnabled = false;
  bool stopEnabled = false;
  std::string details;  // "0101": which details buttons are enabled
  bool barShown = false;
  bool barRunning = false;
  int focus = 0;
  std::vector<std::string> labels;  // 10: count, size per category, then the totals
};
std::optional<MainState> ParseState(const std::string& line);

class App {
 public:
  // Starts quorvex-e2e with `args` and the extra environment `env` (TMPDIR is set to `tmp`).
  App(const std::filesystem::path& tmp, const std::map<std::string, std::string>& env,
      const std::vector<std::string>& args = {});
  ~App();

  // Waits (up to `seconds`) for a state line for which `accept` holds; that state, or nullopt.
  std::optional<MainState> WaitForState(const std::function<bool(const MainState&)>& accept, double seconds = 60);
  // Waits for a line that starts with `prefix`, after the last one this prefix matched; "" when
  // none came.
  std::string WaitFor(const std::string& prefix, double seconds = 60);
  // The state the window reported last (the observer reports only changes), if any yet.
  std::optional<MainState> LastState();
  // The last lines the program printed, for failure messages.
  std::string Tail(std::size_t count = 4);
  // True when a line starting with `prefix` came at all.
  bool Saw(const std::string& prefix);
  // The program's exit status once it ended (waiting up to `seconds`); nullopt while it runs.
  std::optional<int> Exit(double seconds = 60);
  void Kill();
  int Pid() { return m_child.id(); }

  // The X window of the program whose size is w x h, waiting for it; 0 when none came.
  unsigned long Window(int w, int h, double seconds = 60);
  // Client-area origin of `window` on the screen.
  uitest::Rect Geometry(unsigned long window);
  // Activates `window` and sends it the keys.
  void Keys(unsigned long window, const std::vector<std::string>& keys);
  // Clicks at client point (x, y) of `window`.
  void Click(unsigned long window, int x, int y);
  std::string Stderr();

 private:
  boost::process::ipstream m_out;
  boost::process::child m_child;
  std::filesystem::path m_stderr;
  uitest::LineLog m_log;
  std::map<std::string, size_t> m_cursors;  // per prefix: lines of other kinds are not skipped
};

// The active window's id (0 for none).
unsigned long ActiveWindow();

}  // namespace apptest
