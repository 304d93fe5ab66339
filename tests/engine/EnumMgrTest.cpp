#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "../ntfs/FakeVolumeJournal.h"
#include "fsenum/HandOver.h"
#include "platform/Event.h"
#include "platform/MessageTarget.h"
#include "tools/quorvex-scan/LockedMessageTarget.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "platform/testing/EventProbe.h"
#include "ScanHarness.h"
#include "engine/ChosenFolders.h"
#include "engine/EnumMgr.h"
#include "scan/ScanEvents.h"
#include "tests/support/HostFiles.h"

namespace {

using platform::DriveType;
using testing_manager::FakeDriveList;
using testing_manager::PathsOf;
using testing_manager::RecordLog;
using testing_manager::ScanRun;
using testing_manager::TempTree;
using testing_manager::Under;

const std::wstring kSep = L" \u2014 ";

// The fixed locale and one that knows Unicode's case rules (Windows: the user's own).
const char* const kLocales[] = {"C", host_files::kIsWindows ? "" : "C.UTF-8"};

// For tests that act at one particular file: each file is its own send, as the window would see it.
constexpr fsenum::BatchSettings kOneFileASend{1};

class EnumMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scan::IsIdle());
    RecordLog::Instance().Clear();
  }
  void TearDown() override { engine::WaitManagerThreads(); }

  // A scan of the drives of `list` (the fixture's own by default), whose file-system names it
  // answers too.
  engine::ScanRoots Roots(platform::IDriveList* list = nullptr) {
    engine::ScanRoots roots;
    roots.volumes = list ? list : &drives;
    return roots;
  }
  // The roots with every NTFS volume opened as the test device playing `script`, and statistics
  // to read once the scan has ended.
  engine::ScanRoots RootsOnDevice(std::shared_ptr<ntfs_test::Script> script) {
    engine::ScanRoots roots = Roots();
    roots.journals = [script](const std::string&, std::uint32_t& error) {
      error = 0;
      return std::make_unique<ntfs_test::FakeVolumeJournal>(script);
    };
    roots.statistics = std::make_shared<engine::ScanStatistics>();
    return roots;
  }

  // Two drives with a few files each; `expected` holds the files the scan must report.
  void MakeTwoDrives() {
    c.File("report.doc", 10);
    c.File("photos/holiday.JPG", 2000);
    c.File("notes.txt", 5);                 // no category
    c.File(".Trash/old.doc", 7);            // excluded: trash on this drive
    c.File("music/song.mp3", 300);
    d.File("video/clip.mkv", 4096);
    d.File("deep/a/b/c/budget.xls", 1);
    d.Folder("empty");
    expected = {Under(c.WideRoot(), L"report.doc"), Under(c.WideRoot(), L"photos/holiday.JPG"),
                Under(c.WideRoot(), L"music/song.mp3"), Under(d.WideRoot(), L"video/clip.mkv"),
                Under(d.WideRoot(), L"deep/a/b/c/budget.xls")};
  }

  FakeDriveList drives;
  TempTree a{"A"}, c{"C"}, d{"D"}, e{"E"};
  std::multiset<std::wstring> expected;
};

