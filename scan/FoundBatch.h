#pragma once
// FoundBatch: the files one enumerator found since its last send, made on the enumerator's thread
// in the form the window's store keeps them, so that storing a batch is a few copies and no
// allocation per file.
//
// Contract
//   - Add(category, record) appends a file: its category (by the address of the enumerator's own
//     copy of the name, which must outlive the batch's send), its folder and its name as the file
//     system's bytes (platform::ToFsBytes), its size and its modification date. The name is the
//     path's last component (platform::FindFileName, as FileProperty::GetName), the folder is
//     everything before it, so folder + name is the path's bytes exactly. Files of one folder that
//     follow each other share one folder entry.
//   - Records(), FolderText() and Name() read the batch in the order the files were added;
//     Property(i) makes the i-th file's FileProperty again (the same Path, Size and Modified).
//   - clear() empties the batch and keeps its memory for the next one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageTarget.h"
#include "scan/FileProperty.h"

namespace scan {

// One found file in a batch.
struct FoundRecord {
  const std::wstring* category = nullptr;
  std::int64_t size = 0;
  double modified = 0.0;
  std::uint32_t folder = 0;      // index of the batch's folder entry
  std::uint32_t name = 0;        // offset of the name in the batch's bytes
  std::uint16_t nameLength = 0;  // in bytes
  std::uint8_t status = OleDateTime::valid;
};

// A file as tools and tests look at it: its category's name and its record.
struct FoundFile {
  const std::wstring* category = nullptr;
  FileProperty record;
};

// The body of WM_ENUM_FILE_FOUND.
class FoundBatch final : public platform::MessageBody {
 public:
  // A name longer than this keeps its beginning in the folder text: folder + name stays exact.
  static constexpr std::size_t kLongestName = 0xFFFF;

  void Add(const std::wstring& category, const FileProperty& record);
  // The same file given as the bytes of its folder (everything before the name, the last
  // separator included) and of its name, with its size and its Modified as FileProperty::FromFile
  // makes it: the same record as Add of that FileProperty, without making its wide path.
  void Add(const std::wstring& category, std::string_view folder, std::string_view name, std::int64_t size,
           OleDateTime modified);
  void reserve(std::size_t files);
  void clear();
  std::size_t size() const { return m_records.size(); }
  bool empty() const { return m_records.empty(); }

  const std::vector<FoundRecord>& Records() const { return m_records; }
  std::size_t FolderCount() const { return m_folders.size(); }
  std::string_view FolderText(std::uint32_t folder) const {
    const Folder& f = m_folders[folder];
    return std::string_view(m_bytes).substr(f.offset, f.length);
  }
  std::string_view Name(const FoundRecord& r) const { return std::string_view(m_bytes).substr(r.name, r.nameLength); }

  FileProperty Property(std::size_t i) const;
  // Every file with its record made again: for tools and tests, not for the window's store.
  std::vector<FoundFile> Files() const;

 private:
  struct Folder {
    std::uint32_t offset = 0, length = 0;
  };
  std::string m_bytes;
  std::vector<Folder> m_folders;
  std::vector<FoundRecord> m_records;
  void Append(const std::wstring& category, std::int64_t size, OleDateTime modified, std::size_t nameAt);

  std::wstring m_lastFolder;  // the wide form of the last folder entry, to find runs without converting
  bool m_lastIsShared = false;  // whether the next file of that folder may share the entry
  bool m_lastIsWide = false;    // whether m_lastFolder holds it (the entry came from a wide path)
};

}  // namespace scan
