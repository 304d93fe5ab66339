// CMftEnum on the test device: the journal's branches, every row of the failure table with its
// log records and result, the table walk over crafted buffers, and path resolution.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "fsenum/MftEnum.h"
#include "fsenum/testing/MftEnumProbe.h"
#include "platform/Event.h"
#include "platform/testing/EventProbe.h"
#include "platform/SystemError.h"
#include "tests/ntfs/FakeVolumeJournal.h"
#include "tests/ntfs/Harness.h"
#include "tests/support/WaitUntil.h"

namespace ntfs_test {
namespace {

using platform::MakeFileReference;

constexpr std::uint64_t kRoot = MakeFileReference(5, 5);
std::uint64_t Ref(std::uint64_t record, std::uint16_t sequence = 1) {
  return MakeFileReference(record, sequence);
}

const wchar_t kStarted[] = L"MFT enumeration is started";
const wchar_t kDeleting[] =
    L"The system is deleting a journal. We need to wait for it to finish before trying to query "
    L"it again.";
const wchar_t kNotActive[] =
    L"The journal is not active on the volume. We need to create it and then query for its "
    L"information again";
const wchar_t kOther[] =
    L"Some other error happened while querying the journal information. There is nothing we can "
    L"do from here";

// Exposes the resolution steps for the tests that look at them one by one.
class TestableMftEnum : public fsenum::CMftEnum {
 public:
  using CMftEnum::AddDirectory;
  using CMftEnum::BuildDirectoryPath;
  using CMftEnum::CMftEnum;
};

class MftEnumTest : public ::testing::Test {
 protected:
  MftEnumTest() : script(std::make_shared<Script>()), e("/dev/test-volume", FactoryFor(script)) {
    AddBuiltInCategories(e);
  }

  // The level and message of every record of the run, each with a location tag of our source.
  std::vector<std::pair<std::uint32_t, std::wstring>> Records() {
    std::vector<std::pair<std::uint32_t, std::wstring>> out;
    for (const LogRecord& r : log.Take()) {
      EXPECT_NE(r.location.find(L"[File: "), std::wstring::npos) << r.location;
      EXPECT_NE(r.location.find(L"MftEnum.cpp] [Line: "), std::wstring::npos) << r.location;
      out.emplace_back(r.level, r.message);
    }
    return out;
  }
  using Records_t = std::vector<std::pair<std::uint32_t, std::wstring>>;

  // A small volume: Docs (dir) with a.doc, b.txt; pic.jpg at the root.
  void SmallVolume() {
    tree.File("Docs/a.doc", 10);
    tree.File("Docs/b.txt", 20);
    tree.File("pic.jpg", 30);
    script->answers.push_back({0, BufferBuilder(100)
                                      .Dir(Ref(40), kRoot, u"Docs")
                                      .File(Ref(41), Ref(40), u"a.doc")
                                      .File(Ref(42), Ref(40), u"b.txt")
                                      .File(Ref(43), kRoot, u"pic.jpg")
                                      .bytes});
  }

  TempTree tree;
  LogCapture log;
  Collector collector;
  std::shared_ptr<Script> script;
  TestableMftEnum e;
};

TEST_F(MftEnumTest, EnumeratesAVolumeAndReportsItsMatchingFiles) {
  SmallVolume();
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(collector.Paths(),
            (std::vector<std::wstring>{tree.Path("Docs/a.doc"), tree.Path("pic.jpg")}));
  for (const Report& r : collector.reports) {
    if (r.record.Path == tree.Path("Docs/a.doc")) {
      EXPECT_EQ(r.category, L"Documents");
      EXPECT_EQ(r.record.Size, 10);
    } else {
      EXPECT_EQ(r.category, L"Images");
      EXPECT_EQ(r.record.Size, 30);
    }
    EXPECT_EQ(r.record.Modified.GetStatus(), scan::OleDateTime::valid);
  }
  EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted}}));
  EXPECT_EQ(script->opened, std::vector<std::string>{"/dev/test-volume"});
  EXPECT_EQ(e.OpenError(), 0u);
  // Open, query once, root, then requests until the end of the table; the volume stays open.
  EXPECT_EQ(script->trace, "OQREE");
  ASSERT_EQ(script->requests.size(), 2u);
  EXPECT_EQ(script->requests[0].StartFileReferenceNumber, 0u);
  EXPECT_EQ(script->requests[0].LowUsn, 0);
  EXPECT_EQ(script->requests[0].HighUsn, script->nextUsn);
  EXPECT_EQ(script->requests[1].StartFileReferenceNumber, 100u) << "from the buffer's first 8 bytes";
  EXPECT_EQ(script->requestSizes[0], 65544u);
}

