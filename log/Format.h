#pragma once
// The formatters that turn a record into its lines in the log.
//
// Set-up gives the writer this chain, run in order on every record under the writer lock:
//   nimbo_append_newline_t(prepend)   CR LF in front of the message
//   named_spacer_t("%time% %level% [Thread ID: %thread_id%] [Log #%idx%] %file%")
//   nimbo_append_newline_t(append)    CR LF after the message
//   nimbo_append_newline_t(append)    and another one: an empty line ends every record
// which gives, per record:
//   2026-12-15 06:10:55.123 [debug]  [Thread ID: 2468] [Log #5]  [File: x.cpp] [Line: 7]\r\n
//   <message>\r\n
//   \r\n
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "log/Writer.h"

namespace qlog {

// Adds CR LF in front of the text or behind it.
class nimbo_append_newline_t : public formatter {
 public:
  enum where { prepend, append };
  explicit nimbo_append_newline_t(where w) : where_(w) {}
  void format(tag::holder& record) override;

 private:
  where where_;
};

// Lays out named fields by a format string: "%name%" is replaced by what the formatter
// registered under that exact name prepends; "%%" stands for one "%"; a name that is not
// registered yields nothing; a "%" without a closing "%" is dropped and the rest is literal.
//
// The layout is computed whenever the format string or a name changes, and read as it is when a
// record is formatted. No lock of its own: set-up builds it before the writer uses it, and the
// writer runs it under the writer lock, one record at a time.
class named_spacer_t : public formatter {
 public:
  struct step {
    std::wstring literal;
    std::shared_ptr<formatter> fmt;  // may be empty
  };
  using steps_t = std::vector<step>;

  explicit named_spacer_t(std::wstring format_string);

  void set_format_string(std::wstring format_string);
  void add(const std::wstring& name, std::shared_ptr<formatter> fmt);
  void format(tag::holder& record) override;

  // The layout as computed from the format string and the registered names.
  const steps_t& steps() const noexcept { return steps_; }

 private:
  void compute_steps();

  std::wstring format_string_;
  std::map<std::wstring, std::shared_ptr<formatter>> named_;
  steps_t steps_;
};

// The time format compiled into a print pattern with one numeric argument per token.
// Tokens: $dd $MM $yy $yyyy $hh $mm $ss $mili $micro $nano ($yy only when $yyyy is absent).
struct time_format_holder {
  enum slot_name { day, month, yy, yyyy, hour, minute, second, mili, micro, nano, slot_count };

  explicit time_format_holder(std::wstring format);

  std::wstring format;   // as given
  std::wstring pattern;  // for boost::wformat, arguments numbered from 1
  int slots[slot_count];  // position of each value among the arguments, or -1
};

// The calendar fields that the time formatter prints.
struct local_time_fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int microsecond = 0;  // of the second
};

class high_precision_time_t : public formatter {
 public:
  explicit high_precision_time_t(std::wstring time_format);
  void format(tag::holder& record) override;

  // The text for a given time; format() uses the current local time.
  std::wstring render(const local_time_fields& t) const;
  static local_time_fields now();

  const time_format_holder& holder() const noexcept { return holder_; }

 private:
  time_format_holder holder_;
  boost::wformat compiled_;  // copied for each use
};

// "[debug] ", "[info]  ", "[warn]  ", "[ERROR] ", "[FATAL] ", or nothing for any other level.
const wchar_t* level_text(std::uint32_t level) noexcept;

class level_t : public formatter {
 public:
  void format(tag::holder& record) override;
};

// The thread id in decimal, through the process-wide locale.
class thread_id_t : public formatter {
 public:
  void format(tag::holder& record) override;
};

// The record number, increased before it is written (the first record is 1). A plain counter:
// the writer lock keeps formatting to one record at a time.
class idx_t : public formatter {
 public:
  void format(tag::holder& record) override;

 private:
  std::int32_t counter_ = 0;
};

// The location tag, unchanged.
class nimbo_file_line_t : public formatter {
 public:
  void format(tag::holder& record) override;
};

// The chain set-up installs, in order (a fresh record counter at 0).
std::vector<std::shared_ptr<formatter>> make_line_format();

}  // namespace qlog