TEST_F(EnumMgrTest, ScansTheFixedDrivesOnly) {
  MakeTwoDrives();
  a.File("stick.doc");
  e.File("disc.jpg");
  drives.Add(a.WideRoot(), DriveType::Removable, L"vfat");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  drives.Add(d.WideRoot(), DriveType::Fixed, L"FAT32");
  drives.Add(e.WideRoot(), DriveType::CdRom, L"iso9660");

  ScanRun run(Roots());
  run.RunToEnd();

  EXPECT_EQ(PathsOf(run.files), expected);
  EXPECT_EQ(run.finishNotices, 1);
  EXPECT_FALSE(run.fileAfterFinish);
  for (const auto& [category, path] : run.files) {
    const std::wstring want = path.ends_with(L".doc") || path.ends_with(L".xls") ? L"Documents"
                              : path.ends_with(L".JPG")                          ? L"Images"
                              : path.ends_with(L".mp3")                          ? L"Music"
                                                                                 : L"Video";
    EXPECT_EQ(category, want) << path;
  }

  auto& log = RecordLog::Instance();
  EXPECT_EQ(log.Matching(L"Type of ").size(), 4u);
  EXPECT_EQ(log.Matching(L"Type of " + a.WideRoot() + L" is DRIVE_REMOVABLE").size(), 1u);
  EXPECT_EQ(log.Matching(L"Type of " + c.WideRoot() + L" is DRIVE_FIXED").size(), 1u);
  EXPECT_EQ(log.Matching(L"Type of " + d.WideRoot() + L" is DRIVE_FIXED").size(), 1u);
  EXPECT_EQ(log.Matching(L"Type of " + e.WideRoot() + L" is DRIVE_CDROM").size(), 1u);
  EXPECT_EQ(log.Matching(L"2 working threads were created").size(), 1u);
  EXPECT_EQ(log.Matching(L"Working thread for drive " + a.WideRoot()).size(), 0u);
  EXPECT_EQ(log.Matching(L"Working thread for drive " + e.WideRoot()).size(), 0u);
  EXPECT_EQ(drives.volumeQueries, 2);

  // The manager's own records, in order.
  const std::vector<std::wstring> managerRecords = {
      L"Manager Thread is started", L"Enumerating user's drives",
      L"2 working threads were created", L"Resume all the threads and wait for them to finish",
      L"All the working threads finished", L"Raise EnumFinished event",
      L"Manager Thread is finished"};
  std::vector<std::wstring> got;
  for (const auto& r : log.Records())
    if (std::find(managerRecords.begin(), managerRecords.end(), r) != managerRecords.end())
      got.push_back(r);
  EXPECT_EQ(got, managerRecords);
}

TEST_F(EnumMgrTest, WorkerRecordsForAWalkedDrive) {
  c.File("x.doc");
  c.Folder(".Trash");
  c.Folder("RECYCLER");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  ScanRun run(Roots());
  run.RunToEnd();

  const std::wstring root = c.WideRoot();
  std::vector<std::wstring> worker;
  for (const auto& r : RecordLog::Instance().Records())
    if (r.find(L"Working thread for drive") != std::wstring::npos || r.starts_with(root + kSep))
      worker.push_back(r);
  const std::vector<std::wstring> want = {
      L"Working thread for drive " + root + L" started",
      root + kSep + L"File system of " + root + L" is ext4",
      root + kSep +
          L"Documents group is added with the following filter: *.doc; *.docx; *.xls; *.xlsx; "
          L"*.ppt; *.pptx; *.pdf; *.odf; *.rtf; *.pst; *.ost; *.qbb; *.qdb",
      root + kSep +
          L"Images group is added with the following filter: *.jpg; *.jpeg; *.png; *.bmp; "
          L"*.gif; *.psd; *.tiff",
      root + kSep +
          L"Music group is added with the following filter: *.mp3; *.wav; *.wma; *.aac; *.mpa; "
          L"*.m4a; *.aiff; *.aif; *.aifc",
      root + kSep +
          L"Video group is added with the following filter: *.avi; *.3gp; *.flv; *.mkv; *.mov; "
          L"*.mp4; *.mpg; *.wmv; *.m4v",
      root + kSep + L"Exclusion filter is added: " + Under(root, L".Trash"),
      root + kSep + L"Exclusion filter is added: " + Under(root, L"Recycler"),
      root + kSep + L"Working thread for drive " + root + L" finished",
  };
  EXPECT_EQ(worker, want);
  EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(root, L"x.doc")});
}

