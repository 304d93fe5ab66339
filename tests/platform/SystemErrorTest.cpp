/*
 * Checks how failures travel as exceptions and how they become a description for the user or a
 * record. The first test throws SystemError and reads it back through a std::exception reference.
 * The second hands stored exceptions to DescribeError and compares the fields and the record text
 * of the result. Expected system and library texts are fetched at run time, because their wording
 * differs between systems.
 */
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace {

using platform::Failure;
using platform::SystemError;

// A boundary's one std::exception clause catches a system error; its code comes back whole, a
// Windows status above INT_MAX too, and its what() is the system's text.
TEST(SystemError, IsAStandardExceptionThatKeepsItsCodeAndText) {
  // 0xC0000005 does not fit the int inside std::error_code, where it turns negative, so Code() has
  // to give back the unsigned value.
  for (const std::uint32_t code : {5u, 2u, 0xC0000005u}) {
    SCOPED_TRACE(code);
    try {
      throw SystemError{code};
    } catch (const std::exception& e) {
      const auto* system = dynamic_cast<const SystemError*>(&e);
      // The lines below dereference the pointer, so a failed cast must end the test here.
      ASSERT_NE(system, nullptr);
      EXPECT_EQ(system->Code(), code);
      EXPECT_EQ(system->code().category(), platform::SystemCategory());
      EXPECT_EQ(std::string(e.what()), platform::ToUtf8(platform::SystemMessage(code)));
    }
  }
  EXPECT_FALSE(platform::SystemMessage(5).empty()) << "the texts compared above say something";
}

// Every kind of failure a boundary can catch, described once.
TEST(DescribeError, TellsTheKindTheCodeAndTheText) {
  const std::system_error noThread(std::make_error_code(std::errc::resource_unavailable_try_again));
  struct Case {
    const char* name;
    std::exception_ptr failure;
    Failure::Kind kind;
    // Empty where the exception carries no code, which differs from a code of zero.
    std::optional<std::uint32_t> code;
    std::wstring text;
    // A system error's text stands alone, other texts follow the given words and a colon, and
    // without a text the words stand with no colon.
    std::wstring record;  // RecordText(L"Scan failed")
  };
  // The last two cases have no std::exception to ask: an int was thrown, or the pointer is null,
  // which std::rethrow_exception does not accept.
  const Case cases[] = {
      {"system error", std::make_exception_ptr(SystemError{5}), Failure::Kind::System, 5u,
       platform::SystemMessage(5), platform::SystemMessage(5)},
      {"library system_error", std::make_exception_ptr(noThread), Failure::Kind::Standard,
       static_cast<std::uint32_t>(noThread.code().value()), platform::FromUtf8(noThread.what()),
       L"Scan failed: " + platform::FromUtf8(noThread.what())},
      {"standard", std::make_exception_ptr(std::runtime_error("caf\xC3\xA9 gone")),
       Failure::Kind::Standard, std::nullopt, L"caf\u00E9 gone", L"Scan failed: caf\u00E9 gone"},
      {"memory", std::make_exception_ptr(std::bad_alloc()), Failure::Kind::Standard, std::nullopt,
       platform::FromUtf8(std::bad_alloc().what()),
       L"Scan failed: " + platform::FromUtf8(std::bad_alloc().what())},
      {"no standard type", std::make_exception_ptr(7), Failure::Kind::Unknown, std::nullopt, L"",
       L"Scan failed"},
      {"nothing", nullptr, Failure::Kind::Unknown, std::nullopt, L"", L"Scan failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure f = platform::DescribeError(c.failure);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.RecordText(L"Scan failed"), c.record);
  }
}

}  // namespace
