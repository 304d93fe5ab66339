// NTFS images whose file table was damaged after they were made (records edited in the image,
// their update sequences redone so that they still pass a reader's checks), mounted through
// ntfs-3g and scanned by a drive worker as the program scans a drive. The mount's listing is what
// the user sees: every file a walk of the mount finds must be reported, or lie in a folder the
// scan counted as not read. Where the table and the mount disagree, the worker says so once and
// walks the drive instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "engine/EnumMgr.h"
#include "engine/ScanStatistics.h"
#include "platform/KnownFolders.h"
#include "tests/ntfs/Harness.h"
#include "tests/ntfs/ImageEditor.h"

namespace ntfs_test {
namespace {

const wchar_t kMismatch[] = L"File table does not match the volume: ";

// Answers NTFS for the one drive it is asked about.
class NtfsDriveList : public platform::IDriveList {
 public:
  std::vector<platform::Drive> Drives() override { return {}; }
  std::wstring FileSystemName(const platform::Drive&) override { return L"NTFS"; }
};

// What one worker's run over a mounted image showed.
struct ScanOutcome {
  std::set<std::string> reported;          // relative to the mount
  std::vector<std::string> mismatches;     // the messages of the mismatch records
  std::vector<std::string> notRead;        // folders recorded as not read, relative
  std::vector<std::uint32_t> mismatchLevels;
  std::vector<std::string> otherVolume;    // the records that the mounted volume is another one
  engine::ScanSummary summary;
};

ScanOutcome ScanWithWorker(const std::string& image, const std::string& mount) {
  LogCapture log;
  Collector collector;
  // The drive as the mount table gives it: the worker reads the table only from the volume that
  // is mounted there, which it checks against the mount's own facts.
  platform::Drive drive = platform::DriveForFolder(platform::FromFsBytes(mount));
  EXPECT_EQ(drive.source, image);
  EXPECT_EQ(drive.type, platform::DriveType::Fixed);
  NtfsDriveList list;
  engine::ScanRoots roots;
  roots.volumes = &list;
  roots.statistics = std::make_shared<engine::ScanStatistics>();
  const platform::FolderFacts facts = platform::SystemFolderFacts();
  engine::WorkingThread(drive, facts, roots, *roots.statistics);

  ScanOutcome out;
  const std::wstring prefix = drive.root + L"/";
  for (const Report& r : collector.reports) {
    EXPECT_EQ(r.record.Path.compare(0, prefix.size(), prefix), 0) << platform::ToUtf8(r.record.Path);
    const bool fresh = out.reported.insert(platform::ToFsBytes(r.record.Path.substr(prefix.size()))).second;
    EXPECT_TRUE(fresh) << "reported twice: " << platform::ToUtf8(r.record.Path);
  }
  const std::wstring notRead = L"Folder cannot be read: ";
  for (const LogRecord& r : log.Take()) {
    if (r.message.find(kMismatch) != std::wstring::npos) {
      out.mismatches.push_back(platform::ToUtf8(r.message));
      out.mismatchLevels.push_back(r.level);
    }
    if (r.message.find(L" is not the one mounted on ") != std::wstring::npos)
      out.otherVolume.push_back(platform::ToUtf8(r.message));
    const auto at = r.message.find(notRead);
    if (at != std::wstring::npos) {
      std::wstring folder = r.message.substr(at + notRead.size());
      folder = folder.substr(0, folder.rfind(L" ("));
      out.notRead.push_back(folder.size() > prefix.size() ? platform::ToFsBytes(folder.substr(prefix.size())) : "");
    }
  }
  out.summary = roots.statistics->Summary();
  return out;
}

// The regular files matching the fixture's patterns that a walk of the mount sees: listed in
// their directory (find) and a regular file when looked at without following links. A name whose
// record the driver cannot read is listed but cannot be looked at, as `ls -l` shows it; one whose
// record says it is a link is a link: neither is a file to report.
std::set<std::string> FindOnMount(const std::string& mount) {
  const Output found = Shell("(find " + Quote(mount) +
                             " -type f \\( -iname '*.jpg' -o -iname '*.doc' \\) -printf '%P\\n' 2>/dev/null)");
  std::set<std::string> out;
  std::istringstream lines(found.text);
  for (std::string line; std::getline(lines, line);) {
    std::error_code error;
    if (std::filesystem::symlink_status(std::filesystem::path(mount) / line, error).type() ==
        std::filesystem::file_type::regular)
      out.insert(line);
  }
  return out;
}

class Mounted {
 public:
  Mounted(const std::string& image, const std::string& at) : m_at(at) {
    Shell("mkdir -p " + Quote(at));
    const Output o = Shell("ntfs-3g -o ro " + Quote(image) + " " + Quote(at));
    ok = o.status == 0;
    error = o.text;
  }
  ~Mounted() {
    if (ok) Shell("fusermount -u " + Quote(m_at) + " || umount " + Quote(m_at));
  }
  bool ok = false;
  std::string error;

