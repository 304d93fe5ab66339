// The running system's folder facts on both systems: the process's own environment, and names
// under a folder found without regard to case, each folder listed once.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "tests/support/HostFiles.h"

namespace {

using host_files::stdfs::path;

TEST(FolderFacts, NamesUnderAFolderAreFoundWithoutRegardToCaseAsItSpellsThem) {
  const path dir = host_files::MakeTempFolder("folder-facts");
  host_files::stdfs::create_directory(dir / "Windows");
  ASSERT_TRUE(host_files::WriteBytes(dir / "$Recycle.Bin", ""));
  const std::string folder = host_files::FsBytes(dir);
  const std::string sep(1, platform::kPathSeparatorByte);

  const platform::FolderFacts facts = platform::SystemFolderFacts();
  EXPECT_EQ(facts.findChild(folder, "WINDOWS"), std::optional<std::string>("Windows"));
  EXPECT_EQ(facts.findChild(folder, "Windows"), std::optional<std::string>("Windows"));
  EXPECT_EQ(facts.findChild(folder, "$RECYCLE.BIN"), std::optional<std::string>("$Recycle.Bin"));
  EXPECT_EQ(facts.findChild(folder, "Window"), std::nullopt);
  EXPECT_TRUE(facts.exists(folder + sep + "Windows"));
  EXPECT_FALSE(facts.exists(folder + sep + "Window"));
  // A folder that does not exist has no names.
  EXPECT_EQ(facts.findChild(folder + sep + "missing", "x"), std::nullopt);

  // The folder was listed at the first look: these facts keep that listing, fresh ones see the
  // name added since.
  host_files::stdfs::create_directory(dir / "Later");
  EXPECT_EQ(facts.findChild(folder, "later"), std::nullopt);
  EXPECT_EQ(platform::SystemFolderFacts().findChild(folder, "LATER"), std::optional<std::string>("Later"));

  host_files::stdfs::remove_all(dir);
}

TEST(FolderFacts, TheEnvironmentIsTheProcesssOwn) {
  const char* name = "QUORVEX_FOLDER_FACTS_TEST";
  host_files::SetEnvironment(name, "a value");
  const platform::FolderFacts facts = platform::SystemFolderFacts();
  EXPECT_EQ(facts.environment(name), std::optional<std::string>("a value"));
  host_files::SetEnvironment(name, nullptr);
  EXPECT_EQ(facts.environment(name), std::nullopt);
  // A name with "=" can never be set: it is not read as a variable and a part of its value.
  host_files::SetEnvironment(name, "FOLDER=x");
  EXPECT_EQ(facts.environment("QUORVEX_FOLDER_FACTS_TEST=FOLDER"), std::nullopt);
  host_files::SetEnvironment(name, nullptr);
}

}  // namespace
