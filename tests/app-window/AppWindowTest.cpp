// The window program end to end: the real start-up, main window, engine and result dialog on a
// private X display, with the scanned folders chosen by the test (quorvex-e2e).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "AppSession.h"
#include "platform/Text.h"
#include "res/Settings.h"
#include "output/ListFiles.h"
#include "scan/SizeText.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using apptest::App;
using apptest::MainState;

namespace {

constexpr int kMainW = 349, kMainH = 518;
constexpr int kResultW = 415, kResultH = 340;
constexpr int kWarningW = 359, kWarningH = 200;
// Client points of the main window's buttons (centres).
constexpr int kStartX = 18 + 43, kStopX = 106 + 43, kCloseX = 245 + 43, kButtonY = 481 + 14;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void MakeFile(const fs::path& path, std::uintmax_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path).close();
  fs::resize_file(path, size);
}

// What a scan of the tree must find: per category the paths and their total size.
struct Oracle {
  std::array<std::vector<std::string>, 4> paths;
  std::array<std::int64_t, 4> bytes{};
  void Add(int category, const fs::path& path, std::int64_t size) {
    MakeFile(path, static_cast<std::uintmax_t>(size));
    paths[category].push_back(path.string());
    bytes[category] += size;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    std::int64_t count = 0, total = 0;
    for (int i = 0; i < 4; ++i) {
      if (paths[i].empty()) {
        labels.insert(labels.end(), {"-", "-"});
        continue;
      }
      labels.push_back(std::to_string(paths[i].size()));
      labels.push_back(platform::ToUtf8(scan::SizeText(bytes[i])));
      count += static_cast<std::int64_t>(paths[i].size());
      total += bytes[i];
    }
    labels.push_back(std::to_string(count));
    labels.push_back(platform::ToUtf8(scan::SizeText(total)));
    return labels;
  }
};