TEST_F(MftEnumTest, EmptyRootTouchesNothing) {
  EXPECT_FALSE(e.EnumerateRoot(L""));
  EXPECT_TRUE(script->trace.empty());
  EXPECT_TRUE(Records().empty());
}

// The journal branches: waiting for a deletion, creating a journal, then the walk, in one call.
TEST_F(MftEnumTest, WaitsForADeletionCreatesTheJournalAndEnumerates) {
  SmallVolume();
  script->queryAnswers = {platform::kErrorJournalDeleteInProgress, platform::kErrorJournalNotActive,
                          0};
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(script->trace, "OQDQCQREE");
  ASSERT_EQ(script->deletes.size(), 1u);
  EXPECT_EQ(script->deletes[0].UsnJournalID, 0u);
  EXPECT_EQ(script->deletes[0].DeleteFlags, platform::kUsnDeleteFlagNotify);
  ASSERT_EQ(script->creates.size(), 1u);
  EXPECT_EQ(script->creates[0].MaximumSize, 8388608u);
  EXPECT_EQ(script->creates[0].AllocationDelta, 1048576u);
  EXPECT_EQ(collector.reports.size(), 2u);
  EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted},
                                  {qlog::kLevelDebug, kDeleting},
                                  {qlog::kLevelDebug, kNotActive}}));
}

// A volume where no journal can ever be created gives up after a bounded number of attempts, like
// an unexpected query error.
TEST_F(MftEnumTest, AJournalThatNeverComesEndsTheQuery) {
  SmallVolume();
  script->queryAnswers = {platform::kErrorJournalNotActive};
  EXPECT_FALSE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(script->creates.size(), static_cast<std::size_t>(fsenum::CMftEnum::kMaxJournalAttempts));
  EXPECT_TRUE(collector.reports.empty());
  const Records_t records = Records();
  ASSERT_EQ(records.size(), 1u + fsenum::CMftEnum::kMaxJournalAttempts + 2u);
  EXPECT_EQ(records[records.size() - 2], std::make_pair(qlog::kLevelError, std::wstring(kOther)));
  EXPECT_EQ(records.back(), std::make_pair(qlog::kLevelError,
                                           platform::SystemMessage(platform::kErrorJournalNotActive)));
  EXPECT_EQ(script->closed, 1);
}

// Every failure that ends the call: its records, its result, and that nothing is reported and
// the volume is closed.
TEST_F(MftEnumTest, FailureTable) {
  struct Case {
    const char* name;
    std::function<void(Script&, TempTree&, std::wstring& root)> set;
    bool result;
    std::function<Records_t(const std::wstring& root)> records;
    std::string trace;
  };
  const Case cases[] = {
      {"volume cannot be opened",
       [](Script& s, TempTree&, std::wstring&) { s.openError = EACCES; }, true,
       [](const std::wstring& root) {
         return Records_t{{qlog::kLevelDebug, kStarted},
                          {qlog::kLevelError, L"Cannot open volume " + root},
                          {qlog::kLevelError, platform::SystemMessage(EACCES)}};
       },
       "O"},
      {"other query error", [](Script& s, TempTree&, std::wstring&) { s.queryAnswers = {EIO}; },
       false,
       [](const std::wstring&) {
         return Records_t{{qlog::kLevelDebug, kStarted},
                          {qlog::kLevelError, kOther},
                          {qlog::kLevelError, platform::SystemMessage(EIO)}};
       },
       "OQX"},
      {"root directory cannot be opened",
       [](Script&, TempTree&, std::wstring& root) { root += L"/missing"; }, true,
       [](const std::wstring& root) {
         return Records_t{{qlog::kLevelDebug, kStarted},
                          {qlog::kLevelError, L"Cannot create file for drive " + root},
                          {qlog::kLevelError, platform::SystemMessage(ENOENT)}};
       },
       "OQX"},
      {"root is not a directory",
       [](Script&, TempTree& t, std::wstring& root) {
         t.File("plain");
         root += L"/plain";
       },
       true,
       [](const std::wstring& root) {
         return Records_t{{qlog::kLevelDebug, kStarted},
                          {qlog::kLevelError, L"Cannot create file for drive " + root},
                          {qlog::kLevelError, platform::SystemMessage(ENOTDIR)}};
       },
       "OQX"},
      {"root information cannot be read",
       [](Script& s, TempTree&, std::wstring&) { s.rootError = EIO; }, true,
       [](const std::wstring&) {
         return Records_t{{qlog::kLevelDebug, kStarted},
                          {qlog::kLevelError, L"Cannot get file information by handle"},
                          {qlog::kLevelError, platform::SystemMessage(EIO)}};
       },
       "OQRX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.File("pic.jpg");
    auto s = std::make_shared<Script>();
    s->answers.push_back({0, BufferBuilder(100).File(Ref(43), kRoot, u"pic.jpg").bytes});
    std::wstring root = t.Wide();
    c.set(*s, t, root);
    Collector reports;
    fsenum::CMftEnum mft("/dev/test-volume", FactoryFor(s));
    AddBuiltInCategories(mft);
    log.Take();
    EXPECT_EQ(mft.EnumerateRoot(root), c.result);
    EXPECT_EQ(Records(), c.records(root));
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_EQ(s->trace, c.trace) << "the volume is closed at once";
    EXPECT_EQ(mft.OpenError(), std::string(c.name) == "volume cannot be opened" ? EACCES : 0u);
  }
}

TEST_F(MftEnumTest, AFailedRequestMidTableKeepsWhatWasGathered) {
  tree.File("one.mp3", 3);
  tree.File("two.mp3", 4);
  script->answers.push_back({0, BufferBuilder(50).File(Ref(20), kRoot, u"one.mp3").bytes});
  script->answers.push_back({EIO, {}});
  script->answers.push_back({0, BufferBuilder(90).File(Ref(60), kRoot, u"two.mp3").bytes});
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(collector.Paths(), std::vector<std::wstring>{tree.Path("one.mp3")});
  EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted}})) << "no record for the failure";
  EXPECT_EQ(script->requests.size(), 2u);
}