// A drive that says NTFS but whose raw volume cannot be opened is walked instead.
TEST_F(EnumMgrTest, NtfsDriveThatCannotBeOpenedIsWalked) {
  for (const wchar_t* name : {L"NTFS", L"ntfs"}) {
    SCOPED_TRACE(name);
    RecordLog::Instance().Clear();
    TempTree n{"N"};
    n.File("a/report.pdf", 3);
    n.File("$RECYCLE.BIN/S-1/gone.doc", 3);
    FakeDriveList list;
    list.Add(n.WideRoot(), DriveType::Fixed, name);
    ScanRun run(Roots(&list));
    run.RunToEnd();

    const std::wstring root = n.WideRoot();
    EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(root, L"a/report.pdf")});
    auto& log = RecordLog::Instance();
    EXPECT_EQ(log.Matching(root + kSep + L"File system of " + root + L" is " + name).size(), 1u);
    EXPECT_EQ(log.Matching(root + kSep + L"Exclusion filter is added: " + Under(root, L"$Recycle.bin"))
                  .size(),
              1u);
    EXPECT_EQ(log.Matching(L"directory walk is used instead").size(), 1u);
    EXPECT_EQ(log.Matching(root + kSep + L"Working thread for drive " + root + L" finished").size(),
              1u);

    // In order: the drive's rules are recorded once, then the file table's attempt, then the
    // walk that takes over.
    std::vector<std::wstring> steps;
    for (const std::wstring& r : log.Records()) {
      const std::wstring rest =
          r.starts_with(root + kSep) ? r.substr(root.size() + kSep.size()) : L"";
      if (rest.starts_with(L"File system of ")) steps.push_back(L"file system");
      if (rest.find(L" group is added with the following filter: ") != std::wstring::npos)
        steps.push_back(L"category");
      if (rest.starts_with(L"Exclusion filter is added: ")) steps.push_back(L"exclusion");
      if (r == L"MFT enumeration is started") steps.push_back(L"file table");
      if (r == L"Cannot open volume " + root) steps.push_back(L"cannot open");
      if (rest.starts_with(L"The volume cannot be read directly ("))
        steps.push_back(L"walk instead");
      if (rest.starts_with(L"Working thread for drive ")) steps.push_back(L"finished");
    }
    EXPECT_EQ(steps, (std::vector<std::wstring>{L"file system", L"category", L"category",
                                                L"category", L"category", L"exclusion",
                                                L"file table", L"cannot open", L"walk instead",
                                                L"finished"}));
  }
}

// A mount that shows only a folder of an NTFS volume: the file table would name its files from
// the volume's root, so the mount is walked and the table is never tried.
TEST_F(EnumMgrTest, NtfsSubtreeMountIsWalked) {
  TempTree n{"N"};
  n.File("a/report.pdf", 3);
  FakeDriveList list;
  list.Add(n.WideRoot(), DriveType::Fixed, L"NTFS");
  list.entries.back().drive.volumeRoot = "/Users";
  ScanRun run(Roots(&list));
  run.RunToEnd();

  EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(n.WideRoot(), L"a/report.pdf")});
  EXPECT_EQ(RecordLog::Instance().Matching(L"directory walk is used instead").size(), 0u);
}

// The temporary folder is left out of the drive it lies on, even when it is that drive's root; a
// folder the user chose is scanned, even when it is the temporary folder.
TEST_F(EnumMgrTest, ChosenFolderIsSparedTheExclusionThatIsItself) {
  TempTree t{"T"};
  t.File("keep.doc");
  const char* saved = std::getenv(host_files::kTempVariable);
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  host_files::SetEnvironment(host_files::kTempVariable, t.Root().string().c_str());

  FakeDriveList asDrive;
  asDrive.Add(t.WideRoot(), DriveType::Fixed, L"ext4");
  ScanRun driveRun(Roots(&asDrive));
  driveRun.RunToEnd();

  ScanRun chosenRun(engine::ChosenFolderRoots({platform::DriveForFolder(t.WideRoot())}));
  chosenRun.RunToEnd();

  host_files::SetEnvironment(host_files::kTempVariable, before ? before->c_str() : nullptr);

  const std::wstring root = t.WideRoot();
  EXPECT_TRUE(driveRun.files.empty());
  EXPECT_EQ(PathsOf(chosenRun.files), std::multiset<std::wstring>{Under(root, L"keep.doc")});
  EXPECT_EQ(
      RecordLog::Instance().Matching(root + kSep + L"Exclusion filter is added: " + root).size(),
      1u);
}

