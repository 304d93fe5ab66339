/*
 * Runs one copy of quorvex-e2e per App object and lets a test watch and drive it. The program's
 * standard output goes through a pipe into a line log; the waiting methods search that log, and
 * ParseState turns its "state " lines into MainState values. Input takes another path: xdotool
 * commands on the shared X session find a window by process and size, then send it keys or clicks.
 * A test therefore gets an id from Window first and passes it to Keys, Click or Geometry.
 */
#include "AppSession.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include "tests/support/WaitUntil.h"

namespace bp = boost::process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace apptest {

// Fields are key=value in any order except labels, which takes the rest of the line. Unknown keys
// are skipped and missing ones keep their defaults. "start=&Pause:1" is cut at its last colon into
// "&Pause" and enabled.
std::optional<MainState> ParseState(const std::string& line) {
  if (line.rfind("state ", 0) != 0) return std::nullopt;
  MainState s;
  std::istringstream in(line.substr(6));
  std::string field;
  while (in >> field) {
    const auto eq = field.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
    const auto colon = value.rfind(':');
    if (key == "start") {
      s.start = value.substr(0, colon);
      s.startEnabled = value.substr(colon + 1) == "1";
    } else if (key == "stop") {
      s.stopEnabled = value == "1";
    } else if (key == "details") {
      s.details = value;
    } else if (key == "bar") {
      s.barShown = value[0] == '1';
      s.barRunning = value.substr(colon + 1) == "1";
    } else if (key == "focus") {
      s.focus = std::stoi(value);
    } else if (key == "labels") {
      // The labels come last and may hold blanks ("3.50 MB"): take the rest of the line.
      std::string rest;
      std::getline(in, rest);
      // `rest` still begins with the blank that ended the field, so "2|3.50" and " MB|1" join to
      // "2|3.50 MB|1".
      std::string all = value + rest;
      std::string part;
      std::istringstream parts(all);
      while (std::getline(parts, part, '|')) s.labels.push_back(part);
    }
  }
  return s;
}

App::App(const fs::path& tmp, const std::map<std::string, std::string>& env, const std::vector<std::string>& args) {
  uitest::XSession* x = uitest::XSession::Get();
  bp::environment e = x->Env();
  e["TMPDIR"] = tmp.string();
  // Set last, so an entry of the test wins over TMPDIR and the session's values.
  for (const auto& [k, v] : env) e[k] = v;
  // The object's address keeps the files of copies that run at once in the same folder apart.
  m_stderr = tmp / ("stderr-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  m_child = bp::child(std::string(QUORVEX_BINARY_DIR) + "/quorvex-e2e", args, e, bp::std_out > m_out,
                      bp::std_err > m_stderr.string());
  m_log.Start(m_out);
}

App::~App() {
  if (m_child.running()) m_child.terminate();
  // Ended before Join, because a pipe reaches its end only when its writers are gone.
  m_child.wait();
  m_log.Join();
}

std::string App::WaitFor(const std::string& prefix, double seconds) {
  return m_log.WaitFor(prefix, seconds, m_cursors[prefix]);
}

std::optional<MainState> App::WaitForState(const std::function<bool(const MainState&)>& accept, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // One deadline covers all lines: with 60 seconds given and 45 spent on rejected states, the
    // next wait gets 15.
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    const std::string line = WaitFor("state ", left);
    if (line.empty()) return std::nullopt;
    auto state = ParseState(line);
    if (state && accept(*state)) return state;
  }
}

// Leaves the "state " cursor alone, so WaitForState can still meet this line.
std::optional<MainState> App::LastState() {
  const std::vector<std::string> lines = m_log.Lines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("state ", 0) == 0) return ParseState(*it);
  return std::nullopt;
}

std::string App::Tail(std::size_t count) {
  const std::vector<std::string> lines = m_log.Lines();
  std::string text;
  // The test comes before the subtraction, as 3 - 4 would wrap around in an unsigned type.
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    text += "\n  " + lines[i];
  return text;
}

bool App::Saw(const std::string& prefix) {
  for (const auto& l : m_log.Lines())
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

std::optional<int> App::Exit(double seconds) {
  if (!test_support::WaitUntil([&] { return !m_child.running(); }, seconds, 20ms)) return std::nullopt;
  m_child.wait();
  return m_child.exit_code();
}

void App::Kill() {
  if (m_child.running()) m_child.terminate();  // SIGKILL
  m_child.wait();
}

std::string App::Stderr() {
  std::ifstream in(m_stderr);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned long App::Window(int w, int h, double seconds) {
  uitest::XSession* x = uitest::XSession::Get();
  unsigned long found = 0;
  // The result is not needed: `found` stays 0 both on a timeout and when the program ends early,
  // which stops the wait at once.
  test_support::WaitUntil(
      [&] {
        std::istringstream ids(x->Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(Pid())}));
        for (unsigned long id; ids >> id;) {
          const uitest::Rect r = Geometry(id);
          if (r.w == w && r.h == h) return (found = id) != 0;
        }
        return !m_child.running();
      },
      seconds, 50ms);
  return found;
}

uitest::Rect Geometry(unsigned long window) {
  uitest::Rect r;
  std::istringstream in(uitest::XSession::Get()->Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const int v = std::atoi(line.c_str() + eq + 1);
    const std::string k = line.substr(0, eq);
    if (k == "X") r.x = v;
    else if (k == "Y") r.y = v;
    else if (k == "WIDTH") r.w = v;
    else if (k == "HEIGHT") r.h = v;
  }
  return r;
}

// The qualified name matters: a plain Geometry would call this method again without end.
uitest::Rect App::Geometry(unsigned long window) { return apptest::Geometry(window); }

void App::Keys(unsigned long window, const std::vector<std::string>& keys) {
  // The keys go to whichever window has the focus, hence the synchronous activation first.
  std::vector<std::string> args{"windowactivate", "--sync", std::to_string(window), "key", "--clearmodifiers"};
  args.insert(args.end(), keys.begin(), keys.end());
  uitest::XSession::Get()->Xdo(args);
}

void App::Click(unsigned long window, int x, int y) {
  // Read anew for each click, so a moved window is still hit: origin (100, 50) and point (61, 495)
  // give (161, 545).
  const uitest::Rect r = Geometry(window);
  // No --sync: it waits for the pointer to move and hangs when it already is there. The server
  // delivers the motion before the click anyway.
  uitest::XSession::Get()->Xdo({"mousemove", std::to_string(r.x + x), std::to_string(r.y + y), "click", "1"});
}

unsigned long ActiveWindow() {
  const std::string out = uitest::XSession::Get()->Run({"xdotool", "getactivewindow"});
  // Empty or non-numeric output converts to 0, the value for no window.
  return std::strtoul(out.c_str(), nullptr, 10);
}

}  // namespace apptest
