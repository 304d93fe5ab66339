#pragma once
// SimpleEnumProbe: lets a test see every folder the walk's readers open ahead of it (and makes
// them read folders already in the system's cache, as the test's own tree is).
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// fsenum/SimpleEnum.cpp may, and it does not: CSimpleEnum only names the probe as a friend.
#include <functional>
#include <string>

#include "fsenum/SimpleEnum.h"

namespace fsenum {

class SimpleEnumProbe {
 public:
  // Called on the reader threads, with the folder's full path as bytes.
  static void WatchReadAhead(CSimpleEnum& e, std::function<void(const std::string&)> witness) {
    e.m_readAheadWitness = std::move(witness);
  }
};

}  // namespace fsenum
