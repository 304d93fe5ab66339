#include "log/RollingFile.h"

#include <cwchar>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

namespace qlog {

namespace fs = boost::filesystem;

namespace {
// Without flush_each_record, text is written out once this much has gathered.
constexpr std::size_t kPendingLimit = 64 * 1024;
}  // namespace

// ---------------------------------------------------------------------------------------------
// encoded_file

encoded_file::encoded_file(platform::SafeFile file, std::locale loc) : file_(std::move(file)), loc_(std::move(loc)) {}

void encoded_file::write(const std::wstring& text) {
  if (!good()) return;
  using cvt_t = std::codecvt<wchar_t, char, std::mbstate_t>;
  const cvt_t& cvt = std::use_facet<cvt_t>(loc_);
  std::mbstate_t state{};
  const wchar_t* from = text.data();
  const wchar_t* const end = text.data() + text.size();
  char buf[1024];
  while (from < end) {
    const wchar_t* from_next = from;
    char* to_next = buf;
    const auto r = cvt.out(state, from, end, from_next, buf, buf + sizeof buf, to_next);
    if (r == cvt_t::noconv) {  // not for wide to narrow, but be safe: one byte per character
      for (; from < end; ++from) pending_.push_back(static_cast<char>(*from));
      break;
    }
    pending_.append(buf, to_next);
    const bool stuck = r == cvt_t::partial && to_next == buf && from_next == from;
    from = from_next;
    if (r == cvt_t::error || stuck) {
      // A character this encoding cannot represent: a replacement, and go on after it.
      if (from < end) {
        pending_.push_back('?');
        ++from;
      }
      state = std::mbstate_t{};
    }
  }
  if (pending_.size() >= kPendingLimit) flush();
}

void encoded_file::flush() {
  if (pending_.empty() || !good()) return;
  if (!file_.Write(pending_.data(), pending_.size())) failed_ = true;
  pending_.clear();
}

std::int64_t encoded_file::tellp() const noexcept {
  if (!good()) return -1;
  const std::int64_t at = file_.Position();
  return at < 0 ? -1 : at + static_cast<std::int64_t>(pending_.size());
}

// ---------------------------------------------------------------------------------------------
// rolling_file_t

rolling_file_t::rolling_file_t(std::string name_prefix, rotation_settings settings)
    : info_(std::make_shared<rolling_file_info>()) {
  info_->name_prefix = std::move(name_prefix);
  if (settings.rotation_count < 1) settings.rotation_count = 1;
  info_->settings = settings;
  const std::int32_t count = settings.rotation_count;
  boost::system::error_code ec;

  if (settings.erase_at_start) {
    for (std::int32_t i = 0; i < count; ++i) {
      const fs::path p(file_name(i));
      // A link counts as a file of the set: it is removed itself, never what it points to.
      if (fs::exists(fs::symlink_status(p, ec))) fs::remove(p, ec);
    }
  }

  if (settings.resume_below_limit) {
    std::int32_t index = 0;
    while (index < count) {
      const fs::path p(file_name(index));
      if (!fs::exists(p, ec) && !ec) break;
      const auto size = fs::file_size(p, ec);
      // A file whose size cannot be read (a folder, no access) is passed over like a full one.
      if (!ec && size < static_cast<std::uintmax_t>(settings.size_limit)) break;
      ++index;
    }
    info_->current_index = index == count ? 0 : index;
  }
  open_current();
}

std::string rolling_file_t::file_name(std::int32_t index) const {
  if (index == 0) return info_->name_prefix;
  return info_->name_prefix + "." + std::to_string(index + 1);
}

void rolling_file_t::open_current() {
  const std::string path = file_name(info_->current_index);
  // The previous file is flushed and closed as it is replaced.
  if (info_->out) info_->out->flush();
  info_->out.reset();
  auto file = platform::SafeFile::OpenForWrite(path, platform::SafeFile::Mode::Append);
  if (file.is_open() && file.Size() > info_->settings.size_limit) {
    file = platform::SafeFile::OpenForWrite(path, platform::SafeFile::Mode::Truncate);
  }
  info_->out = std::make_shared<encoded_file>(std::move(file), std::locale());
}

void rolling_file_t::write(const std::wstring& text) {
  const auto out = info_->out;
  if (!out) return;
  out->write(text);
  if (info_->settings.flush_each_record) out->flush();
  if (out->tellp() > info_->settings.size_limit) {
    info_->current_index = (info_->current_index + 1) % info_->settings.rotation_count;
    open_current();
  }
}

void rolling_file_t::flush() {
  if (info_->out) info_->out->flush();
}

}  // namespace qlog