TEST_F(MftEnumTest, AStopDuringTheWalkReportsNothingOfTheVolume) {
  tree.File("one.mp3");
  tree.File("two.mp3");
  script->answers.push_back({0, BufferBuilder(50).File(Ref(20), kRoot, u"one.mp3").bytes});
  EnumAnswer second{0, BufferBuilder(90).File(Ref(60), kRoot, u"two.mp3").bytes};
  second.before = [] { scan::ForceEvent.Set(); };
  script->answers.push_back(std::move(second));
  EXPECT_FALSE(e.EnumerateRoot(tree.Wide()));
  EXPECT_TRUE(collector.reports.empty()) << "one.mp3 was gathered but must not be reported";
  EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted}}));
  EXPECT_EQ(script->closed, 0) << "the volume stays open until the next clean-up";
}

TEST_F(MftEnumTest, AStopDuringResolutionKeepsOnlyWhatWasReported) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  TestableMftEnum oneByOne("/dev/test-volume", FactoryFor(script), fsenum::BatchSettings{1});
  AddBuiltInCategories(oneByOne);
  BufferBuilder b(50);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "song" + std::to_string(i) + ".mp3";
    tree.File(name);
    b.File(Ref(20 + i), kRoot, std::u16string(name.begin(), name.end()));
  }
  script->answers.push_back({0, b.bytes});
  collector.afterReport = [](std::size_t count) {
    if (count == 2) scan::ForceEvent.Set();
  };
  EXPECT_TRUE(oneByOne.EnumerateRoot(tree.Wide()));
  ASSERT_EQ(collector.reports.size(), 2u);
  EXPECT_EQ(collector.reports[0].record.Path, tree.Path("song0.mp3")) << "in the order of the table";
  EXPECT_EQ(collector.reports[1].record.Path, tree.Path("song1.mp3"));
}

TEST_F(MftEnumTest, TheDeviceHearsOfTheNextFilesAndAgainAfterAPause) {
  // Acts at one particular file: each file is its own send, as the window would see it.
  TestableMftEnum oneByOne("/dev/test-volume", FactoryFor(script), fsenum::BatchSettings{1});
  AddBuiltInCategories(oneByOne);
  // The device may read the files it is told of ahead; after a pause it must be told again, so
  // that no file is reported as it was before the pause.
  constexpr std::uint64_t kFiles = 150, kPauseAfter = 3;
  BufferBuilder b(kFiles + 10);
  for (std::uint64_t i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".doc";
    tree.File(name);
    b.File(Ref(20 + i), kRoot, std::u16string(name.begin(), name.end()));
  }
  script->answers.push_back({0, b.bytes});
  const int sleepingBefore = platform::testing::SleepingThreads();
  std::thread resumer;
  collector.afterReport = [&](std::size_t count) {
    if (count != kPauseAfter) return;
    scan::ResumeEvent.Reset();
    resumer = std::thread([sleepingBefore] {
      // Once the enumerator sleeps in the gate of the paused scan, resume it.
      test_support::WaitUntil([&] { return platform::testing::SleepingThreads() > sleepingBefore; });
      scan::ResumeEvent.Set();
    });
  };
  EXPECT_TRUE(oneByOne.EnumerateRoot(tree.Wide()));
  resumer.join();
  ASSERT_EQ(collector.reports.size(), kFiles);
  // (first file told of, how many)
  std::vector<std::pair<std::uint64_t, std::size_t>> told;
  for (const auto& call : script->expectedFacts) told.emplace_back(call.front() & 0xFFFFFFFFFFFFull, call.size());
  const std::uint64_t ahead = platform::kFileFactsAhead;
  const std::uint64_t afterPause = kPauseAfter + ahead;
  EXPECT_EQ(told, (std::vector<std::pair<std::uint64_t, std::size_t>>{
                      {20, ahead},
                      {20 + kPauseAfter, ahead},
                      {20 + afterPause, ahead},
                      {20 + afterPause + ahead, kFiles - afterPause - ahead}}));
}