// The file-system name is compared with one fixed folding, whatever the locale: "NTF" + long s is
// no NTFS name, though the locale's upper case makes it one in a UTF-8 locale.
TEST_F(EnumMgrTest, FileSystemNameIsComparedTheSameInEveryLocale) {
  c.File("a/report.pdf", 3);
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    if (std::setlocale(LC_ALL, locale) == nullptr) {
      ADD_FAILURE() << "locale " << locale << " is missing here";
      continue;
    }
    RecordLog::Instance().Clear();
    FakeDriveList list;
    list.Add(c.WideRoot(), DriveType::Fixed, L"NTF\u017F");
    ScanRun run(Roots(&list));
    run.RunToEnd();
    EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(c.WideRoot(), L"a/report.pdf")});
    EXPECT_EQ(RecordLog::Instance().Matching(L"MFT enumeration is started").size(), 0u)
        << "the file table was tried for a name that is not NTFS";
  }
  std::setlocale(LC_ALL, before.c_str());
}

// What a worker could not read: one error record per folder, with the folder's path, and the
// scan's count; the excluded folders present on the drive are counted too. Here the failure is
// one inside a folder's walk (the receiving handler fails at one file), which also happens as root.
TEST_F(EnumMgrTest, AFolderWhoseWalkFailsIsRecordedAndCounted) {
  c.File("a/boom.doc");
  c.File("b/ok.doc");
  c.Folder(".Trash");
  c.Folder("RECYCLER");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  engine::ScanRoots roots = Roots();
  roots.batching = kOneFileASend;
  roots.statistics = std::make_shared<engine::ScanStatistics>();

  std::vector<std::wstring> files;
  bool thrown = false;
  platform::Event finished;
  quorvex_scan::LockedMessageTarget target([&](const platform::Message& message) -> platform::LResult {
    if (message.id == scan::WM_ENUM_FINISH) finished.Set();
    auto* batch = message.Body<scan::FoundBatch>();
    if (message.id != scan::WM_ENUM_FILE_FOUND || batch == nullptr) return 0;
    for (const scan::FoundFile& file : batch->Files()) {
      files.push_back(file.record.Path);
      if (file.record.GetName() == L"boom.doc" && !thrown) {
        thrown = true;
        throw std::bad_alloc();
      }
    }
    return 0;
  });
  ASSERT_TRUE(engine::StartScan(target.Handle(), roots));
  finished.Wait();
  engine::WaitManagerThreads();

  const std::wstring root = c.WideRoot();
  EXPECT_TRUE(thrown);
  EXPECT_NE(std::find(files.begin(), files.end(), Under(root, L"b/ok.doc")), files.end());
  const auto records = RecordLog::Instance().Matching(L"Folder cannot be read: ");
  EXPECT_EQ(records, (std::vector<std::wstring>{root + kSep + L"Folder cannot be read: " +
                                                Under(root, L"a") + L" (std::bad_alloc)"}));
  const engine::ScanSummary summary = roots.statistics->Summary();
  EXPECT_EQ(summary.unreadableFolders, 1u);
  EXPECT_EQ(summary.unreadablePaths, std::vector<std::wstring>{Under(root, L"a")});
  EXPECT_EQ(summary.excludedFolders, 2u);
}

