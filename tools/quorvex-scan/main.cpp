// quorvex-scan: the scanner without a window. Same engine, same drive workers; its message target
// counts what the workers find right on their threads, under the target's lock, while the main
// thread sleeps until the scan ends, Ctrl+C, or the next progress line.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/program_options.hpp>

#include "log/Setup.h"
#include "platform/Console.h"
#include "platform/Drives.h"
#include "platform/FileAttributes.h"
#include "platform/Message.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/VolumeJournal.h"
#include "res/Settings.h"
#include "output/ScanOutput.h"
#include "scan/Categories.h"
#include "engine/ChosenFolders.h"
#include "engine/EnumMgr.h"
#include "scan/SizeText.h"
#include "scan/ScanEvents.h"
#include "tools/quorvex-scan/LockedMessageTarget.h"
#include "tools/quorvex-scan/Report.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorvex-scan [--root PATH]... [-x] [--walk] [--json] [--lists DIR] [--folders N] [--debug]\n"
    "\n"
    "Finds Documents, Images, Music and Video files and prints how many there are and their\n"
    "total size, per category and in all.\n"
    "\n"
    "  --root PATH   scan this folder instead of every fixed drive (may be repeated); the\n"
    "                folder is scanned as if it were the root of a drive, and the fixed\n"
    "                drives mounted below it as drives of their own\n"
    "  -x, --one-file-system\n"
    "                keep to each folder's own file system: scan no mount below it\n"
    "  --walk        walk the folders of every drive, NTFS volumes too, instead of reading\n"
    "                an NTFS volume's file table (to compare the two, or time them)\n"
    "  --json        print the result as JSON\n"
    "  --lists DIR   write Documents.log, Images.log, Music.log and Video.log into DIR, one\n"
    "                found path per line (an empty list for a category without files)\n"
    "  --folders N   end the summary with the N folders that hold the most bytes of each\n"
    "                category, each folder counting everything below it\n"
    "  --debug       write the diagnostic log into the temporary folder's Quorvex folder\n"
    "  -h, --help    show this help\n"
    "  --version     show the version\n"
    "\n"
    "Ctrl+C stops the scan and prints what was found so far; the exit status is then 130\n"
    "(143 for SIGTERM), so that a partial result is not taken for a whole one.\n";

struct Options {
  std::vector<std::string> roots;
  bool json = false;
  bool oneFileSystem = false;
  bool walk = false;
  std::optional<std::string> listsDir;
  std::size_t folders = 0;  // 0: no folder figures
  bool debug = false;
  bool help = false;
  bool version = false;
};

// Parses the arguments in the usual way of command-line tools: "--lists DIR" or "--lists=DIR",
// unambiguous abbreviations of long names, "--" ends the options. Nullopt with a message in
// `error` for a bad argument.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  namespace po = boost::program_options;
  Options o;
  std::string lists;
  std::string folders;
  bool foldersGiven = false;
  po::options_description known;
  known.add_options()
      ("root", po::value<std::vector<std::string>>(&o.roots))
      ("one-file-system,x", po::bool_switch(&o.oneFileSystem))
      ("walk", po::bool_switch(&o.walk))
      ("json", po::bool_switch(&o.json))
      ("lists", po::value<std::string>(&lists))
      ("folders", po::value<std::string>(&folders))
      ("debug", po::bool_switch(&o.debug))
      ("help,h", po::bool_switch(&o.help))
      ("version", po::bool_switch(&o.version));
  try {
    po::variables_map given;
    po::parsed_options parsed = po::command_line_parser(argc, argv).options(known).run();
    // No argument without an option name is taken: a stray word is an error, not ignored.
    std::vector<std::string> stray = po::collect_unrecognized(parsed.options, po::include_positional);
    if (!stray.empty()) {
      error = "unexpected argument '" + stray.front() + "'";
      return std::nullopt;
    }
    po::store(parsed, given);
    po::notify(given);
    if (given.count("lists")) o.listsDir = lists;
    foldersGiven = given.count("folders") > 0;
  } catch (const po::error& e) {
    error = e.what();
    return std::nullopt;
  }
  // An empty name is a slip (an unset variable in a script, say), never a folder the user meant.
  for (const std::string& root : o.roots) {
    if (root.empty()) {
      error = "--root needs a folder";
      return std::nullopt;
    }
  }
  if (o.listsDir && o.listsDir->empty()) {
    error = "--lists needs a folder";
    return std::nullopt;
  }
  if (foldersGiven) {
    // A count from 1 up, digits only: "--folders 0", "-3" or "ten" is a slip, not a choice.
    std::size_t n = 0;
    bool ok = !folders.empty() && folders.size() <= 6;
    for (char c : folders) ok = ok && c >= '0' && c <= '9';
    if (ok) n = std::stoul(folders);
    if (!ok || n == 0) {
      error = "--folders needs a number from 1 to 999999";
      return std::nullopt;
    }
    o.folders = n;
  }
  return o;
}