 private:
  std::string m_at;
};

// One base image for the suite: 1,200 matching files below Photos/Deep, a few beside them.
class DamagedTable : public ImageSuite<DamagedTable> {
 protected:
  static void SetUpTestSuite() {
    dir = new TempTree;
    base = (dir->root / "base.img").string();
    const std::string fill = (dir->root / "fill.sh").string();
    {
      std::ofstream script(fill);
      script << "set -e\n"
                "mkdir -p Photos/Deep/a Photos/Deep/b Photos/Deep/c Other\n"
                "for d in a b c; do for i in $(seq 1 400); do : > Photos/Deep/$d/p$i.jpg; done; done\n"
                "printf 1 > top.jpg; printf 12 > plain.txt; printf 123 > Other/note.doc\n"
                "printf 1234 > Photos/Deep/a/readme.txt\n"
                // A hidden system file of no byte: a regular file to the driver, not a pipe.
                ": > Other/hidden.doc\n"
                "python3 -c \"import os; os.setxattr('Other/hidden.doc', 'system.ntfs_attrib_be', "
                "(0x26).to_bytes(4, 'big'))\"\n";
    }
    Shell("chmod +x " + Quote(fill));
    MakeNtfsImage(base, (dir->root / "fill-mnt").string(), fill, skip, failure);
  }
  // A copy of the base image to damage.
  static std::string Copy(const std::string& name) {
    const std::string copy = (dir->root / name).string();
    EXPECT_EQ(Shell("cp --sparse=always " + Quote(base) + " " + Quote(copy)).status, 0);
    return copy;
  }
  static std::uint64_t Reference(const ImageEditor::Name& n) {
    return (n.record & 0xFFFFFFFFFFFFull) | (std::uint64_t{n.sequence} << 48);
  }
  static ImageEditor::Name One(ImageEditor& e, const std::u16string& name) {
    const auto found = e.Find(name);
    EXPECT_FALSE(found.empty());
    return found.empty() ? ImageEditor::Name{} : found.front();
  }

