#pragma once
// A tree to walk with the folder readers watched: every folder they opened, as full paths.
#include <mutex>
#include <set>
#include <string>

#include "TreeFixture.h"
#include "fsenum/SimpleEnum.h"
#include "fsenum/testing/SimpleEnumProbe.h"

namespace treetest {

class ReadAheadFixture : public TreeFixture {
 protected:
  // Walks with the readers watched; every folder they opened, as full paths.
  std::set<std::string> WalkWatched(fsenum::CSimpleEnum& e, Reports& got) {
    std::mutex mutex;
    std::set<std::string> read;
    fsenum::SimpleEnumProbe::WatchReadAhead(e, [&](const std::string& path) {
      std::lock_guard<std::mutex> lock(mutex);
      read.insert(path);
    });
    got = Walk(e);
    return read;
  }
};

}  // namespace treetest
