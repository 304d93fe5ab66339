// The programs $BROWSER names for an address: the address always one whole argument, whatever it
// holds, as no shell reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileManager.h"

namespace {

using Commands = std::vector<std::vector<std::string>>;

TEST(BrowserCommands, SplitAsTheDesktopConventionSaysWithTheAddressAsOneArgument) {
  const std::string url = "https://example.com/a b?x=1&y=$(touch /tmp/owned);'\"`";
  const struct {
    const char* browser;
    Commands commands;
  } cases[] = {
      {"firefox", {{"firefox", url}}},
      {"firefox --new-window", {{"firefox", "--new-window", url}}},
      {"  chromium   --incognito  ", {{"chromium", "--incognito", url}}},
      {"lynx %s", {{"lynx", url}}},
      {"mybrowser --url=%s --x", {{"mybrowser", "--url=" + url, "--x"}}},
      {"w3m:firefox", {{"w3m", url}, {"firefox", url}}},
      {"::w3m::", {{"w3m", url}}},
      {"printf 100%%", {{"printf", "100%", url}}},
      {"", {}},
      {":", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::BrowserCommands(c.browser, url), c.commands) << c.browser;
}

}  // namespace
