#include "log/Setup.h"

#include <cstdio>
#include <memory>

#include "log/Format.h"
#include "log/Writer.h"
#include "log/Module.h"
#include "log/RollingFile.h"
#include "platform/Environment.h"
#include "platform/Locale.h"
#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"
#include "platform/ThreadId.h"

namespace qlog {

namespace {

constexpr std::int32_t kDefaultSizeLimit = 0x200000;
constexpr std::int32_t kDefaultFileCount = 3;

// Level names are ASCII; folding only ASCII keeps the test independent of the user's locale.
wchar_t ascii_lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool equals_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// "<name>.<process id>.log" for "<name>.log", "<name>.<process id>" for any other name.
std::wstring own_file_name(const std::wstring& file_name) {
  const std::wstring pid = std::to_wstring(platform::CurrentProcessId());
  if (file_name.size() > 4 && file_name.ends_with(L".log"))
    return file_name.substr(0, file_name.size() - 4) + L"." + pid + L".log";
  return file_name + L"." + pid;
}

void configure(std::wstring folder, std::wstring file_name, std::int32_t size_limit, std::int32_t file_count,
               std::wstring level_name, bool erase_at_start) {
  platform::UseUserLocale();
  if (file_name.empty()) return;

  if (folder.empty()) {
    folder = module_folder(own_module());
  } else {
    if (auto expanded = platform::ExpandEnvironmentStrings(folder)) folder = std::move(*expanded);
    if (platform::IsRelative(folder)) folder = module_folder(own_module()) + folder;
  }
  // The folder is checked once and then held by its descriptor: every file is opened relative
  // to the very folder that was checked.
  std::shared_ptr<platform::PrivateFolder> held;
  if (!folder.empty()) {
    held = std::make_shared<platform::PrivateFolder>(platform::PrivateFolder::Create(folder));
    if (!held->is_open()) return;
  }

  if (size_limit <= 0) size_limit = kDefaultSizeLimit;
  if (file_count < 1) file_count = kDefaultFileCount;

  const std::string path = platform::ToFsBytes(platform::Combine(folder, file_name));
  if (path.size() >= platform::kMaxPathBytes) return;

  rotation_settings settings;
  settings.size_limit = size_limit;
  settings.rotation_count = file_count;
  settings.erase_at_start = erase_at_start;
  settings.resume_below_limit = true;
  auto make = [&](const std::wstring& name) {
    if (!held) return std::make_shared<rolling_file_t>(platform::ToFsBytes(name), settings);
    return std::make_shared<rolling_file_t>(held, platform::ToFsBytes(folder), platform::ToFsBytes(name), settings);
  };
  auto file = make(file_name);
  if (file->in_use()) {
    // Another running copy writes this log: erasing it would destroy that copy's records. This
    // copy writes a file of its own and says where, since the usual place holds the other's log.
    const std::wstring own = own_file_name(file_name);
    auto second = make(own);
    std::fprintf(stderr, "%s: the log %s is in use by another running copy; this copy writes %s\n",
                 platform::ToFsBytes(module_file_name(nullptr)).c_str(), path.c_str(),
                 platform::ToFsBytes(platform::Combine(folder, own)).c_str());
    if (second->in_use()) return;
    file = std::move(second);
  }

  logger& log = log_instance();
  for (auto& f : make_line_format()) log.writer().add_formatter(std::move(f));
  log.writer().add_destination(std::move(file));

  log.end_caching();
  log_threshold() = threshold_from_level_name(level_name);

  if (log_threshold() <= level_info) {
    log_statement header(log);
    header.stream() << version_banner(own_module());
  }
}

}  // namespace

std::uint32_t threshold_from_level_name(std::wstring_view name) {
  struct entry {
    const wchar_t* name;
    std::uint32_t threshold;
  };
  static constexpr entry table[] = {
      {L"none", threshold_none}, {L"error", level_error}, {L"info", level_info},
      {L"debug", level_debug},   {L"full", threshold_all},
  };
  for (const auto& e : table)
    if (equals_ignoring_case(name, e.name)) return e.threshold;
  return level_error;
}

void configure_log(std::wstring folder, std::wstring file_name, std::int32_t size_limit, std::int32_t file_count,
                   std::wstring level_name, bool erase_at_start) {
  try {
    configure(std::move(folder), std::move(file_name), size_limit, file_count, std::move(level_name),
              erase_at_start);
  } catch (...) {
    // Out of memory while setting up: the program goes on, with whatever part of the log is on.
  }
}

}  // namespace qlog
