#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fsenum/IFsEnum.h"
#include "platform/Event.h"
#include "platform/testing/EventProbe.h"
#include "platform/testing/QueueMessageTarget.h"
#include "scan/Categories.h"
#include "scan/ScanEvents.h"
#include "tests/support/HostFiles.h"
#include "tests/support/WaitUntil.h"

namespace {

using fsenum::IFsEnum;
using host_files::Native;

// Reports a fixed list of paths, passing the gate before each, as every enumerator does.
class ListEnum : public IFsEnum {
 public:
  explicit ListEnum(std::vector<std::wstring> paths, fsenum::BatchSettings batching = {})
      : IFsEnum(batching), m_paths(std::move(paths)) {}
  platform::Event atGate[64];
  // Files handed to ReportFile that it returned from, whether or not a window received them.
  std::size_t handedOver = 0;

  // Runs on the enumerating thread after each file is handed over.
  std::function<void(std::size_t)> afterReport;

  bool EnumerateRoot(const std::wstring&) override {
    const fsenum::FlushAtEnd flush(*this);
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
      if (i < 64) atGate[i].Set();
      if (!WaitForRunOrStop()) return true;
      std::wstring category;
      if (IsExcluded(m_paths[i]) || !MatchCategory(m_paths[i], category)) continue;
      ReportFile(category, scan::FileProperty::FromFile(m_paths[i], static_cast<std::int64_t>(i), {}));
      ++handedOver;
      if (afterReport) afterReport(handedOver);
    }
    return true;
  }

 private:
  std::vector<std::wstring> m_paths;
};

// For tests that act at one particular file: each file is its own send, as the window would see it.
constexpr fsenum::BatchSettings kOneFileASend{1};
// Batches of a known size: the delay is too long to matter.
constexpr fsenum::BatchSettings kNoDelay{100, 3'600'000};

void AddBuiltInCategories(IFsEnum& e) {
  for (int i = 0; i < scan::kCategoryCount; ++i) e.AddCategory(scan::CategoryName(i), scan::CategoryPatterns(i));
}

TEST(IFsEnum, MatchCategoryEmptiesTheOutNameFirst) {
  ListEnum e({});
  std::wstring category = L"stale";
  EXPECT_FALSE(e.MatchCategory(L"a.doc", category)) << "no category registered";
  EXPECT_TRUE(category.empty());
  AddBuiltInCategories(e);
  EXPECT_TRUE(e.MatchCategory(L"/home/ann/Holiday.JPG", category));
  EXPECT_EQ(category, L"Images");
  EXPECT_TRUE(e.AddCategory(L"Images", L"*.png"));
  EXPECT_FALSE(e.MatchCategory(L"/home/ann/Holiday.JPG", category));
}

