#include "log/RollingFile.h"

#include <utility>

#include "platform/Text.h"

namespace qlog {

rolling_file_t::rolling_file_t(std::string name_prefix, rotation_settings settings) : settings_(settings) {
  const std::size_t slash = name_prefix.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name_prefix.substr(0, slash == 0 ? 1 : slash);
  folder_path_ = slash == std::string::npos ? std::string() : name_prefix.substr(0, slash + 1);
  leaf_ = slash == std::string::npos ? name_prefix : name_prefix.substr(slash + 1);
  folder_ = std::make_shared<const platform::PrivateFolder>(platform::PrivateFolder::Open(folder));
  start();
}

rolling_file_t::rolling_file_t(std::shared_ptr<const platform::PrivateFolder> folder, std::string folder_path,
                               std::string leaf, rotation_settings settings)
    : folder_(std::move(folder)), folder_path_(std::move(folder_path)), leaf_(std::move(leaf)), settings_(settings) {
  if (!folder_path_.empty() && folder_path_.back() != '/') folder_path_ += '/';
  start();
}

bool rolling_file_t::claim_set() {
  claim_ = folder_->OpenForWrite(leaf_, platform::SafeFile::Mode::Append);
  if (claim_.is_open() && !claim_.TryLock()) {
    claim_.Close();
    in_use_ = true;
    return false;
  }
  return true;
}

void rolling_file_t::start() {
  if (settings_.rotation_count < 1) settings_.rotation_count = 1;
  const std::int32_t count = settings_.rotation_count;
  if (!folder_->is_open() || leaf_.empty()) return;

  // Claim the set before anything is erased: a copy of the program that is still writing it
  // keeps its files.
  if (!claim_set()) return;

  if (settings_.erase_at_start) {
    for (std::int32_t i = 0; i < count; ++i) {
      // The claimed file is emptied in place, so that the claim stays on it; anything else (a
      // planted link included, which is removed itself) goes.
      if (i == 0 && claim_.is_open())
        claim_.Truncate();
      else if (folder_->SizeOf(leaf_name(i)) != -1)
        folder_->Remove(leaf_name(i));
    }
    if (!claim_.is_open() && !claim_set()) return;
  }

  if (settings_.resume_below_limit) {
    std::int32_t index = 0;
    while (index < count) {
      const std::int64_t size = folder_->SizeOf(leaf_name(index));
      if (size == -1) break;
      // A file whose size cannot be read (a folder, a link) is passed over like a full one.
      if (size >= 0 && size < settings_.size_limit) break;
      ++index;
    }
    current_index_ = index == count ? 0 : index;
  }
  open_current(0);
}

std::string rolling_file_t::leaf_name(std::int32_t index) const {
  if (index == 0) return leaf_;
  return leaf_ + "." + std::to_string(index + 1);
}

std::string rolling_file_t::file_name(std::int32_t index) const { return folder_path_ + leaf_name(index); }

void rolling_file_t::open_current(std::size_t incoming) {
  out_.Close();
  out_failed_ = false;
  const std::string name = leaf_name(current_index_);
  out_ = folder_->OpenForWrite(name, platform::SafeFile::Mode::Append);
  if (out_.is_open() && out_.Size() + static_cast<std::int64_t>(incoming) > settings_.size_limit)
    out_ = folder_->OpenForWrite(name, platform::SafeFile::Mode::Truncate);
}

void rolling_file_t::write(const std::wstring& text) {
  if (in_use_ || !folder_->is_open()) return;
  const std::string bytes = platform::ToFsBytes(text);
  // A file that failed or could not be opened is tried again for every record.
  if (!out_.is_open() || out_failed_) open_current(0);
  const std::int64_t size = out_.Size();  // -1 when the file is not open
  if (size > 0 && size + static_cast<std::int64_t>(bytes.size()) > settings_.size_limit) {
    current_index_ = (current_index_ + 1) % settings_.rotation_count;
    open_current(bytes.size());
  }
  if (!out_.is_open() || bytes.empty()) return;
  // A record the system takes only in part is cut back off; the next record reopens the file.
  if (!out_.AppendWhole(bytes.data(), bytes.size())) out_failed_ = true;
}

}  // namespace qlog
