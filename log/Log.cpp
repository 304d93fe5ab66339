#include "log/Log.h"

#include <sstream>

#include "log/Writer.h"
#include "platform/Text.h"
#include "platform/ThreadId.h"

namespace qlog {

MessageStream::MessageStream() : m_out(new std::wostringstream) {}

MessageStream::~MessageStream() { delete m_out; }

std::wstring MessageStream::Text() const { return static_cast<const std::wostringstream*>(m_out)->str(); }

void MessageStream::Widen(std::string_view s) {
  // Narrow text here is mostly file names and system texts: bytes decoded as UTF-8, a byte that
  // is not part of a character kept as its escape, so that the log can show the original bytes.
  *m_out << platform::FromFsBytes(s);
}

Statement::Statement(Logger& target) : m_target(target), m_threadId(platform::CurrentThreadId()) {}

Statement::~Statement() {
  try {
    m_target.Write(Record{m_stream.Text(), m_threadId, m_location, m_level});
  } catch (...) {
    // Out of memory while building the record: it is lost, the caller goes on.
  }
}

}  // namespace qlog