// Where pattern lists overlap, the first category in table order wins (Documents, Images, Music,
// Video, then other names in the order first added), whatever order they were registered in; the
// enumerators report what MatchCategory answers.
TEST(IFsEnum, OverlappingPatternsFollowTableOrder) {
  using Entry = std::pair<std::wstring, std::wstring>;
  const struct {
    const char* label;
    std::vector<Entry> registered;  // in registration order
    const wchar_t* path;
    const wchar_t* winner;
  } cases[] = {
      {"Video before Music", {{L"Video", L"*.mp4"}, {L"Music", L"*.mp4;*.mp3"}}, L"/m/a.mp4", L"Music"},
      {"all four, last first",
       {{L"Video", L"*.x"}, {L"Music", L"*.x"}, {L"Images", L"*.x"}, {L"Documents", L"*.x"}},
       L"/m/a.X", L"Documents"},
      {"all four, mixed",
       {{L"Music", L"*.x"}, {L"Video", L"*.x"}, {L"Images", L"*.x"}, {L"Documents", L"*.y"}},
       L"/m/a.x", L"Images"},
      {"general patterns", {{L"Video", L"*clip*"}, {L"Images", L"*clip*"}}, L"/m/clip.bin",
       L"Images"},
      {"a general pattern of an earlier category beats an extension",
       {{L"Music", L"*.doc"}, {L"Documents", L"*report*"}}, L"/m/report.doc", L"Documents"},
      {"other names after the four", {{L"Reports", L"*.pdf"}, {L"Documents", L"*.pdf"}},
       L"/m/a.pdf", L"Documents"},
      {"other names in the order first added",
       {{L"Zeta", L"*.q"}, {L"Alpha", L"*.q"}, {L"Zeta", L"*.q;*.r"}}, L"/m/a.q", L"Zeta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ListEnum e({c.path});
    for (const auto& [name, patterns] : c.registered) e.AddCategory(name, patterns);
    std::wstring category;
    EXPECT_TRUE(e.MatchCategory(c.path, category));
    EXPECT_EQ(category, c.winner);
  }
}

TEST(IFsEnum, ExclusionsByWholeComponents) {
  const struct {
    std::vector<std::wstring> entries;
    const wchar_t* path;
    bool excluded;
  } cases[] = {
      {{L"/home/ann/.cache/tmp/"}, L"/home/ann/.cache/tmp/x.doc", true},
      {{L"/home/ann/.cache/tmp/"}, L"/home/ann/.cache/tmpl/x.doc", false},
      {{L"/home/ann/AppData/Local/Temp/"}, L"/home/ann/AppData/Local/Temp/x.doc", true},
      {{L"/home/ann/AppData/Local/Temp/"}, L"/home/ann/AppData/Local/Templates/x.doc", false},
      {{L"/Windows"}, L"/windows/system32/x.bmp", true},
      {{L"/Windows"}, L"/WindowsApps/x.bmp", false},
      {{L"/Windows"}, L"/Win/x.bmp", false},
      {{L"/Windows"}, L"/Windows", true},
      {{L"/data/Temp///"}, L"/data/temp", true},
      {{}, L"/anything/at/all.doc", false},
      {{L"/usr", L"/var/cache"}, L"/var/cache/apt/x.doc", true},
      {{L"/usr", L"/var/cache"}, L"/var/cached/x.doc", false},
      {{L"/"}, L"/home/x.doc", true},
      {{L"/mnt/d\u00C9j\u00C0"}, L"/mnt/d\u00E9j\u00E0/x.doc", true},
      {{L"relative"}, L"/relative/x.doc", false},
  };
  // Spelled with "/", tried with the host's separator.
  for (const auto& c : cases) {
    ListEnum e({});
    for (const auto& entry : c.entries) EXPECT_TRUE(e.AddExclusion(Native(entry)));
    EXPECT_EQ(e.IsExcluded(Native(c.path)), c.excluded)
        << testing::PrintToString(c.entries) << " vs " << testing::PrintToString(std::wstring(c.path));
  }
  ListEnum e({});
  EXPECT_FALSE(e.AddExclusion(L""));
  EXPECT_FALSE(e.IsExcluded(Native(L"/x")));
}

// A scan's events and a window for the duration of one test; everything is put back afterwards.
struct ScanFixture : testing::Test {
  void SetUp() override {
    scan::ResumeEvent.Reset();
    scan::ForceEvent.Reset();
    scan::EnumFinished.Reset();
    window = std::make_unique<platform::QueueMessageTarget>(
        [this](const platform::Message& message) -> platform::LResult {
          auto* batch = message.Body<scan::FoundBatch>();
          if (message.id != scan::WM_ENUM_FILE_FOUND || batch == nullptr) return 0;
          batches.push_back(batch->size());
          for (const scan::FoundFile& file : batch->Files()) {
            received.push_back(*file.category + L":" + file.record.Path);
            if (onReport) onReport(received.size());
          }
          return 0;
        });
    scan::NotifyWindow = window->Handle();
  }
  void TearDown() override {
    if (worker.valid()) {
      scan::ForceEvent.Set();
      while (worker.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) window->PumpPending();
    }
    window.reset();
    scan::NotifyWindow = platform::kNoTarget;
    scan::ResumeEvent.Reset();
    scan::ForceEvent.Reset();
    scan::EnumFinished.Set();
  }
  void Start(ListEnum& e) {
    worker = std::async(std::launch::async, [&e] { return e.EnumerateRoot(L"/"); });
  }
  // Pumps the window until the worker has returned.
  void PumpUntilDone() {
    while (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      window->PumpWait(std::chrono::milliseconds(20));
    worker.get();
    window->PumpPending();
  }

  std::unique_ptr<platform::QueueMessageTarget> window;
  std::vector<std::wstring> received;
  std::vector<std::size_t> batches;  // the number of files in each send
  std::function<void(std::size_t)> onReport;
  std::future<bool> worker;
};

std::vector<std::wstring> Files(int n) {
  std::vector<std::wstring> v;
  for (int i = 0; i < n; ++i) v.push_back(L"/d/f" + std::to_wstring(i) + L".doc");
  return v;
}

std::vector<std::wstring> Expected(int n) {
  std::vector<std::wstring> v;
  for (const auto& p : Files(n)) v.push_back(L"Documents:" + p);
  return v;
}

TEST_F(ScanFixture, EveryMatchReachesTheWindowInOrder) {
  ListEnum e({Native(L"/d/a.doc"), Native(L"/d/notes.txt"), Native(L"/tmp/b.doc"), Native(L"/d/c.MP3")});
  AddBuiltInCategories(e);
  e.AddExclusion(Native(L"/tmp"));
  scan::ResumeEvent.Set();
  Start(e);
  PumpUntilDone();
  EXPECT_EQ(received, (std::vector<std::wstring>{L"Documents:" + Native(L"/d/a.doc"), L"Music:" + Native(L"/d/c.MP3")}));
  EXPECT_EQ(e.handedOver, 2u);
}

TEST_F(ScanFixture, BothEventsSignalledMeansStop) {
  ListEnum e({});
  scan::ResumeEvent.Set();
  scan::ForceEvent.Set();
  EXPECT_FALSE(e.WaitForRunOrStop());
  scan::ForceEvent.Reset();
  EXPECT_TRUE(e.WaitForRunOrStop());
}

TEST_F(ScanFixture, APauseTakesEffectAtTheNextGateAndStopWhilePausedEndsAtOnce) {
  ListEnum e(Files(10), kOneFileASend);
  AddBuiltInCategories(e);
  onReport = [](std::size_t n) {
    if (n == 3) scan::ToggleResume();  // pause from the window while file 3 is handled
  };
  scan::ResumeEvent.Set();
  Start(e);
  // The worker reaches the gate of file 4 and must stay there: nothing more is handed over, even
  // though the window keeps pumping.
  while (!e.atGate[3].IsSet()) window->PumpWait(std::chrono::milliseconds(20));
  EXPECT_TRUE(scan::IsPaused());
  window->PumpPending();
  scan::StopScan();
  PumpUntilDone();
  EXPECT_EQ(received, Expected(3));
}

TEST_F(ScanFixture, PauseAndResumeLoseAndRepeatNothing) {
  ListEnum e(Files(40), kOneFileASend);
  AddBuiltInCategories(e);
  onReport = [](std::size_t) { scan::ToggleResume(); };  // pause after each file
  scan::ResumeEvent.Set();
  Start(e);
  while (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    window->PumpWait(std::chrono::milliseconds(5));
    if (scan::IsPaused()) scan::ToggleResume();  // resume
  }
  PumpUntilDone();
  EXPECT_EQ(received, Expected(40));
}

TEST_F(ScanFixture, StopBeforeTheStartReportsNothing) {
  ListEnum e(Files(5));
  AddBuiltInCategories(e);
  scan::StopScan();  // still paused: the worker must not wait for a resume
  Start(e);
  PumpUntilDone();
  EXPECT_TRUE(received.empty());
}

TEST_F(ScanFixture, ReportsAfterTheEndOrWithoutAWindowReachNobody) {
  ListEnum e(Files(3));
  AddBuiltInCategories(e);
  scan::ResumeEvent.Set();
  scan::EnumFinished.Set();
  Start(e);
  PumpUntilDone();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(e.handedOver, 3u);

  scan::EnumFinished.Reset();
  window.reset();  // the window is gone; its handle stays in NotifyWindow
  ListEnum again(Files(3));
  AddBuiltInCategories(again);
  EXPECT_TRUE(again.EnumerateRoot(L"/"));
  EXPECT_EQ(again.handedOver, 3u);
  window = std::make_unique<platform::QueueMessageTarget>(nullptr);
}

// The hand-over's batches, with a batch delay too long to matter, so that their sizes are known.
TEST_F(ScanFixture, FilesGoOutInFullBatchesInOrderAndTheEndSendsTheRest) {
  ListEnum e(Files(254), kNoDelay);
  AddBuiltInCategories(e);
  scan::ResumeEvent.Set();
  Start(e);
  PumpUntilDone();
  EXPECT_EQ(received, Expected(254));
  EXPECT_EQ(batches, (std::vector<std::size_t>{100, 100, 54}));
}

TEST_F(ScanFixture, APauseOrAStopFirstSendsWhatWasCollected) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "pause");
    received.clear();
    batches.clear();
    scan::ForceEvent.Reset();
    scan::ResumeEvent.Set();
    ListEnum e(Files(10), kNoDelay);
    AddBuiltInCategories(e);
    // The user's click lands while file 3 is being handled.
    e.afterReport = [stop](std::size_t n) {
      if (n == 4) stop ? scan::StopScan() : scan::ToggleResume();
    };
    const int sleepingBefore = platform::testing::SleepingThreads();
    Start(e);
    if (stop) {
      PumpUntilDone();
      EXPECT_EQ(received, Expected(4)) << "a stop drops nothing found before it";
      continue;
    }
    // The four files come while the worker waits at the gate of the fifth, and nothing after
    // them: the worker sleeps in the paused scan with nothing in flight.
    test_support::WaitUntil(
        [&] {
          if (received.size() >= 4 && platform::testing::SleepingThreads() > sleepingBefore) return true;
          window->PumpWait(std::chrono::milliseconds(5));
          return false;
        },
        test_support::kPatience, std::chrono::milliseconds(0));
    EXPECT_EQ(received, Expected(4));
    EXPECT_TRUE(e.atGate[4].IsSet() && !e.atGate[5].IsSet());
    window->PumpPending();
    EXPECT_EQ(received.size(), 4u);
    scan::ToggleResume();
    PumpUntilDone();
    EXPECT_EQ(received, Expected(10));
    EXPECT_EQ(batches, (std::vector<std::size_t>{4, 6}));
  }
}

