#include "platform/SystemError.h"

#include "platform/Text.h"

namespace platform {

namespace {

class Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quorvex.system"; }
  std::string message(int code) const override {
    return ToUtf8(SystemMessage(static_cast<std::uint32_t>(code)));
  }
};

}  // namespace

const std::error_category& SystemCategory() noexcept {
  static const Category category;
  return category;
}

// The code is kept as thrown as well: the error_code's int would turn a Windows code above
// INT_MAX negative.
SystemError::SystemError(std::uint32_t code)
    : std::system_error(static_cast<int>(code), SystemCategory()), m_code(code) {}

Failure DescribeError(std::exception_ptr failure) {
  Failure out;
  if (!failure) return out;
  try {
    std::rethrow_exception(failure);
  } catch (const SystemError& e) {
    out.kind = Failure::Kind::System;
    out.code = e.Code();
    out.text = SystemMessage(e.Code());
  } catch (const std::system_error& e) {
    out.kind = Failure::Kind::Standard;
    out.code = static_cast<std::uint32_t>(e.code().value());
    out.text = FromUtf8(e.what());
  } catch (const std::exception& e) {
    out.kind = Failure::Kind::Standard;
    out.text = FromUtf8(e.what());
  } catch (...) {
    // No standard type: nothing in it can be read.
  }
  return out;
}

std::wstring Failure::RecordText(std::wstring_view failed) const {
  switch (kind) {
    case Kind::System: return text;
    case Kind::Standard: return std::wstring(failed) + L": " + text;
    case Kind::Unknown: break;
  }
  return std::wstring(failed);
}

}  // namespace platform