class AppWindowTest : public uitest::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (Unusable()) return;
    dir = fs::temp_directory_path() /
          ("quorvex-app-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp" / "Quorvex");
    fs::permissions(dir / "tmp" / "Quorvex", fs::perms::owner_all);
    env["QUORVEX_E2E_INSTANCE"] = "quorvex-test-" + std::to_string(::getpid());
    env["QUORVEX_E2E_LINKS"] = (dir / "links").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A small tree with files of three categories (none of Video) and some that match nothing.
  fs::path SmallTree() {
    const fs::path root = dir / "drive";
    oracle.Add(0, root / "docs" / "report.doc", 1200);
    oracle.Add(0, root / "docs" / "deep" / "plan.PDF", 3'500'000);
    oracle.Add(1, root / "photos" / "cat.jpg", 250'000);
    oracle.Add(2, root / "song.mp3", 7);
    MakeFile(root / "notes.txt", 10);
    MakeFile(root / "archive.zip", 10);
    return root;
  }

  std::string Log() { return Slurp(dir / "tmp" / "Quorvex" / "quorvex-e2e.log"); }
  std::string ListFile(const char* name) { return Slurp(dir / "tmp" / "Quorvex" / (std::string(name) + ".log")); }

  // The list file's paths, sorted (the walk's order is the file system's).
  std::vector<std::string> ListedPaths(const char* name) {
    std::vector<std::string> paths;
    const std::string text = ListFile(name);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      paths.push_back(*output::ParseListLine(text.substr(start, end - start)));
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  std::vector<std::string> Expected(int category) {
    auto paths = oracle.paths[category];
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  static bool Ready(const MainState& s) { return s.start == "&Start" && s.startEnabled && !s.stopEnabled; }

  fs::path dir;
  std::map<std::string, std::string> env;
  Oracle oracle;
};

TEST_F(AppWindowTest, FullScanShowsTheFiguresTheResultDialogAndWritesTheLists) {
  env["QUORVEX_E2E_ROOTS"] = SmallTree().string();
  App app(dir / "tmp", env, {"/Debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  auto first = app.WaitForState([](const MainState&) { return true; });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->labels, std::vector<std::string>(10, "-"));
  EXPECT_TRUE(Ready(*first) && first->details == "0000" && !first->barShown);
  EXPECT_EQ(first->focus, 1013) << "Start has the focus when the window opens";

  app.Click(main, kStartX, kButtonY);
  const std::string finish = app.WaitFor("finish ");
  const std::int64_t total = oracle.bytes[0] + oracle.bytes[1] + oracle.bytes[2];
  EXPECT_EQ(finish, "finish 4 files|" + platform::ToUtf8(scan::SizeText(total)));
  const auto labels = oracle.Labels();
  auto done = app.WaitForState([&](const MainState& s) { return s.labels == labels && Ready(s); });
  ASSERT_TRUE(done) << "figures never reached the oracle's " << labels[8];
  EXPECT_EQ(done->details, "1110");
  EXPECT_FALSE(done->barShown);

  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u);
  EXPECT_EQ(apptest::ActiveWindow(), result) << "the result dialog comes to the front";
  x->Shot("app-result");
  app.Keys(result, {"Escape"});

  // The lists are written beside the window, which shows Ready first.
  ASSERT_FALSE(app.WaitFor("lists written").empty()) << app.Tail();
  EXPECT_EQ(ListedPaths("Documents"), Expected(0));
  EXPECT_EQ(ListedPaths("Images"), Expected(1));
  EXPECT_EQ(ListedPaths("Music"), Expected(2));
  EXPECT_FALSE(fs::exists(dir / "tmp" / "Quorvex" / "Video.log"));
  EXPECT_EQ(ListFile("Music"), oracle.paths[2][0] + "\r\n");

  x->Shot("app-main-after-scan");
  // After a scan the program still ends normally: no manager thread is left behind.
  app.Keys(main, {"alt+c"});
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  const std::string log = Log();
  for (const char* record : {"Main dialog is initialized", "The user Start scanning.", "EnumFinish message received.",
                             "The dialog with scanning results is about to be shown: 4 files, ",
                             "All threads finished. Close application."})
    EXPECT_NE(log.find(record), std::string::npos) << record;
}

// In a user's locale that groups digits, the figures a person reads are grouped (the window's
// counts, the result dialog's "files"), while the log and the list files keep the plain number
// and the exact paths. The locale is made for the test with localedef.
TEST_F(AppWindowTest, CountsAreGroupedInTheUsersLocaleWhileTheLogKeepsPlainNumbers) {
  const fs::path locales = dir / "locales";
  fs::create_directories(locales);
  const std::string make = "localedef -i en_US -f UTF-8 '" + (locales / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef could not make the en_US locale";
  const fs::path root = dir / "drive";
  for (int i = 0; i < 1234; ++i) oracle.Add(0, root / "docs" / ("note " + std::to_string(i) + ".doc"), 1);
  env["QUORVEX_E2E_ROOTS"] = root.string();
  env["LOCPATH"] = locales.string();
  env["LC_ALL"] = "en_US.UTF-8";
  App app(dir / "tmp", env, {"/Debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  ASSERT_TRUE(app.WaitForState([](const MainState&) { return true; }));
  app.Click(main, kStartX, kButtonY);
  EXPECT_EQ(app.WaitFor("finish "), "finish 1,234 files|" + platform::ToUtf8(scan::SizeText(1234)));
  auto done = app.WaitForState([&](const MainState& s) { return Ready(s) && s.labels[8] != "-"; });
  ASSERT_TRUE(done) << app.Tail();
  EXPECT_EQ(done->labels[0], "1,234");
  EXPECT_EQ(done->labels[8], "1,234");
  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u);
  x->Shot("app-result-grouped");
  app.Keys(result, {"Escape"});
  EXPECT_EQ(ListedPaths("Documents"), Expected(0));
  app.Keys(main, {"alt+c"});
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  EXPECT_NE(Log().find("The dialog with scanning results is about to be shown: 1234 files, "), std::string::npos);
}

// Drives named *.gated wait until the test opens the gate, so the scan is still running whatever
// the machine's speed.
TEST_F(AppWindowTest, PauseAndResumeLoseAndRepeatNoFile) {
  const fs::path open = SmallTree();
  const fs::path gated = dir / "more.gated";
  for (int i = 0; i < 300; ++i) oracle.Add(3, gated / ("clip" + std::to_string(i) + ".mkv"), 1000 + i);
  env["QUORVEX_E2E_ROOTS"] = open.string() + "\n" + gated.string();
  env["QUORVEX_E2E_GATE"] = (dir / "gate").string();
  App app(dir / "tmp", env);
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();

  app.Click(main, kStartX, kButtonY);
  // The open drive is done: its figures stand while the gated one waits.
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.labels.size() == 10 && s.labels[8] == "4"; })) << app.Tail();
  app.Click(main, kStartX, kButtonY);
  auto paused = app.WaitForState([](const MainState& s) { return s.start == "&Resume"; });
  ASSERT_TRUE(paused) << app.Tail();
  EXPECT_EQ(paused->details, "1110") << "details only for categories with files, while paused";
  EXPECT_TRUE(paused->barShown && !paused->barRunning);
  // The details of a category open while paused, over the found records.
  app.Click(main, 304 + 13, 219 + 17);
  ASSERT_FALSE(app.WaitFor("details open").empty());
  unsigned long details = 0;
  for (int i = 0; i < 1200 && (details == 0 || details == main); ++i) {
    details = apptest::ActiveWindow();
    if (details == 0 || details == main) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  x->Shot("app-details");
  app.Keys(details, {"Escape"});
  ASSERT_FALSE(app.WaitFor("no dialog").empty()) << "Escape did not close the details window";
  // The main window takes input again once its focus is back (its modal run is over).
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.focus != 0; })) << app.Tail();

  // Resume by its mnemonic: a click right after the details window closed was lost now and then
  // on a loaded machine; the keyboard path is what is under test here.
  app.Keys(main, {"alt+r"});
  auto resumed = app.WaitForState([](const MainState& s) { return s.start == "&Pause"; });
  ASSERT_TRUE(resumed) << app.Tail();
  EXPECT_EQ(resumed->details, "0000");
  EXPECT_TRUE(resumed->barShown && resumed->barRunning);

  // Pause again, open the gate while paused: nothing may arrive until Resume.
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Resume"; })) << app.Tail();
  std::ofstream(dir / "gate").close();
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitFor("finish 304 files|").size() > 0) << app.Tail();
  EXPECT_TRUE(app.WaitForState([&](const MainState& s) { return Ready(s) && s.labels == oracle.Labels(); })) << app.Tail();
  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u);
  app.Keys(result, {"Return"});  // Close has the focus
  // Lists are written without /debug too, while the log was never set up.
  // The lists are written beside the window, which shows Ready first.
  ASSERT_FALSE(app.WaitFor("lists written").empty()) << app.Tail();
  EXPECT_EQ(ListedPaths("Video"), Expected(3));
  EXPECT_EQ(ListedPaths("Documents"), Expected(0));
  app.Keys(main, {"Escape"});
  EXPECT_EQ(app.Exit(), 0);
}

