#pragma once
// Messages: what a send carries to a message target (MessageTarget.h).
//
// Contract
//   - A message is its number, two plain integers, and optionally a typed body (MessageBody) that
//     the sender owns: the body is valid only during the send, and the handler takes what it keeps
//     out of it (it may move from it).
//   - The handler reads the body through Message::Body<T>(), which answers nullptr for a message
//     without a body or with a body of another type, so no pointer ever travels through an
//     integer.
//   - The handler answers with an LResult, which the sender gets back as the send's result.
#include <cstdint>

namespace platform {

// WM_USER of Windows: the first message number a program may define for its own messages. Named
// apart from it, as Windows headers define WM_USER as a macro.
constexpr unsigned kWmUser = 0x0400;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// The typed part of a message. A send's body belongs to the sender and lives for the length of
// the send.
class MessageBody {
 public:
  virtual ~MessageBody() = default;
};

struct Message {
  unsigned id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  MessageBody* body = nullptr;

  template <class T>
  T* Body() const {
    return dynamic_cast<T*>(body);
  }
};

}  // namespace platform
