#pragma once
// What the "%NAME%" expansion (common/Environment.cpp) asks of each system.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system_environment {

// The value of the variable `name` (not empty) as the system keeps it; nullopt when it is not set
// or when the name could never be set (it holds "=" or NUL).
std::optional<std::wstring> Value(std::wstring_view name);

// The longest text an expansion may give: the longest path the system takes.
extern const std::size_t kMaxLength;

}  // namespace platform::system_environment
