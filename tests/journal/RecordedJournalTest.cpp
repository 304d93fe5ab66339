// The NTFS enumerator over a file table recorded from a real NTFS image (RecordedJournal.h): on
// every system it must find each file the image's mount showed, under its folder and with its
// size, in the requests the device expects.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fsenum/MftEnum.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tests/fsenum/TreeFixture.h"
#include "tests/journal/RecordedJournal.h"

namespace {

using journal_test::Recording;
using journal_test::ReplayLog;
using journal_test::ReplayVolumeJournal;
using treetest::Reports;

// The root stands for the volume's mount point (a real folder: the enumerator checks it is one);
// nothing below it is read, every answer comes from the recording.
class RecordedJournalTest : public treetest::TreeFixture {
 protected:
  static void SetUpTestSuite() { recording = new Recording(journal_test::LoadRecording()); }
  static void TearDownTestSuite() {
    delete recording;
    recording = nullptr;
  }

  fsenum::CMftEnum Enumerator() {
    return fsenum::CMftEnum("recorded", [this](const std::string&, std::uint32_t& error) {
      error = 0;
      return std::make_unique<ReplayVolumeJournal>(*recording, replay);
    });
  }
  // The full path of `relative` (spelled with "/") below the root, as the enumerator reports it.
  std::wstring Full(const std::string& relative) const { return platform::FromFsBytes(Abs(relative)); }

