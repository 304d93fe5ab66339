/*
 * Checks the text that a log record becomes, from the bare line function up to a file written by
 * many threads. The plain tests give FormatRecordLine a record, a number and a calendar time, so
 * every character can be compared. The fixture sends statements through a logger with the
 * RecordLine formatter into a capturing destination, where the clock's stamp is the one part cut
 * off before comparing. The last test writes through a RollingFile and parses the file it reads
 * back. Formatter and destination are set before EndCaching, and a statement writes its record
 * when it is destroyed.
 */
#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log/RecordLine.h"
#include "log/RollingFile.h"
#include "log/Writer.h"
#include "platform/ThreadId.h"
#include "tests/log/Capture.h"
#include "tests/log/TempDir.h"

namespace {

// Ten characters of date, a blank, eight of time and four for the dot and milliseconds make the 23
// that WithoutStamp cuts off. The year must have four digits, so the short years in TimeStamps
// would not match.
const std::wregex kStamp(LR"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})");

// The record with its 23-character time stamp checked and cut off.
std::wstring WithoutStamp(const std::wstring& record) {
  // On a mismatch the whole record is returned, so the caller's comparison also fails and shows
  // what stood in place of the stamp.
  if (record.size() < 23 || !std::regex_match(record.substr(0, 23), kStamp)) {
    ADD_FAILURE() << "no time stamp at the start of the record";
    return record;
  }
  return record.substr(23);
}

platform::CalendarTime Time(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
  platform::CalendarTime t;
  t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute, t.second = second;
  t.milliseconds = milliseconds;
  return t;
}

// ---------------------------------------------------------------------------------------------
// One record line from given parts

TEST(RecordLine, FieldsInOrder) {
  const qlog::Record r{L"message", 2468, L" [File: x.cpp] [Line: 7]", 1000};
  // The double blanks have two sources each: "[debug] " ends in a blank and the thread part begins
  // with one; the record number is followed by a blank and the location text brings its own.
  EXPECT_EQ(qlog::FormatRecordLine(r, 5, Time(2026, 12, 15, 6, 10, 55, 123)),
            L"2026-12-15 06:10:55.123 [debug]  [Thread ID: 2468] [Log #5]  [File: x.cpp] [Line: 7]\r\nmessage\r\n\r\n");
}

TEST(RecordLine, TimeStamps) {
  struct Case {
    platform::CalendarTime time;
    const wchar_t* stamp;
  };
  const Case cases[] = {
      {Time(2026, 3, 7, 9, 5, 4, 123), L"2026-03-07 09:05:04.123"},
      {Time(987, 12, 31, 23, 59, 59, 0), L"987-12-31 23:59:59.000"},  // the year to at least two digits
      {Time(2026, 1, 2, 3, 4, 5, 999), L"2026-01-02 03:04:05.999"},
      {Time(5, 1, 1, 0, 0, 0, 7), L"05-01-01 00:00:00.007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.stamp)));
    const std::wstring line = qlog::FormatRecordLine(qlog::Record{L"m", 1, L"", 0}, 1, c.time);
    // Level 0 adds no level text, so two blanks follow the stamp, and the empty location leaves
    // one blank after the record number.
    EXPECT_EQ(line, std::wstring(c.stamp) + L"  [Thread ID: 1] [Log #1] \r\nm\r\n\r\n");
  }
}

// ---------------------------------------------------------------------------------------------
// The whole line

class LineFormat : public ::testing::Test {
 protected:
  // Each test has a fresh logger, so record numbers start at 1, as the expected lines require.
  void SetUp() override {
    log_.GetWriter().SetFormatter(std::make_shared<qlog::RecordLine>());
    log_.GetWriter().AddDestination(sink_);
    log_.EndCaching();
  }
  qlog::Logger log_;
  std::shared_ptr<qlog_test::capture> sink_ = std::make_shared<qlog_test::capture>();
};

TEST_F(LineFormat, RecordsByteForByte) {
  const std::wstring id = std::to_wstring(platform::CurrentThreadId());
  struct Case {
    std::uint32_t level;
    const wchar_t* tag;
    const wchar_t* message;
    std::wstring line;  // after the time stamp
  };
  const std::wstring head = L" [Thread ID: " + id + L"] [Log #";
  const Case cases[] = {
      {1000, L" [File: a.cpp] [Line: 7]", L"hello", L" [debug] " + head + L"1]  [File: a.cpp] [Line: 7]\r\nhello\r\n\r\n"},
      {2000, L" [F]", L"i", L" [info]  " + head + L"2]  [F]\r\ni\r\n\r\n"},
      {3000, L" [F]", L"w", L" [warn]  " + head + L"3]  [F]\r\nw\r\n\r\n"},
      {4000, L" [F]", L"two\r\nlines", L" [ERROR] " + head + L"4]  [F]\r\ntwo\r\nlines\r\n\r\n"},
      {5000, L" [F]", L"f", L" [FATAL] " + head + L"5]  [F]\r\nf\r\n\r\n"},
      {0, L"", L"", L" " + head + L"6] \r\n\r\n\r\n"},  // level 0: two blanks; no tag
      {1234, L"", L"x", L" " + head + L"7] \r\nx\r\n\r\n"},
  };
  // The statement is destroyed at the end of each pass, so records are written in table order and
  // numbered 1 to 7.
  for (const auto& c : cases) {
    qlog::Statement s(log_);
    s.SetLocation(c.tag).SetLevel(c.level);
    s.Stream() << c.message;
  }
  const auto records = sink_->take();
  // Must be fatal: the loop below uses the record's index to read the table.
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i + 1);
    EXPECT_EQ(WithoutStamp(records[i]), cases[i].line);
  }
}

