#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log/Format.h"
#include "log/Writer.h"
#include "log/RollingFile.h"
#include "platform/ThreadId.h"
#include "tests/log/Capture.h"
#include "tests/log/TempDir.h"

namespace {

using qlog::tag::holder;

// A formatter that prepends "<name>", to see where a named field lands.
class name_marker : public qlog::formatter {
 public:
  explicit name_marker(std::wstring name) : name_(std::move(name)) {}
  void format(holder& r) override { r.string.prepend_string(L"<" + name_ + L">"); }

 private:
  std::wstring name_;
};

holder Message(const std::wstring& text) {
  holder h;
  h.string = qlog::cache_string_one_str(text);
  return h;
}

const std::wregex kStamp(LR"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})");

// The record with its 23-character time stamp checked and cut off.
std::wstring WithoutStamp(const std::wstring& record) {
  if (record.size() < 23 || !std::regex_match(record.substr(0, 23), kStamp)) {
    ADD_FAILURE() << "no time stamp at the start of the record";
    return record;
  }
  return record.substr(23);
}

// ---------------------------------------------------------------------------------------------
// named_spacer_t

TEST(NamedSpacer, FormatStrings) {
  struct Case {
    const wchar_t* format;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"%time% %level% [Thread ID: %thread_id%] [Log #%idx%] %file%",
       L"<time> <level> [Thread ID: <thread_id>] [Log #<idx>] <file>M"},
      {L"100%% %time%", L"100% <time>M"},
      {L"%%%time%%%", L"%<time>%M"},
      {L"a %unknown% b", L"a  bM"},
      {L"a %Time% b", L"a  bM"},  // names are case-sensitive
      {L"x %time", L"x timeM"},   // no closing "%": dropped, the rest is literal
      {L"50%", L"50M"},
      {L"%time%%level%", L"<time><level>M"},
      {L"", L"M"},
      {L"plain", L"plainM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << testing::PrintToString(std::wstring(c.format)));
    qlog::named_spacer_t spacer(c.format);
    for (const wchar_t* name : {L"time", L"level", L"thread_id", L"idx", L"file"})
      spacer.add(name, std::make_shared<name_marker>(name));
    holder h = Message(L"M");
    spacer.format(h);
    EXPECT_EQ(h.string.full_string(), c.result);
  }
}

TEST(NamedSpacer, TheLineFormatHasFiveSteps) {
  qlog::named_spacer_t spacer(L"%time% %level% [Thread ID: %thread_id%] [Log #%idx%] %file%");
  std::vector<std::shared_ptr<qlog::formatter>> fmts;
  for (const wchar_t* name : {L"time", L"level", L"thread_id", L"idx", L"file"}) {
    fmts.push_back(std::make_shared<name_marker>(name));
    spacer.add(name, fmts.back());
  }
  const auto steps = spacer.steps();
  const std::vector<std::wstring> literals = {L"", L" ", L" [Thread ID: ", L"] [Log #", L"] "};
  ASSERT_EQ(steps.size(), literals.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].literal, literals[i]) << "step " << i;
    EXPECT_EQ(steps[i].fmt, fmts[i]) << "step " << i;
  }
}

TEST(NamedSpacer, AChangedLayoutIsUsedByTheNextRecord) {
  qlog::named_spacer_t spacer(L"[%a%]");
  holder first = Message(L"M");
  spacer.format(first);
  EXPECT_EQ(first.string.full_string(), L"[]M");
  spacer.add(L"a", std::make_shared<name_marker>(L"a"));
  holder second = Message(L"M");
  spacer.format(second);
  EXPECT_EQ(second.string.full_string(), L"[<a>]M");
}

// ---------------------------------------------------------------------------------------------
// Time

TEST(TimeFormat, PatternsAndSlots) {
  qlog::local_time_fields t;
  t.year = 2026, t.month = 3, t.day = 7, t.hour = 9, t.minute = 5, t.second = 4, t.microsecond = 123456;
  struct Case {
    const wchar_t* format;
    const wchar_t* text;
  };
  const Case cases[] = {
      {L"$yyyy-$MM-$dd $hh:$mm:$ss.$mili", L"2026-03-07 09:05:04.123"},
      {L"$yy/$MM/$dd", L"26/03/07"},          // no $yyyy: the last two digits of the year
      {L"$dd.$MM.$yyyy", L"07.03.2026"},
      {L"$yyyy $yy", L"2026 $yy"},            // with $yyyy, $yy is not a token
      {L"$micro|$nano", L"123456|123456000"},
      {L"100% at $hh", L"100% at 09"},
      {L"$dd $dd", L"07 $dd"},                // only the first occurrence of a token
      {L"no tokens", L"no tokens"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << testing::PrintToString(std::wstring(c.format)));
    qlog::high_precision_time_t fmt(c.format);
    EXPECT_EQ(fmt.render(t), c.text);
  }

  qlog::time_format_holder h(L"$yyyy-$MM-$dd $hh:$mm:$ss.$mili");
  using S = qlog::time_format_holder;
  const int want[S::slot_count] = {2, 1, -1, 0, 3, 4, 5, 6, -1, -1};
  for (int i = 0; i < S::slot_count; ++i) EXPECT_EQ(h.slots[i], want[i]) << "slot of value " << i;
}