// A folder of mode 000: its record and count. Root reads such a folder, so this needs a user.
TEST_F(EnumMgrTest, AFolderThatCannotBeOpenedIsRecordedAndCounted) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder of mode 000: " << host_files::kNoLinksOrModes;
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a folder of mode 000";
#endif
  c.File("locked/x.doc");
  c.File("open/y.doc");
  std::filesystem::permissions(c.Root() / "locked", std::filesystem::perms::none);
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  engine::ScanRoots roots = Roots();
  roots.statistics = std::make_shared<engine::ScanStatistics>();
  ScanRun run(roots);
  run.RunToEnd();
  std::filesystem::permissions(c.Root() / "locked", std::filesystem::perms::owner_all);

  const std::wstring root = c.WideRoot();
  EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(root, L"open/y.doc")});
  EXPECT_EQ(RecordLog::Instance().Matching(L"Folder cannot be read: ").size(), 1u);
  EXPECT_EQ(RecordLog::Instance()
                .Matching(root + kSep + L"Folder cannot be read: " + Under(root, L"locked") + L" (Permission denied)")
                .size(),
            1u);
  EXPECT_EQ(roots.statistics->Summary().unreadableFolders, 1u);
}

// An enumeration that fails on its own (here the file table's journal query answers an error it
// cannot handle) loses the drive's files: one record naming the root, and the count.
TEST_F(EnumMgrTest, AFailedEnumerationIsRecordedAndCounted) {
  c.File("x.doc");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"NTFS");
  auto script = std::make_shared<ntfs_test::Script>();
  script->queryAnswers = {EIO};
  engine::ScanRoots roots = RootsOnDevice(script);
  ScanRun run(roots);
  run.RunToEnd();

  const std::wstring root = c.WideRoot();
  EXPECT_TRUE(run.files.empty());
  EXPECT_GE(script->queries, 1);
  EXPECT_EQ(RecordLog::Instance()
                .Matching(root + kSep + L"Folder cannot be read: " + root +
                          L" (the drive's enumeration failed)")
                .size(),
            1u);
  const engine::ScanSummary summary = roots.statistics->Summary();
  EXPECT_EQ(summary.unreadableFolders, 1u);
  EXPECT_EQ(summary.unreadablePaths, std::vector<std::wstring>{root});
}

// A file table that does not match the volume (here a file whose folder is no directory of the
// table) reports nothing; the worker says so once and walks the drive, which reports every file
// once.
TEST_F(EnumMgrTest, AFileTableThatDoesNotMatchTheVolumeIsWalkedInstead) {
  c.File("top.doc", 1);
  c.File("Lost/lost.doc", 2);
  drives.Add(c.WideRoot(), DriveType::Fixed, L"NTFS");
  auto script = std::make_shared<ntfs_test::Script>();
  const std::uint64_t root = script->rootReference;
  script->answers.push_back({0, ntfs_test::BufferBuilder(100)
                                    .File(platform::MakeFileReference(20, 1), root, u"top.doc")
                                    .File(platform::MakeFileReference(21, 1),
                                          platform::MakeFileReference(99, 1), u"lost.doc")
                                    .bytes});
  engine::ScanRoots roots = RootsOnDevice(script);
  ScanRun run(roots);
  run.RunToEnd();

  const std::wstring r = c.WideRoot();
  EXPECT_EQ(PathsOf(run.files),
            (std::multiset<std::wstring>{Under(r, L"top.doc"), Under(r, L"Lost/lost.doc")}));
  EXPECT_EQ(script->requests.size(), 2u) << "the table was read";
  EXPECT_EQ(RecordLog::Instance().Matching(L"File table does not match the volume").size(), 1u);
  EXPECT_EQ(RecordLog::Instance()
                .Matching(r + kSep + L"File table does not match the volume: the folder of \"lost.doc\" "
                               L"(record 99, sequence number 1) is no folder of the table; the drive is "
                               L"walked instead")
                .size(),
            1u);
  EXPECT_EQ(roots.statistics->Summary().unreadableFolders, 0u);
}

TEST_F(EnumMgrTest, FailedVolumeQueryIsLoggedAndTheDriveSkipped) {
  c.File("x.doc");
  d.File("y.doc");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"");  // the query fails with EIO
  drives.Add(d.WideRoot(), DriveType::Fixed, L"ext4");
  ScanRun run(Roots());
  run.RunToEnd();
  EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(d.WideRoot(), L"y.doc")});
  auto& log = RecordLog::Instance();
  EXPECT_EQ(log.Matching(c.WideRoot() + kSep + platform::SystemMessage(EIO)).size(), 1u);
  EXPECT_EQ(log.Matching(L"File system of " + c.WideRoot()).size(), 0u);
  EXPECT_EQ(log.Matching(L"Working thread for drive " + c.WideRoot() + L" finished").size(), 1u);
}

