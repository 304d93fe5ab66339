#include "log/RollingFile.h"

#include <utility>

#include "platform/Path.h"
#include "platform/Text.h"

namespace qlog {

RollingFile::RollingFile(std::string namePrefix, RotationSettings settings) : m_settings(settings) {
  const std::size_t slash = namePrefix.rfind(platform::kPathSeparatorByte);
  const std::string folder = slash == std::string::npos ? "." : namePrefix.substr(0, slash == 0 ? 1 : slash);
  m_leaf = slash == std::string::npos ? namePrefix : namePrefix.substr(slash + 1);
  m_folder = std::make_shared<const platform::PrivateFolder>(platform::PrivateFolder::Open(folder));
  Start();
}

RollingFile::RollingFile(std::shared_ptr<const platform::PrivateFolder> folder, std::string leaf,
                         RotationSettings settings)
    : m_folder(std::move(folder)), m_leaf(std::move(leaf)), m_settings(settings) {
  Start();
}

bool RollingFile::ClaimSet() {
  m_claim = m_folder->OpenForWrite(m_leaf, platform::SafeFile::Mode::Append);
  if (m_claim.is_open() && !m_claim.TryLock()) {
    m_claim.Close();
    m_inUse = true;
    return false;
  }
  return true;
}

void RollingFile::Start() {
  if (m_settings.fileCount < 1) m_settings.fileCount = 1;
  const std::int32_t count = m_settings.fileCount;
  if (!m_folder->is_open() || m_leaf.empty()) return;

  // Claim the set before anything is erased: a copy of the program that is still writing it
  // keeps its files.
  if (!ClaimSet()) return;

  if (m_settings.eraseAtStart) {
    for (std::int32_t i = 0; i < count; ++i) {
      // The claimed file is emptied in place, so that the claim stays on it; anything else (a
      // planted link included, which is removed itself) goes.
      if (i == 0 && m_claim.is_open())
        m_claim.Truncate();
      else if (m_folder->SizeOf(LeafName(i)) != -1)
        m_folder->Remove(LeafName(i));
    }
    if (!m_claim.is_open() && !ClaimSet()) return;
  }

  if (m_settings.resumeBelowLimit) {
    std::int32_t index = 0;
    while (index < count) {
      const std::int64_t size = m_folder->SizeOf(LeafName(index));
      if (size == -1) break;
      // A file whose size cannot be read (a folder, a link) is passed over like a full one.
      if (size >= 0 && size < m_settings.sizeLimit) break;
      ++index;
    }
    m_currentIndex = index == count ? 0 : index;
  }
  OpenCurrent(0);
}

std::string RollingFile::LeafName(std::int32_t index) const {
  if (index == 0) return m_leaf;
  return m_leaf + "." + std::to_string(index + 1);
}

void RollingFile::OpenCurrent(std::size_t incoming) {
  m_out.Close();
  m_outFailed = false;
  const std::string name = LeafName(m_currentIndex);
  m_out = m_folder->OpenForWrite(name, platform::SafeFile::Mode::Append);
  if (m_out.is_open() && m_out.Size() + static_cast<std::int64_t>(incoming) > m_settings.sizeLimit)
    m_out = m_folder->OpenForWrite(name, platform::SafeFile::Mode::Truncate);
}

void RollingFile::Write(const std::wstring& text) {
  if (m_inUse || !m_folder->is_open()) return;
  const std::string bytes = platform::ToFsBytes(text);
  // A file that failed or could not be opened is tried again for every record.
  if (!m_out.is_open() || m_outFailed) OpenCurrent(0);
  const std::int64_t size = m_out.Size();  // -1 when the file is not open
  if (size > 0 && size + static_cast<std::int64_t>(bytes.size()) > m_settings.sizeLimit) {
    m_currentIndex = (m_currentIndex + 1) % m_settings.fileCount;
    OpenCurrent(bytes.size());
  }
  if (!m_out.is_open() || bytes.empty()) return;
  // A record the system takes only in part is cut back off; the next record reopens the file.
  if (!m_out.AppendWhole(bytes.data(), bytes.size())) m_outFailed = true;
}

}  // namespace qlog