// Resolution: how the index and the parent chains decide which files are reported.
TEST_F(MftEnumTest, ResolutionCases) {
  tree.File("Album.jpg/song.mp3");
  tree.File("Later/clip.avi", 7);
  tree.File("top.pdf");
  tree.File("Excluded/Deeper/secret.pdf");
  std::filesystem::create_directories(tree.root / "Gone");  // its file went after the walk
  tree.File("Links/a.png", 5);
  tree.File("Links/Sub/b.png", 5);
  tree.File("caf\xc3\xa9/\xf0\x9f\x98\x80.gif");
  std::filesystem::create_symlink("a.png", tree.root / "Links/sym.png");
  std::filesystem::create_directories(tree.root / "Dir.bmp");
  e.AddExclusion(tree.Path("Excluded"));
  script->answers.push_back(
      {0, BufferBuilder(100)
              // The root's own record, parent itself: refused, every chain still ends at the root.
              .Dir(kRoot, kRoot, u".")
              .Dir(kRoot, kRoot, u"not-the-root")
              // A directory named like a pattern is indexed, never matched.
              .Dir(Ref(20), kRoot, u"Album.jpg")
              .File(Ref(21), Ref(20), u"song.mp3")
              // A file whose directory record comes later in the table.
              .File(Ref(30), Ref(31), u"clip.avi")
              .Dir(Ref(31), kRoot, u"Later")
              // A directory whose chain does not reach the root, with no gathered file below
              // it: no path of it is ever built, so it disturbs nothing.
              .Dir(Ref(50), Ref(51), u"A")
              .Dir(Ref(51), Ref(50), u"Loop")
              .File(Ref(52), Ref(50), u"x.txt")
              .File(Ref(53), kRoot, u"top.pdf")
              .Dir(Ref(60), kRoot, u"Excluded")
              .Dir(Ref(61), Ref(60), u"Deeper")
              .File(Ref(62), Ref(61), u"secret.pdf")
              .Dir(Ref(70), kRoot, u"Gone")
              .File(Ref(71), Ref(70), u"deleted.doc")
              // A hard link: one file, two names, two reports.
              .Dir(Ref(80), kRoot, u"Links")
              .Dir(Ref(81), Ref(80), u"Sub")
              .File(Ref(82), Ref(80), u"a.png")
              .File(Ref(82), Ref(81), u"b.png")
              // A symbolic link is dropped when its attributes are read.
              .File(Ref(83), Ref(80), u"sym.png")
              // Names beyond the basic plane, as UTF-16 surrogate pairs.
              .Dir(Ref(90), kRoot, u"caf\u00e9")
              .File(Ref(91), Ref(90), u"\U0001F600.gif")
              // A file record whose path is a directory on the volume now.
              .File(Ref(92), kRoot, u"Dir.bmp")
              .bytes});
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(e.TableMismatch(), L"");
  EXPECT_EQ(collector.Paths(), (std::vector<std::wstring>{
                                   tree.Path("Album.jpg/song.mp3"),
                                   tree.Path("Later/clip.avi"),
                                   tree.Path("Links/Sub/b.png"),
                                   tree.Path("Links/a.png"),
                                   tree.Path("caf\xc3\xa9/\xf0\x9f\x98\x80.gif"),
                                   tree.Path("top.pdf"),
                               }));
  std::wstring path;
  EXPECT_TRUE(e.BuildDirectoryPath(kRoot, path));
  EXPECT_EQ(path, tree.Wide());
  EXPECT_TRUE(e.BuildDirectoryPath(Ref(61), path));
  EXPECT_EQ(path, tree.Path("Excluded/Deeper")) << "the excluded folder stays in the index";
  EXPECT_FALSE(e.BuildDirectoryPath(Ref(50), path)) << "a loop ends";
  EXPECT_FALSE(e.BuildDirectoryPath(Ref(99), path));
  EXPECT_EQ(fsenum::MftEnumProbe(e).DirectoryCount(), 11u) << "root, Album.jpg, Later, A, Loop, Excluded, Deeper, Gone, "
                                        "Links, Sub, café";
}

