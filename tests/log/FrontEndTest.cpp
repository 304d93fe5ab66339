/*
 * Follows records from a statement or macro through a logger to its destinations. The first tests
 * each use a logger of their own: what is written before EndCaching is held, then replayed in
 * order through the writer as it is set up by then, and later records go straight out. The Macros
 * tests share the process-wide logger, which gets one capturing sink once, so they drain that sink
 * and restore the threshold around each test. With TagsFormatter a text reads
 * level|location|thread id|message; without a formatter it is the message alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log/Writer.h"
#include "platform/ThreadId.h"
#include "tests/log/Capture.h"
#include "tests/support/HostFiles.h"

namespace {

// ---------------------------------------------------------------------------------------------
// A logger of its own: caching, replay, direct writes

qlog::Record Record(const std::wstring& text, std::uint32_t level, const wchar_t* tag) {
  // The fixed thread id 77 lets the expected texts be written out in full.
  return qlog::Record{text, 77, tag, level};
}

TEST(Logger, HoldsRecordsUntilCachingEndsThenReplaysThemInOrder) {
  qlog::Logger l;
  auto sink = std::make_shared<qlog_test::capture>();
  auto a = Record(L"first", 1000, L" [A]");
  auto b = Record(L"second", 4000, L" [B]");
  // Both records are written before the writer has a formatter or destination, so the replay shows
  // that held records use what is set up later.
  l.Write(a);
  l.Write(b);
  l.GetWriter().SetFormatter(std::make_shared<qlog_test::TagsFormatter>());
  l.GetWriter().AddDestination(sink);
  EXPECT_TRUE(sink->take().empty()) << "nothing is written while caching";

  l.EndCaching();
  EXPECT_EQ(sink->take(), (std::vector<std::wstring>{L"1000| [A]|77|first", L"4000| [B]|77|second"}));

  auto c = Record(L"third", 0, L"");
  l.Write(c);
  EXPECT_EQ(sink->take(), (std::vector<std::wstring>{L"0||77|third"}));

  l.EndCaching();  // a second end changes nothing
  EXPECT_TRUE(sink->take().empty());
}

TEST(Logger, RecordsHeldWithoutAWriterAreDroppedWhenCachingEnds) {
  qlog::Logger l;
  auto a = Record(L"lost", 1000, L"");
  l.Write(a);
  // No destination exists yet, so the held record goes nowhere, and adding the sink afterwards
  // does not bring it back.
  l.EndCaching();
  auto sink = std::make_shared<qlog_test::capture>();
  l.GetWriter().AddDestination(sink);
  auto b = Record(L"kept", 1000, L"");
  l.Write(b);
  EXPECT_EQ(sink->take(), (std::vector<std::wstring>{L"kept"}));
}

class ThrowingDestination : public qlog::Destination {
 public:
  void Write(const std::wstring&) override { throw std::runtime_error("disk full"); }
};

TEST(Logger, AFailingDestinationLosesTheRecordOnly) {
  qlog::Logger l;
  auto sink = std::make_shared<qlog_test::capture>();
  // The sink is added before the throwing destination and so has its text before the exception.
  // The test says nothing about destinations placed after a failing one.
  l.GetWriter().AddDestination(sink);
  l.GetWriter().AddDestination(std::make_shared<ThrowingDestination>());
  l.EndCaching();
  auto a = Record(L"one", 1000, L"");
  auto b = Record(L"two", 1000, L"");
  EXPECT_NO_THROW(l.Write(a));
  EXPECT_NO_THROW(l.Write(b));
  EXPECT_EQ(sink->take(), (std::vector<std::wstring>{L"one", L"two"}));
}

// A statement writes its record when its block ends, even if nothing was streamed. The first one
// therefore gives level 0, an empty location and an empty message: "0||<id>|".
TEST(Logger, StatementForAPrivateLogger) {
  qlog::Logger l;
  auto sink = std::make_shared<qlog_test::capture>();
  l.GetWriter().SetFormatter(std::make_shared<qlog_test::TagsFormatter>());
  l.GetWriter().AddDestination(sink);
  l.EndCaching();
  { qlog::Statement s(l); }  // nothing written, tag and level never set
  {
    qlog::Statement s(l);
    s.SetLocation(L" [here]").SetLevel(2000);
    s.Stream() << L"n=" << 5;
  }
  const std::wstring id = std::to_wstring(platform::CurrentThreadId());
  EXPECT_EQ(sink->take(), (std::vector<std::wstring>{L"0||" + id + L"|", L"2000| [here]|" + id + L"|n=5"}));
}

TEST(Logger, StatementEndsOnTheUnwindingPathToo) {
  qlog::Logger l;
  auto sink = std::make_shared<qlog_test::capture>();
  l.GetWriter().AddDestination(sink);
  l.EndCaching();
  try {
    qlog::Statement s(l);
    s.Stream() << L"before the throw";
    // The statement's destructor runs during unwinding, before the handler is entered, so the text
    // is already in the sink when it is checked. An exception leaving that destructor here would
    // end the program, which is why Write must keep a destination's failure to itself.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(sink->take(), (std::vector<std::wstring>{L"before the throw"}));
}

// ---------------------------------------------------------------------------------------------
// The macros on the process-wide logger

// The global logger gets one capturing writer for the whole test program; the threshold is
// restored after every test.
class Macros : public ::testing::Test {
 protected:
  static qlog_test::capture& Sink() {
    // The static's initializer runs on the first call only. Adding the destination again for each
    // test would deliver every record several times.
    static std::shared_ptr<qlog_test::capture> sink = [] {
      auto s = std::make_shared<qlog_test::capture>();
      qlog::LogInstance().GetWriter().SetFormatter(std::make_shared<qlog_test::TagsFormatter>());
      qlog::LogInstance().GetWriter().AddDestination(s);
      qlog::LogInstance().EndCaching();
      return s;
    }();
    return *sink;
  }
  void SetUp() override {
    // Throws away what is left from earlier, including records held since program start that
    // EndCaching replayed on the first call.
    Sink().take();
    saved_ = qlog::LogThreshold();
  }
  // LogThreshold returns a reference to the global value. TearDown runs after a fatal failure too,
  // so no test passes its threshold on.
  void TearDown() override { qlog::LogThreshold() = saved_; }
  std::vector<std::wstring> Messages() {
    std::vector<std::wstring> out;
    // Keeps what follows the last bar, so "1000| [A]|77|first" gives "first". A message with a bar
    // of its own would be cut short, so tests using this must avoid one. The call also empties the
    // sink: a second call returns only newer records.
    for (auto& t : Sink().take()) out.push_back(t.substr(t.rfind(L'|') + 1));
    return out;
  }
  std::uint32_t saved_ = 0;
};

TEST_F(Macros, ThresholdDecidesAndPiecesBelowItAreNotEvaluated) {
  struct Case {
    std::uint32_t threshold;
    std::uint32_t level;
    bool made;
  };
  // A record is made when its level is at least the threshold, compared as unsigned numbers: 999
  // fails against 1000, and 1000 passes. The rows with 0xFFFFFFFF would catch a signed comparison,
  // where that threshold would count as -1 and let 5000 through.
  const Case cases[] = {
      {0, 0, true},          {0, 1000, true},          {0, 5000, true},
      {1000, 999, false},    {1000, 1000, true},       {1000, 4000, true},
      {4000, 1000, false},   {4000, 3999, false},      {4000, 4000, true},
      {4000, 5000, true},    {0xFFFFFFFFu, 5000, false}, {0xFFFFFFFFu, 0xFFFFFFFEu, false},
      {0xFFFFFFFFu, 0xFFFFFFFFu, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " level " << c.level);
    qlog::LogThreshold() = c.threshold;
    int evaluated = 0;
    auto piece = [&] {
      ++evaluated;
      return L"piece";
    };
    // The piece counts its own evaluations, so a macro that built the text first and dropped it
    // afterwards would fail here even with no record written.
    LOG_AT(c.level, L"made " << piece());
    EXPECT_EQ(evaluated, c.made ? 1 : 0);
    EXPECT_EQ(Messages().size(), c.made ? 1u : 0u);
  }
}

TEST_F(Macros, DebugAndErrorCarryTheirLevelAndLocation) {
  qlog::LogThreshold() = 0;
  // clang-format off
  LOG_DEBUG(L"d"); const int debug_line = __LINE__;
  // __LINE__ must be read on the same source line as the macro, because the location records the
  // line where the macro stands. Formatting is switched off so that the pair is not split.
  LOG_ERROR(L"e"); const int error_line = __LINE__;
  // clang-format on
  const std::wstring file = QLOG_WIDEN(__FILE__);
  const std::wstring id = std::to_wstring(platform::CurrentThreadId());
  EXPECT_EQ(Sink().take(),
            (std::vector<std::wstring>{
                L"1000| [File: " + file + L"] [Line: " + std::to_wstring(debug_line) + L"]|" + id + L"|d",
                L"4000| [File: " + file + L"] [Line: " + std::to_wstring(error_line) + L"]|" + id + L"|e"}));
}

TEST_F(Macros, ThresholdFourThousandLetsErrorsThroughOnly) {
  qlog::LogThreshold() = 4000;
  int evaluated = 0;
  // This increment must not happen, so the error statement below is the first to count and its
  // text is "error 1".
  LOG_DEBUG(L"debug " << ++evaluated);
  LOG_ERROR(L"error " << ++evaluated);
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L"error 1"}));
}

TEST_F(Macros, PiecesOfEveryKind) {
  qlog::LogThreshold() = 0;
  const std::wstring empty, root = L"/home";
  const std::string narrow = "narrow";
  struct Case {
    const char* label;
    std::wstring got;
    std::wstring want;
  };
  // Logs one statement and returns its message. Any other number of records gives a text such as
  // "<0 records>", which fails the comparison readably instead of indexing an empty vector.
  auto run = [&](auto writer) {
    writer();
    auto m = Messages();
    return m.size() == 1 ? m[0] : L"<" + std::to_wstring(m.size()) + L" records>";
  };
  // The entries are initialized in order and each run drains the sink, so every entry sees its own
  // record only. Null pointers, wide or narrow, must add no text.
  const Case cases[] = {
      {"wide string", run([&] { LOG_DEBUG(L"root " << root); }), L"root /home"},
      {"wide literal", run([&] { LOG_DEBUG(L"literal"); }), L"literal"},
      {"narrow string", run([&] { LOG_DEBUG(narrow << "/" << "x"); }), L"narrow/x"},
      {"characters", run([&] { LOG_DEBUG(L'w' << 'n' << L"" << 'c'); }), L"wnc"},
      {"integers", run([&] { LOG_DEBUG(-5 << L" " << 42u << L" " << 123456789012LL); }), L"-5 42 123456789012"},
      {"empty marked, empty", run([&] { LOG_DEBUG(L"[" << qlog::EmptyMarked(empty) << L"]"); }), L"[<Empty>]"},
      {"empty marked, text", run([&] { LOG_DEBUG(L"[" << qlog::EmptyMarked(root) << L"]"); }), L"[/home]"},
      {"empty statement", run([&] { LOG_DEBUG(L""); }), L""},
      {"multi-line", run([&] { LOG_DEBUG(L"a\r\nb"); }), L"a\r\nb"},
      {"null pointers", run([&] { LOG_DEBUG(static_cast<const wchar_t*>(nullptr) << static_cast<const char*>(nullptr)); }), L""},
      {"comma inside a piece", run([&] { LOG_DEBUG(std::wstring(3, L'z')); }), L"zzz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.got, c.want);
  }
}

// Narrow text is decoded as the file system's bytes, whatever the locale: UTF-8 sequences become
// their characters, and a byte outside one keeps its identity as an escape (written back as that
// byte), never one replacement character per byte. On Windows the file system's bytes are WTF-8,
// where a lone surrogate (a name that is not valid UTF-16) keeps its identity the same way.
TEST_F(Macros, NarrowTextIsDecodedAsFileSystemBytes) {
  qlog::LogThreshold() = 0;
#ifdef _WIN32
  // These bytes are the three-byte forms of lone surrogates: ED B2 97 encodes DC97. Both branches
  // therefore expect the same wide text.
  LOG_DEBUG(" \xED\xB2\x97 " << L"after");
  LOG_DEBUG(std::string("/home/caf\xC3\xA9/r\xED\xB3\xA9sum\xED\xB3\xA9.doc") << ' ' << "\xED\xB3\xBF");
#else
  // A byte outside a UTF-8 sequence becomes DC00 plus its value: 97 gives DC97, E9 gives DCE9 and
  // FF gives DCFF. The pair C3 A9 is valid and becomes the one character 00E9.
  LOG_DEBUG(" \x97 " << L"after");
  LOG_DEBUG(std::string("/home/caf\xC3\xA9/r\xE9sum\xE9.doc") << ' ' << '\xFF');
#endif
  EXPECT_EQ(Messages(), (std::vector<std::wstring>{L" \xDC97 after", L"/home/caf\u00E9/r\xDCE9sum\xDCE9.doc \xDCFF"}));
}

TEST_F(Macros, StatementsOfManyThreadsAllArrive) {
  qlog::LogThreshold() = 0;
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) LOG_DEBUG(L"t" << t << L" i" << i);
    });
  for (auto& th : threads) th.join();
  // Taken once, after the joins, because the call empties the sink; the loops below all search
  // this copy.
  auto m = Messages();
  EXPECT_EQ(m.size(), static_cast<std::size_t>(kThreads * kEach));
  // Each thread's records arrive in its own order.
  for (int t = 0; t < kThreads; ++t) {
    int next = 0;
    const std::wstring prefix = L"t" + std::to_wstring(t) + L" i";
    for (const auto& s : m)
      if (s.rfind(prefix, 0) == 0) {
        // Records of different threads may mix freely, but within one thread the numbers must run
        // 0, 1, 2 without a gap or repeat.
        EXPECT_EQ(s, prefix + std::to_wstring(next));
        ++next;
      }
    // Catches records missing at the end of a thread's run, which the comparison inside the loop
    // cannot notice.
    EXPECT_EQ(next, kEach);
  }
}

}  // namespace
