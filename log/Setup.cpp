#include "log/Setup.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "log/Module.h"
#include "log/RecordLine.h"
#include "log/RollingFile.h"
#include "log/Writer.h"
#include "platform/Environment.h"
#include "platform/Locale.h"
#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/ThreadId.h"

namespace qlog {

// The threshold of a level name. Not in the unnamed namespace: tests reach it through
// log/testing/LevelName.h, which the program does not include.
std::uint32_t ThresholdFromLevelName(std::wstring_view name);

namespace {

constexpr std::int32_t kDefaultSizeLimit = 0x200000;
constexpr std::int32_t kDefaultFileCount = 3;

// Level names are ASCII; folding only ASCII keeps the test independent of the user's locale.
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// "<name>.<process id>.log" for "<name>.log", "<name>.<process id>" for any other name.
std::wstring OwnFileName(const std::wstring& fileName) {
  const std::wstring pid = std::to_wstring(platform::CurrentProcessId());
  if (fileName.size() > 4 && fileName.ends_with(L".log"))
    return fileName.substr(0, fileName.size() - 4) + L"." + pid + L".log";
  return fileName + L"." + pid;
}

void Configure(std::wstring folder, std::wstring fileName, std::int32_t sizeLimit, std::int32_t fileCount,
               std::wstring levelName, bool eraseAtStart, std::string& whyOff) {
  platform::UseUserLocale();
  if (fileName.empty()) return;

  const platform::ModuleHandle own = platform::OwnModule();
  if (folder.empty()) {
    folder = ModuleFolder(own);
  } else {
    if (auto expanded = platform::ExpandEnvironmentStrings(folder)) folder = std::move(*expanded);
    if (platform::IsRelative(folder)) folder = ModuleFolder(own) + folder;
  }
  // The folder is checked once and then held by its descriptor: every file is opened relative
  // to the very folder that was checked.
  std::shared_ptr<platform::PrivateFolder> held;
  if (!folder.empty()) {
    platform::FolderError why;
    held = std::make_shared<platform::PrivateFolder>(platform::PrivateFolder::Create(folder, &why));
    if (!held->is_open()) {
      whyOff = platform::DescribeFolderError(why);
      return;
    }
  }

  if (sizeLimit <= 0) sizeLimit = kDefaultSizeLimit;
  if (fileCount < 1) fileCount = kDefaultFileCount;

  const std::string path = platform::ToFsBytes(platform::Combine(folder, fileName));
  if (path.size() >= platform::kMaxPathBytes) {
    whyOff = "the path of the log is too long: " + path;
    return;
  }

  RotationSettings settings;
  settings.sizeLimit = sizeLimit;
  settings.fileCount = fileCount;
  settings.eraseAtStart = eraseAtStart;
  settings.resumeBelowLimit = true;
  auto make = [&](const std::wstring& name) {
    if (!held) return std::make_shared<RollingFile>(platform::ToFsBytes(name), settings);
    return std::make_shared<RollingFile>(held, platform::ToFsBytes(name), settings);
  };
  auto file = make(fileName);
  std::wstring writtenName = fileName;
  if (file->InUse()) {
    // Another running copy writes this log: erasing it would destroy that copy's records. This
    // copy writes a file of its own and says where, since the usual place holds the other's log.
    const std::wstring ownName = OwnFileName(fileName);
    auto second = make(ownName);
    std::fprintf(stderr, "%s: the log %s is in use by another running copy; this copy writes %s\n",
                 platform::ToFsBytes(ModuleFileName(nullptr)).c_str(), path.c_str(),
                 platform::ToFsBytes(platform::Combine(folder, ownName)).c_str());
    if (second->InUse()) {
      whyOff = platform::ToFsBytes(platform::Combine(folder, ownName)) + " is in use by another running copy too";
      return;
    }
    file = std::move(second);
    writtenName = ownName;
  }

  const std::shared_ptr<const RollingFile> written = file;
  Logger& log = LogInstance();
  log.GetWriter().SetFormatter(std::make_shared<RecordLine>());
  log.GetWriter().AddDestination(std::move(file));

  log.EndCaching();
  LogThreshold() = ThresholdFromLevelName(levelName);

  if (LogThreshold() <= kLevelInfo) {
    Statement header(log);
    header.Stream() << VersionBanner(platform::ModuleFileVersion(own), ModuleFileName(own), ModuleFileName(nullptr));
  }
  // A file that could not be made (a read-only folder) or whose first records did not fit (a
  // full disk) leaves the run without a log, though each later record tries again.
  if (const std::uint32_t problem = written->Problem(); problem != 0)
    whyOff = "cannot write " + platform::ToFsBytes(platform::Combine(folder, writtenName)) + ": " +
             platform::ToUtf8(platform::SystemMessage(problem));
}

}  // namespace

std::uint32_t ThresholdFromLevelName(std::wstring_view name) {
  struct entry {
    const wchar_t* name;
    std::uint32_t threshold;
  };
  static constexpr entry table[] = {
      {L"none", kThresholdNone}, {L"error", kLevelError}, {L"info", kLevelInfo},
      {L"debug", kLevelDebug},   {L"full", kThresholdAll},
  };
  for (const auto& e : table)
    if (EqualsIgnoringCase(name, e.name)) return e.threshold;
  return kLevelError;
}

void ConfigureLog(std::wstring folder, std::wstring fileName, std::int32_t sizeLimit, std::int32_t fileCount,
                   std::wstring levelName, bool eraseAtStart, std::string* whyOff) {
  std::string why;
  try {
    Configure(std::move(folder), std::move(fileName), sizeLimit, fileCount, std::move(levelName), eraseAtStart, why);
  } catch (...) {
    // Out of memory while setting up: the program goes on, with whatever part of the log is on.
  }
  if (whyOff) *whyOff = std::move(why);
}

}  // namespace qlog
