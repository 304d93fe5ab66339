// The desktop's type names come from GIO.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/TypeName.h"

namespace {

TEST(TypeName, ExtensionsGetTheDesktopsDescriptionsFromAnyThread) {
  // Asked first from several threads at once: each gets the one answer.
  std::vector<std::wstring> answers(4);
  std::vector<std::thread> threads;
  for (auto& a : answers) threads.emplace_back([&a] { a = platform::TypeNameOfExtension(L".pdf"); });
  for (auto& t : threads) t.join();
  const std::wstring pdf = answers.front();
  for (const auto& a : answers) EXPECT_EQ(a, pdf);
  EXPECT_NE(pdf.find(L"PDF"), std::wstring::npos) << pdf;

  const std::wstring mp3 = platform::TypeNameOfExtension(L".mp3");
  EXPECT_FALSE(mp3.empty());
  EXPECT_NE(mp3, pdf);
  EXPECT_FALSE(platform::TypeNameOfExtension(L"").empty()) << "a name without a suffix is a plain file";
}

}  // namespace