TEST(RecordLine, LevelTexts) {
  // The level texts are padded to eight characters so that the columns line up. Only the exact
  // values have one: 999 gets none, just as 1234 gets none above.
  const std::pair<std::uint32_t, std::wstring> cases[] = {
      {1000, L"[debug] "}, {2000, L"[info]  "}, {3000, L"[warn]  "}, {4000, L"[ERROR] "},
      {5000, L"[FATAL] "}, {0, L""},           {999, L""},         {0xFFFFFFFFu, L""},
  };
  const auto time = Time(2026, 1, 2, 3, 4, 5, 6);
  for (const auto& [level, text] : cases)
    EXPECT_EQ(qlog::FormatRecordLine(qlog::Record{L"m", 9, L" [F]", level}, 3, time),
              L"2026-01-02 03:04:05.006 " + text + L" [Thread ID: 9] [Log #3]  [F]\r\nm\r\n\r\n")
        << "level " << level;
}

// Numbers go through the process-wide locale, digit grouping included; the stamp never does.
TEST_F(LineFormat, ThreadIdAndRecordNumberFollowTheLocalesGrouping) {
  struct grouping : std::numpunct<wchar_t> {
    wchar_t do_thousands_sep() const override { return L','; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The locale owns the facet and deletes it with its last copy, so nothing here frees it. The
  // grouping "\3" repeats for every three digits: 1234567 becomes 1,234,567.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new grouping));
  const std::wstring line =
      qlog::FormatRecordLine(qlog::Record{L"m", 1234567, L"", 1000}, 12345, Time(2026, 1, 2, 3, 4, 5, 999));
  // Restored before the check, so the grouping cannot leak into the numbers of later tests.
  std::locale::global(saved);
  EXPECT_EQ(line, L"2026-01-02 03:04:05.999 [debug]  [Thread ID: 1,234,567] [Log #12,345] \r\nm\r\n\r\n");
}

// Many threads at once: every record whole, numbers unique and consecutive in file order.
TEST(LineFormatThreads, NoInterleavingAndConsecutiveNumbers) {
  qlog_test::TempDir dir;
  qlog::Logger log;
  log.GetWriter().SetFormatter(std::make_shared<qlog::RecordLine>());
  qlog::RotationSettings settings;
  // Far more than the 2,400 short records need, so no rotation splits the sequence that is checked
  // below.
  settings.sizeLimit = 64 * 1024 * 1024;
  settings.fileCount = 1;
  log.GetWriter().AddDestination(std::make_shared<qlog::RollingFile>(dir / "threads.log", settings));
  log.EndCaching();

  constexpr int kThreads = 8, kEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kEach; ++i) {
        qlog::Statement s(log);
        s.SetLocation(L" [File: t] [Line: 1]").SetLevel(1000);
        s.Stream() << L"thread " << t << L" record " << i << L"\r\nsecond line";
      }
    });
  for (auto& th : threads) th.join();

  const std::string text = qlog_test::ReadFile(dir / "threads.log");
  const std::regex record(
      R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[debug\]  \[Thread ID: (\d+)\] \[Log #(\d+)\]  \[File: t\] \[Line: 1\]\r\nthread (\d+) record (\d+)\r\nsecond line\r\n\r\n)");
  int expected_number = 1;
  std::vector<int> next_of_thread(kThreads, 0);
  std::set<std::string> ids;
  auto it = text.cbegin();
  std::smatch m;
  while (it != text.cend()) {
    // match_continuous ties each match to the current position, so stray or interleaved bytes
    // between records fail instead of being skipped. The check is fatal because the position could
    // not advance without a match.
    ASSERT_TRUE(std::regex_search(it, text.cend(), m, record, std::regex_constants::match_continuous))
        << "broken record at byte " << (it - text.cbegin()) << ": " << std::string(it, std::min(it + 200, text.cend()));
    EXPECT_EQ(std::stoi(m[2]), expected_number);
    ++expected_number;
    const int t = std::stoi(m[3]);
    // Guards the index into next_of_thread on the next line.
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(std::stoi(m[4]), next_of_thread[t]++);
    ids.insert(m[1]);
    it = m[0].second;
  }
  // The counter holds the next number, one past the last: 8 threads with 300 records each leave it
  // at 2401.
  EXPECT_EQ(expected_number - 1, kThreads * kEach);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