  static inline Recording* recording = nullptr;
  ReplayLog replay;
};

TEST_F(RecordedJournalTest, TheRecordingIsWhole) {
  ASSERT_GE(recording->answers.size(), 2u) << "the tree is meant to need several requests";
  EXPECT_NE(recording->root, 0u);
  EXPECT_GT(recording->files.size(), 800u);
  std::size_t notRegular = 0;
  for (const auto& [reference, facts] : recording->facts) notRegular += !facts;
  EXPECT_EQ(notRegular, 3u) << "the two symbolic links and the pipe";
}

// Every file the mount showed, once, with the size it showed; nothing else (no folder, link,
// pipe or metadata file of the volume); the requests follow the device's start numbers to the end.
TEST_F(RecordedJournalTest, EveryFileOfTheTableIsFoundWithItsSize) {
  fsenum::CMftEnum e = Enumerator();
  e.AddCategory(L"All", L"*");
  e.SetMountTable({});
  const Reports got = Walk(e);

  Reports expected;
  std::map<std::wstring, std::int64_t> sizes;
  for (const auto& [relative, size] : recording->files) {
    expected.push_back("All:" + relative);
    sizes[Full(relative)] = size;
  }
  EXPECT_TRUE(treetest::SamePaths(expected, got));
  for (const scan::FileProperty& r : records) {
    const auto it = sizes.find(r.Path);
    if (it != sizes.end()) {
      EXPECT_EQ(r.Size, it->second) << platform::ToFsBytes(r.Path);
    }
  }

  EXPECT_EQ(replay.answered, recording->answers.size());
  EXPECT_TRUE(replay.unexpected.empty()) << "a request started where the device never pointed";
  EXPECT_TRUE(replay.unknownFacts.empty()) << "facts asked of a record that names no file";
  ASSERT_FALSE(replay.starts.empty());
  EXPECT_EQ(replay.starts.front(), 0u);
  EXPECT_EQ(replay.starts.size(), recording->answers.size() + 1) << "one request past the end, no more";
}

// What a scan sees of the same table, checked by hand: names outside ASCII and the BMP, folders,
// sizes written and sparse, hard links, a file made again, a folder named like a pattern, an
// excluded folder (matched without regard to case), names spilled out of their file's record, and
// the categories.
TEST_F(RecordedJournalTest, TheScanSeesTheVolumesFilesInTheirFolders) {
  fsenum::CMftEnum e = Enumerator();
  AddBuiltInCategories(e);
  e.AddExclusion(Full("excluded"));
  e.SetMountTable({});
  const Reports got = Walk(e);

  struct Want {
    const char* report;  // category and path
    const char* folder;
    const char* name;
    std::int64_t size;
  };
  const Want wanted[] = {
      {"Documents:Docs/Work/2024/report.docx", "Docs/Work/2024", "report.docx", 6},
      {"Documents:Docs/Work/budget.xlsx", "Docs/Work", "budget.xlsx", 14},
      {"Images:top.jpg", "", "top.jpg", 3},
      {"Images:Fotos/\xC3\x89t\xC3\xA9/plage.jpg", "Fotos/\xC3\x89t\xC3\xA9", "plage.jpg", 12},
      {"Images:Fotos/\xF0\x9F\x98\x80 party.png", "Fotos", "\xF0\x9F\x98\x80 party.png", 5},
      {"Music:\xE9\x9F\xB3\xE6\xA5\xBD/\xE6\x9B\xB2.mp3", "\xE9\x9F\xB3\xE6\xA5\xBD", "\xE6\x9B\xB2.mp3", 6},
      {"Images:Case/Photo.JPG", "Case", "Photo.JPG", 5},
      {"Images:Case/photo.jpg", "Case", "photo.jpg", 6},
      {"Video:Recreated/clip.mp4", "Recreated", "clip.mp4", 14},
      {"Music:Album.jpg/song.mp3", "Album.jpg", "song.mp3", 4},
      {"Images:Links/a.png", "Links", "a.png", 14},
      {"Images:Links/Sub/a-link.png", "Links/Sub", "a-link.png", 14},
      {"Images:Links/another.gif", "Links", "another.gif", 14},
      {"Video:Video/movie.mkv", "Video", "movie.mkv", 100000},
      {"Video:Video/sparse.mp4", "Video", "sparse.mp4", 5000000},
      {"Images:Links/Spill/base.bmp", "Links/Spill", "base.bmp", 7},
  };
  std::map<std::string, const scan::FileProperty*> byReport;
  for (std::size_t i = 0; i < got.size(); ++i) byReport[got[i]] = &records[i];
  for (const Want& w : wanted) {
    SCOPED_TRACE(w.report);
    const auto it = byReport.find(w.report);
    ASSERT_NE(it, byReport.end()) << "not found";
    // The folder's text ends with the separator.
    const std::string relativeFolder = w.folder;
    const std::wstring folder =
        (relativeFolder.empty() ? platform::FromFsBytes(root) : Full(relativeFolder)) + platform::kPathSeparator;
    EXPECT_EQ(it->second->GetFolder(), folder);
    EXPECT_EQ(it->second->GetName(), platform::FromFsBytes(w.name));
    EXPECT_EQ(it->second->Size, w.size);
  }

  std::multiset<std::string> seen(got.begin(), got.end());
  for (const char* never : {"Documents:Docs/notes.txt", "Images:Links/sym.jpg", "Music:Links/pipe.mp3",
                            "Video:Links/movie.avi", "Documents:Excluded/secret.pdf",
                            "Documents:Excluded/Deeper/more.pdf"})
    EXPECT_EQ(seen.count(never), 0u) << never;
  for (const std::string& r : got) EXPECT_EQ(seen.count(r), 1u) << "reported twice: " << r;
  // A file with so many names that they spill out of its record: each long name is a file.
  const std::string longName(180, 'n');
  std::size_t spilled = 0;
  for (int i = 1; i <= 12; ++i) {
    const auto it = byReport.find("Images:Links/Spill/" + longName + "-" + std::to_string(i) + ".bmp");
    if (it == byReport.end()) continue;
    ++spilled;
    EXPECT_EQ(it->second->Size, 7) << i;
  }
  EXPECT_EQ(spilled, 12u);
  std::size_t wavs = 0;
  for (const std::string& r : got) wavs += r.starts_with("Music:Many/file-") && r.ends_with(".wav");
  EXPECT_EQ(wavs, 400u);
  EXPECT_EQ(got.size(), std::size(wanted) + 12u + 400u) << "nothing else matches a category";
}

}  // namespace
