/*
 * Builds the text of a log record by letting a chain of formatters add pieces to the front or the
 * back of one string that begins as the message. A layout string is split ahead of time into steps
 * of literal text and formatter, and formatting walks them backwards because the fields prepend.
 * Time stamps follow the same idea: the time format becomes a numbered print pattern once, and
 * each record only supplies values. The record counter changes on every run, so records have to be
 * formatted one at a time.
 */
#include "log/Format.h"

#include <algorithm>
#include <cwchar>
#include <locale>
#include <sstream>
#include <utility>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace qlog {

void nimbo_append_newline_t::format(tag::holder& record) {
  if (where_ == prepend)
    record.string.prepend_string(L"\r\n");
  else
    record.string.append_string(L"\r\n");
}

// ---------------------------------------------------------------------------------------------
// named_spacer_t

namespace {

// Turns each "%%" into one "%" by skipping the second sign after copying the first. Pairs are
// taken from the left, so "a%%%b" becomes "a%%b".
std::wstring unescape_percent(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%') ++i;
  }
  return out;
}

}  // namespace

named_spacer_t::named_spacer_t(std::wstring format_string) : format_string_(std::move(format_string)) {
  compute_steps();
}

void named_spacer_t::set_format_string(std::wstring format_string) {
  format_string_ = std::move(format_string);
  compute_steps();
}

// A name added twice keeps the later formatter. The steps hold formatters already looked up, not
// names, so they must be computed again here or the new one would never run.
void named_spacer_t::add(const std::wstring& name, std::shared_ptr<formatter> fmt) {
  named_[name] = std::move(fmt);
  compute_steps();
}

void named_spacer_t::compute_steps() {
  steps_t steps;
  auto lookup = [this](const std::wstring& name) -> std::shared_ptr<formatter> {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
  };
  std::wstring rest = format_string_;
  std::size_t search = 0;
  // Each round cuts one literal and one field off the front of rest. With "[%a%] 100%%" the first
  // step is "[" with the formatter of a; the escaped pair then moves search to the end, and the
  // last step is "] 100%" without a formatter.
  while (!rest.empty()) {
    const std::size_t pct = rest.find(L'%', search);
    if (pct == std::wstring::npos) {
      steps.push_back({unescape_percent(rest), nullptr});
      break;
    }
    if (pct + 1 < rest.size() && rest[pct + 1] == L'%') {
      search = pct + 2;  // an escaped percent sign stays in the literal
      continue;
    }
    step s{unescape_percent(std::wstring_view(rest).substr(0, pct)), nullptr};
    rest.erase(0, pct + 1);
    // The erase moved every position, so an offset from the old text would skip part of the new
    // one.
    search = 0;
    const std::size_t close = rest.find(L'%');
    if (close != std::wstring::npos) {
      s.fmt = lookup(rest.substr(0, close));
      rest.erase(0, close + 1);
    }
    steps.push_back(std::move(s));
  }
  // Replaced only when complete: if building the steps throws, the previous ones stay in place.
  steps_ = std::move(steps);
}

void named_spacer_t::format(tag::holder& record) {
  // Each formatter prepends, so the steps run from the last to the first.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
    // In reading order a literal stands before its field, so when prepending the field has to go
    // in first.
    if (it->fmt) it->fmt->format(record);
    record.string.prepend_string(it->literal);
  }
}

// ---------------------------------------------------------------------------------------------
// Time

time_format_holder::time_format_holder(std::wstring fmt) : format(std::move(fmt)) {
  struct token {
    const wchar_t* text;
    slot_name slot;
    int width;
    std::size_t pos = std::wstring::npos;
  };
  // The entries for $yy and $yyyy are addressed by index below, so their places in this table
  // matter. The width is a minimum: year 2026 with width 2 still prints four digits.
  token tokens[] = {
      {L"$dd", day, 2},    {L"$MM", month, 2},  {L"$yy", yy, 2},     {L"$yyyy", yyyy, 2}, {L"$hh", hour, 2},
      {L"$mm", minute, 2}, {L"$ss", second, 2}, {L"$mili", mili, 3}, {L"$micro", micro, 6}, {L"$nano", nano, 9},
  };
  // Only the first occurrence of a token is found; a repeated one is printed as it was written.
  for (auto& t : tokens) t.pos = format.find(t.text);
  // "$yy" is also found inside "$yyyy", at the same position, so one of the two has to go.
  if (tokens[3].pos != std::wstring::npos) tokens[2].pos = std::wstring::npos;  // $yyyy wins

  std::vector<const token*> found;
  for (const auto& t : tokens)
    if (t.pos != std::wstring::npos) found.push_back(&t);
  std::sort(found.begin(), found.end(), [](const token* a, const token* b) { return a->pos < b->pos; });

  std::fill(std::begin(slots), std::end(slots), -1);
  // A "%" in the user's text is doubled, or boost::wformat would read it as the start of an
  // argument.
  auto literal = [this](std::wstring_view text) {
    for (wchar_t c : text) {
      pattern.push_back(c);
      if (c == L'%') pattern.push_back(L'%');
    }
  };
  std::size_t copied = 0;
  int next_slot = 0;
  for (const token* t : found) {
    if (t->pos < copied) continue;  // overlaps the token before it
    literal(std::wstring_view(format).substr(copied, t->pos - copied));
    // Slots count from 0 but pattern arguments from 1, so the increment sits between the two uses.
    // "$hh:$mm" gives hour slot 0, minute slot 1 and the pattern "%1$02d:%2$02d".
    slots[t->slot] = next_slot++;
    pattern += L"%" + std::to_wstring(next_slot) + L"$0" + std::to_wstring(t->width) + L"d";
    copied = t->pos + std::wcslen(t->text);
  }
  literal(std::wstring_view(format).substr(copied));
}