std::string Narrow(const std::wstring& text) { return platform::ToUtf8(text); }

// Writes `text` to standard output and closes it. A result that did not reach its file (a full
// disk, say) must not pass for printed: false then, with a line on standard error.
bool WriteOutput(const std::string& text) {
  errno = 0;
  int error = 0;
  bool ok = std::fputs(text.c_str(), stdout) >= 0;
  if (!ok) error = errno;
  if (std::fflush(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (std::ferror(stdout)) ok = false;
  if (std::fclose(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok)
    std::fprintf(stderr, "quorvex-scan: cannot write to standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
  return ok;
}

// One line on a terminal's standard error, rewritten in place.
void PrintProgress(const output::ScanOutput& t, bool stopping) {
  std::fprintf(stderr, "\r\033[K%s%llu files, %s", stopping ? "stopping... " : "scanning... ",
               static_cast<unsigned long long>(t.TotalCount()),
               Narrow(scan::SizeText(t.TotalBytes())).c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "quorvex-scan: %s\n\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options->help) return WriteOutput(kUsage) ? 0 : 1;
  if (options->version) return WriteOutput(std::string("quorvex-scan ") + QUORVEX_VERSION_TEXT + "\n") ? 0 : 1;

  // Before any other thread exists, so that only the watcher sees Ctrl+C.
  // Static: the watcher thread outlives main's frame.
  static std::atomic<bool> interrupted{false};
  static std::atomic<int> interruptStatus{130};  // the exit status of a stopped scan
  // The target the watcher wakes; the lock keeps the target alive while the watcher wakes it.
  static std::mutex wakeLock;
  static quorvex_scan::LockedMessageTarget* wakeable = nullptr;
  std::unique_ptr<quorvex_scan::LockedMessageTarget> target;
  platform::WatchInterrupts([](int status) {
    interruptStatus.store(status);
    interrupted.store(true);
    std::lock_guard lock(wakeLock);
    if (wakeable) wakeable->Wake();
  });

  if (options->debug) {
    std::wstring exe(platform::FindFileName(platform::ModuleFileName(nullptr)));
    if (exe.empty()) exe = L"quorvex-scan";
    std::string whyOff;
    qlog::ConfigureLog(output::ProgramFolder(true), exe + L".log", 0x200000, 1, L"full", true, &whyOff);
    if (!whyOff.empty()) std::fprintf(stderr, "quorvex-scan: the log is off: %s\n", whyOff.c_str());
  }

  engine::ScanRoots roots;
  std::vector<std::string> chosen;  // the chosen folders' roots: the folder figures keep below them
  if (!options->roots.empty()) {
    std::vector<platform::Drive> drives;
    for (const std::string& root : options->roots) {
      try {
        platform::Drive d = platform::DriveForFolder(platform::FromFsBytes(root));
        // A root that cannot be listed would end as a scan that found nothing.
        if (const std::uint32_t error = platform::FolderListError(platform::FromFsBytes(root)); error != 0) {
          std::fprintf(stderr, "quorvex-scan: cannot read %s: %s\n", root.c_str(),
                       Narrow(platform::SystemMessage(error)).c_str());
          return 1;
        }
        bool again = false;
        for (const auto& other : drives) again = again || other.root == d.root;
        if (!again) drives.push_back(std::move(d));
      } catch (const platform::SystemError& e) {
        std::fprintf(stderr, "quorvex-scan: cannot scan %s: %s\n", root.c_str(),
                     Narrow(platform::SystemMessage(e.Code())).c_str());
        return 1;
      }
    }
    engine::DropNestedFolders(drives);  // a folder inside another is scanned with it
    for (const platform::Drive& d : drives) chosen.push_back(platform::ToFsBytes(d.root));
    roots = engine::ChosenFolderRoots(std::move(drives));
    roots.oneFileSystem = options->oneFileSystem;
  }
  // No volume's table is opened: every drive is walked, as where a table cannot be read.
  if (options->walk)
    roots.journals = [](const std::string&, std::uint32_t& error) {
      error = platform::kErrorNotSupported;
      return std::unique_ptr<platform::IVolumeJournal>();
    };
  // The list folder is checked and held before the scan: a refusal is told before the work.
  platform::PrivateFolder listFolder;
  if (options->listsDir) {
    listFolder = quorvex_scan::OpenListFolder(*options->listsDir, error);
    if (!listFolder.is_open()) {
      std::fprintf(stderr, "quorvex-scan: %s\n", error.c_str());
      return 1;
    }
  }
  // What the scan could not read, and what it left out, for the summary's end.
  const auto statistics = std::make_shared<engine::ScanStatistics>();
  roots.statistics = statistics;

  // Records only for the lists, folder figures only when asked: without either, counting is all
  // the output does.
  output::ScanOutput found({.records = options->listsDir.has_value(), .folderFigures = options->folders > 0});
  bool finished = false;
  target = std::make_unique<quorvex_scan::LockedMessageTarget>(
      [&](const platform::Message& message) -> platform::LResult {
        if (message.id == scan::WM_ENUM_FILE_FOUND) {
          if (auto* batch = message.Body<scan::FoundBatch>()) found.Receive(*batch);
        } else if (message.id == scan::WM_ENUM_FINISH) {
          finished = true;
          target->Wake();
        }
        return 0;
      });
  {
    std::lock_guard lock(wakeLock);
    wakeable = target.get();
  }

  const bool progress = platform::IsTerminal(2);
  bool stopped = false;
  if (!engine::StartScan(target->Handle(), std::move(roots))) {
    std::fprintf(stderr, "quorvex-scan: the scan could not be started\n");
    return 1;
  }
  for (;;) {
    if (progress)
      target->Wait(std::chrono::milliseconds(100));
    else
      target->Wait();
    auto lock = target->Lock();
    if (finished) break;
    if (progress) PrintProgress(found, stopped);
    lock.unlock();
    if (interrupted.load() && !stopped) {
      stopped = true;
      scan::StopScan();
    }
  }
  if (progress) std::fprintf(stderr, "\r\033[K");
  engine::WaitManagerThreads();
  {
    std::lock_guard lock(wakeLock);
    wakeable = nullptr;
  }

  bool listsOk = true;
  if (options->listsDir) {
    for (const std::string& e : quorvex_scan::WriteLists(found, listFolder, *options->listsDir)) {
      std::fprintf(stderr, "quorvex-scan: %s\n", e.c_str());
      listsOk = false;
    }
  }
  const engine::ScanSummary notScanned = statistics->Summary();
  std::optional<quorvex_scan::TopFolders> top;
  if (options->folders > 0) top = found.TopFolders(options->folders, chosen);
  std::string report = options->json ? quorvex_scan::FormatJson(found, stopped, notScanned, top ? &*top : nullptr)
                                     : quorvex_scan::FormatText(found, stopped) +
                                           quorvex_scan::FormatNotScanned(notScanned) +
                                           (top ? quorvex_scan::FormatTopFolders(*top) : std::string());
  const bool printed = WriteOutput(report);
  if (!listsOk || !printed) return 1;
  return stopped ? interruptStatus.load() : 0;
}
