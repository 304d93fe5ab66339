#include "platform/SafeFile.h"

#include <utility>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace platform {

std::string DescribeFolderError(const FolderError& e) {
  const std::string owner = e.owner >= 0 ? " (uid " + std::to_string(e.owner) + ")" : "";
  switch (e.kind) {
    case FolderError::Kind::None: return {};
    case FolderError::Kind::Create: return "cannot create " + e.path + ": " + ToUtf8(SystemMessage(e.code));
    case FolderError::Kind::Open: return "cannot open " + e.path + ": " + ToUtf8(SystemMessage(e.code));
    case FolderError::Kind::Link:
      return e.owner >= 0 ? e.path + " is a symbolic link of another user" + owner + ", not followed"
                          : e.path + " is a symbolic link, not followed";
    case FolderError::Kind::NotAFolder: return e.path + " is not a folder";
    case FolderError::Kind::NotOwned: return e.path + " belongs to another user" + owner;
  }
  return {};
}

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
