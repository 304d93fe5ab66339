#include "log/RollingFile.h"

#include <utility>

#include "platform/Path.h"
#include "platform/Text.h"

namespace qlog {

RollingFile::RollingFile(std::string namePrefix, RotationSettings settings) : settings_(settings) {
  const std::size_t slash = namePrefix.rfind(platform::kPathSeparatorByte);
  const std::string folder = slash == std::string::npos ? "." : namePrefix.substr(0, slash == 0 ? 1 : slash);
  leaf_ = slash == std::string::npos ? namePrefix : namePrefix.substr(slash + 1);
  folder_ = std::make_shared<const platform::PrivateFolder>(platform::PrivateFolder::Open(folder));
  Start();
}

RollingFile::RollingFile(std::shared_ptr<const platform::PrivateFolder> folder, std::string leaf,
                         RotationSettings settings)
    : folder_(std::move(folder)), leaf_(std::move(leaf)), settings_(settings) {
  Start();
}

bool RollingFile::ClaimSet() {
  claim_ = folder_->OpenForWrite(leaf_, platform::SafeFile::Mode::Append);
  if (claim_.is_open() && !claim_.TryLock()) {
    claim_.Close();
    inUse_ = true;
    return false;
  }
  return true;
}

void RollingFile::Start() {
  if (settings_.fileCount < 1) settings_.fileCount = 1;
  const std::int32_t count = settings_.fileCount;
  if (!folder_->is_open() || leaf_.empty()) return;

  // Claim the set before anything is erased: a copy of the program that is still writing it
  // keeps its files.
  if (!ClaimSet()) return;

  if (settings_.eraseAtStart) {
    for (std::int32_t i = 0; i < count; ++i) {
      // The claimed file is emptied in place, so that the claim stays on it; anything else (a
      // planted link included, which is removed itself) goes.
      if (i == 0 && claim_.is_open())
        claim_.Truncate();
      else if (folder_->SizeOf(LeafName(i)) != -1)
        folder_->Remove(LeafName(i));
    }
    if (!claim_.is_open() && !ClaimSet()) return;
  }

  if (settings_.resumeBelowLimit) {
    std::int32_t index = 0;
    while (index < count) {
      const std::int64_t size = folder_->SizeOf(LeafName(index));
      if (size == -1) break;
      // A file whose size cannot be read (a folder, a link) is passed over like a full one.
      if (size >= 0 && size < settings_.sizeLimit) break;
      ++index;
    }
    currentIndex_ = index == count ? 0 : index;
  }
  OpenCurrent(0);
}

std::string RollingFile::LeafName(std::int32_t index) const {
  if (index == 0) return leaf_;
  return leaf_ + "." + std::to_string(index + 1);
}

void RollingFile::OpenCurrent(std::size_t incoming) {
  out_.Close();
  outFailed_ = false;
  const std::string name = LeafName(currentIndex_);
  out_ = folder_->OpenForWrite(name, platform::SafeFile::Mode::Append);
  if (out_.is_open() && out_.Size() + static_cast<std::int64_t>(incoming) > settings_.sizeLimit)
    out_ = folder_->OpenForWrite(name, platform::SafeFile::Mode::Truncate);
}

void RollingFile::write(const std::wstring& text) {
  if (inUse_ || !folder_->is_open()) return;
  const std::string bytes = platform::ToFsBytes(text);
  // A file that failed or could not be opened is tried again for every record.
  if (!out_.is_open() || outFailed_) OpenCurrent(0);
  const std::int64_t size = out_.Size();  // -1 when the file is not open
  if (size > 0 && size + static_cast<std::int64_t>(bytes.size()) > settings_.sizeLimit) {
    currentIndex_ = (currentIndex_ + 1) % settings_.fileCount;
    OpenCurrent(bytes.size());
  }
  if (!out_.is_open() || bytes.empty()) return;
  // A record the system takes only in part is cut back off; the next record reopens the file.
  if (!out_.AppendWhole(bytes.data(), bytes.size())) outFailed_ = true;
}

}  // namespace qlog