TEST_F(AppWindowTest, StopEndsTheScanWithoutResultAndCloseDuringAScanWaitsForTheFinish) {
  const fs::path gated = dir / "drive.gated";
  oracle.Add(0, gated / "a.doc", 10);
  const fs::path gate = dir / "gate";
  env["QUORVEX_E2E_ROOTS"] = SmallTree().string() + "\n" + gated.string();
  env["QUORVEX_E2E_GATE"] = gate.string();
  App app(dir / "tmp", env, {"-debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();

  // Enter on the focused Start starts a scan; it never closes the window.
  app.Keys(main, {"Return"});
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Pause" && s.stopEnabled; }));
  app.Keys(main, {"alt+t"});
  auto stopping = app.WaitForState([](const MainState& s) { return !s.startEnabled; });
  ASSERT_TRUE(stopping);
  EXPECT_TRUE(stopping->stopEnabled) << "Stop stays enabled until the finish notice";
  // The scan ends while the user holds Stop down: Stop is disabled under the pointer, which must
  // be free again afterwards, or the click on Start below would never arrive.
  const uitest::Rect r = app.Geometry(main);
  x->Xdo({"mousemove", std::to_string(r.x + kStopX), std::to_string(r.y + kButtonY), "mousedown", "1"});
  std::ofstream(gate).close();
  auto ready = app.WaitForState(Ready);
  ASSERT_TRUE(ready) << "Stop: the scan never finished";
  x->Xdo({"mouseup", "1"});
  EXPECT_EQ(ready->focus, 1013);
  EXPECT_EQ(app.Window(kResultW, kResultH, 1), 0u) << "no result dialog after Stop";
  fs::remove(gate);

  // A second scan runs to its end: now the result dialog shows.
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Pause"; }));
  std::ofstream(gate).close();
  EXPECT_EQ(app.WaitFor("finish "), "finish 5 files|" + platform::ToUtf8(scan::SizeText(
                                                      oracle.bytes[0] + oracle.bytes[1] + oracle.bytes[2])));
  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u);
  app.Click(result, kResultW - 15 - 43, kResultH - 12 - 14);  // its Close
  ASSERT_TRUE(app.WaitForState(Ready));
  fs::remove(gate);

  // A third scan, closed while it runs: the window waits for the finish, then closes by itself.
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Pause"; }));
  app.Click(main, kCloseX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return !s.startEnabled; }));
  EXPECT_FALSE(app.Exit(0.5)) << "the window closed before the scan finished";
  std::ofstream(gate).close();
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  EXPECT_TRUE(app.WaitFor("finish ", 1).empty()) << "no result dialog after Close";
  const std::string log = Log();
  const auto close = log.find("The user pressed Close button");
  ASSERT_NE(close, std::string::npos);
  EXPECT_NE(log.find("Stopping scanning.", close), std::string::npos);
  EXPECT_NE(log.find("All threads finished. Close application.", close), std::string::npos);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The engine has ended and its finish notice waits for the window's thread when a click on the
