#include "log/RollingFile.h"

#include <utility>

#include "platform/Text.h"

namespace qlog {

namespace {
// Without flush_each_record, text is written out once this much has gathered.
constexpr std::size_t kPendingLimit = 64 * 1024;
}  // namespace

// ---------------------------------------------------------------------------------------------
// encoded_file

encoded_file::encoded_file(platform::SafeFile file) : file_(std::move(file)) {}

void encoded_file::write(const std::string& bytes) {
  if (!good()) return;
  pending_ += bytes;
  if (pending_.size() >= kPendingLimit) flush();
}

void encoded_file::flush() {
  if (pending_.empty() || !good()) return;
  if (!file_.AppendWhole(pending_.data(), pending_.size())) failed_ = true;
  pending_.clear();
}

std::int64_t encoded_file::size() const noexcept {
  if (!file_.is_open()) return -1;
  const std::int64_t at = file_.Size();
  return at < 0 ? -1 : at + static_cast<std::int64_t>(pending_.size());
}

// ---------------------------------------------------------------------------------------------
// rolling_file_t

rolling_file_t::rolling_file_t(std::string name_prefix, rotation_settings settings)
    : info_(std::make_shared<rolling_file_info>()) {
  const std::size_t slash = name_prefix.rfind('/');
  std::string folder = slash == std::string::npos ? "." : name_prefix.substr(0, slash == 0 ? 1 : slash);
  info_->folder_path = slash == std::string::npos ? std::string() : name_prefix.substr(0, slash + 1);
  info_->leaf = slash == std::string::npos ? name_prefix : name_prefix.substr(slash + 1);
  info_->folder = std::make_shared<const platform::PrivateFolder>(platform::PrivateFolder::Open(folder));
  info_->settings = settings;
  start();
}

rolling_file_t::rolling_file_t(std::shared_ptr<const platform::PrivateFolder> folder, std::string folder_path,
                               std::string leaf, rotation_settings settings)
    : info_(std::make_shared<rolling_file_info>()) {
  if (!folder_path.empty() && folder_path.back() != '/') folder_path += '/';
  info_->folder = std::move(folder);
  info_->folder_path = std::move(folder_path);
  info_->leaf = std::move(leaf);
  info_->settings = settings;
  start();
}

void rolling_file_t::start() {
  rotation_settings& settings = info_->settings;
  if (settings.rotation_count < 1) settings.rotation_count = 1;
  const std::int32_t count = settings.rotation_count;
  const platform::PrivateFolder& folder = *info_->folder;
  if (!folder.is_open() || info_->leaf.empty()) return;

  // Claim the set before anything is erased: a copy of the program that is still writing it
  // keeps its files.
  info_->claim = folder.OpenForWrite(info_->leaf, platform::SafeFile::Mode::Append);
  if (info_->claim.is_open() && !info_->claim.TryLock()) {
    info_->claim.Close();
    info_->in_use = true;
    return;
  }

  if (settings.erase_at_start) {
    for (std::int32_t i = 0; i < count; ++i) {
      // The claimed file is emptied in place, so that the claim stays on it; anything else (a
      // planted link included, which is removed itself) goes.
      if (i == 0 && info_->claim.is_open())
        info_->claim.Truncate();
      else if (folder.SizeOf(leaf_name(i)) != -1)
        folder.Remove(leaf_name(i));
    }
    if (!info_->claim.is_open()) {
      info_->claim = folder.OpenForWrite(info_->leaf, platform::SafeFile::Mode::Append);
      if (info_->claim.is_open() && !info_->claim.TryLock()) {
        info_->claim.Close();
        info_->in_use = true;
        return;
      }
    }
  }

  if (settings.resume_below_limit) {
    std::int32_t index = 0;
    while (index < count) {
      const std::int64_t size = folder.SizeOf(leaf_name(index));
      if (size == -1) break;
      // A file whose size cannot be read (a folder, a link) is passed over like a full one.
      if (size >= 0 && size < settings.size_limit) break;
      ++index;
    }
    info_->current_index = index == count ? 0 : index;
  }
  open_current(0);
}

std::string rolling_file_t::leaf_name(std::int32_t index) const {
  if (index == 0) return info_->leaf;
  return info_->leaf + "." + std::to_string(index + 1);
}

std::string rolling_file_t::file_name(std::int32_t index) const { return info_->folder_path + leaf_name(index); }

void rolling_file_t::open_current(std::size_t incoming) {
  // The previous file is flushed and closed as it is replaced.
  if (info_->out) info_->out->flush();
  info_->out.reset();
  const std::string name = leaf_name(info_->current_index);
  const platform::PrivateFolder& folder = *info_->folder;
  auto file = folder.OpenForWrite(name, platform::SafeFile::Mode::Append);
  if (file.is_open() && file.Size() + static_cast<std::int64_t>(incoming) > info_->settings.size_limit) {
    file = folder.OpenForWrite(name, platform::SafeFile::Mode::Truncate);
  }
  info_->out = std::make_shared<encoded_file>(std::move(file));
}

void rolling_file_t::write(const std::wstring& text) {
  if (info_->in_use || !info_->folder->is_open()) return;
  const std::string bytes = platform::ToFsBytes(text);
  // A file that failed or could not be opened is tried again for every record.
  if (!info_->out || !info_->out->good()) open_current(0);
  const std::int64_t size = info_->out->size();
  if (size > 0 && size + static_cast<std::int64_t>(bytes.size()) > info_->settings.size_limit) {
    info_->current_index = (info_->current_index + 1) % info_->settings.rotation_count;
    open_current(bytes.size());
  }
  info_->out->write(bytes);
  if (info_->settings.flush_each_record) info_->out->flush();
}

void rolling_file_t::flush() {
  if (info_->out) info_->out->flush();
}

}  // namespace qlog