// A failure that is no system error (memory exhausted, a library's exception) ends the drive it
// happened on, or the manager's listing, with one error record; the scan still finishes.
TEST_F(EnumMgrTest, AnyFailureEndsItsDriveAndTheScanFinishes) {
  c.File("x.doc");
  d.File("y.doc");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  drives.Add(d.WideRoot(), DriveType::Fixed, L"ext4");
  drives.throwFor = c.WideRoot();
  {
    ScanRun run(Roots());
    run.RunToEnd();
    EXPECT_EQ(PathsOf(run.files), std::multiset<std::wstring>{Under(d.WideRoot(), L"y.doc")});
    EXPECT_EQ(run.finishNotices, 1);
  }
  auto& log = RecordLog::Instance();
  EXPECT_EQ(log.Matching(c.WideRoot() + kSep + L"The drive's scan failed: volume query crashed").size(), 1u);
  EXPECT_EQ(log.Matching(L"Working thread for drive " + c.WideRoot() + L" finished").size(), 1u);

  // The manager's own listing fails.
  RecordLog::Instance().Clear();
  drives.throwFor.clear();
  drives.failListing = true;
  {
    ScanRun run(Roots());
    run.RunToEnd();
    EXPECT_TRUE(run.files.empty());
    EXPECT_EQ(run.finishNotices, 1);
  }
  EXPECT_EQ(log.Matching(L"The scan failed: drive list crashed").size(), 1u);
  EXPECT_TRUE(scan::IsIdle());
}

// Each kind of failure has its own record, in a worker and in the manager: a system error its
// system's text, a standard library system_error (a thread that could not be created) the
// manager's system text but a worker's failure text, and an exception of no standard type the
// failure text alone. The scan finishes every time.
TEST_F(EnumMgrTest, EachKindOfFailureHasItsRecord) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::wstring worker;   // after "<root> — "
    std::wstring manager;
  };
  const std::system_error noThread(std::make_error_code(std::errc::resource_unavailable_try_again));
  const std::wstring noThreadWhat = platform::FromUtf8(noThread.what());
  const Case cases[] = {
      {"system error", std::make_exception_ptr(platform::SystemError{EACCES}),
       platform::SystemMessage(EACCES), platform::SystemMessage(EACCES)},
      {"library system_error", std::make_exception_ptr(noThread),
       L"The drive's scan failed: " + noThreadWhat, platform::SystemMessage(EAGAIN)},
      {"no standard type", std::make_exception_ptr(7), L"The drive's scan failed", L"The scan failed"},
  };
  c.File("x.doc");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  auto times = [](const std::wstring& text) {
    const std::vector<std::wstring> records = RecordLog::Instance().Records();
    return std::count(records.begin(), records.end(), text);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    drives.failure = k.failure;
    RecordLog::Instance().Clear();
    drives.throwFor = c.WideRoot();
    drives.failListing = false;
    {
      ScanRun run(Roots());
      run.RunToEnd();
      EXPECT_TRUE(run.files.empty());
      EXPECT_EQ(run.finishNotices, 1);
    }
    EXPECT_EQ(times(c.WideRoot() + kSep + k.worker), 1);

    RecordLog::Instance().Clear();
    drives.throwFor.clear();
    drives.failListing = true;
    {
      ScanRun run(Roots());
      run.RunToEnd();
      EXPECT_EQ(run.finishNotices, 1);
    }
    EXPECT_EQ(times(k.manager), 1);
    EXPECT_TRUE(scan::IsIdle());
  }
}

