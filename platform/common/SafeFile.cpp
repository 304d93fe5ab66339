/*
 * Moving hands over fd_ and error_, leaving the source at -1 and 0.
 */
#include "platform/SafeFile.h"

#include <utility>

namespace platform {

SafeFile::~SafeFile() { Close(); }

SafeFile::SafeFile(SafeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
  if (this != &other) {
    // Close before fd_ is overwritten, or the old handle would leak.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

}  // namespace platform
