/*
 * Checks the scan tool's output functions against small hand-made results: the text table, the
 * JSON document, the account of what was not scanned, and the list files on disk. Output turns
 * literal records into a ScanOutput. The formatting tests share one constant Sample, while the
 * tests that write lists build their own results and work in a ListFiles folder removed before and
 * after each test. Expected texts are compared byte for byte, including line ends and UTF-8.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Text.h"
#include "tests/support/HostFiles.h"
#include "tools/quorvex-scan/Report.h"

namespace {

using output::ScanOutput;

// What a scan found: (category, path, size) one by one, through the output both front ends use.
struct Found {
  const wchar_t* category;
  const wchar_t* path;
  // May be left out where only paths matter, as in the list tests, and then counts as zero bytes.
  std::int64_t size = 0;
};
std::unique_ptr<ScanOutput> Output(std::initializer_list<Found> files) {
  auto out = std::make_unique<ScanOutput>(output::ScanResults::Options{.records = true, .folderFigures = true});
  for (const Found& f : files) {
    scan::FileProperty record;
    record.Path = f.path;
    record.Size = f.size;
    out->Results().Add(f.category, record);
  }
  return out;
}

// Two documents of 1,536 bytes in all, an image of 1,023 and a video of 5,000,000,000.
const ScanOutput& Sample() {
  // Built on the first call and kept for the whole process; the tests can share it because they
  // only get a const reference.
  static const auto sample = Output({{L"Documents", L"/d/a.doc", 1000}, {L"Documents", L"/d/b.doc", 536},
                                     {L"Images", L"/i/p.png", 1023}, {L"Video", L"/v/big.mkv", 5000000000}});
  return *sample;
}

TEST(Report, TextTableHasEveryCategoryAndTheTotal) {
  // Units step by 1024: 1536 / 1024 gives 1.50 KB, while 1023 is one short of a KB and stays in
  // bytes. The total is 5,000,002,559 bytes; divided by 1024 three times that is about 4.657, so
  // it reads 4.66 GB just like Video alone. Music keeps its row although no record names it.
  EXPECT_EQ(quorvex_scan::FormatText(Sample(), false),
            "Documents           2  1.50 KB\n"
            "Images              1  1023 B\n"
            "Music               0  0 B\n"
            "Video               1  4.66 GB\n"
            "Total               4  4.66 GB\n");
  EXPECT_TRUE(quorvex_scan::FormatText(ScanOutput{}, true).ends_with("stopped before its end.\n"));
}

TEST(Report, JsonCarriesCountsBytesAndSizeTexts) {
  auto doc = nlohmann::json::parse(quorvex_scan::FormatJson(Sample(), true));
  EXPECT_EQ(doc["stopped"], true);
  ASSERT_EQ(doc["categories"].size(), 4u);
  const char* names[] = {"Documents", "Images", "Music", "Video"};
  const char* sizes[] = {"1.50 KB", "1023 B", "0 B", "4.66 GB"};
  const std::int64_t bytes[] = {1536, 1023, 0, 5000000000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(doc["categories"][i]["name"], names[i]);
    EXPECT_EQ(doc["categories"][i]["bytes"], bytes[i]);
    EXPECT_EQ(doc["categories"][i]["size"], sizes[i]);
  }
  EXPECT_EQ(doc["categories"][0]["count"], 2);
  EXPECT_EQ(doc["total"]["count"], 4);
  // 1536 + 1023 + 5,000,000,000: beyond 32 bits, so a narrower sum would show here, while the
  // rounded size text would hide the 2,559 bytes of the smaller files.
  EXPECT_EQ(doc["total"]["bytes"], 5000002559LL);
  EXPECT_EQ(doc["total"]["size"], "4.66 GB");
}

// What was not scanned ends the text summary and has its own object in the JSON; without a scan's
// statistics both say nothing was left out.
TEST(Report, WhatWasNotScannedInTextAndJson) {
  engine::ScanSummary n;
  n.unreadableFolders = 12;
  // Two paths against a count of 12: the count is reported as given, not derived from the list.
  // The accented letter must come out as the two UTF-8 bytes C3 A9 in the JSON.
  n.unreadablePaths = {L"/a/locked", L"/b/caf\u00e9"};
  n.excludedFolders = 3;
  n.leftOutMounts = 2;
  EXPECT_EQ(quorvex_scan::FormatNotScanned(n),
            "Folders that could not be read: 12\n"
            "Excluded folders that were left out: 3\n"
            "Mounts that were left out: 2\n");
  auto doc = nlohmann::json::parse(quorvex_scan::FormatJson(Sample(), false, n));
  EXPECT_EQ(doc["not_scanned"]["unreadable_folders"], 12);
  EXPECT_EQ(doc["not_scanned"]["unreadable_paths"],
            nlohmann::json::array({"/a/locked", "/b/caf\xC3\xA9"}));
  EXPECT_EQ(doc["not_scanned"]["excluded_folders"], 3);
  EXPECT_EQ(doc["not_scanned"]["left_out_mounts"], 2);
  EXPECT_EQ(doc["total"]["count"], 4) << "the rest stays as it was";

  auto none = nlohmann::json::parse(quorvex_scan::FormatJson(Sample(), false));
  EXPECT_EQ(none["not_scanned"]["unreadable_folders"], 0);
  EXPECT_TRUE(none["not_scanned"]["unreadable_paths"].empty());
  EXPECT_EQ(none["not_scanned"]["excluded_folders"], 0);
  EXPECT_EQ(none["not_scanned"]["left_out_mounts"], 0);
}

class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running at the same time out of each other's
    // folder. The folder is only cleared here, not created, so a test that needs it to exist must
    // create it.
    dir = std::filesystem::temp_directory_path() /
          ("quorvex-lists-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Read(const char* name) {
    // Binary mode keeps the \r\n line ends visible on every platform. A file that cannot be opened
    // also reads as an empty string, so an empty result alone does not prove that the file exists.
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};

// The folder always describes one scan: a category without files gets an empty list, and the
// list an earlier scan left for it goes.
TEST_F(ListFiles, EveryCategoryGetsAListEmptyWhenNothingWasFound) {
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(host_files::WriteBytes(dir / "Music.log", "old music list\r\n"));
  // 46 bytes, against the 20 of the new list: overwriting without truncating would leave the old
  // tail behind.
  ASSERT_TRUE(host_files::WriteBytes(dir / "Documents.log", "a much longer old list that must be cut away\r\n"));
  const auto t = Output({{L"Documents", L"/a/x.doc"}, {L"Documents", L"/b/y.doc"}, {L"Video", L"/v.mkv"}});
  EXPECT_TRUE(quorvex_scan::WriteLists(*t, host_files::FsBytes(dir)).empty());
  EXPECT_EQ(Read("Documents.log"), "/a/x.doc\r\n/b/y.doc\r\n");
  EXPECT_EQ(Read("Video.log"), "/v.mkv\r\n");
  // Needed beside the comparison with "", which a missing file would pass too.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Music.log"));
  EXPECT_EQ(Read("Music.log"), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Images.log"));
  EXPECT_EQ(Read("Images.log"), "");
}

// A folder that cannot be used is one message that names it, not one per list.
TEST_F(ListFiles, AnUnusableFolderIsOneMessageNamingIt) {
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(host_files::WriteBytes(dir / "file", "not a folder"));
  const auto t = Output({{L"Documents", L"/a/x.doc"}, {L"Images", L"/p.png"}});
  // Two ways to fail: the path itself is a regular file, or its parent is one, so that the folder
  // cannot be created.
  for (const std::string& lists : {host_files::FsBytes(dir / "file"), host_files::FsBytes(dir / "file" / "sub")}) {
    SCOPED_TRACE(lists);
    const auto errors = quorvex_scan::WriteLists(*t, lists);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix; the reason after the colon is left open.
    EXPECT_EQ(errors[0].rfind("cannot use the list folder " + lists + ": ", 0), 0u) << errors[0];
  }
  EXPECT_EQ(Read("file"), "not a folder");
}

TEST_F(ListFiles, MissingFolderIsCreatedPrivate) {
  const auto t = Output({{L"Images", L"/p.png"}});
  // Neither dir nor sub exists yet, so both levels have to be created.
  EXPECT_TRUE(quorvex_scan::WriteLists(*t, host_files::FsBytes(dir / "sub")).empty());
  EXPECT_EQ(Read("sub/Images.log"), "/p.png\r\n");
  if (host_files::kIsWindows) GTEST_SKIP() << "the folder's POSIX mode: " << host_files::kNoLinksOrModes;
  auto perms = std::filesystem::status(dir / "sub").permissions();
  // Masked to the nine permission bits, the mode must be exactly 0700: full access for the owner,
  // none for group or others.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(ListFiles, PlantedLinkIsNotFollowed) {
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(host_files::WriteBytes(dir / "victim", "keep me"));
  // The link has the name of a list about to be written, so a writer that followed it would
  // replace the victim's content.
  if (!host_files::MakeFileLink(dir / "victim", dir / "Documents.log"))
    GTEST_SKIP() << "no symbolic link can be made here: " << host_files::kNoLinksOrModes;
  const auto t = Output({{L"Documents", L"/a/x.doc"}, {L"Images", L"/p.png"}});
  auto errors = quorvex_scan::WriteLists(*t, host_files::FsBytes(dir));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Documents.log"), std::string::npos);
  EXPECT_EQ(Read("victim"), "keep me");
  EXPECT_EQ(Read("Images.log"), "/p.png\r\n");  // the other lists are still written
}

}  // namespace
