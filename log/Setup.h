#pragma once
// Switching the log on.
#include <cstdint>
#include <string>

namespace qlog {

// Sets the log up; called once, on the main thread, before other threads exist. In order:
//  1. makes the user's default locale the process-wide locale (always);
//  2. stops when `fileName` is empty;
//  3. the folder: empty means the executable's folder; otherwise "%NAME%" is expanded and a
//     relative result is put after the executable's folder;
//  4. creates the folder (mode 0700; only its last component: the folders above it must exist,
//     a missing temporary folder is not ours to make) and stops, leaving the log off (threshold
//     0, records held in memory), unless it then is a real directory owned by this user; the
//     folder stays held by the descriptor that was checked, and the log's files are opened in it;
//  5. a size limit of 0 or less becomes 2 MiB, a file count below 1 becomes 3;
//  6. installs the record line (log/RecordLine.h) and the rolling file (log/RollingFile.h) at folder
//     + "/" + file name (just the file name when the folder is empty), erasing the set first when
//     asked; a path longer than PATH_MAX leaves the log off as in 4. When another running copy
//     of the program writes that set, it is left alone: this copy writes "<name>.<pid>.log" (for
//     a name ending in ".log"; "<name>.<pid>" otherwise) in the same folder and says so in one
//     line on standard error;
//  7. replays the records held so far, then sets the threshold from `levelName`;
//  8. with a threshold of 2000 or less, writes the version record (log/Module.h) with no level
//     and no location tag.
// The threshold from the level name: "none" 0xFFFFFFFF, "error" 4000, "info" 2000, "debug" 1000,
// "full" 0, in any case; anything else 4000. Never throws.
//
// Apart from that line it reports nothing. A caller that tells the user passes `whyOff`: it is left empty when the
// log is on, and otherwise gets one line (UTF-8) saying why the log is off: the folder could not
// be made or is not ours, the path is too long, the log's file could not be opened, or the
// records written at set-up (those held and the version record) did not reach it.
void ConfigureLog(std::wstring folder, std::wstring fileName, std::int32_t sizeLimit, std::int32_t fileCount,
                   std::wstring levelName, bool eraseAtStart, std::string* whyOff = nullptr);

}  // namespace qlog