TEST_F(EnumMgrTest, StopBeforeTheWorkersAreReleased) {
  MakeTwoDrives();
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  drives.Add(d.WideRoot(), DriveType::Fixed, L"ext4");
  // The manager is held where every worker exists and none has been released; the stop is given
  // there, whatever the threads' speed.
  platform::Event reached, go;
  engine::ScanRoots held = Roots();
  held.beforeRelease = [&] {
    reached.Set();
    go.Wait();
  };
  ScanRun run(Roots());
  ASSERT_TRUE(engine::StartScan(run.Handle(), held));
  reached.Wait();
  scan::StopScan();
  go.Set();
  while (run.finishNotices == 0) run.PumpOnce();
  engine::WaitManagerThreads();

  EXPECT_TRUE(run.files.empty());
  EXPECT_EQ(drives.volumeQueries, 0);
  auto& log = RecordLog::Instance();
  for (const TempTree* t : {&c, &d}) {
    const std::wstring root = t->WideRoot();
    EXPECT_EQ(log.Matching(L"Working thread for drive " + root +
                           L"received ForceEvent event and will be finished")
                  .size(),
              1u);
    EXPECT_EQ(log.Matching(L"Working thread for drive " + root + L" finished").size(), 0u);
    EXPECT_EQ(log.Matching(L"File system of " + root).size(), 0u);
  }
  EXPECT_EQ(log.Matching(L"Raise EnumFinished event").size(), 1u);
}

TEST_F(EnumMgrTest, StopWhilePausedEndsEveryWorker) {
  for (int i = 0; i < 50; ++i) c.File("f" + std::to_string(i) + ".doc");
  for (int i = 0; i < 50; ++i) d.File("g" + std::to_string(i) + ".jpg");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  drives.Add(d.WideRoot(), DriveType::Fixed, L"ext4");
  engine::ScanRoots roots = Roots();
  roots.batching = kOneFileASend;
  ScanRun run(roots);
  int idlePumps = 0;
  run.onFile = [](const std::wstring&, const std::wstring&, std::size_t n) {
    if (n == 3) scan::ToggleResume();  // pause
  };
  run.onIdle = [&] {
    // Stop after the pause has been in force for a few pumps.
    if (scan::IsPaused() && ++idlePumps == 3) scan::StopScan();
  };
  run.RunToEnd();
  // At most one file per worker can have been on its way when the pause began.
  EXPECT_LE(run.files.size(), 3u + 2u);
  EXPECT_EQ(run.finishNotices, 1);
  EXPECT_TRUE(scan::ForceEvent.IsSet());
}

TEST_F(EnumMgrTest, PauseAndResumeLoseNothingAndRepeatNothing) {
  for (int i = 0; i < 40; ++i) c.File("dir" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".doc");
  for (int i = 0; i < 40; ++i) d.File("g" + std::to_string(i) + ".png");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  drives.Add(d.WideRoot(), DriveType::Fixed, L"ext4");
  engine::ScanRoots roots = Roots();
  roots.batching = kOneFileASend;
  ScanRun run(roots);
  int pausedPumps = 0;
  int pauses = 0;
  run.onFile = [&](const std::wstring&, const std::wstring&, std::size_t n) {
    if (n % 17 == 0 && !scan::IsPaused()) {
      scan::ToggleResume();
      ++pauses;
    }
  };
  run.onIdle = [&] {
    if (scan::IsPaused() && ++pausedPumps % 3 == 0) scan::ToggleResume();
  };
  run.RunToEnd();
  EXPECT_GE(pauses, 2);
  std::multiset<std::wstring> want;
  for (int i = 0; i < 40; ++i)
    want.insert(Under(c.WideRoot(), L"dir" + std::to_wstring(i % 4) + L"/f" + std::to_wstring(i) + L".doc"));
  for (int i = 0; i < 40; ++i) want.insert(Under(d.WideRoot(), L"g" + std::to_wstring(i) + L".png"));
  EXPECT_EQ(PathsOf(run.files), want);
}

