#pragma once
// The process-wide locale.

namespace platform {

// Makes the user's default locale (from LANG / LC_*) the locale of every stream created from now
// on and of the C library, for all categories. When the user's locale is not installed or the
// environment names none, the current locale stays and nothing fails.
void UseUserLocale() noexcept;

}  // namespace platform