TEST(TimeFormat, SmallValuesArePaddedAndMillisecondsTruncated) {
  qlog::local_time_fields t;
  t.year = 987, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59, t.microsecond = 999;
  EXPECT_EQ(qlog::high_precision_time_t(L"$yyyy-$MM-$dd $hh:$mm:$ss.$mili").render(t), L"987-12-31 23:59:59.000");
  t.microsecond = 7;
  EXPECT_EQ(qlog::high_precision_time_t(L"$micro $nano").render(t), L"000007 000007000");
}

// ---------------------------------------------------------------------------------------------
// The whole line

class LineFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& f : qlog::make_line_format()) log_.writer().add_formatter(f);
    log_.writer().add_destination(sink_);
    log_.end_caching();
  }
  qlog::logger log_;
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
  for (const auto& c : cases) {
    qlog::log_statement s(log_);
    s.set_location(c.tag).set_level(c.level);
    s.stream() << c.message;
  }
  const auto records = sink_->take();
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i + 1);
    EXPECT_EQ(WithoutStamp(records[i]), cases[i].line);
  }
}

TEST_F(LineFormat, LevelTexts) {
  const std::pair<std::uint32_t, std::wstring> cases[] = {
      {1000, L"[debug] "}, {2000, L"[info]  "}, {3000, L"[warn]  "}, {4000, L"[ERROR] "},
      {5000, L"[FATAL] "}, {0, L""},           {999, L""},         {0xFFFFFFFFu, L""},
  };
  for (const auto& [level, text] : cases) EXPECT_EQ(qlog::level_text(level), text) << "level " << level;
}

// Numbers go through the process-wide locale, digit grouping included; the stamp never does.
TEST_F(LineFormat, ThreadIdAndRecordNumberFollowTheLocalesGrouping) {
  struct grouping : std::numpunct<wchar_t> {
    wchar_t do_thousands_sep() const override { return L','; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new grouping));
  holder h = Message(L"m");
  h.thread_id = 1234567;
  qlog::thread_id_t().format(h);
  EXPECT_EQ(h.string.full_string(), L"1,234,567m");

  qlog::high_precision_time_t stamp(L"$yyyy-$MM-$dd $hh:$mm:$ss.$mili");
  qlog::local_time_fields t;
  t.year = 2026, t.month = 1, t.day = 2, t.hour = 3, t.minute = 4, t.second = 5, t.microsecond = 999999;
  EXPECT_EQ(stamp.render(t), L"2026-01-02 03:04:05.999");
  std::locale::global(saved);
}

// Many threads at once: every record whole, numbers unique and consecutive in file order.
TEST(LineFormatThreads, NoInterleavingAndConsecutiveNumbers) {
  qlog_test::TempDir dir;
  qlog::logger log;
  for (auto& f : qlog::make_line_format()) log.writer().add_formatter(f);
  qlog::rotation_settings settings;
  settings.size_limit = 64 * 1024 * 1024;
  settings.rotation_count = 1;
  log.writer().add_destination(std::make_shared<qlog::rolling_file_t>(dir / "threads.log", settings));
  log.end_caching();

  constexpr int kThreads = 8, kEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kEach; ++i) {
        qlog::log_statement s(log);
        s.set_location(L" [File: t] [Line: 1]").set_level(1000);
        s.stream() << L"thread " << t << L" record " << i << L"\r\nsecond line";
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
    ASSERT_TRUE(std::regex_search(it, text.cend(), m, record, std::regex_constants::match_continuous))
        << "broken record at byte " << (it - text.cbegin()) << ": " << std::string(it, std::min(it + 200, text.cend()));
    EXPECT_EQ(std::stoi(m[2]), expected_number);
    ++expected_number;
    const int t = std::stoi(m[3]);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(std::stoi(m[4]), next_of_thread[t]++);
    ids.insert(m[1]);
    it = m[0].second;
  }
  EXPECT_EQ(expected_number - 1, kThreads * kEach);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
