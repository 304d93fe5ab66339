#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "log/Module.h"
#include "res/VersionBlock.h"

namespace {

// A version resource with the fixed information's signature at `at` and the given version.
std::vector<unsigned char> Resource(std::size_t at, std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                    std::uint16_t d, std::size_t size = 92) {
  std::vector<unsigned char> r(std::max(size, at + 16), 0);
  auto put = [&](std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r[pos + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put(at, 0xFEEF04BDu);
  put(at + 8, (std::uint32_t{a} << 16) | b);
  put(at + 12, (std::uint32_t{c} << 16) | d);
  r.resize(size);  // may cut the version words off
  return r;
}

const std::wstring kLine(72, L'-');

TEST(VersionBanner, Texts) {
  struct Case {
    const char* label;
    std::vector<unsigned char> resource;
    std::wstring module, exe, text;
  };
  const Case cases[] = {
      {"1.2.3.4", Resource(40, 1, 2, 3, 4), L"quorvex", L"quorvex",
       kLine + L"\r\n\tquorvex version is 1.2.3.4 (loaded by quorvex)\r\n" + kLine},
      {"signature at 0", Resource(0, 10, 0, 65535, 7), L"lib.so", L"app",
       kLine + L"\r\n\tlib.so version is 10.0.65535.7 (loaded by app)\r\n" + kLine},
      {"signature at 48, the last place looked at", Resource(48, 5, 6, 7, 8), L"m", L"e",
       kLine + L"\r\n\tm version is 5.6.7.8 (loaded by e)\r\n" + kLine},
      {"signature at 52: not found", Resource(52, 1, 2, 3, 4, 96), L"m", L"e", L""},
      {"signature off the 4-byte grid", Resource(42, 1, 2, 3, 4), L"m", L"e", L""},
      {"no resource", {}, L"m", L"e", L""},
      {"cut short after the signature", Resource(40, 1, 2, 3, 4, 52), L"m", L"e", L""},
      {"names unknown", Resource(40, 1, 2, 3, 4), L"", L"", kLine + L"\r\n\t version is 1.2.3.4 (loaded by )\r\n" + kLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(qlog::version_banner_text(c.resource, c.module, c.exe), c.text);
  }
}

TEST(VersionBanner, OwnModuleCarriesTheProjectVersion) {
  const std::wstring text = qlog::version_banner(qlog::own_module());
  const std::wstring name = std::filesystem::read_symlink("/proc/self/exe").filename().wstring();
  const auto block = QuorvexVersionResource();
  ASSERT_GE(block.size(), 56u);
  const std::wstring want = qlog::version_banner_text(block, name, name);
  EXPECT_EQ(text, want);
  EXPECT_NE(text.find(L"\t" + name + L" version is "), std::wstring::npos) << testing::PrintToString(text);
}

TEST(ModuleNames, FileNameAndFolderOfTheExecutable) {
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(qlog::module_file_name(), exe.filename().wstring());
  EXPECT_EQ(qlog::module_file_name(qlog::own_module()), exe.filename().wstring());
  EXPECT_EQ(qlog::module_folder(qlog::own_module()), exe.parent_path().wstring() + L"/");
  EXPECT_EQ(qlog::module_folder(nullptr), exe.parent_path().wstring() + L"/");
}

}  // namespace
