// mft-scan --mft SOURCE ROOT   read the NTFS volume SOURCE (device or image) mounted at ROOT
// mft-scan --simple ROOT       walk the directory tree under ROOT
//
// Runs one enumerator with the four built-in categories, as a drive worker would, on this thread;
// every report reaches a message target here that counts it. Prints the counts and sizes per
// category and, for --mft, the directory and file counts and the memory its tables held (read
// through the tables' test probe: the enumerator itself offers no such figures).
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "fsenum/MftEnum.h"
#include "fsenum/SimpleEnum.h"
#include "fsenum/testing/MftEnumProbe.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "scan/Categories.h"
#include "scan/FileProperty.h"
#include "scan/ScanEvents.h"

int main(int argc, char** argv) {
  const bool mft = argc == 4 && std::strcmp(argv[1], "--mft") == 0;
  const bool simple = argc == 3 && std::strcmp(argv[1], "--simple") == 0;
  if (!mft && !simple) {
    std::fprintf(stderr, "usage: %s --mft SOURCE ROOT | --simple ROOT\n", argv[0]);
    return 2;
  }
  struct Totals {
    std::uint64_t count = 0;
    std::int64_t size = 0;
  };
  std::map<std::wstring, Totals> totals;
  platform::QueueMessageTarget target(
      [&](const platform::Message& message) -> platform::LResult {
        auto* batch = message.Body<scan::FoundBatch>();
        if (message.id != scan::WM_ENUM_FILE_FOUND || batch == nullptr) return 0;
        for (const scan::FoundRecord& file : batch->Records()) {
          Totals& t = totals[*file.category];
          ++t.count;
          t.size += file.size;
        }
        return 0;
      });
  scan::NotifyWindow = target.Handle();
  scan::ForceEvent.Reset();
  scan::EnumFinished.Reset();
  scan::ResumeEvent.Set();

  std::unique_ptr<fsenum::IFsEnum> e;
  fsenum::CMftEnum* m = nullptr;
  if (mft) {
    auto p = std::make_unique<fsenum::CMftEnum>(argv[2]);
    m = p.get();
    e = std::move(p);
  } else {
    e = std::make_unique<fsenum::CSimpleEnum>();
  }
  for (int i = 0; i < scan::kCategoryCount; ++i)
    e->AddCategory(scan::CategoryName(i), scan::CategoryPatterns(i));
  const std::wstring root = platform::FromFsBytes(argv[argc - 1]);

  std::size_t dirMemory = 0, fileMemory = 0, dirs = 0, gathered = 0;
  const bool result = e->EnumerateRoot(root);
  if (m) {
    const fsenum::MftEnumProbe tables(*m);
    dirMemory = tables.DirectoryMemory(), fileMemory = tables.FileMemory();
    dirs = tables.DirectoryCount(), gathered = tables.GatheredFileCount();
    if (m->OpenError()) {
      std::fprintf(stderr, "mft-scan: cannot open %s: %s\n", argv[2],
                   platform::ToUtf8(platform::SystemMessage(m->OpenError())).c_str());
      return 1;
    }
  }
  scan::EnumFinished.Set();

  std::uint64_t all = 0;
  for (const auto& [name, t] : totals) {
    std::printf("%-10s %10llu files %14lld bytes\n", platform::ToUtf8(name).c_str(),
                static_cast<unsigned long long>(t.count), static_cast<long long>(t.size));
    all += t.count;
  }
  std::printf("total      %10llu files (result %s)\n", static_cast<unsigned long long>(all),
              result ? "true" : "false");
  if (m)
    std::printf("directories %zu (%zu bytes), matching files gathered %zu (%zu bytes)\n", dirs,
                dirMemory, gathered, fileMemory);
  return 0;
}
