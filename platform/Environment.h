#pragma once
// The user's temporary folder and "%NAME%" expansion from the environment.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The temporary folder: $TMPDIR when it is set and absolute, else "/tmp". Trailing separators
// are dropped ("/" itself stays "/").
std::wstring TempPath();

// Replaces every "%NAME%" whose NAME is set in the environment with its value (names are
// case-sensitive). TEMP that is not set stands for TempPath(). A name that is not set, an empty
// name ("%%") and a "%" without a closing "%" are kept as they are. Empty optional when the
// result would not fit PATH_MAX characters.
std::optional<std::wstring> ExpandEnvironmentStrings(std::wstring_view text);

}  // namespace platform
