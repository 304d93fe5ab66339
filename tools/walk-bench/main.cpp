// walk-bench ROOT...: walks each root with the directory-walk enumerator and the four categories,
// as a drive worker would, on this thread: every match is looked at (size, time) and handed to a
// message target here, which counts it. Prints how many files arrived, so the work cannot be
// skipped.
#include <cstdio>
#include <string>

#include "fsenum/SimpleEnum.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/Text.h"
#include "scan/Categories.h"
#include "scan/ScanEvents.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: walk-bench ROOT...\n");
    return 2;
  }
  unsigned long long reported = 0;
  // Sends from the target's own thread reach the handler directly: counting costs one call.
  platform::QueueMessageTarget target(
      [&](const platform::Message& message) -> platform::LResult {
        if (auto* batch = message.Body<scan::FoundBatch>(); message.id == scan::WM_ENUM_FILE_FOUND && batch)
          reported += batch->size();
        return 0;
      });
  scan::NotifyWindow = target.Handle();
  scan::ForceEvent.Reset();
  scan::EnumFinished.Reset();
  scan::ResumeEvent.Set();
  for (int i = 1; i < argc; ++i) {
    fsenum::CSimpleEnum walker;
    for (int c = 0; c < scan::kCategoryCount; ++c)
      walker.AddCategory(scan::CategoryName(c), scan::CategoryPatterns(c));
    walker.EnumerateRoot(platform::FromFsBytes(argv[i]));
  }
  scan::EnumFinished.Set();
  scan::NotifyWindow = platform::kNoTarget;
  std::printf("%llu\n", reported);
  return 0;
}