TEST_F(MftEnumTest, DirectoryPathsUnderTheFileSystemRoot) {
  auto s = std::make_shared<Script>();
  TestableMftEnum mft("/dev/x", FactoryFor(s));
  // The index as the walk leaves it for a volume mounted at "/".
  ASSERT_TRUE(mft.AddDirectory(kRoot, "", 0));
  ASSERT_TRUE(mft.AddDirectory(Ref(20), "home", kRoot));
  ASSERT_TRUE(mft.AddDirectory(Ref(21), "ann", Ref(20)));
  EXPECT_FALSE(mft.AddDirectory(Ref(21), "other", kRoot)) << "the first entry wins";
  std::wstring path;
  EXPECT_TRUE(mft.BuildDirectoryPath(Ref(21), path));
  EXPECT_EQ(path, L"/home/ann");
  EXPECT_TRUE(mft.BuildDirectoryPath(kRoot, path));
  EXPECT_EQ(path, L"/");
  EXPECT_FALSE(mft.BuildDirectoryPath(Ref(22), path));
  EXPECT_TRUE(path.empty());
}

// Buffers that do not hold what they claim end the walk at the damage: what came before is kept
// and nothing past the returned bytes is read (the address sanitizer watches this test).
TEST_F(MftEnumTest, DamagedBuffersEndTheWalk) {
  namespace usn = platform::usn;
  struct Case {
    const char* name;
    std::function<void(BufferBuilder&, std::size_t damaged, std::size_t& returned)> damage;
  };
  const Case cases[] = {
      {"record length 0",
       [](BufferBuilder& b, std::size_t at, std::size_t&) { b.Store<std::uint32_t>(at, 0); }},
      {"record length below the fixed part",
       [](BufferBuilder& b, std::size_t at, std::size_t&) { b.Store<std::uint32_t>(at, 56); }},
      {"record length past the returned bytes",
       [](BufferBuilder& b, std::size_t at, std::size_t&) { b.Store<std::uint32_t>(at, 4096); }},
      {"record length not a multiple of 8",
       [](BufferBuilder& b, std::size_t at, std::size_t&) { b.Store<std::uint32_t>(at, 73); }},
      {"name past the record",
       [](BufferBuilder& b, std::size_t at, std::size_t&) {
         b.Store<std::uint16_t>(at + usn::kFileNameLength, 200);
       }},
      {"name offset inside the fixed part",
       [](BufferBuilder& b, std::size_t at, std::size_t&) {
         b.Store<std::uint16_t>(at + usn::kFileNameOffset, 8);
       }},
      {"name offset past the record",
       [](BufferBuilder& b, std::size_t at, std::size_t&) {
         b.Store<std::uint16_t>(at + usn::kFileNameOffset, 0xFFFF);
       }},
      {"odd name length",
       [](BufferBuilder& b, std::size_t at, std::size_t&) {
         b.Store<std::uint16_t>(at + usn::kFileNameLength, 5);
       }},
      {"record cut by the returned count",
       [](BufferBuilder&, std::size_t at, std::size_t& returned) { returned = at + 30; }},
      {"returned count beyond the buffer",
       [](BufferBuilder&, std::size_t, std::size_t& returned) { returned = 70000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.File("good.mp3");
    t.File("bad.mp3");
    t.File("later.mp3");
    auto s = std::make_shared<Script>();
    BufferBuilder b(100);
    b.File(Ref(20), kRoot, u"good.mp3");
    const std::size_t damaged = b.End();
    b.File(Ref(21), kRoot, u"bad.mp3").File(Ref(22), kRoot, u"later.mp3");
    std::size_t returned = b.bytes.size();
    c.damage(b, damaged, returned);
    s->answers.push_back({0, b.bytes, returned});
    s->answers.push_back({0, BufferBuilder(200).File(Ref(22), kRoot, u"later.mp3").bytes});
    Collector reports;
    fsenum::CMftEnum mft("/dev/x", FactoryFor(s));
    AddBuiltInCategories(mft);
    log.Take();
    EXPECT_TRUE(mft.EnumerateRoot(t.Wide()));
    const bool keepsGood = std::string(c.name) != "returned count beyond the buffer";
    std::vector<std::wstring> expected;
    if (keepsGood) expected.push_back(t.Path("good.mp3"));
    EXPECT_EQ(reports.Paths(), expected);
    EXPECT_EQ(s->requests.size(), 1u) << "the walk ends at the damaged buffer";
    EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted}}));
  }
}