  static inline std::string base;
};

// The edits named in the fault reports: each hides every file below Deep (or the whole volume)
// from the table, while the mount still shows them all.
TEST_F(DamagedTable, WhereTheTableDisagreesTheDriveIsWalkedWithOneRecord) {
  struct Case {
    const char* name;
    std::function<void(ImageEditor&)> edit;
    const char* reason;  // part of the one record's message; null: no record, the table is used
  };
  const Case cases[] = {
      {"undamaged", [](ImageEditor&) {}, nullptr},
      {"the root's sequence number changed",
       [](ImageEditor& e) {
         std::vector<std::uint8_t> r;
         ASSERT_TRUE(e.ReadRecord(5, r));
         ImageEditor::Put<std::uint16_t>(&r[0x10], ImageEditor::Get<std::uint16_t>(&r[0x10]) + 1);
         e.WriteRecord(5, r);
       },
       "the root directory does not resolve"},
      // Deep, not Photos: a folder in the root that names another parent is already caught when
      // the worker checks that the mounted volume is the one it opened.
      {"a folder's parent is a file",
       [](ImageEditor& e) { e.SetParent(One(e, u"Deep").record, Reference(One(e, u"plain.txt"))); },
       "the parent of folder \"Deep\""},
      {"a parent chain that loops",
       [](ImageEditor& e) { e.SetParent(One(e, u"Deep").record, Reference(One(e, u"a"))); },
       "loops"},
      {"a folder's parent is a free record",
       [](ImageEditor& e) {
         // readme.txt matches no category: its record is freed, and Deep named as its child.
         const ImageEditor::Name freed = One(e, u"readme.txt");
         std::vector<std::uint8_t> r;
         ASSERT_TRUE(e.ReadRecord(freed.record, r));
         ImageEditor::Put<std::uint16_t>(&r[22], ImageEditor::Get<std::uint16_t>(&r[22]) & ~1u);
         e.WriteRecord(freed.record, r);
         e.SetParent(One(e, u"Deep").record, Reference(freed));
       },
       "the parent of folder \"Deep\""},
      {"a file's record names a base record that does not list it",
       [](ImageEditor& e) {
         // The device would take p7.jpg's record for an extension of another and skip it.
         const ImageEditor::Name file = One(e, u"p7.jpg");
         std::vector<std::uint8_t> r;
         ASSERT_TRUE(e.ReadRecord(file.record, r));
         ImageEditor::Put<std::uint64_t>(&r[32], Reference(One(e, u"p8.jpg")));
         e.WriteRecord(file.record, r);
       },
       "1 record of the table in use but damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = Copy("case.img");
    {
      ImageEditor editor(image);
      c.edit(editor);
    }
    const std::string mount = (dir->root / "case").string();
    Mounted m(image, mount);
    ASSERT_TRUE(m.ok) << m.error;
    const std::set<std::string> seen = FindOnMount(mount);
    ASSERT_EQ(seen.size(), 1203u) << "the mount shows every file, damage or not";

    const ScanOutcome scan = ScanWithWorker(image, mount);
    EXPECT_EQ(scan.reported, seen);
    EXPECT_EQ(scan.summary.unreadableFolders, 0u);
    // Each case must reach the table's own checks, not be turned away as another volume.
    EXPECT_TRUE(scan.otherVolume.empty()) << ::testing::PrintToString(scan.otherVolume);
    if (!c.reason) {
      EXPECT_TRUE(scan.mismatches.empty()) << ::testing::PrintToString(scan.mismatches);
      continue;
    }
    EXPECT_EQ(scan.mismatches.size(), 1u) << ::testing::PrintToString(scan.mismatches);
    if (scan.mismatches.size() != 1) continue;
    EXPECT_EQ(scan.mismatchLevels[0], qlog::kLevelError);
    EXPECT_NE(scan.mismatches[0].find(c.reason), std::string::npos) << scan.mismatches[0];
    EXPECT_EQ(scan.mismatches[0].rfind("; the drive is walked instead"),
              scan.mismatches[0].size() - std::strlen("; the drive is walked instead"));
    EXPECT_EQ(scan.mismatches[0].find(mount + " \u2014 File table does not match the volume: "), 0u)
        << scan.mismatches[0];
  }
}

// The byte ranges of a record that hold names: each $FILE_NAME's name with its length and
// namespace, and a directory's $INDEX_ROOT (the listing of a small directory, names and all).
std::vector<std::pair<std::size_t, std::size_t>> Names(const std::vector<std::uint8_t>& r) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t value : ImageEditor::FileNames(r)) out.emplace_back(value + 64, value + 66 + 2 * r[value + 64]);
  const std::size_t end = std::min<std::size_t>(ImageEditor::Get<std::uint32_t>(&r[24]), r.size());
  for (std::size_t at = ImageEditor::Get<std::uint16_t>(&r[20]); at + 16 <= end;) {
    const std::uint32_t type = ImageEditor::Get<std::uint32_t>(&r[at]);
    const std::uint32_t length = ImageEditor::Get<std::uint32_t>(&r[at + 4]);
    if (type == 0xFFFFFFFF || length < 16 || length > end - at) break;
    if (type == 0x90) out.emplace_back(at, at + length);
    at += length;
  }
  return out;
}

// Random damage: bytes of the table's records changed (half of them in directories' records,
// where the paths come from), update sequences redone. Whatever the table then says, each file
// the mount shows is reported or lies in a folder counted as not read. QUORVEX_NTFS_SEED replays
// one image; QUORVEX_NTFS_IMAGES sets how many images (30).
//
// The names are left alone. The mount lists a directory from the directory's own index; the
// table names a file from the file's record. Where the two names differ, only reading the index
// could tell, and the table walk does not read it: that damage is out of this test's reach.

TEST_F(DamagedTable, EveryFileTheMountShowsIsReportedOrCountedAsNotRead) {
  const char* given = std::getenv("QUORVEX_NTFS_SEED");
  std::vector<std::uint32_t> seeds;
  if (given) {
    seeds.push_back(static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)));
  } else {
    const char* images = std::getenv("QUORVEX_NTFS_IMAGES");
    const std::uint32_t count = images ? static_cast<std::uint32_t>(std::strtoul(images, nullptr, 10)) : 30;
    for (std::uint32_t i = 0; i < count; ++i) seeds.push_back(20261231u + i);
  }
  // The in-use records, and which of them are directories.
  std::vector<std::uint64_t> records, directories;
  {
    ImageEditor editor(base);
    std::vector<std::uint8_t> r;
    for (std::uint64_t n = 0; n < editor.RecordCount(); ++n) {
      if (n < 16 && n != 5) continue;  // the volume's own files: ntfs-3g would not mount it
      if (!editor.ReadRecord(n, r) || !(ImageEditor::Get<std::uint16_t>(&r[22]) & 1)) continue;
      records.push_back(n);
      if (ImageEditor::Get<std::uint16_t>(&r[22]) & 2) directories.push_back(n);
    }
  }
  ASSERT_GT(records.size(), 1200u);
  ASSERT_GE(directories.size(), 6u);

  for (const std::uint32_t seed : seeds) {
    std::ostringstream what;
    what << "seed " << seed << " (QUORVEX_NTFS_SEED=" << seed << " replays it):";
    std::mt19937 random(seed);
    const std::string image = Copy("random.img");
    {
      ImageEditor editor(image);
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const auto& from = random() % 2 ? directories : records;
        const std::uint64_t n = from[random() % from.size()];
        std::vector<std::uint8_t> r;
        if (!editor.ReadRecord(n, r)) continue;
        const std::size_t usa = ImageEditor::Get<std::uint16_t>(&r[4]);
        const std::size_t usaEnd = usa + 2 * ImageEditor::Get<std::uint16_t>(&r[6]);
        const std::size_t inUse = std::min<std::size_t>(ImageEditor::Get<std::uint32_t>(&r[24]), r.size());
        // Anywhere in the used part but the magic, the update sequence's own fields and the
        // names (see above).
        std::vector<std::pair<std::size_t, std::size_t>> spared{{0, 8}, {usa, usaEnd}};
        for (const auto& name : Names(r)) spared.push_back(name);
        std::size_t at = 0;
        do at = random() % inUse;
        while (std::any_of(spared.begin(), spared.end(), [at](const auto& range) {
          return at >= range.first && at < range.second;
        }));
        const auto flip = static_cast<std::uint8_t>(1 + random() % 255);
        what << " record " << n << " byte " << at << " ^= " << int(flip) << ";";
        r[at] ^= flip;
        editor.WriteRecord(n, r);
      }
    }
    SCOPED_TRACE(what.str());
    // QUORVEX_NTFS_KEEP=FILE keeps a copy of the damaged image to look at.
    if (const char* keep = std::getenv("QUORVEX_NTFS_KEEP"))
      Shell("cp --sparse=always " + Quote(image) + " " + Quote(keep));
    const std::string mount = (dir->root / "random").string();
    Mounted m(image, mount);
    if (!m.ok) continue;  // damage the driver refuses to mount shows the user nothing
    const std::set<std::string> seen = FindOnMount(mount);
    const ScanOutcome scan = ScanWithWorker(image, mount);
    std::vector<std::string> lost;
    for (const std::string& file : seen) {
      if (scan.reported.count(file)) continue;
      const bool counted = std::any_of(scan.notRead.begin(), scan.notRead.end(), [&](const std::string& folder) {
        return folder.empty() || file.compare(0, folder.size() + 1, folder + "/") == 0;
      });
      if (!counted) lost.push_back(file);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << seen.size()
                              << " files the mount shows are neither reported nor counted, e.g. "
                              << lost.front() << "; mismatch records: "
                              << ::testing::PrintToString(scan.mismatches) << "; reported "
                              << scan.reported.size() << ", folders not read: "
                              << ::testing::PrintToString(scan.notRead);
    EXPECT_LE(scan.mismatches.size(), 1u);
    EXPECT_EQ(scan.summary.unreadableFolders, scan.notRead.size());
  }
}

}  // namespace
}  // namespace ntfs_test
