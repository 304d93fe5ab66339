#pragma once
// The walk's fixture, shared by the tests of every system and those of Linux alone.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "fsenum/SimpleEnum.h"
#include "TreeFixture.h"

namespace simple_enum_test {

using fsenum::CSimpleEnum;
using treetest::Reports;
using treetest::SamePaths;

// For tests that act at one particular file: each file is its own send, as the window would see it.
inline constexpr fsenum::BatchSettings kOneFileASend{1};

struct SimpleEnumTest : treetest::TreeFixture {
  // A window that stores what it receives and fails, as if memory ran out (or with `failure`), at
  // the file boom.doc; it lives on the walking thread, so the failure happens inside the walk.
  platform::QueueMessageTarget::Handler FailingAtBoom(Reports& got,
                                                      std::exception_ptr failure = nullptr) const {
    return [this, &got, failure](const platform::Message& message) -> platform::LResult {
      auto* batch = message.Body<scan::FoundBatch>();
      if (message.id != scan::WM_ENUM_FILE_FOUND || batch == nullptr) return 0;
      for (const scan::FoundFile& file : batch->Files()) {
        got.push_back(Entry(*file.category, file.record));
        if (file.record.GetName() != L"boom.doc") continue;
        if (failure) std::rethrow_exception(failure);
        throw std::bad_alloc();
      }
      return 0;
    };
  }

  CSimpleEnum walker;
  void SetUp() override {
    TreeFixture::SetUp();
    AddBuiltInCategories(walker);
  }

#ifndef _WIN32
  // Walks the tree (less `excluded`, relative) in a child process whose handle limit would not
  // allow one handle per level of a deep tree; the child must report exactly `expected`.
  void ExpectWalkUnderHandleLimit(const Reports& expected, const std::string& excluded = "") {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const struct rlimit lim = {CSimpleEnum::kOpenHandleDepth + 40, CSimpleEnum::kOpenHandleDepth + 40};
      if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(90);
      Reports got;
      CSimpleEnum e;
      AddBuiltInCategories(e);
      if (!excluded.empty()) e.AddExclusion(platform::FromFsBytes(Abs(excluded)));
      WalkInline(e, got);
      const auto result = SamePaths(expected, got);
      if (!result) fprintf(stderr, "%s\n", result.message());
      _exit(result ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
#endif
};

}  // namespace simple_enum_test
