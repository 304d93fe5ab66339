#include "XSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include "tests/support/WaitUntil.h"

namespace bp = boost::process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace uitest {

namespace {
const std::string kShots = std::string(QUORVEX_BINARY_DIR) + "/tests/ui-window-shots";

std::string Find(const std::string& program) {
  auto path = bp::search_path(program);
  return path.empty() ? std::string() : path.string();
}
}  // namespace

std::string ToString(const Rgb& c) {
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

Rgb Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return {-1, -1, -1};
  const size_t i = (static_cast<size_t>(y) * w + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Image ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  if (!in || magic != "P6" || max != 255 || w <= 0 || h <= 0) return {};
  in.get();  // the single blank after the header
  Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return in ? image : Image{};
}

Image LoadArtwork(const std::string& fileName) {
  fs::create_directories(kShots);
  const std::string out = kShots + "/art-" + fileName + ".ppm";
  const std::string in = std::string(QUORVEX_SOURCE_DIR) + "/res/art/png/" + fileName;
  bp::system(Find("convert"), in, "-alpha", "off", "-depth", "8", "ppm:" + out, bp::std_out > bp::null, bp::std_err > bp::null);
  return ReadPpm(out);
}

int CountDifferences(const Image& shot, const Rect& area, const Image& expected, int inset, int tolerance) {
  int differences = 0;
  for (int y = inset; y < area.h - inset; ++y) {
    for (int x = inset; x < area.w - inset; ++x) {
      const Rgb a = shot.At(area.x + x, area.y + y), b = expected.At(x, y);
      if (std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance || std::abs(a.b - b.b) > tolerance) {
        ++differences;
      }
    }
  }
  return differences;
}

XSession* XSession::Get() {
  // Owned here so that the display and its window manager end with the test program.
  static std::unique_ptr<XSession> session = [] {
    std::unique_ptr<XSession> s(new XSession);
    if (!s->Start()) s.reset();
    return s;
  }();
  return session.get();
}

std::string& XSession::Problem() {
  static std::string problem;
  return problem;
}

bool XSession::ToolsMissing() {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "convert", "xprop"}) {
    if (Find(tool).empty()) return true;
  }
  return false;
}

bool XSession::Start() {
  if (ToolsMissing()) {
    Problem() = "Xvfb, openbox, xdotool, xprop or ImageMagick is not installed";
    return false;
  }
  m_env = bp::environment(boost::this_process::environment());
  // No accessibility bus and no session bus: GTK would otherwise wait for them.
  m_env["NO_AT_BRIDGE"] = "1";
  m_env["GDK_BACKEND"] = "x11";
  m_env.erase("WAYLAND_DISPLAY");
  // The server picks a free display number itself and writes it to the pipe once it takes
  // clients: no number chosen here can collide with another server starting at the same moment.
  int fds[2];
  if (::pipe(fds) != 0) {
    Problem() = "no pipe for Xvfb";
    return false;
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  m_xvfb = bp::child(Find("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten",
                     "tcp", bp::std_out > bp::null, bp::std_err > bp::null);
  ::close(fds[1]);
  std::string number;
  char c = 0;
  // Blocks until the server is ready or has ended (its end of the pipe then closes).
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    Problem() = "Xvfb did not start";
    return false;
  }
  m_display = ":" + number;
  m_env["DISPLAY"] = m_display;
  // The window manager is up once it announces itself on the root window; one that gave up early
  // is started again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    m_wm = bp::child(Find("openbox"), "--sm-disable", m_env, bp::std_out > bp::null, bp::std_err > bp::null);
    for (int i = 0; i < 600; ++i) {
      if (Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos) return true;
      if (!m_wm.running()) break;
      std::this_thread::sleep_for(50ms);
    }
    if (m_wm.running()) break;
    m_wm.wait();
    std::this_thread::sleep_for(200ms);
  }
  Problem() = "openbox did not start on " + m_display;
  return false;
}

XSession::~XSession() {
  if (m_wm.valid() && m_wm.running()) m_wm.terminate();
  if (m_xvfb.valid() && m_xvfb.running()) {
    m_xvfb.terminate();
    m_xvfb.wait();
    // A killed server leaves its lock and socket behind; they were ours.
    if (!m_display.empty()) {
      std::error_code ignored;
      fs::remove("/tmp/.X" + m_display.substr(1) + "-lock", ignored);
      fs::remove("/tmp/.X11-unix/X" + m_display.substr(1), ignored);
    }
  }
}

std::string XSession::Run(const std::vector<std::string>& args) {
  bp::ipstream out;
  bp::child child(Find(args[0]), std::vector<std::string>(args.begin() + 1, args.end()), m_env,
                  bp::std_out > out, bp::std_err > bp::null);
  std::string text, line;
  while (std::getline(out, line)) text += line + "\n";
  child.wait();
  return text;
}

void XSession::Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> all{"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  Run(all);
}

Image XSession::Shot(const std::string& name) {
  fs::create_directories(kShots);
  const std::string path = kShots + "/" + name + ".ppm";
  Run({"import", "-window", "root", "-depth", "8", "ppm:" + path});
  return ReadPpm(path);
}

std::string XSession::WindowOfProcess(int pid, double seconds) {
  std::string found;
  test_support::WaitUntil(
      [&] { return !(found = Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)})).empty(); },
      seconds, 50ms);
  return found.substr(0, found.find('\n'));
}

Demo::Demo(const std::vector<std::string>& args, bool waitForWindow) {
  m_x = XSession::Get();
  m_child = bp::child(std::string(QUORVEX_BINARY_DIR) + "/quorvex-ui-demo", args, m_x->Env(),
                      bp::std_out > m_out, bp::std_in < m_in, bp::std_err > bp::null);
  m_log.Start(m_out);
  if (waitForWindow) WaitForWindow();
}

bool Demo::WaitForWindow(double seconds) {
  if (WaitFor("ready client ", seconds).empty()) return false;
  window = m_x->WindowOfProcess(m_child.id(), kPatience);
  if (window.empty()) return false;
  // The window manager places, frames and activates a new window after it is mapped; only then
  // are its position and the focus final. The geometry is asked for again after that.
  Activate();
  ready = Where();
  return ready;
}

Demo::~Demo() {
  if (m_child.running()) m_child.terminate();
  m_child.wait();
  m_log.Join();
}

void Demo::Activate() {
  if (!window.empty()) m_x->Xdo({"windowactivate", "--sync", window});
}

bool Demo::Where() {
  const size_t from = m_log.Size();
  m_in << "where" << std::endl;
  const std::string line = WaitFor("at client ");
  if (line.empty()) return false;
  std::istringstream in(line.substr(10));
  in >> client.x >> client.y >> client.w >> client.h;
  const std::vector<std::string> lines = Lines();
  for (size_t i = from; i < lines.size() && lines[i] != line; ++i) {
    const std::string& l = lines[i];
    if (l.rfind("control ", 0) != 0) continue;
    std::istringstream c(l.substr(8));
    std::string name;
    Rect r;
    c >> name >> r.x >> r.y >> r.w >> r.h;
    controls[name] = r;
  }
  return true;
}

std::string Demo::WaitFor(const std::string& prefix, double seconds) {
  return m_log.WaitFor(prefix, seconds, m_cursor);
}

int Demo::Result(double seconds) {
  const std::string line = WaitFor("result ", seconds);
  return line.empty() ? -1 : std::stoi(line.substr(7));
}

std::vector<std::string> Demo::Lines() { return m_log.Lines(); }

int Demo::Count(const std::string& prefix) {
  int n = 0;
  for (const auto& l : Lines()) n += l.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace uitest
