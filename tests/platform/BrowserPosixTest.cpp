// Opening an address in the user's browser on Linux: $BROWSER first, the address one argument of
// the program (no shell), and an honest false when nothing can be started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/FileManager.h"
#include "tests/support/HostFiles.h"

namespace {

namespace fs = std::filesystem;

class Browser : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvex-browser-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    const char* path = std::getenv("PATH");
    savedPath = path != nullptr ? path : "";
    const char* browser = std::getenv("BROWSER");
    hadBrowser = browser != nullptr;
    if (hadBrowser) savedBrowser = browser;
  }
  void TearDown() override {
    host_files::SetEnvironment("PATH", savedPath.c_str());
    if (hadBrowser) host_files::SetEnvironment("BROWSER", savedBrowser.c_str());
    else ::unsetenv("BROWSER");
    fs::remove_all(dir);
  }
  // A program that writes its arguments, one per line, to `out`.
  std::string Recorder(const std::string& name, const fs::path& out) {
    const fs::path program = dir / "bin" / name;
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
                           << ".part'\n/bin/mv '" << out.string() << ".part' '" << out.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
  }
  static std::string WaitForFile(const fs::path& file) {
    for (int i = 0; i < 600 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  std::string savedPath, savedBrowser;
  bool hadBrowser = false;
};

TEST_F(Browser, BrowserVariableRunsWithTheAddressAsOneArgument) {
  const fs::path out = dir / "args";
  const std::string recorder = Recorder("record", out);
  host_files::SetEnvironment("PATH", (dir / "bin").string().c_str());
  // The first command cannot start: the next one is tried.
  host_files::SetEnvironment("BROWSER", ("no-such-browser:" + recorder + " --new-tab").c_str());
  const std::wstring url = L"https://example.com/a b?x=1;touch " + (dir / "owned").wstring();
  EXPECT_TRUE(platform::OpenInBrowser(url));
  EXPECT_EQ(WaitForFile(out), "--new-tab\nhttps://example.com/a b?x=1;touch " + (dir / "owned").string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "owned")) << "a shell read the address";
}

TEST_F(Browser, WithoutBrowserVariableTheDesktopOpenerHasTheAddress) {
  const fs::path out = dir / "args";
  Recorder("xdg-open", out);
  host_files::SetEnvironment("PATH", (dir / "bin").string().c_str());
  ::unsetenv("BROWSER");
  EXPECT_TRUE(platform::OpenInBrowser(L"https://example.com/?total=5"));
  EXPECT_EQ(WaitForFile(out), "https://example.com/?total=5\n");
}

// The opener starts on a desktop without a browser and says so by its status: that is as much a
// failure as having no opener, so the caller shows the address instead of nothing.
TEST_F(Browser, AnOpenerThatEndsWithAFailureIsAFailure) {
  host_files::SetEnvironment("PATH", (dir / "bin").string().c_str());
  ::unsetenv("BROWSER");
  const struct {
    const char* body;
    bool opened;
  } cases[] = {
      {"exit 0", true},
      {"echo 'xdg-open: no method available for opening' >&2; exit 3", false},
      {"exit 4", false},
      {"kill -9 $$", false},
  };
  for (const auto& c : cases) {
    const fs::path program = dir / "bin" / "xdg-open";
    std::ofstream(program) << "#!/bin/sh\n" << c.body << "\n";
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_EQ(platform::OpenInBrowser(L"https://example.com/"), c.opened) << c.body;
  }
}

// Where the opener runs the browser itself it does not end: it is taken as having opened the
// address, and is left to run. The opener here waits on a pipe until the test lets it go.
TEST_F(Browser, AnOpenerStillRunningHasOpenedTheAddress) {
  const fs::path gate = dir / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  const fs::path program = dir / "bin" / "xdg-open";
  std::ofstream(program) << "#!/bin/sh\nread line < '" << gate.string() << "'\nexit 3\n";
  fs::permissions(program, fs::perms::owner_all);
  host_files::SetEnvironment("PATH", (dir / "bin").string().c_str());
  ::unsetenv("BROWSER");
  EXPECT_TRUE(platform::OpenInBrowser(L"https://example.com/"));
  std::ofstream(gate) << "go\n";  // lets it end; its status no longer matters
}

TEST_F(Browser, NothingToStartIsAFailure) {
  host_files::SetEnvironment("PATH", (dir / "bin").string().c_str());  // empty: no xdg-open
  ::unsetenv("BROWSER");
  EXPECT_FALSE(platform::OpenInBrowser(L"https://example.com/"));
  host_files::SetEnvironment("BROWSER", "no-such-browser:/no/such/path %s");
  EXPECT_FALSE(platform::OpenInBrowser(L"https://example.com/"));
}

}  // namespace
