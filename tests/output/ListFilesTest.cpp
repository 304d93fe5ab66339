/*
 * Checks the text form of a list of paths: one line per path, ended by CR LF, with quotes only
 * where a path holds a line break. Paths go in as wide strings or stored records and come out as
 * file system bytes, and ParseListLine turns a line back into its path. The last two tests write
 * such text to a temporary folder and remove it at the end.
 */
#include "output/ListFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/Text.h"
#include "tests/support/HostFiles.h"

namespace {

// Splits only at the pair, so a lone CR or LF stays inside its line. Empty text gives no lines.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

TEST(CategoryList, LinesKeepOrderExactBytesAndCrLf) {
  // Not valid text on disk: a Latin-1 byte on Linux, a lone surrogate on Windows.
  const std::string broken = "/data/caf" + std::string(host_files::kBrokenByte) + ".doc";
  const std::wstring latin1 = platform::FromFsBytes(broken);
  EXPECT_EQ(latin1, L"/data/caf\xDCE9.doc");
  // Nothing is sorted: /b/y.doc stays before /a/x.doc. U+00E9 becomes the bytes C3 A9, while the
  // lone surrogate U+DCE9 goes back to the bytes it came from.
  EXPECT_EQ(output::ListText(std::vector<std::wstring>{L"/b/y.doc", L"/a/x.doc", L"/x.doc", latin1,
                                                     L"/data/\u00e9t\u00e9.doc"}),
            "/b/y.doc\r\n/a/x.doc\r\n/x.doc\r\n" + broken + "\r\n/data/\xC3\xA9t\xC3\xA9.doc\r\n");
  EXPECT_EQ(output::ListText(std::vector<std::wstring>{}), "");

}

// Quotes and backslashes are escaped only inside a quoted line. There they must be, or a quote in
// the name could not be told from the closing one.
TEST(CategoryList, OnlyNamesWithLineBreaksAreQuoted) {
  struct Case {
    const char* path;
    const char* line;
  } cases[] = {
      {"/a/plain \"quoted\" back\\slash.doc", "/a/plain \"quoted\" back\\slash.doc"},
      {"/a/two\nlines.doc", "\"/a/two\\nlines.doc\""},
      {"/a/cr\r.doc", "\"/a/cr\\r.doc\""},
      {"/a/\"x\"\\\r\n.doc", "\"/a/\\\"x\\\"\\\\\\r\\n.doc\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    scan::FileProperty record;
    record.Path = platform::FromFsBytes(c.path);
    std::string line;
    output::AppendListLine(line, record);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(output::ParseListLine(line), std::string(c.path));
  }
}

TEST(CategoryList, MalformedQuotedLinesAreRejected) {
  // In order: no closing quote; a last quote that is escaped, so again none closes; an unknown
  // escape; text after the closing quote; an end in the middle of an escape.
  for (const char* line : {"\"/a", "\"/a\\\"", "\"/a\\x\"", "\"/a\"b", "\"\\"})
    EXPECT_EQ(output::ParseListLine(line), std::nullopt) << line;
}

// Any byte string a file system can hold as a path survives the list: one line per path, and
// the line gives the path back.
TEST(CategoryList, EveryPathRoundTripsOnItsOwnLine) {
  // The fixed seed gives the same paths on each run with the same standard library.
  std::mt19937 random(20261215);
  const std::string alphabet = "ab/.\"\\\r\n \xE9\xC3\xA9\xFF";
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> paths;
    std::vector<std::wstring> wide;
    for (int i = 0; i < 50; ++i) {
      std::string path = "/";
      const int length = std::uniform_int_distribution<int>(1, 24)(random);
      for (int k = 0; k < length; ++k)
        path += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      if (path.back() == '/') path += 'f';  // a file path, not a folder
      paths.push_back(path);
      wide.push_back(platform::FromFsBytes(path));
    }
    const std::string text = output::ListText(wide);
    // The store keeps folders once and names as bytes: its list is the same, byte for byte.
    output::ScanResults store;
    for (const std::wstring& path : wide) {
      scan::FileProperty record;
      record.Path = path;
      store.Add(L"Documents", record);
    }
    ASSERT_EQ(output::ListText(*store.Find(L"Documents")), text);
    const auto lines = SplitCrLf(text);
    // Must stop the test on a mismatch, as the loop below uses one index for both vectors.
    ASSERT_EQ(lines.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // GetFolder + GetName rebuild the path, save for repeated separators.
      scan::FileProperty record;
      record.Path = wide[i];
      const std::string expected = platform::ToFsBytes(record.GetFolder() + record.GetName());
      ASSERT_EQ(output::ParseListLine(lines[i]), expected) << "line " << lines[i];
    }
  }
}

TEST(CategoryList, WriteReplacesTheContent) {
  const auto dir = host_files::MakeTempFolder("quorvex-catlist");
  const std::string file = host_files::FsBytes(dir / "Music.log");
  ASSERT_EQ(output::WriteListFile(file, "/a/long/first.mp3\r\n/b.mp3\r\n"), 0u);
  // The second text has 8 bytes against 27 before, so a file not cut to its new length would show
  // the old tail.
  ASSERT_EQ(output::WriteListFile(file, "/c.mp3\r\n"), 0u);
  std::ifstream in(dir / "Music.log", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  in.close();
  EXPECT_EQ(content.str(), "/c.mp3\r\n");
  std::filesystem::remove_all(dir);
}

TEST(CategoryList, WriteRefusesALink) {
  const auto dir = host_files::MakeTempFolder("quorvex-catlist");
  const auto victim = dir / "victim";
  ASSERT_TRUE(host_files::WriteBytes(victim, "keep"));
  // GTEST_SKIP returns from the test, so the folder has to be removed before it.
  if (!host_files::MakeFileLink(victim, dir / "Video.log")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "no symbolic link can be made here (" << host_files::kNoLinksOrModes << ")";
  }
  EXPECT_NE(output::WriteListFile(host_files::FsBytes(dir / "Video.log"), "/x.avi\r\n"), 0u);
  std::ifstream kept(victim);
  std::string word;
  kept >> word;
  kept.close();
  EXPECT_EQ(word, "keep");
  std::filesystem::remove_all(dir);
}

}  // namespace
