// The enumerator's compact containers: the names of the file table's directories and matching
// files, and the index from a file reference number to its directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fsenum/NameList.h"
#include "fsenum/ReferenceIndex.h"

namespace {

TEST(NameList, KeepsNamesInOrderInOneBlock) {
  fsenum::NameList names;
  EXPECT_TRUE(names.empty());
  const std::vector<std::string> input = {"", "a", "caf\xc3\xa9", std::string(300, 'z'), "x"};
  for (std::size_t i = 0; i < input.size(); ++i) EXPECT_EQ(names.Add(input[i]), i);
  ASSERT_EQ(names.size(), input.size());
  for (std::size_t i = 0; i < input.size(); ++i) EXPECT_EQ(names[i], input[i]);
  names.Clear();
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(names.Add("again"), 0u);
  EXPECT_EQ(names[0], "again");
}

TEST(ReferenceIndex, BehavesLikeAMapWhereTheFirstEntryWins) {
  fsenum::ReferenceIndex index;
  std::map<std::uint64_t, std::uint32_t> model;
  std::mt19937_64 random(42);
  std::uint32_t value = 0;
  // Dense record numbers with small sequence numbers, as on a volume, plus 0 and the extremes.
  std::vector<std::uint64_t> keys = {0, ~0ull, 1ull << 48};
  for (int i = 0; i < 20000; ++i) keys.push_back((random() % 30000) | ((random() % 4) << 48));
  for (std::uint64_t k : keys) {
    const bool fresh = model.emplace(k, value).second;
    EXPECT_EQ(index.Insert(k, value), fresh) << k;
    ++value;
  }
  EXPECT_EQ(index.size(), model.size());
  for (const auto& [k, v] : model) {
    std::uint32_t found = 0;
    ASSERT_TRUE(index.Find(k, found)) << k;
    EXPECT_EQ(found, v);
  }
  std::uint32_t found = 0;
  EXPECT_FALSE(index.Find(30001, found));
  index.Clear();
  EXPECT_FALSE(index.Find(0, found));
  EXPECT_FALSE(index.Find(keys[5], found));
  EXPECT_EQ(index.size(), 0u);
}

}  // namespace
