#include "log/Log.h"

#include <sstream>

#include "log/Writer.h"
#include "platform/Text.h"
#include "platform/ThreadId.h"

namespace qlog {

// ---------------------------------------------------------------------------------------------
// The statement

ostream_like::ostream_like() : out_(new std::wostringstream) {}

ostream_like::~ostream_like() { delete out_; }

std::wstring ostream_like::str() const { return static_cast<const std::wostringstream*>(out_)->str(); }

void ostream_like::widen(std::string_view s) {
  // Narrow text here is mostly file names and system texts: bytes decoded as UTF-8, a byte that
  // is not part of a character kept as its escape, so that the log can show the original bytes.
  *out_ << platform::FromFsBytes(s);
}

log_statement::log_statement(logger& target) : target_(target), thread_id_(platform::CurrentThreadId()) {}

log_statement::~log_statement() {
  try {
    tag::holder record;
    record.string = cache_string_one_str(stream_.str());
    record.thread_id = thread_id_;
    record.nimbo_file_line = location_;
    record.level = level_;
    target_.write(record);
  } catch (...) {
    // Out of memory while building the record: it is lost, the caller goes on.
  }
}

}  // namespace qlog
