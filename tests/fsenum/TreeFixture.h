#pragma once
// A temporary directory tree to walk, a window that collects what the walk reports, and a diff of
// expected against reported paths when they differ.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fsenum/IFsEnum.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/Text.h"
#include "scan/ScanEvents.h"
#include "tests/support/HostFiles.h"

namespace treetest {

// Paths relative to the tree's root, as bytes, each prefixed with its category: "Images:a/b.jpg".
using Reports = std::vector<std::string>;

inline std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Passes when both hold the same paths (in any order); otherwise lists what is missing and what
// is unexpected.
inline testing::AssertionResult SamePaths(Reports expected, Reports actual) {
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  if (expected == actual) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << "reported paths differ from the expected ones:\n";
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  for (const auto& m : missing) failure << "  - " << Printable(m) << "   (expected, not reported)\n";
  for (const auto& x : extra) failure << "  + " << Printable(x) << "   (reported, not expected)\n";
  return failure;
}

class TreeFixture : public testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    root = host_files::FsBytes(host_files::MakeTempFolder("quorvex-walk"));
#else
    char tmpl[] = "/tmp/quorvex-walk-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    chmod(root.c_str(), 0755);  // readable by an unprivileged child too
#endif
    scan::ResumeEvent.Set();
    scan::ForceEvent.Reset();
    scan::EnumFinished.Reset();
  }
  void TearDown() override {
    scan::ResumeEvent.Reset();
    scan::ForceEvent.Reset();
    scan::EnumFinished.Set();
    scan::NotifyWindow = platform::kNoTarget;
#ifdef _WIN32
    if (!host_files::RemoveTree(Long(root).native())) ADD_FAILURE() << "could not remove " << root;
#else
    // rm walks by handles, so it copes with trees deeper than PATH_MAX; restore modes first.
    std::string cmd = "chmod -R u+rwx '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << root;
#endif
  }

  // `rel` is spelled with "/"; the path has the host's separator.
  std::string Abs(const std::string& rel) const { return root + platform::kPathSeparatorByte + host_files::Native(rel); }

#ifdef _WIN32
  // The form of any length.
  static std::filesystem::path Long(const std::string& path) {
    return std::filesystem::path(L"\\\\?\\" + platform::FromFsBytes(path));
  }
  // Windows has no POSIX modes: a folder or file is made, its mode is not given.
  void MakeDir(const std::string& rel, int = 0755) {
    std::error_code ec;
    std::filesystem::create_directories(Long(Abs(rel)), ec);
    ASSERT_FALSE(ec) << Abs(rel) << ": " << ec.message();
  }
  void MakeFile(const std::string& rel, std::size_t size = 0, int = 0644) {
    const auto slash = rel.rfind('/');
    if (slash != std::string::npos) MakeDir(rel.substr(0, slash));
    const auto path = Long(Abs(rel));
    ASSERT_TRUE(host_files::WriteBytes(path, "")) << Printable(Abs(rel));
    if (size) {
      std::error_code ec;
      std::filesystem::resize_file(path, size, ec);
      ASSERT_FALSE(ec) << ec.message();
    }
  }
  void SetModified(const std::string& rel, std::int64_t seconds) {
    ASSERT_TRUE(host_files::SetModified(Long(Abs(rel)), seconds));
  }
#else
  void MakeDir(const std::string& rel, mode_t mode = 0755) {
    std::string path = root;
    std::size_t start = 0;
    while (start <= rel.size()) {
      std::size_t slash = rel.find('/', start);
      if (slash == std::string::npos) slash = rel.size();
      path += "/" + rel.substr(start, slash - start);
      mkdir(path.c_str(), 0755);
      start = slash + 1;
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  void MakeFile(const std::string& rel, std::size_t size = 0, mode_t mode = 0644) {
    const auto slash = rel.rfind('/');
    if (slash != std::string::npos) MakeDir(rel.substr(0, slash));
    const std::string path = Abs(rel);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << Printable(path);
    if (size) {
      ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    }
    close(fd);
    chmod(path.c_str(), mode);
  }

  void MakeLink(const std::string& rel, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), Abs(rel).c_str()), 0) << rel;
  }

  void SetModified(const std::string& rel, std::int64_t seconds) {
    ASSERT_TRUE(host_files::SetModified(Abs(rel), seconds));
  }
#endif

  // A link at `rel` to the folder `target`, where the host makes one (not under Wine); false
  // otherwise. On Linux a failure fails the test.
  bool MakeFolderLink(const std::string& rel, const std::string& target) {
#ifdef _WIN32
    return host_files::MakeFolderLink(host_files::FsPath(host_files::Native(target)), Long(Abs(rel)));
#else
    return host_files::MakeFolderLink(target, Abs(rel));
#endif
  }

  static void AddBuiltInCategories(fsenum::IFsEnum& e) {
    for (int i = 0; i < scan::kCategoryCount; ++i) e.AddCategory(scan::CategoryName(i), scan::CategoryPatterns(i));
  }

  // What a record looks like in a Reports list.
  std::string Entry(const std::wstring& category, const scan::FileProperty& record) const {
    std::string path = platform::ToFsBytes(record.Path);
    if (path.compare(0, root.size() + 1, root + platform::kPathSeparatorByte) == 0) {
      path = path.substr(root.size() + 1);
      // Relative paths are spelled with "/" on every system.
      for (char& c : path)
        if (c == platform::kPathSeparatorByte) c = '/';
    }
    return platform::ToFsBytes(category) + ":" + path;
  }

  // Walks the tree on a worker thread while this thread acts as the window; `onReport` runs in the
  // window's handler after each file of a batch is collected.
  Reports Walk(fsenum::IFsEnum& e, std::function<void(std::size_t)> onReport = nullptr) {
    Reports got;
    platform::QueueMessageTarget window([&](const platform::Message& message) -> platform::LResult {
      if (auto* batch = message.Body<scan::FoundBatch>(); message.id == scan::WM_ENUM_FILE_FOUND && batch) {
        for (const scan::FoundFile& file : batch->Files()) {
          got.push_back(Entry(*file.category, file.record));
          records.push_back(file.record);
          if (onReport) onReport(got.size());
        }
      }
      return 0;
    });
    scan::NotifyWindow = window.Handle();
    const std::wstring wideRoot = platform::FromFsBytes(root);
    auto worker = std::async(std::launch::async, [&] { return e.EnumerateRoot(wideRoot); });
    while (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      window.PumpWait(std::chrono::milliseconds(20));
      if (whilePumping) whilePumping();
    }
    EXPECT_TRUE(worker.get()) << "EnumerateRoot answers true whatever happened";
    window.PumpPending();
    return got;
  }

  // Walks on this thread, which also acts as the window: each report is handled directly inside
  // its send. For forked children, which must not start a second thread.
  bool WalkInline(fsenum::IFsEnum& e, Reports& got) {
    platform::QueueMessageTarget window([&](const platform::Message& message) -> platform::LResult {
      if (auto* batch = message.Body<scan::FoundBatch>(); message.id == scan::WM_ENUM_FILE_FOUND && batch)
        for (const scan::FoundFile& file : batch->Files()) got.push_back(Entry(*file.category, file.record));
      return 0;
    });
    scan::NotifyWindow = window.Handle();
    return e.EnumerateRoot(platform::FromFsBytes(root));
  }

  std::string root;
  std::vector<scan::FileProperty> records;
  std::function<void()> whilePumping;
};

}  // namespace treetest
