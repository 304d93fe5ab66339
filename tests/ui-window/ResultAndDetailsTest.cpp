// The scan result dialog and the details window on a real X server, driven with xdotool through
// the demo program, which runs the real dialogs and reports what they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "XSession.h"
#include "res/StringTable.h"

namespace uitest {
namespace {

using namespace std::chrono_literals;

std::string N(int v) { return std::to_string(v); }

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ResultAndDetailsTest : public DisplayTest {
 protected:
  std::unique_ptr<Demo> Open(const std::vector<std::string>& args) {
    auto demo = std::make_unique<Demo>(args);
    EXPECT_TRUE(demo->ready) << "the window never showed: " << args[0];
    WaitUntilActive(*demo);
    return demo;
  }

  // The process id of the active window's owner; 0 when none.
  int ActivePid() {
    const std::string pid = x->Run({"xdotool", "getactivewindow", "getwindowpid"});
    return pid.empty() ? 0 : std::atoi(pid.c_str());
  }

  // Waits until the demo's window is the active window (input goes there).
  bool WaitUntilActive(Demo& demo) {
    int pid = 0;
    for (const std::string& line : demo.Lines())
      if (line.rfind("pid ", 0) == 0) pid = std::stoi(line.substr(4));
    for (int i = 0; i < 100; ++i) {
      if (pid != 0 && ActivePid() == pid) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  void Key(const std::string& keys) { x->Xdo({"key", "--clearmodifiers", keys}); }
  void Click(int px, int py) { x->Xdo({"mousemove", N(px), N(py), "sleep", "0.2", "click", "1"}); }

};

TEST_F(ResultAndDetailsTest, ResultDialogShowsItsTextsInPlaceAndClosesWithEscapeOrEnterOnClose) {
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    auto demo = Open({"result", "--count", "20417 files", "--size", "48.72 GB"});
    const Rect& c = demo->client;
    EXPECT_EQ(c.w, 415);
    EXPECT_EQ(c.h, 340);
    const struct {
      const char* name;
      Rect at;  // position in the client area, and size where it is fixed
    } expected[] = {
        {"count", {130, 83, 0, 0}}, {"size", {130, 102, 0, 0}}, {"banner", {49, 200, 317, 70}},
        {"close", {314, 300, 86, 28}},
    };
    for (const auto& e : expected) {
      const Rect r = demo->controls[e.name];
      EXPECT_EQ(r.x - c.x, e.at.x) << e.name;
      EXPECT_EQ(r.y - c.y, e.at.y) << e.name;
      if (e.at.w != 0) {
        EXPECT_EQ(r.w, e.at.w) << e.name;
        EXPECT_EQ(r.h, e.at.h) << e.name;
      }
    }
    Key(key);
    EXPECT_EQ(demo->WaitFor("texts "), "texts 20417 files|48.72 GB|" + Narrow(res::LoadString(res::IDS_WINDOW_TITLE)));
    EXPECT_EQ(demo->Result(), 2);
  }
}

TEST_F(ResultAndDetailsTest, BannerClickOpensTheLinkOfTheResultsAndClosesTheDialog) {
  const std::string withResults = Narrow(res::LoadString(res::IDS_BANNER_RESULT_LINK));
  const std::string withoutResults = Narrow(res::LoadString(res::IDS_BANNER_LINK));
  auto fill = [](std::string link, const char* d, const char* i, const char* m, const char* v, const char* t) {
    link = Replace(link, "{documents}", d);
    link = Replace(link, "{images}", i);
    link = Replace(link, "{music}", m);
    link = Replace(link, "{video}", v);
    return Replace(link, "{total}", t);
  };
  const struct {
    std::vector<std::string> args;
    std::string link;
  } cases[] = {
      // 3 GiB of documents, 1 byte of video.
      {{"result", "--results", "3221225472", "0", "0", "1"}, fill(withResults, "4", "0", "0", "1", "5")},
      {{"result"}, fill(withoutResults, "0", "0", "0", "0", "0")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    auto demo = Open(c.args);
    const Rect banner = demo->controls["banner"];
    Click(banner.cx(), banner.cy());
    EXPECT_EQ(demo->WaitFor("open "), "open " + c.link);
    EXPECT_EQ(demo->Result(), 1) << "a banner click ends the dialog with IDOK";
  }
}

// With no browser to start (no opener on the PATH, no $BROWSER), the banner's click still leads
// somewhere: a small window shows the address, and Copy puts it on the clipboard.
TEST_F(ResultAndDetailsTest, WithNoBrowserToStartTheBannerShowsTheAddressToCopy) {
  if (boost::process::search_path("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
  const std::string link =
      Replace(Replace(Replace(Replace(Replace(Narrow(res::LoadString(res::IDS_BANNER_RESULT_LINK)), "{documents}", "4"),
                                      "{images}", "0"),
                              "{music}", "0"),
                      "{video}", "1"),
              "{total}", "5");
  const std::filesystem::path empty = std::filesystem::path(QUORVEX_BINARY_DIR) / "tests/ui-window-shots/empty-path";
  std::filesystem::create_directories(empty);
  const std::string path = x->Env()["PATH"].to_string();
  x->Env()["PATH"] = empty.string();
  x->Env().erase("BROWSER");
  auto demo = Open({"result", "--browser", "--results", "3221225472", "0", "0", "1"});
  x->Env()["PATH"] = path;
  const Rect banner = demo->controls["banner"];
  Click(banner.cx(), banner.cy());
  std::string window;
  for (int i = 0; i < 600 && window.empty(); ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    std::istringstream(x->Run({"xdotool", "search", "--name", "^Open in your browser$"})) >> window;
  }
  ASSERT_FALSE(window.empty()) << "no window showed the address";
  std::string active;
  for (int i = 0; i < 600 && active != window; ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    x->Xdo({"windowactivate", window});
    std::istringstream(x->Run({"xdotool", "getactivewindow"})) >> active;
  }
  ASSERT_EQ(active, window) << "the window with the address never took the focus";
  x->Shot("banner-no-browser");
  // Copy has the focus: Enter presses it.
  Key("Return");
  std::string copied;
  for (int i = 0; i < 600 && copied != link + "\n"; ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    copied = x->Run({"xclip", "-o", "-selection", "clipboard"});
  }
  EXPECT_EQ(copied, link + "\n");
  EXPECT_EQ(demo->Count("open "), 0);
  // Closing it ends the result dialog as any banner click does.
  Key("Escape");
  EXPECT_EQ(demo->Result(), 1);
}

TEST_F(ResultAndDetailsTest, ResultDialogComesToTheFrontOverAnotherProgram) {
  Demo result({"result", "--after-other-window"}, false);
  ASSERT_NE(result.WaitFor("owner active"), "");
  // Another program opens a window and takes the focus; then the scan ends.
  Demo other({"bitmapdlg"});
  ASSERT_TRUE(other.ready);
  ASSERT_TRUE(result.WaitForWindow());
  EXPECT_TRUE(WaitUntilActive(result)) << "the result dialog did not become the active window";
  Key("Escape");
  EXPECT_EQ(result.Result(), 2);
}

// A window already on screen, behind another program's, comes back to the front when presented
// (a second start of the program asks the first copy for this).
TEST_F(ResultAndDetailsTest, APresentedWindowTakesTheFocusBackFromAnotherProgram) {
  const std::string trigger = std::string(QUORVEX_BINARY_DIR) + "/tests/ui-window-shots/present-now";
  std::filesystem::remove(trigger);
  Demo presented({"present", "--when-file", trigger}, false);
  ASSERT_NE(presented.WaitFor("owner active"), "");
  Demo other({"bitmapdlg"});
  ASSERT_TRUE(other.ready);
  ASSERT_NE(presented.WaitFor("inactive"), "");
  // The user types in the other program; only then is the window presented.
  Key("x");
  std::ofstream(trigger).put('\n');
  ASSERT_NE(presented.WaitFor("presented"), "");
  EXPECT_TRUE(WaitUntilActive(presented)) << "the presented window did not become the active window";
  std::filesystem::remove(trigger);
}

// At a desktop scale of 2 the window keeps its size in logical pixels and shows the artwork drawn
// at twice the size, pixel for pixel, instead of the small picture blown up.
TEST_F(ResultAndDetailsTest, ResultDialogIsSharpOnAScreenAtScaleTwo) {
  x->Env()["GDK_SCALE"] = "2";
  auto demo = std::make_unique<Demo>(std::vector<std::string>{"result"});
  x->Env().erase("GDK_SCALE");
  ASSERT_TRUE(demo->ready);
  EXPECT_EQ(demo->client.w, 415);
  EXPECT_EQ(demo->client.h, 340);
  // The title strip and the heading, above the labels: 830 x 160 screen pixels, inside the edge
  // the window draws around itself (a logical pixel, two or three screen pixels).
  const std::string art = std::string(QUORVEX_SOURCE_DIR) + "/res/art/png2x/bmp168-result-background.png";
  const std::string crop = std::string(QUORVEX_BINARY_DIR) + "/tests/ui-window-shots/art2x-168-top.ppm";
  x->Run({"convert", art, "-alpha", "off", "-crop", "830x160+0+0", "-depth", "8", "ppm:" + crop});
  const Image expected = ReadPpm(crop);
  ASSERT_TRUE(expected.Ok());
  const Rect area{2 * demo->client.x, 2 * demo->client.y, 830, 160};
  int differences = -1;
  for (int i = 0; i < 40 && differences != 0; ++i) {
    if (i > 0) std::this_thread::sleep_for(150ms);
    differences = CountDifferences(x->Shot("result-scale-2"), area, expected, 4, 2);
  }
  EXPECT_EQ(differences, 0);
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

// The x of the middle of column `column`'s heading, from the demo's "columns" report, kept inside
// the list's visible part.
int HeadingX(Demo& demo, int column) {
  std::string line;
  for (const std::string& l : demo.Lines())
    if (l.rfind("columns ", 0) == 0) line = l;
  std::istringstream in(line.substr(std::min<std::size_t>(8, line.size())));
  int x = 0, w = 0;
  for (int i = 0; i <= column; ++i) in >> x >> w;
  const Rect list = demo.controls["list"];
  return std::min(x + w / 2, list.x + list.w - 12);
}

TEST_F(ResultAndDetailsTest, DetailsWindowOpensSortedByNameAndAHeaderClickSortsThenReverses) {
  auto demo = Open({"details"});
  const Rect list = demo->controls["list"];
  // .JPG, .jpg, .PDF, .pdf and .mp3: asked once each, upper and lower case apart.
  EXPECT_NE(demo->WaitFor("extensions 5"), "");
  // Each has the desktop's small icon (the theme's, or its generic one for a type it lacks).
  EXPECT_EQ(demo->WaitFor("icons "), "icons 5 first 16x16");
  // The window's own blue around the list.
  bool blue = false;
  for (int i = 0; i < 40 && !blue; ++i) {
    if (i > 0) std::this_thread::sleep_for(150ms);
    blue = x->Shot("details-open").At(demo->client.x + 2, demo->client.y + 2) == Rgb{16, 68, 105};
  }
  EXPECT_TRUE(blue) << "the window's background is not RGB(16, 68, 105)";
  // Names that differ only in case keep their order; the indicator marks Name, ascending.
  EXPECT_EQ(demo->WaitFor("sorted "), "sorted 0 1 indicator 0 1 rows 6 Alpha.jpg alpha.PDF beach.JPG Mike.mp3 report.pdf zulu.mp3");
  const int sizeX = HeadingX(*demo, 3);
  Click(sizeX, list.y + 10);
  // Sizes of 4 GiB and more by their whole value.
  EXPECT_EQ(demo->WaitFor("sorted "), "sorted 3 1 indicator 3 1 rows 6 Mike.mp3 Alpha.jpg alpha.PDF zulu.mp3 report.pdf beach.JPG");
  Click(sizeX, list.y + 10);
  EXPECT_EQ(demo->WaitFor("sorted "), "sorted 3 0 indicator 3 0 rows 6 beach.JPG report.pdf zulu.mp3 alpha.PDF Alpha.jpg Mike.mp3");
  // Another column starts ascending; 06:00 and 18:00 on the day before 1899-12-30 in time order,
  // the date that is not valid last.
  Click(HeadingX(*demo, 4), list.y + 10);
  EXPECT_EQ(demo->WaitFor("sorted "), "sorted 4 1 indicator 4 1 rows 6 Alpha.jpg zulu.mp3 report.pdf beach.JPG Mike.mp3 alpha.PDF");
  x->Shot("details-sorted-by-date");
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

// The widths of the last "columns" report, and the width the rows have.
std::vector<int> ColumnWidths(const std::string& columns) {
  std::istringstream in(columns.substr(std::min<std::size_t>(8, columns.size())));
  std::vector<int> widths;
  for (int x = 0, w = 0; in >> x >> w;) widths.push_back(w);
  return widths;
}

int Sum(const std::vector<int>& v) {
  int sum = 0;
  for (int w : v) sum += w;
  return sum;
}

// A header click shows the list from its first row, wherever the selected row went; the
// selection stays on its file.
TEST_F(ResultAndDetailsTest, AfterASortTheListShowsItsFirstRowAndKeepsTheSelection) {
  auto demo = Open({"details", "--records", "400"});
  ASSERT_NE(demo->WaitFor("sorted "), "");
  const Rect list = demo->controls["list"];
  Key("End");
  const std::string selected = demo->WaitFor("selected ");
  ASSERT_NE(selected, "");
  const std::string name = selected.substr(9);
  for (int column : {3, 4, 1, 2}) {
    Click(HeadingX(*demo, column), list.y + 10);
    EXPECT_EQ(demo->WaitFor("view "), "view top 0 selected " + name) << "column " << column;
  }
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

// At its opening size every column is in view and Type, Size and Date show whole (the rows as
// wide as the columns: nothing cut off at the right, no empty space); a wider window first gives
// Name and Path back what they need, then all the spare width to Path.
TEST_F(ResultAndDetailsTest, ColumnsFitTheOpeningSizeAndPathTakesTheSpareWidth) {
  auto demo = Open({"details", "--records", "400"});
  auto next = [&](std::vector<int>& widths) {
    const std::string columns = demo->WaitFor("columns ");
    const std::string rows = demo->WaitFor("rows width ");
    ASSERT_NE(rows, "");
    widths = ColumnWidths(columns);
    ASSERT_EQ(widths.size(), 5u);
    EXPECT_EQ(Sum(widths), std::stoi(rows.substr(11))) << columns << " / " << rows;
  };
  std::vector<int> opening, wider, widest;
  next(opening);
  x->Shot("details-opening");
  const int w = demo->client.w, h = demo->client.h;
  x->Xdo({"getactivewindow", "windowsize", N(w + 300), N(h)});
  ASSERT_NE(demo->WaitFor("layout list 5 5 " + N(w + 290)), "");
  next(wider);
  x->Xdo({"getactivewindow", "windowsize", N(w + 500), N(h)});
  ASSERT_NE(demo->WaitFor("layout list 5 5 " + N(w + 490)), "");
  next(widest);
  for (int c : {2, 3, 4}) {
    EXPECT_EQ(wider[c], opening[c]) << "column " << c;
    EXPECT_EQ(widest[c], opening[c]) << "column " << c;
  }
  EXPECT_GE(wider[0], opening[0]);
  EXPECT_GT(wider[1], opening[1]);
  EXPECT_EQ(widest[0], wider[0]) << "the name had all it needs already";
  EXPECT_EQ(widest[1], wider[1] + 200) << "Path takes the spare width";
  x->Shot("details-wider");
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

// A width the user drags stays through later layouts (a wider window); Path still takes the
// spare width beside it.
TEST_F(ResultAndDetailsTest, AColumnWidthTheUserDragsIsKeptWhenTheWindowGrows) {
  auto demo = Open({"details", "--records", "400"});
  // The last report of the columns and the width the rows had then, once `done` says so.
  struct Report {
    std::vector<int> widths;
    int rows = 0;
  };
  const auto waitReport = [&](const std::function<bool(const Report&)>& done) {
    for (int i = 0; i < 300; ++i) {
      Report last;
      for (const std::string& line : demo->Lines()) {
        if (line.rfind("columns ", 0) == 0) last.widths = ColumnWidths(line);
        if (line.rfind("rows width ", 0) == 0) last.rows = std::stoi(line.substr(11));
      }
      if (last.widths.size() == 5 && last.rows > 0 && done(last)) return last;
      std::this_thread::sleep_for(50ms);
    }
    return Report{};
  };
  const Report opening = waitReport([](const Report&) { return true; });
  ASSERT_EQ(opening.widths.size(), 5u);
  const Rect list = demo->controls["list"];
  // The edge between Type and Size, dragged 40 pixels to the right.
  int edge = list.x;
  for (int c = 0; c <= 2; ++c) edge += opening.widths[c];
  const int y = list.y + 10;
  x->Xdo({"mousemove", N(edge - 1), N(y), "sleep", "0.2", "mousedown", "1", "mousemove", N(edge + 10), N(y), "sleep",
          "0.1", "mousemove", N(edge + 39), N(y), "sleep", "0.2", "mouseup", "1"});
  const Report dragged = waitReport([&](const Report& r) { return r.widths[2] != opening.widths[2]; });
  ASSERT_EQ(dragged.widths.size(), 5u) << "the drag changed no width";
  EXPECT_NEAR(dragged.widths[2], opening.widths[2] + 40, 2);
  const int w = demo->client.w, h = demo->client.h;
  x->Xdo({"getactivewindow", "windowsize", N(w + 300), N(h)});
  const Report wider = waitReport([&](const Report& r) { return r.rows >= dragged.rows + 290; });
  ASSERT_EQ(wider.widths.size(), 5u) << "no layout after the window grew";
  EXPECT_EQ(wider.widths[2], dragged.widths[2]) << "the dragged width was reset";
  EXPECT_EQ(wider.widths[3], opening.widths[3]);
  EXPECT_EQ(wider.widths[4], opening.widths[4]);
  EXPECT_EQ(Sum(wider.widths), wider.rows) << "the columns do not fill the rows";
  EXPECT_GT(wider.widths[1], dragged.widths[1]) << "Path takes the spare width";
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(ResultAndDetailsTest, DetailsWindowNeverShrinksBelowItsOpeningSizeAndItsLayoutFollows) {
  auto demo = Open({"details"});
  const Rect opening = demo->client;
  x->Xdo({"getactivewindow", "windowsize", "400", "300"});
  x->Xdo({"getactivewindow", "windowsize", N(opening.w + 200), N(opening.h + 80)});
  // The list 5 pixels inside the edges and 45 above the bottom, Close 5 from the right, 10 from the bottom.
  const std::string layout = "layout list 5 5 " + N(opening.w + 190) + " " + N(opening.h + 30) + " close " +
                             N(opening.w + 200 - 86 - 5) + " " + N(opening.h + 80 - 28 - 10) + " 86 28";
  EXPECT_NE(demo->WaitFor(layout), "") << layout;
  for (const std::string& line : demo->Lines()) {
    if (line.rfind("size ", 0) != 0) continue;
    int w = 0, h = 0;
    std::istringstream(line.substr(5)) >> w >> h;
    EXPECT_GE(w, opening.w) << line;
    EXPECT_GE(h, opening.h) << line;
  }
  Key("Escape");
  EXPECT_EQ(demo->Result(), 2);
}

TEST_F(ResultAndDetailsTest, DetailsKeysActOnTheSelectedRowsAndEnterDoesNotClose) {
  if (boost::process::search_path("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
  auto demo = Open({"details"});
  ASSERT_NE(demo->WaitFor("sorted "), "");
  // The list has the focus when the window opens, on its first row: arrow keys act on it at once.
  Key("Down");
  Key("Return");
  EXPECT_EQ(demo->WaitFor("action "), "action open /data/docs/alpha.PDF");
  Key("End");
  Key("Home");
  Key("Return");
  EXPECT_EQ(demo->WaitFor("action "), "action open /data/Photos/Alpha.jpg");
  Key("shift+Down");
  Key("shift+Down");
  Key("ctrl+Return");
  const std::string three = " /data/Photos/Alpha.jpg /data/docs/alpha.PDF /data/photos/beach.JPG";
  EXPECT_EQ(demo->WaitFor("action "), "action show" + three);
  Key("ctrl+c");
  EXPECT_EQ(demo->WaitFor("action "), "action copy" + three);
  EXPECT_EQ(x->Run({"xclip", "-o", "-selection", "clipboard"}),
            "/data/Photos/Alpha.jpg\n/data/docs/alpha.PDF\n/data/photos/beach.JPG\n");
  EXPECT_EQ(demo->Count("result "), 0) << "Enter closed the window";
  // Enter on a focused Close is a click on it.
  Key("Tab");
  Key("Return");
  EXPECT_EQ(demo->Result(), 2);
}

}  // namespace
}  // namespace uitest