TEST_F(EnumMgrTest, NoFixedDriveStillSendsTheFinishNotice) {
  a.File("x.doc");
  drives.Add(a.WideRoot(), DriveType::Removable, L"vfat");
  ScanRun run(Roots());
  run.RunToEnd();
  EXPECT_TRUE(run.files.empty());
  EXPECT_EQ(run.finishNotices, 1);
  EXPECT_EQ(RecordLog::Instance().Matching(L"0 working threads were created").size(), 1u);
}

TEST_F(EnumMgrTest, NoTargetDropsFilesAndSendsNoFinishNotice) {
  c.File("x.doc");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  platform::TargetHandle gone;
  {
    ScanRun run(Roots());
    gone = run.Handle();
  }
  ASSERT_FALSE(platform::IsTarget(gone));
  ASSERT_TRUE(engine::StartScan(gone, Roots()));
  engine::WaitManagerThreads();
  EXPECT_TRUE(scan::IsIdle());
  auto& log = RecordLog::Instance();
  EXPECT_EQ(log.Matching(L"Working thread for drive " + c.WideRoot() + L" finished").size(), 1u);
  EXPECT_EQ(log.Matching(L"Manager Thread is finished").size(), 1u);
}

TEST_F(EnumMgrTest, SecondStartIsRefusedWhileAScanRuns) {
  c.File("x.doc");
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  ScanRun run(Roots());
  bool refused = false;
  run.onFile = [&](const std::wstring&, const std::wstring&, std::size_t) {
    refused = !engine::StartScan(run.Handle(), Roots());
  };
  run.RunToEnd();
  EXPECT_TRUE(refused);
  EXPECT_EQ(run.finishNotices, 1);
  EXPECT_EQ(RecordLog::Instance().Matching(L"Manager Thread is started").size(), 1u);
}

// Batches as the program makes them, only smaller, so that a small tree gives many: while the scan
// is paused and its worker sleeps at the gate, nothing it found is held back and nothing more
// comes; across many pauses every file comes once.
TEST_F(EnumMgrTest, BatchesAcrossPausesBringEveryFileOnceAndNothingWhileThePauseHolds) {
  std::multiset<std::wstring> want;
  for (int i = 0; i < 1500; ++i) {
    const std::string rel = "dir" + std::to_string(i % 9) + "/f" + std::to_string(i) + (i % 2 ? ".doc" : ".jpg");
    c.File(rel);
    want.insert(Under(c.WideRoot(), platform::FromFsBytes(rel)));
  }
  drives.Add(c.WideRoot(), DriveType::Fixed, L"ext4");
  engine::ScanRoots roots = Roots();
  roots.batching.files = 100;
  ScanRun run(roots);
  const int sleepingBefore = platform::testing::SleepingThreads();
  int heldPauses = 0;
  std::size_t atSleep = 0;
  bool seenAsleep = false, movedWhileAsleep = false;
  run.onIdle = [&] {
    if (!scan::IsPaused()) {
      if (!scan::IsIdle()) {
        scan::ToggleResume();
        seenAsleep = false;
      }
      return;
    }
    if (platform::testing::SleepingThreads() <= sleepingBefore) return;  // not yet at the gate
    if (!seenAsleep) {
      // The worker sleeps in the paused scan: what it found before is here already.
      seenAsleep = true;
      atSleep = run.files.size();
      return;
    }
    movedWhileAsleep = movedWhileAsleep || run.files.size() != atSleep;
    ++heldPauses;
    scan::ToggleResume();
  };
  run.RunToEnd();
  EXPECT_GE(heldPauses, 1) << "the worker never slept in a pause";
  EXPECT_FALSE(movedWhileAsleep) << "a file arrived while the worker slept in a pause";
  EXPECT_FALSE(run.emptySend);
  EXPECT_FALSE(run.fileAfterFinish);
  EXPECT_EQ(PathsOf(run.files), want);
  EXPECT_EQ(run.files.size(), want.size()) << "no file twice";
  EXPECT_LT(run.sends, want.size()) << "files come many to a send";
}

}  // namespace
