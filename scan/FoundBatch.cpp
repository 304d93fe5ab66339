/*
 * Packs found files into one byte string, with folder and record tables that refer to it by
 * offset, and rebuilds full records on request. Each Add first makes the file's folder the last
 * folder entry, then puts the name at the end of m_bytes and calls Append, which fills the record
 * from that position. What is remembered of the last folder carries over between calls, so a run
 * of files in one folder stores its text once.
 */
#include "scan/FoundBatch.h"

#include "platform/Path.h"
#include "platform/Text.h"

namespace scan {

void FoundBatch::Add(const std::wstring& category, const FileProperty& record) {
  const std::wstring_view path = record.Path;
  // For /data/a.doc the name takes 5 of 11 characters, so nameStart is 6 and the folder is /data/.
  std::size_t nameStart = path.size() - platform::FindFileName(path).size();
  const std::wstring_view folder = path.substr(0, nameStart);
  // The byte form of Add leaves m_lastFolder empty; without the m_lastIsWide test a path with no
  // folder would join that entry.
  if (!m_lastIsShared || !m_lastIsWide || folder != m_lastFolder) {
    m_lastFolder.assign(folder);
    m_lastIsShared = true;
    m_lastIsWide = true;
    Folder f;
    f.offset = static_cast<std::uint32_t>(m_bytes.size());
    platform::AppendFsBytes(m_bytes, folder);
    f.length = static_cast<std::uint32_t>(m_bytes.size() - f.offset);
    m_folders.push_back(f);
  }
  const std::size_t nameAt = m_bytes.size();
  platform::AppendFsBytes(m_bytes, path.substr(nameStart));
  Append(category, record.Size, record.Modified, nameAt);
}

// m_lastIsShared is tested first: it is false while there is no folder entry, when size() - 1
// would wrap around.
void FoundBatch::Add(const std::wstring& category, std::string_view folder, std::string_view name,
                     std::int64_t size, OleDateTime modified) {
  // The walk hands a folder's files one after the other: one comparison of bytes finds the run.
  if (!m_lastIsShared || m_lastIsWide || FolderText(static_cast<std::uint32_t>(m_folders.size() - 1)) != folder) {
    m_lastFolder.clear();
    m_lastIsShared = true;
    m_lastIsWide = false;
    Folder f;
    f.offset = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.append(folder);
    f.length = static_cast<std::uint32_t>(folder.size());
    m_folders.push_back(f);
  }
  const std::size_t nameAt = m_bytes.size();
  m_bytes.append(name);
  Append(category, size, modified, nameAt);
}

// The record of the file whose name's bytes were appended at `nameAt`, in the last folder entry.
void FoundBatch::Append(const std::wstring& category, std::int64_t size, OleDateTime modified,
                        std::size_t nameAt) {
  FoundRecord r;
  r.category = &category;
  r.size = size;
  r.modified = modified.GetValue();
  r.status = static_cast<std::uint8_t>(modified.GetStatus());
  r.folder = static_cast<std::uint32_t>(m_folders.size() - 1);
  std::size_t length = m_bytes.size() - nameAt;
  // The length must fit the 16 bits of nameLength. A name of 70000 bytes gives its first 4465 to
  // the new folder entry and keeps the last 65535.
  if (length > kLongestName) {
    // No file system names a file this long; whatever a path holds, its bytes stay whole: the
    // beginning of the name goes with a folder entry of its own.
    const std::string folderText(FolderText(r.folder));
    // Both texts are copied before m_bytes changes, since FolderText returns a view into it.
    const std::string name = m_bytes.substr(nameAt);
    m_bytes.resize(nameAt);
    Folder f;
    f.offset = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes += folderText;
    m_bytes.append(name, 0, length - kLongestName);
    f.length = static_cast<std::uint32_t>(m_bytes.size() - f.offset);
    m_folders.push_back(f);
    m_lastIsShared = false;  // no later file shares this entry
    r.folder = static_cast<std::uint32_t>(m_folders.size() - 1);
    r.name = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.append(name, length - kLongestName, kLongestName);
    length = kLongestName;
  } else {
    r.name = static_cast<std::uint32_t>(nameAt);
  }
  r.nameLength = static_cast<std::uint16_t>(length);
  m_records.push_back(r);
}

void FoundBatch::reserve(std::size_t files) {
  m_records.reserve(files);
  m_folders.reserve(files);
  m_bytes.reserve(files * 32);
}

// With m_lastIsShared reset, the next Add stores its folder again instead of relying on an entry
// that is gone.
void FoundBatch::clear() {
  m_bytes.clear();
  m_folders.clear();
  m_records.clear();
  m_lastFolder.clear();
  m_lastIsShared = false;
  m_lastIsWide = false;
}

FileProperty FoundBatch::Property(std::size_t i) const {
  const FoundRecord& r = m_records[i];
  FileProperty p;
  // Joined before decoding, because a split long name may be cut inside a multi-byte character.
  std::string bytes(FolderText(r.folder));
  bytes += Name(r);
  p.Path = platform::FromFsBytes(bytes);
  p.Size = r.size;
  p.Modified = OleDateTime(r.modified, static_cast<OleDateTime::Status>(r.status));
  return p;
}

std::vector<FoundFile> FoundBatch::Files() const {
  std::vector<FoundFile> files;
  files.reserve(m_records.size());
  for (std::size_t i = 0; i < m_records.size(); ++i) files.push_back({m_records[i].category, Property(i)});
  return files;
}

}  // namespace scan
