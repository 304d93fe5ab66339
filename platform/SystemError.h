#pragma once
// Failures inside the scan engine travel as a thrown 32-bit system error code (errno on Linux).
//
// SystemError is a std::system_error in SystemCategory(), so that a boundary catches it with
// everything else as a std::exception. Its what() is the system's message text for the code in
// UTF-8; records take the wide text from SystemMessage, as DescribeError gives it.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The category of SystemError's codes: their message is SystemMessage(code).
const std::error_category& SystemCategory() noexcept;

class SystemError : public std::system_error {
 public:
  explicit SystemError(std::uint32_t code);
  std::uint32_t Code() const noexcept { return m_code; }

 private:
  std::uint32_t m_code;  // the 32-bit code as thrown (a Windows code does not fit an int)
};

// The calling thread's last error code (errno).
std::uint32_t LastError();

// Throws SystemError with the calling thread's last error code.
[[noreturn]] void ThrowLastError();

// The system's message text for an error code; empty when the system has none.
std::wstring SystemMessage(std::uint32_t code);

// What a boundary writes about a failure that reached it: the one place that tells the kinds of
// failure apart, so that each boundary catches everything with one clause.
struct Failure {
  enum class Kind {
    System,    // a SystemError
    Standard,  // any other std::exception
    Unknown,   // an exception of no standard type
  };
  Kind kind = Kind::Unknown;
  // The system error code the failure carries: a SystemError's, or the one in any other
  // std::system_error (the standard library's, a thread that could not be created); none for
  // anything else.
  std::optional<std::uint32_t> code;
  // System: the system's message text for the code. Standard: the exception's what(), decoded
  // as UTF-8. Unknown: empty.
  std::wstring text;

  // The text of the one error record a boundary writes, where `failed` says what failed: the
  // system's text for a system error, "<failed>: <what>" for another standard exception, and
  // `failed` alone for an exception of no standard type.
  std::wstring RecordText(std::wstring_view failed) const;
};

// Describes `failure` (std::current_exception() inside a catch (...)); a null pointer is Unknown.
Failure DescribeError(std::exception_ptr failure);

}  // namespace platform
