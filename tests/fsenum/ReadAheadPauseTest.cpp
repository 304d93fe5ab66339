// A pause holds the folder readers: asked while paused, they read nothing until the scan resumes,
// and then they read what they were asked for.
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "TreeFixture.h"
#include "fsenum/ReadAhead.h"
#include "fsenum/testing/ReadAheadProbe.h"
#include "platform/Directory.h"
#include "platform/Path.h"
#include "tests/support/WaitUntil.h"

using fsenum::ReadAhead;
using fsenum::ReadAheadProbe;

namespace {

// Polls `done` until it holds or a generous deadline passes.
template <typename F>
bool WaitFor(F done) {
  return test_support::WaitUntil(done, std::chrono::seconds(30), std::chrono::milliseconds(2));
}

class ReadAheadPauseTest : public treetest::TreeFixture {};

TEST_F(ReadAheadPauseTest, APausedScanHoldsTheReadersUntilItResumes) {
  const char* const folders[] = {"f0", "f1", "f2", "f3", "f4", "f5"};
  std::string names;
  for (const char* f : folders) {
    MakeFile(std::string(f) + "/x.doc");
    names += f;
    names.push_back('\0');
  }
  std::mutex mutex;
  std::set<std::string> read;
  {
    ReadAhead readers(nullptr, [&](const std::string& path) {
      std::lock_guard<std::mutex> lock(mutex);
      read.insert(path);
    });
    platform::Directory dir;
    ASSERT_TRUE(dir.OpenPath(root));
    scan::ResumeEvent.Reset();  // paused: the scan runs (EnumFinished reset) and is not resumed
    ASSERT_TRUE(scan::IsPaused());
    ASSERT_TRUE(readers.Ask(0, dir, root, names));
    // A reader comes to rest only after the folder it took is read, so once all rest, whatever
    // they would read while paused has been seen.
    ASSERT_TRUE(WaitFor([&] { return ReadAheadProbe::AllReadersWaiting(readers); }));
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_TRUE(read.empty()) << "read while paused, e.g. " << *read.begin();
    }
    scan::ResumeEvent.Set();
    EXPECT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return read.size() == std::size(folders);
    })) << "after the resume the readers read " << read.size() << " folders";
  }
  for (const char* f : folders) EXPECT_TRUE(read.count(Abs(f))) << f;
}

}  // namespace