// Answers that would keep the walk going forever or lead a path out of the volume.
TEST_F(MftEnumTest, HostileAnswers) {
  tree.File("ok.mp3");
  tree.File("x.mp3");
  // The same start number again: the walk would never end.
  script->answers.push_back({0, BufferBuilder(0).File(Ref(20), kRoot, u"ok.mp3").bytes});
  for (int i = 0; i < 3; ++i)
    script->answers.push_back({0, BufferBuilder(0).File(Ref(21), kRoot, u"x.mp3").bytes});
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(script->requests.size(), 1u);
  EXPECT_EQ(collector.Paths(), std::vector<std::wstring>{tree.Path("ok.mp3")});

  // Names that are no single path component never make it into a path.
  TempTree outer;
  outer.File("escape.mp3");
  outer.File("vol/in.mp3");
  auto s = std::make_shared<Script>();
  s->answers.push_back({0, BufferBuilder(100)
                               .File(Ref(22), kRoot, u"../escape.mp3")
                               .File(Ref(23), kRoot, std::u16string(u"in.mp3\0x", 8))
                               .File(Ref(26), kRoot, u"")
                               .File(Ref(27), kRoot, u"in.mp3")
                               .bytes});
  Collector reports;
  fsenum::CMftEnum mft("/dev/x", FactoryFor(s));
  AddBuiltInCategories(mft);
  EXPECT_TRUE(mft.EnumerateRoot(platform::FromFsBytes((outer.root / "vol").string())));
  EXPECT_EQ(reports.Paths(),
            std::vector<std::wstring>{platform::FromFsBytes((outer.root / "vol/in.mp3").string())});

  // A directory named ".." or "." is left out of the index, so what lies below it has no path:
  // the table does not match the volume, and nothing of it is reported (the walk reads the mount).
  for (const char16_t* name : {u"..", u"."}) {
    auto d = std::make_shared<Script>();
    d->answers.push_back({0, BufferBuilder(100)
                                 .Dir(Ref(20), kRoot, name)
                                 .File(Ref(21), Ref(20), u"escape.mp3")
                                 .File(Ref(27), kRoot, u"in.mp3")
                                 .bytes});
    Collector none;
    fsenum::CMftEnum dots("/dev/x", FactoryFor(d));
    AddBuiltInCategories(dots);
    EXPECT_TRUE(dots.EnumerateRoot(platform::FromFsBytes((outer.root / "vol").string())));
    EXPECT_TRUE(none.reports.empty());
    EXPECT_NE(dots.TableMismatch(), L"");
  }
}

