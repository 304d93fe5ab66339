/*
 * Checks the version banner's text and the lookup of module names. The first test compares banners
 * built from fixed input as whole strings; the other two use the running test binary and take
 * their expected names from host_files::OwnExecutable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "log/Module.h"
#include "platform/Path.h"
#include "res/Settings.h"
#include "tests/support/HostFiles.h"

namespace {

// Returns an optional so that a version and std::nullopt fit the same table column.
std::optional<platform::FileVersion> Version(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  return platform::FileVersion{{a, b, c, d}};
}

const std::wstring kLine(72, L'-');

TEST(VersionBanner, Texts) {
  struct Case {
    const char* label;
    std::optional<platform::FileVersion> version;
    std::wstring module, exe, text;
  };
  const Case cases[] = {
      {"1.2.3.4", Version(1, 2, 3, 4), L"quorvex", L"quorvex",
       kLine + L"\r\n\tquorvex version is 1.2.3.4 (loaded by quorvex)\r\n" + kLine},
      {"the largest parts", Version(10, 0, 65535, 7), L"lib.so", L"app",
       kLine + L"\r\n\tlib.so version is 10.0.65535.7 (loaded by app)\r\n" + kLine},
      {"another module", Version(5, 6, 7, 8), L"m", L"e", kLine + L"\r\n\tm version is 5.6.7.8 (loaded by e)\r\n" + kLine},
      {"no version", std::nullopt, L"m", L"e", L""},
      {"names unknown", Version(1, 2, 3, 4), L"", L"", kLine + L"\r\n\t version is 1.2.3.4 (loaded by )\r\n" + kLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Without a version the text is empty, dashes included; empty names still give a full banner
    // with gaps where they belong.
    EXPECT_EQ(qlog::VersionBanner(c.version, c.module, c.exe), c.text);
  }
}

TEST(VersionBanner, OwnModuleCarriesTheProjectVersion) {
  const platform::ModuleHandle own = platform::OwnModule();
  // A null handle names the executable. The tests are linked into it, so both names are expected
  // to be equal.
  const std::wstring text =
      qlog::VersionBanner(platform::ModuleFileVersion(own), qlog::ModuleFileName(own), qlog::ModuleFileName(nullptr));
  const std::wstring name = host_files::OwnExecutable().filename().wstring();
  const std::string version = QUORVEX_VERSION_TEXT;
  // Widening char by char is right only for ASCII, which digits and dots are.
  EXPECT_EQ(text, kLine + L"\r\n\t" + name + L" version is " + std::wstring(version.begin(), version.end()) +
                      L" (loaded by " + name + L")\r\n" + kLine);
}

TEST(ModuleNames, FileNameAndFolderOfTheExecutable) {
  const std::filesystem::path exe = host_files::OwnExecutable();
  EXPECT_EQ(qlog::ModuleFileName(nullptr), exe.filename().wstring());
  EXPECT_EQ(qlog::ModuleFileName(platform::OwnModule()), exe.filename().wstring());
  // parent_path() has no trailing separator, so /a/b/t must yield /a/b plus one.
  EXPECT_EQ(qlog::ModuleFolder(platform::OwnModule()), exe.parent_path().wstring() + platform::kPathSeparator);
  EXPECT_EQ(qlog::ModuleFolder(nullptr), exe.parent_path().wstring() + platform::kPathSeparator);
}

}  // namespace
