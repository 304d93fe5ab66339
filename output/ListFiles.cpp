#include "output/ListFiles.h"

#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"
#include "scan/Categories.h"

namespace output {

namespace {
// Room for one more line beyond a piece: a path and its escapes.
constexpr std::size_t kPathBytesMost = 2 * platform::kMaxPathBytes;

bool NeedsQuoting(std::string_view bytes) {
  return bytes.find_first_of("\r\n") != std::string_view::npos;
}

void AppendQuoted(std::string& text, std::string_view bytes) {
  text += '"';
  for (char c : bytes) {
    switch (c) {
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      default: text += c;
    }
  }
  text += '"';
}

void AppendPathLine(std::string& text, const std::wstring& folderAndName) {
  const std::string bytes = platform::ToFsBytes(folderAndName);
  if (NeedsQuoting(bytes))
    AppendQuoted(text, bytes);
  else
    text += bytes;
}
}  // namespace

void AppendListLine(std::string& text, const scan::FileProperty& record) {
  AppendPathLine(text, record.GetFolder() + record.GetName());
}

namespace {
// The lines of `records` appended to `text`; `full(text)` is called whenever the text has grown
// past kPiece, and may empty it (false ends the walk).
// A megabyte: few writes, and little memory for the writer's thread to keep once it is done.
constexpr std::size_t kPiece = 1 << 20;

template <class Full>
bool AppendLines(const RecordList& records, std::string& text, Full full) {
  const ScanResults& store = records.Store();
  // Records of one folder follow each other: a folder's text is made, and checked, once a run.
  // For a folder whose GetFolder is its own text (every folder a walk reports), a line is the
  // folder's bytes and the name's; any other takes the accessors, as the format says.
  std::uint32_t folder = kNoFolder;
  std::string folderText;
  bool plain = false;
  for (const Record& r : records) {
    if (r.folder != folder || folder == kNoFolder) {
      folder = r.folder;
      folderText = store.FolderText(folder);
      scan::FileProperty probe;
      probe.Path = platform::FromFsBytes(folderText) + L"x";
      plain = platform::ToFsBytes(probe.GetFolder()) == folderText && !NeedsQuoting(folderText);
    }
    if (plain && r.nameLength > 0 && !NeedsQuoting(r.Name())) {
      text += folderText;
      text += r.Name();
    } else {
      AppendListLine(text, store.Property(r));
    }
    text += "\r\n";
    if (text.size() >= kPiece && !full(text)) return false;
  }
  return true;
}

// Writes the list of `records` into the file `name` of `folder` a piece at a time, so that a
// list of millions of files never lies in memory whole.
ListError WriteList(const platform::PrivateFolder& folder, const std::string& name, const RecordList* records) {
  ListError e;
  auto out = folder.OpenForWrite(name, platform::SafeFile::Mode::Truncate);
  if (!out.is_open()) {
    e.error = out.error();
    return e;
  }
  auto write = [&](std::string& text) {
    if (out.Write(text.data(), text.size())) {
      text.clear();
      return true;
    }
    e.error = out.error();
    e.cutShort = true;
    return false;
  };
  std::string text;
  if (records != nullptr) {
    text.reserve(kPiece + 2 * kPathBytesMost);
    if (!AppendLines(*records, text, write)) return e;
  }
  if (!text.empty()) write(text);
  return e;
}
}  // namespace

std::string ListText(const RecordList& records) {
  std::string text;
  AppendLines(records, text, [](std::string&) { return true; });
  return text;
}

std::string ListText(const std::vector<std::wstring>& paths) {
  std::string text;
  scan::FileProperty record;
  for (const std::wstring& path : paths) {
    record.Path = path;
    AppendListLine(text, record);
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> ParseListLine(std::string_view line) {
  if (line.empty() || line.front() != '"') return std::string(line);
  std::string path;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (i + 1 != line.size()) return std::nullopt;
      return path;
    }
    if (c != '\\') {
      path += c;
      continue;
    }
    if (++i == line.size()) return std::nullopt;
    switch (line[i]) {
      case '\\': path += '\\'; break;
      case '"': path += '"'; break;
      case 'r': path += '\r'; break;
      case 'n': path += '\n'; break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::wstring ListFileName(const std::wstring& name) { return name + L".log"; }

std::wstring ListFilePath(const std::wstring& folder, const std::wstring& name) {
  return platform::Append(folder, ListFileName(name));
}

std::uint32_t WriteListFile(const std::string& path, const std::string& text) {
  auto out = platform::SafeFile::OpenForWrite(path, platform::SafeFile::Mode::Truncate);
  if (!out.is_open()) return out.error();
  if (!out.Write(text.data(), text.size())) return out.error();
  return 0;
}

std::uint32_t WriteListFile(const platform::PrivateFolder& folder, const std::string& name, const std::string& text,
                            bool* cutShort) {
  if (cutShort) *cutShort = false;
  auto out = folder.OpenForWrite(name, platform::SafeFile::Mode::Truncate);
  if (!out.is_open()) return out.error();
  if (!out.Write(text.data(), text.size())) {
    if (cutShort) *cutShort = true;
    return out.error();
  }
  return 0;
}

std::vector<ListError> WriteLists(const ScanResults& store, const platform::PrivateFolder& folder, EmptyLists empty,
                                  const std::array<bool, scan::kCategoryCount>& skip) {
  std::vector<ListError> errors;
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    if (skip[static_cast<std::size_t>(i)]) continue;
    const RecordList* list = store.Find(scan::CategoryName(i));
    // A list always has a line per record: an empty text is a category without files.
    if ((list == nullptr || list->empty()) && empty == EmptyLists::Skip) continue;
    const std::string name = platform::ToFsBytes(ListFileName(scan::CategoryName(i)));
    ListError e = WriteList(folder, name, list);
    if (e.error == 0) continue;
    e.category = i;
    // Only a file that was ours and was emptied is removed; one refused at its opening is not.
    if (e.cutShort) e.removed = folder.Remove(name);
    errors.push_back(e);
  }
  return errors;
}

}  // namespace output