// button that still reads "Pause" comes: the scan that is ending keeps its results.
TEST_F(AppWindowTest, AClickAsTheScanEndsStartsNothingAndTheResultsStand) {
  const fs::path gated = dir / "quiet.gated";
  MakeFile(gated / "notes.txt", 10);  // nothing to send while the window's thread is held
  env["QUORVEX_E2E_ROOTS"] = SmallTree().string() + "\n" + gated.string();
  env["QUORVEX_E2E_GATE"] = (dir / "gate").string();
  env["QUORVEX_E2E_CLICK_AT_END"] = (dir / "arm").string();
  App app(dir / "tmp", env, {"/debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  app.Click(main, kStartX, kButtonY);
  const auto labels = oracle.Labels();
  ASSERT_TRUE(app.WaitForState([&](const MainState& s) { return s.labels == labels && s.start == "&Pause"; }))
      << app.Tail();
  std::ofstream(dir / "arm").close();
  ASSERT_FALSE(app.WaitFor("clicked at the end").empty()) << app.Tail();
  const std::int64_t total = oracle.bytes[0] + oracle.bytes[1] + oracle.bytes[2];
  EXPECT_EQ(app.WaitFor("finish "), "finish 4 files|" + platform::ToUtf8(scan::SizeText(total)));
  EXPECT_TRUE(app.WaitForState([&](const MainState& s) { return Ready(s) && s.labels == labels; })) << app.Tail();
  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u);
  app.Keys(result, {"Escape"});
  // The lists are written beside the window, which shows Ready first.
  ASSERT_FALSE(app.WaitFor("lists written").empty()) << app.Tail();
  EXPECT_EQ(ListedPaths("Documents"), Expected(0));
  app.Keys(main, {"Escape"});
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "The user Start scanning."), 1u) << "the click started a second scan";
  EXPECT_EQ(Occurrences(log, "EnumFinish message received."), 1u);
}

