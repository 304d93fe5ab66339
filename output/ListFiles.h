#pragma once
// Category list files: for each category with found files, one file listing their full paths,
// one per line, in the order the files were reported. Written by the window at the end of a
// scan and by quorvex-scan --lists, in one format, by one function (WriteLists).
//
// Format
//   - No byte-order mark, no header. Every line, the last included, ends in CR LF.
//   - A line holds the folder text and the name text of the record (FileProperty::GetFolder and
//     GetName): for an ordinary full path, the path itself, as the file system's exact bytes
//     (names that are not valid UTF-8 keep their bytes; nothing is ever cut or replaced).
//   - A path holding CR or LF would split its line, so such a path, and only such a path, is
//     written quoted: a '"', the path with '\' written "\\", '"' written "\"", CR written "\r"
//     and LF written "\n", and a closing '"'. A listed path always starts with its root ("/" on
//     Linux, a drive letter or "\\" on Windows), never with '"', so a line
//     that starts with '"' is quoted and nothing else is: ParseListLine turns every line back
//     into its path.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/ScanResults.h"
#include "scan/Categories.h"
#include "scan/FileProperty.h"

namespace platform {
class PrivateFolder;
}

namespace output {

// Appends the line of `record` (without its CR LF) to `text`.
void AppendListLine(std::string& text, const scan::FileProperty& record);

// The whole content of a list file: one line per record, each ending in CR LF. Empty for none.
std::string ListText(const RecordList& records);
std::string ListText(const std::vector<std::wstring>& paths);

// The path a line stands for (the line without its CR LF); nullopt for a quoted line that is
// malformed (no closing quote, an unknown escape, text after the closing quote).
std::optional<std::string> ParseListLine(std::string_view line);

// The name of category `name`'s list file: name + ".log".
std::wstring ListFileName(const std::wstring& name);
// The list file of category `name` in `folder`.
std::wstring ListFilePath(const std::wstring& folder, const std::wstring& name);

// Creates or empties the file at `path` (the file system's bytes) and writes `text` with one
// write. Refuses links, foreign files and files with other names (platform/SafeFile.h). Returns
// the errno of the failure, 0 on success.
std::uint32_t WriteListFile(const std::string& path, const std::string& text);

// The same for the file `name` in a folder held open (platform/SafeFile.h), opened relative to
// it without following a link. `cutShort` is set when the file was opened (and emptied) but the
// text did not all reach it: the file then holds less than the list, perhaps nothing.
std::uint32_t WriteListFile(const platform::PrivateFolder& folder, const std::string& name, const std::string& text,
                            bool* cutShort = nullptr);

// What WriteLists does with a category that has no file.
enum class EmptyLists {
  Skip,   // leave its file as it is (the window: an older list stays)
  Write,  // write an empty list (quorvex-scan: the folder always describes one scan)
};

// A list that could not be written: its category, the system's error, and what became of the
// file when it was emptied but not written whole (removed, or left in place).
struct ListError {
  int category = 0;
  std::uint32_t error = 0;
  bool cutShort = false;
  bool removed = false;
};

// Writes the list file of each of the four categories (scan/Categories.h order) from `store`
// into the held folder. A list that was opened but not written whole is removed, so that no list
// is taken for whole that is not. Returns one entry per file that could not be written. A category
// whose `skip` entry is set is left out.
std::vector<ListError> WriteLists(const ScanResults& store, const platform::PrivateFolder& folder, EmptyLists empty,
                                  const std::array<bool, scan::kCategoryCount>& skip = {});

}  // namespace output
