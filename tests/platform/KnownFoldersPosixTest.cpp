/*
 * Checks where the cache, trash and temporary folders are placed, first from made-up facts, so
 * that the results do not depend on the machine, then from the running system. FactsWith builds
 * the made-up facts, and the first test passes each table row through the folder functions. The
 * last test needs a mounted /proc.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/KnownFolders.h"

namespace {

platform::FolderFacts FactsWith(std::map<std::string, std::string> env, std::string home) {
  platform::FolderFacts f;
  // The lambda owns the map. A variable set to "" comes back as an empty string, distinct from
  // nullopt for one that is not set.
  f.environment = [env = std::move(env)](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  f.userId = 1000;
  f.home = std::move(home);
  return f;
}

// The desktop's base-directory rule: a variable counts only when it holds an absolute path;
// otherwise the folder under home, and nothing without a home.
TEST(KnownFolders, UserFoldersFollowTheVariablesThenHome) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> env;
    std::string home;
    std::optional<std::string> cache, trash;
    std::string temp;
  };
  // A trailing slash does not double: "/d/" gives "/d/Trash". TMPDIR is returned as written, so
  // "/scratch/" keeps its slash.
  const Case cases[] = {
      {"nothing set", {}, "/home/ann", "/home/ann/.cache", "/home/ann/.local/share/Trash", "/tmp"},
      {"absolute variables",
       {{"XDG_CACHE_HOME", "/c"}, {"XDG_DATA_HOME", "/d/"}, {"TMPDIR", "/scratch/"}},
       "/home/ann", "/c", "/d/Trash", "/scratch/"},
      {"relative and empty variables do not count",
       {{"XDG_CACHE_HOME", "c"}, {"XDG_DATA_HOME", ""}, {"TMPDIR", "t"}},
       "/home/ann/", "/home/ann/.cache", "/home/ann/.local/share/Trash", "/tmp"},
      {"no home", {}, "", std::nullopt, std::nullopt, "/tmp"},
      {"no home, absolute variables", {{"XDG_CACHE_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}}, "",
       "/c", "/d/Trash", "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto facts = FactsWith(c.env, c.home);
    EXPECT_EQ(platform::UserCacheFolder(facts), c.cache);
    EXPECT_EQ(platform::UserTrashFolder(facts), c.trash);
    EXPECT_EQ(platform::TempFolder(facts), c.temp);
  }
  // The number is the userId that FactsWith sets, 1000.
  EXPECT_EQ(platform::VolumeTrashName(FactsWith({}, "/home/ann")), ".Trash-1000");
}

// The running system's facts answer for this process.
TEST(KnownFolders, SystemFactsDescribeThisProcess) {
  const auto facts = platform::SystemFolderFacts();
  EXPECT_FALSE(facts.mounts.Empty());
  EXPECT_TRUE(facts.exists("/"));
  EXPECT_FALSE(facts.exists("/no such folder here"));
  EXPECT_EQ(facts.findChild("/", "PROC"), std::optional<std::string>("proc"));
  // Goes up to "/", back into proc, and drops the final ".".
  EXPECT_EQ(facts.resolve("/proc/../proc/."), "/proc");
}

}  // namespace
