// Folders listed ahead of the walk on Linux, where a listing gives names alone: a reader's listing
// reaches the walk whole, with the facts of the matching files it read (each as StatAt reads
// it, each once), and only while it is still the folder the walk is entering; and a listing held
// in memory gives facts for just the entries read before a stop.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "fsenum/DirectoryLevels.h"
#include "fsenum/ReadAhead.h"
#include "platform/Directory.h"
#include "platform/testing/DirectoryProbe.h"
#include "scan/Categories.h"

using fsenum::DirectoryLevels;
using fsenum::ReadAhead;

namespace {

struct CountedCalls {
  CountedCalls() { platform::testing::CountEntryStats(true); }
  ~CountedCalls() { platform::testing::CountEntryStats(false); }
};

struct Seen {
  std::string name;
  bool hasFacts = false;
  platform::FileStat facts;
};

// Every entry Next gives from here on, "." and ".." left out.
std::vector<Seen> Entries(platform::Directory& dir) {
  std::vector<Seen> out;
  platform::DirEntry e;
  while (dir.Next(e)) {
    if (e.name == "." || e.name == "..") continue;
    Seen s{std::string(e.name), e.stat != nullptr, {}};
    if (e.stat) s.facts = *e.stat;
    out.push_back(s);
  }
  return out;
}

class ListAheadPosixTest : public treetest::TreeFixture {
 protected:
  // Folder "a": matching files of their own sizes and times, files that match nothing, and a
  // folder; its entries as a plain listing of the folder gives them, in order.
  void SetUp() override {
    TreeFixture::SetUp();
    for (int i = 0; i < 40; ++i) {
      MakeFile("a/m" + std::to_string(i) + ".doc", static_cast<std::size_t>(i + 1));
      SetModified("a/m" + std::to_string(i) + ".doc", 1'400'000'000 + i * 977);
    }
    for (int i = 0; i < 25; ++i) MakeFile("a/o" + std::to_string(i) + ".txt", 3);
    MakeDir("a/sub");
    categories.Add(L"Documents", L"*.doc");
    platform::Directory plain;
    ASSERT_TRUE(plain.OpenPath(Abs("a")));
    expected = Entries(plain);
  }

  static bool Matches(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".doc"; }

  // Folder "a" listed by a reader, handed over by Take.
  std::unique_ptr<platform::Directory> ListedByAReader(platform::Directory& top, std::uint64_t& calls) {
    ReadAhead readers(&categories, [](const std::string&) {});
    std::string names = "a";
    names.push_back('\0');
    CountedCalls counting;
    // Witnessed: Ask returns once the readers have done the request.
    EXPECT_TRUE(readers.Ask(0, top, root, names));
    auto listed = readers.Take(0, 0, false);
    calls = platform::testing::EntryStats();
    return listed;
  }

  scan::CategoryTable categories;
  std::vector<Seen> expected;
};

TEST_F(ListAheadPosixTest, AReadersListingReachesTheWalkWholeWithEachMatchsFactsReadOnce) {
  DirectoryLevels levels(8);
  platform::Directory& top = levels.Level(0);
  ASSERT_TRUE(top.OpenPath(root));
  std::uint64_t calls = 0;
  auto listed = ListedByAReader(top, calls);
  ASSERT_NE(listed, nullptr) << "the reader's listing was not handed over";
  EXPECT_FALSE(listed->HasHandle()) << "a listing waiting for the walk holds a handle";
  EXPECT_EQ(calls, 40u) << "each matching file read once, nothing else";

  const std::string path = Abs("a");
  ASSERT_TRUE(levels.AdoptChild(0, path, *listed));
  platform::Directory& child = levels.Level(1);
  ASSERT_TRUE(child.HasHandle());
  const std::vector<Seen> got = Entries(child);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Seen& g = got[i];
    ASSERT_EQ(g.name, expected[i].name) << "entry " << i << " out of the folder's order";
    EXPECT_EQ(g.hasFacts, Matches(g.name)) << g.name;
    if (!g.hasFacts) continue;
    platform::FileStat now;
    ASSERT_TRUE(child.StatAt(g.name, now)) << g.name;
    EXPECT_EQ(g.facts.type, now.type) << g.name;
    EXPECT_EQ(g.facts.size, now.size) << g.name;
    EXPECT_EQ(g.facts.mtimeSeconds, now.mtimeSeconds) << g.name;
    EXPECT_EQ(g.facts.mtimeNanoseconds, now.mtimeNanoseconds) << g.name;
  }
  // The level is the folder's own: its children open below it, and it closes as any level does.
  platform::Directory grandchild;
  EXPECT_TRUE(grandchild.OpenAt(child, "sub"));
  EXPECT_TRUE(levels.CloseChild(0, path));
  EXPECT_FALSE(child.IsOpen());
}

TEST_F(ListAheadPosixTest, AListingIsNotTakenOverWhereAnotherFolderTookItsPlace) {
  struct Case {
    const char* what;
    void (*change)(const std::string& a, const std::string& root);
  };
  const Case cases[] = {
      {"renamed away, another made in its place",
       [](const std::string& a, const std::string& root) {
         ASSERT_EQ(rename(a.c_str(), (root + "/gone").c_str()), 0);
         ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
       }},
      {"replaced by a link to itself",
       [](const std::string& a, const std::string& root) {
         ASSERT_EQ(rename(a.c_str(), (root + "/gone").c_str()), 0);
         ASSERT_EQ(symlink("gone", a.c_str()), 0);
       }},
      {"removed", [](const std::string& a, const std::string& root) {
         ASSERT_EQ(rename(a.c_str(), (root + "/gone").c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirectoryLevels levels(8);
    platform::Directory& top = levels.Level(0);
    ASSERT_TRUE(top.OpenPath(root));
    std::uint64_t calls = 0;
    auto listed = ListedByAReader(top, calls);
    ASSERT_NE(listed, nullptr);
    const std::string path = Abs("a");
    c.change(path, root);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(levels.AdoptChild(0, path, *listed)) << "took over the listing of another folder";
    EXPECT_FALSE(levels.Level(1).IsOpen());
    levels.CloseChild(0, path);
    // Put back for the next case.
    ASSERT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
    ASSERT_EQ(rename((root + "/gone").c_str(), path.c_str()), 0);
  }
}

TEST_F(ListAheadPosixTest, AListingLargerThanItsLimitIsNotHeldInMemory) {
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(Abs("a")));
  EXPECT_FALSE(dir.ListAll(64)) << "65 entries held in 64 bytes";
  EXPECT_FALSE(dir.IsOpen());
  ASSERT_TRUE(dir.OpenPath(Abs("a")));
  ASSERT_TRUE(dir.ListAll(64 * 1024));
  EXPECT_EQ(Entries(dir).size(), expected.size());
}

TEST_F(ListAheadPosixTest, AListingInMemoryGivesFactsForTheEntriesReadBeforeAStop) {
  std::vector<std::string> matches;
  for (const Seen& s : expected)
    if (Matches(s.name)) matches.push_back(s.name);
  for (const std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, std::size_t{17}, matches.size()}) {
    SCOPED_TRACE("stop after " + std::to_string(stopAfter));
    platform::Directory dir;
    ASSERT_TRUE(dir.OpenPath(Abs("a")));
    ASSERT_TRUE(dir.ListAll());
    std::size_t read = 0;
    std::uint64_t calls = 0;
    {
      CountedCalls counting;
      ASSERT_TRUE(dir.ReadFacts([](const platform::DirEntry& e) { return Matches(std::string(e.name)); },
                                [&] { return read++ == stopAfter; }));
      calls = platform::testing::EntryStats();
    }
    EXPECT_EQ(calls, stopAfter);
    // Detached and taken back, as a reader's listing is: the facts stay with their entries.
    ASSERT_TRUE(dir.Detach());
    platform::Directory parent;
    ASSERT_TRUE(parent.OpenPath(root));
    ASSERT_TRUE(dir.ReattachAt(parent, "a"));
    const std::vector<Seen> got = Entries(dir);
    ASSERT_EQ(got.size(), expected.size());
    std::map<std::string, bool> withFacts;
    for (const Seen& g : got) withFacts[g.name] = g.hasFacts;
    for (std::size_t i = 0; i < matches.size(); ++i)
      EXPECT_EQ(withFacts[matches[i]], i < stopAfter) << matches[i];
    for (const Seen& g : got) {
      if (!Matches(g.name)) {
        EXPECT_FALSE(g.hasFacts) << g.name;
      }
    }
  }
}

}  // namespace