// The pattern must exist before it is compiled, which relies on holder_ being declared before
// compiled_. The classic locale keeps digit grouping out of the year.
high_precision_time_t::high_precision_time_t(std::wstring time_format)
    : holder_(std::move(time_format)), compiled_(holder_.pattern, std::locale::classic()) {
  compiled_.exceptions(boost::io::no_error_bits);
}

std::wstring high_precision_time_t::render(const local_time_fields& t) const {
  long long value[time_format_holder::slot_count] = {};
  value[time_format_holder::day] = t.day;
  value[time_format_holder::month] = t.month;
  value[time_format_holder::yy] = t.year % 100;
  value[time_format_holder::yyyy] = t.year;
  value[time_format_holder::hour] = t.hour;
  value[time_format_holder::minute] = t.minute;
  value[time_format_holder::second] = t.second;
  // Division cuts off and does not round: 999999 microseconds give 999, so the field never grows
  // to four digits.
  value[time_format_holder::mili] = t.microsecond / 1000;
  value[time_format_holder::micro] = t.microsecond;
  value[time_format_holder::nano] = static_cast<long long>(t.microsecond) * 1000;

  // Slots were handed out without gaps from 0, so exactly the first used entries get filled and
  // the rest are never read.
  long long by_slot[time_format_holder::slot_count];
  int used = 0;
  for (int name = 0; name < time_format_holder::slot_count; ++name) {
    const int slot = holder_.slots[name];
    if (slot >= 0) {
      by_slot[slot] = value[name];
      ++used;
    }
  }
  // Feeding arguments changes a format object, so a copy takes them and the compiled one stays
  // ready for the next record.
  boost::wformat f(compiled_);
  for (int i = 0; i < used; ++i) f % by_slot[i];
  return f.str();
}

local_time_fields high_precision_time_t::now() {
  // The clock is read once, so that date and time belong together even at midnight.
  const boost::posix_time::ptime t = boost::posix_time::microsec_clock::local_time();
  const auto date = t.date();
  const auto tod = t.time_of_day();
  local_time_fields f;
  f.year = static_cast<int>(date.year());
  f.month = static_cast<int>(date.month());
  f.day = static_cast<int>(date.day());
  f.hour = static_cast<int>(tod.hours());
  f.minute = static_cast<int>(tod.minutes());
  f.second = static_cast<int>(tod.seconds());
  // Taken from the total because the unit of Boost's fractional seconds depends on how the library
  // was configured.
  f.microsecond = static_cast<int>(tod.total_microseconds() % 1000000);
  return f;
}

void high_precision_time_t::format(tag::holder& record) { record.string.prepend_string(render(now())); }

// ---------------------------------------------------------------------------------------------
// The other fields

const wchar_t* level_text(std::uint32_t level) noexcept {
  switch (level) {
    case level_debug: return L"[debug] ";
    case level_info: return L"[info]  ";
    case level_warn: return L"[warn]  ";
    case level_error: return L"[ERROR] ";
    case level_fatal: return L"[FATAL] ";
    default: return L"";
  }
}

void level_t::format(tag::holder& record) { record.string.prepend_string(level_text(record.level)); }

void thread_id_t::format(tag::holder& record) {
  std::wostringstream out;  // the process-wide locale, with its digit grouping
  out << record.thread_id;
  record.string.prepend_string(out.str());
}

void idx_t::format(tag::holder& record) {
  // Counted in unsigned arithmetic: past the largest number it wraps instead of overflowing.
  counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter_) + 1u);
  std::wostringstream out;
  out << counter_;
  record.string.prepend_string(out.str());
}

void nimbo_file_line_t::format(tag::holder& record) {
  record.string.prepend_string(record.nimbo_file_line ? record.nimbo_file_line : L"");
}

// The first newline goes in before the spacer runs, so it ends up between the fields and the
// message. The names added must match those in the layout, while the order of the add calls is
// free.
std::vector<std::shared_ptr<formatter>> make_line_format() {
  auto spacer = std::make_shared<named_spacer_t>(L"%time% %level% [Thread ID: %thread_id%] [Log #%idx%] %file%");
  spacer->add(L"time", std::make_shared<high_precision_time_t>(L"$yyyy-$MM-$dd $hh:$mm:$ss.$mili"));
  spacer->add(L"level", std::make_shared<level_t>());
  spacer->add(L"thread_id", std::make_shared<thread_id_t>());
  spacer->add(L"idx", std::make_shared<idx_t>());
  spacer->add(L"file", std::make_shared<nimbo_file_line_t>());
  return {
      std::make_shared<nimbo_append_newline_t>(nimbo_append_newline_t::prepend),
      spacer,
      std::make_shared<nimbo_append_newline_t>(nimbo_append_newline_t::append),
      std::make_shared<nimbo_append_newline_t>(nimbo_append_newline_t::append),
  };
}

}  // namespace qlog