// A gathered file whose path does not resolve means the table does not match the volume: nothing
// of it is reported (the drive is walked instead, which reports each file once), the reason is
// told, and no record is written here (the worker writes the one record).
TEST_F(MftEnumTest, AChainThatDoesNotReachTheRootMeansTheTableDoesNotMatch) {
  struct Case {
    const char* name;
    std::function<void(BufferBuilder&)> table;
    std::wstring reason;
  };
  const Case cases[] = {
      {"a file whose folder is no directory of the table",
       [](BufferBuilder& b) { b.File(Ref(40), Ref(99), u"lost.doc"); },
       L"the folder of \"lost.doc\" (record 99, sequence number 1) is no folder of the table"},
      {"a folder whose parent is a file",
       [](BufferBuilder& b) {
         b.File(Ref(30), kRoot, u"plain.txt").Dir(Ref(31), Ref(30), u"Sub").File(Ref(32), Ref(31), u"x.doc");
       },
       L"the parent of folder \"Sub\" (record 30, sequence number 1) is no folder of the table"},
      {"a folder whose parent's record has another sequence number now",
       [](BufferBuilder& b) {
         b.Dir(Ref(30, 2), kRoot, u"Old").Dir(Ref(31), Ref(30, 1), u"Sub").File(Ref(32), Ref(31), u"x.doc");
       },
       L"the parent of folder \"Sub\" (record 30, sequence number 1) is no folder of the table"},
      {"a loop in the parent chain",
       [](BufferBuilder& b) {
         b.Dir(Ref(50), Ref(51), u"A").Dir(Ref(51), Ref(52), u"B").Dir(Ref(52), Ref(50), u"C")
             .File(Ref(53), Ref(50), u"x.doc");
       },
       L"the parent chain of folder \"A\" loops"},
      {"a folder that is its own parent",
       [](BufferBuilder& b) { b.Dir(Ref(50), Ref(50), u"Self").File(Ref(53), Ref(50), u"x.doc"); },
       L"the parent chain of folder \"Self\" loops"},
      {"the root's record with another sequence number than its folders name",
       [](BufferBuilder& b) {
         b.Dir(Ref(30), MakeFileReference(5, 4), u"Docs").File(Ref(31), Ref(30), u"x.doc");
       },
       L"the root directory does not resolve (record 5, sequence number 5, named as record 5, "
       L"sequence number 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    t.File("good.doc");
    auto s = std::make_shared<Script>();
    BufferBuilder b(100);
    b.File(Ref(20), kRoot, u"good.doc");
    c.table(b);
    s->answers.push_back({0, b.bytes});
    Collector reports;
    TestableMftEnum mft("/dev/x", FactoryFor(s));
    AddBuiltInCategories(mft);
    log.Take();
    EXPECT_TRUE(mft.EnumerateRoot(t.Wide()));
    EXPECT_EQ(mft.TableMismatch(), c.reason);
    EXPECT_EQ(mft.OpenError(), 0u);
    EXPECT_TRUE(reports.reports.empty()) << "not even good.doc: the walk will report it";
    EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted}}));
    EXPECT_EQ(s->closed, 1) << "the device and the tables are given back before the walk";
    EXPECT_EQ(fsenum::MftEnumProbe(mft).DirectoryCount(), 0u);

    // The next run on the same object starts without the reason.
    s->answers.push_back({0, BufferBuilder(100).File(Ref(20), kRoot, u"good.doc").bytes});
    EXPECT_TRUE(mft.EnumerateRoot(t.Wide()));
    EXPECT_EQ(mft.TableMismatch(), L"");
    EXPECT_EQ(reports.Paths(), std::vector<std::wstring>{t.Path("good.doc")});
  }

  // Records the device had to leave out as damaged may be files the mount shows.
  for (const std::uint64_t damaged : {1u, 3u}) {
    TempTree t;
    t.File("good.doc");
    auto s = std::make_shared<Script>();
    s->damagedRecords = damaged;
    s->answers.push_back({0, BufferBuilder(100).File(Ref(20), kRoot, u"good.doc").bytes});
    Collector reports;
    fsenum::CMftEnum mft("/dev/x", FactoryFor(s));
    AddBuiltInCategories(mft);
    EXPECT_TRUE(mft.EnumerateRoot(t.Wide()));
    EXPECT_EQ(mft.TableMismatch(), damaged == 1 ? L"1 record of the table in use but damaged"
                                                : L"3 records of the table in use but damaged");
    EXPECT_TRUE(reports.reports.empty());
  }
  // A root whose record cannot be read: the usual records, and the walk is asked for.
  {
    TempTree t;
    auto s = std::make_shared<Script>();
    s->rootError = EIO;
    fsenum::CMftEnum mft("/dev/x", FactoryFor(s));
    EXPECT_TRUE(mft.EnumerateRoot(t.Wide()));
    EXPECT_EQ(mft.TableMismatch(), L"the root directory's record cannot be read (" +
                                       platform::SystemMessage(EIO) + L")");
  }
  // A stop during the table walk is no mismatch.
  {
    TempTree t;
    auto s = std::make_shared<Script>();
    EnumAnswer a{0, BufferBuilder(100).File(Ref(40), Ref(99), u"lost.doc").bytes};
    a.before = [] { scan::ForceEvent.Set(); };
    s->answers.push_back(std::move(a));
    Collector reports;
    fsenum::CMftEnum mft("/dev/x", FactoryFor(s));
    AddBuiltInCategories(mft);
    EXPECT_FALSE(mft.EnumerateRoot(t.Wide()));
    EXPECT_EQ(mft.TableMismatch(), L"");
  }
}

// A directory record whose parent number is 0 claims to hang from nothing: only the root's own
// entry ends a chain, so its files are not reported. Were the chain to end there, the path
// "Documents/secret.pdf" would be relative and read from the process's current folder.
TEST_F(MftEnumTest, AChainEndsOnlyAtTheRootEntry) {
  TempTree elsewhere;  // the process's current folder during the run
  elsewhere.File("Documents/secret.pdf");
  tree.File("Documents/mine.pdf");
  script->answers.push_back({0, BufferBuilder(100)
                                    .Dir(Ref(30), 0, u"Documents")
                                    .File(Ref(31), Ref(30), u"secret.pdf")
                                    .Dir(Ref(40), kRoot, u"Documents")
                                    .File(Ref(41), Ref(40), u"mine.pdf")
                                    .bytes});
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.root);
  const bool result = e.EnumerateRoot(tree.Wide());
  std::filesystem::current_path(saved);
  EXPECT_TRUE(result);
  // Nothing from the table at all: the drive is walked instead, and the walk reads the volume.
  EXPECT_TRUE(collector.reports.empty());
  EXPECT_EQ(e.TableMismatch(),
            L"the parent of folder \"Documents\" (record 0, sequence number 0) is no folder of the table");
  // The index alone: such a chain builds no path.
  TestableMftEnum index("/dev/x", FactoryFor(std::make_shared<Script>()));
  ASSERT_TRUE(index.AddDirectory(kRoot, platform::ToFsBytes(tree.Wide()), 0));
  ASSERT_TRUE(index.AddDirectory(Ref(30), "Documents", 0));
  std::wstring path;
  EXPECT_FALSE(index.BuildDirectoryPath(Ref(30), path));
  EXPECT_TRUE(path.empty()) << platform::ToFsBytes(path);
}

