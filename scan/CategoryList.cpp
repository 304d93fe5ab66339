/*
 * Turns file records or paths into list text, one path per line ended by CR LF, reads a single
 * line back, and writes finished text to a file. Both ListText forms go through AppendListLine,
 * which converts the path to file-system bytes and quotes it when a line break would split the
 * line. ParseListLine undoes that quoting for a line already cut from the text.
 */
#include "scan/CategoryList.h"

#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"

namespace scan {

namespace {
bool NeedsQuoting(std::string_view bytes) {
  return bytes.find_first_of("\r\n") != std::string_view::npos;
}

void AppendQuoted(std::string& text, std::string_view bytes) {
  text += '"';
  for (char c : bytes) {
    switch (c) {
      // Escaping the backslash keeps a name holding a backslash and the letter n apart from one
      // holding a line feed.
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

void AppendListLine(std::string& text, const FileProperty& record) {
  AppendPathLine(text, record.GetFolder() + record.GetName());
}

std::string ListText(const std::list<FileProperty>& records) {
  std::string text;
  for (const FileProperty& record : records) {
    AppendListLine(text, record);
    text += "\r\n";
  }
  return text;
}

std::string ListText(const std::vector<std::wstring>& paths) {
  std::string text;
  FileProperty record;
  for (const std::wstring& path : paths) {
    record.Path = path;
    AppendListLine(text, record);
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> ParseListLine(std::string_view line) {
  // An unquoted line comes back whole, backslashes included; an empty line gives an empty path,
  // not a failure.
  if (line.empty() || line.front() != '"') return std::string(line);
  std::string path;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // The closing quote must end the line, so a quoted line that still carries its CR is
      // rejected.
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
  // Reached when the closing quote is missing, as in a line cut short.
  return std::nullopt;
}

std::wstring ListFilePath(const std::wstring& folder, const std::wstring& name) {
  return platform::Append(folder, name + L".log");
}

std::uint32_t WriteListFile(const std::string& path, const std::string& text) {
  auto out = platform::SafeFile::OpenForWrite(path, platform::SafeFile::Mode::Truncate);
  if (!out.is_open()) return out.error();
  if (!out.Write(text.data(), text.size())) return out.error();
  return 0;
}

std::uint32_t WriteListFile(const platform::PrivateFolder& folder, const std::string& name, const std::string& text,
                            bool* cutShort) {
  // Becomes true only when the file was opened but the write failed, which tells a possibly
  // partial file from one never opened.
  if (cutShort) *cutShort = false;
  auto out = folder.OpenForWrite(name, platform::SafeFile::Mode::Truncate);
  if (!out.is_open()) return out.error();
  if (!out.Write(text.data(), text.size())) {
    if (cutShort) *cutShort = true;
    return out.error();
  }
  return 0;
}

}  // namespace scan
