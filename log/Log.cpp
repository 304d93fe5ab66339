#include "log/Log.h"

#include <sstream>

#include "log/Writer.h"
#include "platform/Text.h"
#include "platform/ThreadId.h"

namespace qlog {

MessageStream::MessageStream() : out_(new std::wostringstream) {}

MessageStream::~MessageStream() { delete out_; }

std::wstring MessageStream::Text() const { return static_cast<const std::wostringstream*>(out_)->str(); }

void MessageStream::Widen(std::string_view s) {
  // Narrow text here is mostly file names and system texts: bytes decoded as UTF-8, a byte that
  // is not part of a character kept as its escape, so that the log can show the original bytes.
  *out_ << platform::FromFsBytes(s);
}

Statement::Statement(Logger& target) : target_(target), threadId_(platform::CurrentThreadId()) {}

Statement::~Statement() {
  try {
    target_.Write(Record{stream_.Text(), threadId_, location_, level_});
  } catch (...) {
    // Out of memory while building the record: it is lost, the caller goes on.
  }
}

}  // namespace qlog