// A failure that is no system error (here: memory exhausted while the table is read) ends this
// volume alone, with an error record; nothing of it is reported and nothing leaves the call.
TEST_F(MftEnumTest, AnyOtherFailureEndsTheVolumeQuietlyForTheCaller) {
  SmallVolume();
  EnumAnswer failing{0, BufferBuilder(200).File(Ref(50), kRoot, u"pic.jpg").bytes};
  failing.before = [] { throw std::bad_alloc(); };
  script->answers.push_back(std::move(failing));
  bool result = true;
  EXPECT_NO_THROW(result = e.EnumerateRoot(tree.Wide()));
  EXPECT_FALSE(result);
  EXPECT_TRUE(collector.reports.empty());
  const Records_t records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].first, qlog::kLevelError);
  EXPECT_NE(records[1].second.find(L"MFT enumeration failed"), std::wstring::npos);
  EXPECT_EQ(script->closed, 1) << "the volume is closed and the memory given back";
  EXPECT_EQ(fsenum::MftEnumProbe(e).DirectoryCount(), 0u);
}

// A system error thrown while the table is read keeps the journal query's result and is told by
// the system's text; an exception of no standard type fails the volume with the bare failure text.
TEST_F(MftEnumTest, AFailureWhileTheTableIsReadIsToldByItsKind) {
  const struct {
    const char* name;
    std::function<void()> fail;
    bool result;
    std::wstring record;
  } cases[] = {
      {"system error", [] { throw platform::SystemError{EIO}; }, true, platform::SystemMessage(EIO)},
      {"no standard type", [] { throw 7; }, false, L"MFT enumeration failed"},
  };
  tree.File("pic.jpg");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto s = std::make_shared<Script>();
    EnumAnswer failing{0, BufferBuilder(100).File(Ref(43), kRoot, u"pic.jpg").bytes};
    failing.before = k.fail;
    s->answers.push_back(std::move(failing));
    Collector reports;
    fsenum::CMftEnum mft("/dev/test-volume", FactoryFor(s));
    AddBuiltInCategories(mft);
    log.Take();
    bool result = !k.result;
    EXPECT_NO_THROW(result = mft.EnumerateRoot(tree.Wide()));
    EXPECT_EQ(result, k.result);
    EXPECT_EQ(Records(), (Records_t{{qlog::kLevelDebug, kStarted}, {qlog::kLevelError, k.record}}));
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_EQ(s->closed, 1) << "the volume is closed and the memory given back";
  }
}

TEST_F(MftEnumTest, AWalkOverManyRequestsAndARunAgainStartsClean) {
  BufferBuilder first(1000), second(2000);
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".wav" : ".dat");
    if (i % 3 == 0) tree.File("Many/" + name);
    (i < 150 ? first : second).File(Ref(100 + i), Ref(40), std::u16string(name.begin(), name.end()));
  }
  first.Dir(Ref(40), kRoot, u"Many");
  script->answers.push_back({0, first.bytes});
  script->answers.push_back({0, second.bytes});
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(collector.reports.size(), 100u);
  EXPECT_EQ(fsenum::MftEnumProbe(e).GatheredFileCount(), 100u) << "only matching files are kept";
  ASSERT_EQ(script->requests.size(), 3u);
  EXPECT_EQ(script->requests[2].StartFileReferenceNumber, 2000u);

  // A second run on the same object forgets the first one's table.
  collector.reports.clear();
  script->answers.push_back({0, BufferBuilder(5).File(Ref(100), kRoot, u"f0.wav").bytes});
  tree.File("f0.wav");
  EXPECT_TRUE(e.EnumerateRoot(tree.Wide()));
  EXPECT_EQ(collector.Paths(), std::vector<std::wstring>{tree.Path("f0.wav")});
  EXPECT_EQ(fsenum::MftEnumProbe(e).DirectoryCount(), 1u);
  EXPECT_EQ(script->closed, 1) << "the first run's volume was closed by the second";
}

}  // namespace
}  // namespace ntfs_test