// One file, then a long run of entries that match nothing: the file must not wait for the end.
TEST_F(ScanFixture, AFileFoundBeforeAQuietStretchArrivesWhileTheWalkGoesOn) {
  class Quiet : public IFsEnum {
   public:
    std::atomic<bool> arrived{false};
    bool EnumerateRoot(const std::wstring&) override {
      const fsenum::FlushAtEnd flush(*this);
      ReportFile(scan::CategoryName(0), scan::FileProperty::FromFile(L"/d/only.doc", 1, {}));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!arrived.load() && std::chrono::steady_clock::now() < deadline)
        if (!WaitForRunOrStop()) return true;
      return arrived.load();
    }
  } e;
  AddBuiltInCategories(e);
  onReport = [&](std::size_t) { e.arrived.store(true); };
  scan::ResumeEvent.Set();
  worker = std::async(std::launch::async, [&e] { return e.EnumerateRoot(L"/"); });
  while (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    window->PumpWait(std::chrono::milliseconds(5));
  EXPECT_TRUE(worker.get()) << "the file came only with the end of the enumeration";
  EXPECT_EQ(received, std::vector<std::wstring>{L"Documents:/d/only.doc"});
}

TEST_F(ScanFixture, ANameTheTableDoesNotHoldIsKeptForTheSend) {
  // A caller's temporary name: the batch must not point at it once the call is over.
  class Temporary : public IFsEnum {
   public:
    bool EnumerateRoot(const std::wstring&) override {
      const fsenum::FlushAtEnd flush(*this);
      for (int i = 0; i < 3; ++i) {
        const std::wstring name = i == 1 ? L"Other category" : L"Documents";
        ReportFile(name, scan::FileProperty::FromFile(L"/d/" + std::to_wstring(i), i, {}));
      }
      return true;
    }
  } e;
  AddBuiltInCategories(e);
  scan::ResumeEvent.Set();
  worker = std::async(std::launch::async, [&e] { return e.EnumerateRoot(L"/"); });
  PumpUntilDone();
  EXPECT_EQ(received, (std::vector<std::wstring>{L"Documents:/d/0", L"Other category:/d/1", L"Documents:/d/2"}));
}

}  // namespace
