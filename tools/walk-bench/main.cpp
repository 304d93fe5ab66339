// walk-bench ROOT...: walks each root with the directory-walk enumerator and the four categories,
// as a drive worker would, with no window: every match is still looked at (size, time) and handed
// to ReportFile, which drops it. Prints how many files were reported, so the work cannot be
// skipped.
#include <cstdio>
#include <string>

#include "fsenum/SimpleEnum.h"
#include "platform/Text.h"
#include "scan/Categories.h"
#include "scan/ScanEvents.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: walk-bench ROOT...\n");
    return 2;
  }
  scan::EnumFinished.Reset();
  scan::ResumeEvent.Set();
  unsigned long long reported = 0;
  for (int i = 1; i < argc; ++i) {
    fsenum::CSimpleEnum walker;
    for (int c = 0; c < scan::kCategoryCount; ++c)
      walker.AddCategory(scan::CategoryName(c), scan::CategoryPatterns(c));
    walker.EnumerateRoot(platform::FromFsBytes(argv[i]));
    reported += walker.ReportedCount();
  }
  std::printf("%llu\n", reported);
  return 0;
}