// Close while paused: the scan must still end (its last drive waits), and meanwhile no details
// window may open over the records that the closing window is about to drop.
TEST_F(AppWindowTest, CloseWhilePausedOffersNoDetailsAndClosesOnceTheScanHasEnded) {
  const fs::path gated = dir / "drive.gated";
  oracle.Add(3, gated / "clip.mkv", 10);
  env["QUORVEX_E2E_ROOTS"] = SmallTree().string() + "\n" + gated.string();
  env["QUORVEX_E2E_GATE"] = (dir / "gate").string();
  App app(dir / "tmp", env, {"/debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.labels.size() == 10 && s.labels[8] == "4"; })) << app.Tail();
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Resume" && s.details == "1110"; })) << app.Tail();
  app.Click(main, kCloseX, kButtonY);
  auto closing = app.WaitForState([](const MainState& s) { return !s.startEnabled; });
  ASSERT_TRUE(closing) << app.Tail();
  EXPECT_EQ(closing->details, "0000") << "details offered by a window that is closing";
  x->Shot("app-closing-while-paused");
  app.Click(main, 304 + 13, 219 + 17);  // the Documents details button
  EXPECT_TRUE(app.WaitFor("details open", 2).empty()) << "a details window opened while closing";
  std::ofstream(dir / "gate").close();
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  EXPECT_NE(Log().find("All threads finished. Close application."), std::string::npos);
}

TEST_F(AppWindowTest, AScanThatCannotStartShowsReadyAgainAndSaysSo) {
  env["QUORVEX_E2E_ROOTS"] = SmallTree().string();
  env["QUORVEX_E2E_ENGINE_BUSY"] = "1";
  App app(dir / "tmp", env, {"/debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    app.Click(main, kStartX, kButtonY);
    test_support::WaitUntil([&] { return Occurrences(Log(), "The scan could not be started.") >= attempt; },
                            test_support::kPatience, std::chrono::milliseconds(50));
    ASSERT_EQ(Occurrences(Log(), "The scan could not be started."), attempt) << app.Tail();
    // A move of the focus makes the window report its state once more, after the click.
    app.Keys(main, {"Tab"});
    auto state = app.WaitForState([](const MainState& s) { return s.focus == 2; });
    ASSERT_TRUE(state) << app.Tail();
    EXPECT_TRUE(Ready(*state) && !state->barShown && state->details == "0000") << app.Tail();
    EXPECT_EQ(state->labels, std::vector<std::string>(10, "-"));
  }
  // Nothing to wait for: Close closes at once.
  app.Keys(main, {"Escape"});
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
}

// The window against the headless scanner on the same folders: a scan with many pauses and
// resumes lists exactly what quorvex-scan lists; a stopped and a closed scan list part of it, each
// file once, and show as many as they list.
TEST_F(AppWindowTest, PauseResumeStopAndCloseLoseAndRepeatNoFileAgainstTheHeadlessScanner) {
  const fs::path open = dir / "open", gated = dir / "later.gated";
  const char* const kinds[] = {".doc", ".jpg", ".mp3", ".mkv", ".txt"};
  for (int f = 0; f < 16; ++f)
    for (int i = 0; i < 150; ++i) MakeFile(open / ("d" + std::to_string(f)) / ("f" + std::to_string(i) + kinds[i % 5]), static_cast<std::uintmax_t>(i));
  for (int i = 0; i < 400; ++i) MakeFile(gated / ("g" + std::to_string(i) + kinds[i % 4]), 3);

  const fs::path lists = dir / "scanner-lists";
  fs::create_directories(lists);
  boost::process::child scanner(std::string(QUORVEX_BINARY_DIR) + "/quorvex-scan", "--root", open.string(), "--root",
                                gated.string(), "--lists", lists.string(), boost::process::std_out > boost::process::null);
  scanner.wait();
  ASSERT_EQ(scanner.exit_code(), 0);
  const char* const names[] = {"Documents", "Images", "Music", "Video"};
  std::array<std::vector<std::string>, 4> want;
  std::size_t wantTotal = 0;
  for (int c = 0; c < 4; ++c) {
    const std::string text = Slurp(lists / (std::string(names[c]) + ".log"));
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      want[c].push_back(*output::ParseListLine(text.substr(start, end - start)));
    std::sort(want[c].begin(), want[c].end());
    wantTotal += want[c].size();
  }
  ASSERT_EQ(wantTotal, 16u * 120u + 400u);

  env["QUORVEX_E2E_ROOTS"] = open.string() + "\n" + gated.string();
  env["QUORVEX_E2E_GATE"] = (dir / "gate").string();
  App app(dir / "tmp", env, {"/debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  const uitest::Rect r = app.Geometry(main);
  const std::string startX = std::to_string(r.x + kStartX), buttonY = std::to_string(r.y + kButtonY);
  // What the window listed at the end of its last scan: each file once, none the scanner missed.
  auto checkPart = [&](const char* what) {
    std::size_t listed = 0;
    for (int c = 0; c < 4; ++c) {
      const std::vector<std::string> got = ListedPaths(names[c]);
      EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << what << ": a file listed twice";
      EXPECT_TRUE(std::includes(want[c].begin(), want[c].end(), got.begin(), got.end())) << what << ": a file the scanner did not find";
      listed += got.size();
    }
    return listed;
  };

  // 1. Many quick clicks on Pause / Resume while the files come, then the rest of the scan.
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Pause"; })) << app.Tail();
  x->Xdo({"mousemove", startX, buttonY, "click", "--repeat", "7", "--delay", "40", "1"});
  std::ofstream(dir / "gate").close();
  x->Xdo({"mousemove", startX, buttonY, "click", "--repeat", "6", "--delay", "25", "1"});
  // Quick clicks may be taken as double clicks: the scan may be left paused. Resume it by what the
  // button shows until the scan has finished.
  std::string finish;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((finish = app.WaitFor("finish ", 1)).empty() && std::chrono::steady_clock::now() < deadline)
    if (const auto state = app.LastState(); state && state->start == "&Resume") app.Click(main, kStartX, kButtonY);
  EXPECT_EQ(finish.substr(0, finish.find('|')), "finish " + std::to_string(wantTotal) + " files") << app.Tail();
  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u);
  app.Keys(result, {"Escape"});
  // The lists are written beside the window, which shows Ready first.
  ASSERT_FALSE(app.WaitFor("lists written").empty()) << app.Tail();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(ListedPaths(names[c]), want[c]) << names[c];
  // The states seen so far end with this scan's Ready: the next waits must meet the next scan's.
  ASSERT_TRUE(app.WaitForState([&](const MainState& s) { return Ready(s) && s.labels[8] == std::to_string(wantTotal); }))
      << app.Tail();
  fs::remove(dir / "gate");

  // 2. Pause, then Stop: what was found stays, each file once.
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Pause"; })) << app.Tail();
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Resume"; })) << app.Tail();
  app.Click(main, kStopX, kButtonY);
  std::ofstream(dir / "gate").close();
  auto stopped = app.WaitForState(Ready);
  ASSERT_TRUE(stopped) << app.Tail();
  // The lists are written beside the window, which shows Ready first.
  ASSERT_FALSE(app.WaitFor("lists written").empty()) << app.Tail();
  const std::size_t listed = checkPart("stop");
  EXPECT_EQ(stopped->labels[8], listed ? std::to_string(listed) : "-") << "the window shows what it lists";
  fs::remove(dir / "gate");

  // 3. Close during the scan: it ends, lists what it found, and the window closes.
  app.Click(main, kStartX, kButtonY);
  ASSERT_TRUE(app.WaitForState([](const MainState& s) { return s.start == "&Pause"; })) << app.Tail();
  app.Click(main, kCloseX, kButtonY);
  std::ofstream(dir / "gate").close();
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  checkPart("close");
}

// The end of a large scan: the window shows Ready with its final figures, and the result dialog,
// while its list files are still being written (the test holds the writer); a Close then ends the
// program only once they are written, and written whole.
TEST_F(AppWindowTest, TheEndOfALargeScanShowsReadyWhileItsListsAreWritten) {
  const fs::path root = dir / "large";
  const char* const kinds[] = {".doc", ".jpg", ".mp3", ".mkv"};
  for (int f = 0; f < 100; ++f)
    for (int i = 0; i < 200; ++i) {
      const int c = (f + i) % 4;
      oracle.Add(c, root / ("d" + std::to_string(f)) / ("f" + std::to_string(i) + kinds[c]), i);
    }
  const fs::path gate = dir / "lists-gate";
  env["QUORVEX_E2E_ROOTS"] = root.string();
  env["QUORVEX_E2E_LISTS_GATE"] = gate.string();
  App app(dir / "tmp", env, {"/debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  app.Click(main, kStartX, kButtonY);
  const auto labels = oracle.Labels();
  auto ready = app.WaitForState([&](const MainState& s) { return Ready(s) && s.labels == labels; });
  ASSERT_TRUE(ready) << app.Tail();
  EXPECT_FALSE(ready->barShown);
  EXPECT_EQ(ready->details, "1111");
  const char* const names[] = {"Documents", "Images", "Music", "Video"};
  for (const char* name : names)
    EXPECT_FALSE(fs::exists(dir / "tmp" / "Quorvex" / (std::string(name) + ".log"))) << name << ": written already";
  EXPECT_FALSE(app.Saw("lists written"));
  const unsigned long result = app.Window(kResultW, kResultH);
  ASSERT_NE(result, 0u) << "the result dialog waits for no list";
  app.Keys(result, {"Escape"});
  ASSERT_FALSE(app.WaitFor("no dialog").empty()) << app.Tail();

  // Close while the lists wait: the window goes, the program stays until they are written.
  app.Keys(main, {"alt+c"});
  ASSERT_TRUE(test_support::WaitUntil([&] { return Log().find("All threads finished. Close application.") != std::string::npos; },
                                      60.0, std::chrono::milliseconds(20)));
  EXPECT_FALSE(app.Saw("lists written"));
  std::ofstream(gate).close();
  EXPECT_EQ(app.Exit(), 0) << app.Stderr();
  EXPECT_TRUE(app.Saw("lists written"));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(ListedPaths(names[c]), Expected(c)) << names[c];
}

TEST_F(AppWindowTest, CloseBeforeAnyScanWritesItsThreeRecords) {
  App app(dir / "tmp", env, {"/debug", "ignored.txt", "debug"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << app.Stderr();
  x->Shot("app-main-ready");
  // The desktop sees an ordinary application window of ours that it may close and minimise,
  // although it has no frame of its own.
  const std::string props = x->Run({"xprop", "-id", std::to_string(main), "WM_CLASS", "_NET_WM_WINDOW_TYPE",
                                    "_MOTIF_WM_HINTS", "_NET_WM_ICON"});
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"" QUORVEX_APP_ID_NARROW "\""), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos) << props;
  EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c,"), std::string::npos)
      << "functions should be move, minimise and close: " << props;
  EXPECT_NE(props.find("_NET_WM_ICON(CARDINAL)"), std::string::npos) << props;
  app.Keys(main, {"Escape"});
  EXPECT_EQ(app.Exit(), 0);
  const std::string log = Log();
  const auto a = log.find("The user pressed Close button");
  const auto b = log.find("Stopping scanning.");
  const auto c = log.find("All threads finished. Close application.");
  ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos) << log;
  EXPECT_TRUE(a < b && b < c);
}

TEST_F(AppWindowTest, ASecondStartShowsTheFirstWindowAndAKilledCopyBlocksNothing) {
  App first(dir / "tmp", env);
  const unsigned long main = first.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u) << first.Stderr();
  // Another program's window takes the front.
  App other(dir / "tmp", {{"QUORVEX_E2E_INSTANCE", env["QUORVEX_E2E_INSTANCE"] + "-other"}});
  const unsigned long otherMain = other.Window(kMainW, kMainH);
  ASSERT_NE(otherMain, 0u) << "the other program showed no window; it ended with " << other.Exit(0).value_or(-1)
                           << " and wrote:\n" << other.Stderr() << other.Tail(20);
  x->Xdo({"windowactivate", "--sync", std::to_string(otherMain)});
  ASSERT_EQ(apptest::ActiveWindow(), otherMain);

  App second(dir / "tmp", env);
  EXPECT_EQ(second.Exit(), 0);
  bool raised = false;
  for (int i = 0; i < 600 && !raised; ++i) {
    raised = apptest::ActiveWindow() == main;
    if (!raised) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(raised) << "the first copy's window did not become the active window";

  first.Kill();
  App third(dir / "tmp", env);
  EXPECT_NE(third.Window(kMainW, kMainH), 0u)
      << "a start after a killed copy runs normally; it ended with " << third.Exit(0).value_or(-1)
      << " and wrote:\n" << third.Stderr() << third.Tail(20);
  x->Xdo({"key", "--clearmodifiers", "Escape"});
  third.Kill();
}

TEST_F(AppWindowTest, AnOldSystemAsksFirstAndOnlyContinueGoesOn) {
  env["QUORVEX_E2E_KERNEL"] = "4.19";
  {
    App app(dir / "tmp", env, {"/debug"});
    const unsigned long warning = app.Window(kWarningW, kWarningH);
    ASSERT_NE(warning, 0u) << app.Stderr();
    // A start meanwhile ends at once and brings nothing forward: there is no main window yet.
    App second(dir / "tmp", env);
    EXPECT_EQ(second.Exit(), 0);
    app.Keys(warning, {"alt+c"});
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_FALSE(app.Saw("state ")) << "Cancel must end the program with no main window";
    const std::string log = Log();
    EXPECT_NE(log.find("OS Major Version = 4; OS Minor Version = 19"), std::string::npos) << log;
    EXPECT_NE(log.find("The user didn't agree and close the Scanner"), std::string::npos);
  }
  App app(dir / "tmp", env, {"/debug"});
  const unsigned long warning = app.Window(kWarningW, kWarningH);
  ASSERT_NE(warning, 0u);
  app.Keys(warning, {"alt+n"});
  const unsigned long main = app.Window(kMainW, kMainH);
  ASSERT_NE(main, 0u);
  EXPECT_NE(Log().find("The user agreed to continue"), std::string::npos);
  app.Keys(main, {"Escape"});
  EXPECT_EQ(app.Exit(), 0);
}

TEST(AppWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne) {
  boost::process::ipstream err;
  auto env = boost::this_process::environment();
  env.erase("DISPLAY");
  env.erase("WAYLAND_DISPLAY");
  // A name of its own: a copy of the program running for this user must not answer instead.
  env["QUORVEX_E2E_INSTANCE"] = "quorvex-test-no-display-" + std::to_string(::getpid());
  boost::process::child child(std::string(QUORVEX_BINARY_DIR) + "/quorvex-e2e", env,
                              boost::process::std_out > boost::process::null, boost::process::std_err > err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  child.wait();
  EXPECT_EQ(child.exit_code(), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no display"), std::string::npos);
  EXPECT_NE(lines[0].find("quorvex-scan"), std::string::npos);
}

}  // namespace
