#pragma once
// The log's only destination: a fixed set of files P, P.2, ... P.n written in turn.
//
// Each record is appended to the current file. A record that would take a file that already
// holds something past the size limit goes to the next file of the set instead (after P.n comes
// P again); that file is emptied first when the record does not fit in it either. So no record
// is lost to a rotation, a file exceeds the limit only with a single record longer than the limit
// (written whole), and with one file in the set the file is emptied before the record that would
// not fit.
//
// Records are written whole or not at all: when the system takes only part of one (disk full,
// file-size limit), the file is cut back and the record is lost; the next record tries again,
// reopening the file when it had to be given up.
//
// Files live in one folder held open by its descriptor (platform::PrivateFolder) and are opened,
// sized and removed relative to it. They are opened through platform::SafeFile: a link is never
// followed and a file of another user is never touched; such a file stays closed and its records
// are lost. Text is written as UTF-8 whatever the locale, and a file name decoded from bytes that
// are not UTF-8 is written as those original bytes (platform::ToFsBytes).
//
// A running copy of the program claims P (an advisory lock held as long as the destination
// lives). A destination created on a set whose P another live destination has claimed, in this
// or another process, touches nothing, writes nothing and says so through InUse(): a second
// copy never erases the files of the first. Nothing here throws out of Write().
#include <cstdint>
#include <memory>
#include <string>

#include "log/Writer.h"
#include "platform/SafeFile.h"

namespace qlog {

struct RotationSettings {
  std::int32_t sizeLimit = 0x200000;  // bytes
  std::int32_t fileCount = 1;         // files in the set, at least 1
  bool eraseAtStart = false;          // empty every file of the set on creation
  bool resumeBelowLimit = true;       // start at the first file missing or below the limit
};

class RollingFile : public Destination {
 public:
  // The set named by a path: its folder is opened as the path names it. Erases (if asked),
  // chooses the start file and opens it.
  RollingFile(std::string namePrefix, RotationSettings settings);
  // The set `leaf`, `leaf`.2, ... in a folder already held open. The folder is shared: set-up
  // may make a second set in the same folder.
  RollingFile(std::shared_ptr<const platform::PrivateFolder> folder, std::string leaf, RotationSettings settings);

  // Each record reaches the file before this returns: the file is written unbuffered.
  void Write(const std::wstring& text) override;

  // True when another live destination (another running copy) had claimed the set: this one
  // then did and does nothing.
  bool InUse() const noexcept { return m_inUse; }
  // The system's error code of the current file's failed open, or of the last record that could
  // not be written to it; 0 while records reach the file.
  std::uint32_t Problem() const noexcept { return !m_out.is_open() || m_outFailed ? m_out.error() : 0; }

 private:
  friend class RollingFileProbe;  // log/testing/RollingFileProbe.h

  void Start();
  // Opens P and takes the claim on it; false (and m_inUse set) when another writer holds it.
  bool ClaimSet();
  // P for index 0, P.<index+1> otherwise.
  std::string LeafName(std::int32_t index) const;
  // Opens the current file; empties it when `incoming` more bytes would take it past the limit.
  void OpenCurrent(std::size_t incoming);

  std::shared_ptr<const platform::PrivateFolder> m_folder;
  std::string m_leaf;  // P's name inside the folder
  RotationSettings m_settings;
  std::int32_t m_currentIndex = 0;
  platform::SafeFile m_out;  // the current file; records as UTF-8 bytes, each whole or not at all
  bool m_outFailed = false;  // a record could not be written: the file is opened again first
  platform::SafeFile m_claim;  // P, locked while this destination lives
  bool m_inUse = false;
};

}  // namespace qlog
