#pragma once
// A private X display for window tests: Xvfb on a display number it picks itself, with the openbox window
// manager, started once per test program; the demo program run on it; screenshots.
#include <boost/process.hpp>
#include <gtest/gtest.h>

#include "LineLog.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
std::string ToString(const Rgb& c);

// A picture in memory, 8-bit RGB.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const;
  bool Ok() const { return w > 0 && h > 0; }
};

// Reads a binary PPM (P6) file; an empty image when it cannot.
Image ReadPpm(const std::string& path);
// A PNG of the artwork folder, its transparency dropped.
Image LoadArtwork(const std::string& fileName);
// Number of pixels of the region `area` of `shot` that differ from `expected` (same size as area)
// by more than `tolerance` in any channel, looking only `inset` pixels inside the edges.
int CountDifferences(const Image& shot, const Rect& area, const Image& expected, int inset, int tolerance);

class XSession {
 public:
  // The display, started on first use; nullptr when it cannot run (Problem() says why).
  static XSession* Get();
  static std::string& Problem();
  // True when a program the window tests need is not installed.
  static bool ToolsMissing();
  ~XSession();

  // Runs a program on the display and waits for it; returns its standard output.
  std::string Run(const std::vector<std::string>& args);
  // Runs xdotool with `args`.
  void Xdo(const std::vector<std::string>& args);
  // A screenshot of the whole screen, also kept as <shots>/<name>.ppm.
  Image Shot(const std::string& name);
  // The id of the visible top-level window of process `pid`, waiting up to `seconds` for it to
  // appear; "" when none did.
  std::string WindowOfProcess(int pid, double seconds);
  boost::process::environment& Env() { return m_env; }
  const std::string& Display() const { return m_display; }

 private:
  XSession() = default;
  bool Start();
  std::string m_display;
  boost::process::environment m_env;
  boost::process::child m_xvfb;
  boost::process::child m_wm;
};

// How long a test waits for something the machine must do (a window, a line, a picture): long
// enough for a loaded machine, since a wait ends as soon as its condition holds.
inline constexpr double kPatience = 60;

// The demo program, running one dialog; its report lines are collected as they come.
// Once constructed with `ready` set, the dialog is on screen, placed and activated by the window
// manager, and `client` and `controls` hold the geometry the X server gave after that.
class Demo {
 public:
  // Starts the demo and waits for its window; `waitForWindow` false returns at once (then call
  // WaitForWindow when the window is due).
  explicit Demo(const std::vector<std::string>& args, bool waitForWindow = true);
  // Waits for the "ready client" report and reads the geometry; returns `ready`.
  bool WaitForWindow(double seconds = 15);
  ~Demo();

  // Waits for the next line (after the previous match) that starts with `prefix`; returns it, or
  // "" when none came within `seconds` or the program ended without it.
  std::string WaitFor(const std::string& prefix, double seconds = kPatience);
  // The dialog's result, waiting for it; -1 when none came.
  int Result(double seconds = kPatience);
  // Makes the dialog's window the active one (keyboard focus) and waits until it is.
  void Activate();
  // Asks the dialog for its geometry now and updates `client` and `controls`; false when no
  // answer came.
  bool Where();
  // Every line so far.
  std::vector<std::string> Lines();
  int Count(const std::string& prefix);

  bool ready = false;
  Rect client;
  std::map<std::string, Rect> controls;
  std::string window;  // the X window id of the dialog

 private:
  XSession* m_x = nullptr;
  boost::process::opstream m_in;
  boost::process::ipstream m_out;
  boost::process::child m_child;
  LineLog m_log;
  size_t m_cursor = 0;
};

// A test on the private display: skipped where the window tests' tools are not installed, failed
// where they are but the display does not start. A derived SetUp calls this one first and returns
// when the test was skipped or has failed.
class DisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    x = XSession::Get();
    if (x == nullptr && XSession::ToolsMissing()) GTEST_SKIP() << XSession::Problem();
    ASSERT_NE(x, nullptr) << XSession::Problem();
  }
  bool Unusable() { return IsSkipped() || HasFatalFailure(); }

  XSession* x = nullptr;
};

}  // namespace uitest
