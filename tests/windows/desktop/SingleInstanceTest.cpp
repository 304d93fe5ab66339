// The single-instance guard on Windows, between real processes: instance_copy.exe stands in for
// the window program and keeps a real window; the test starts copies of it and looks at that
// window through the first copy.
#include "platform/SingleInstance.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Desktop.h"

namespace {

constexpr DWORD kDeadlineMs = 60000;
std::wstring g_helperCopy;  // deleted at exit

// The stand-in, copied into the temporary folder. Started from a Linux path that no drive maps
// (as ctest starts the tests under Wine), the build folder has no drive path: Wine names this
// program "unix\..." (its NT name without the "\??\"), which "\\?\" makes a path that files can
// be read through but no program started from.
std::wstring HelperPath() {
  static const std::wstring copied = [] {
    wchar_t self[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, 32768);
    std::wstring built(self, length);
    built = built.substr(0, built.find_last_of(L'\\') + 1) + L"instance_copy.exe";
    const bool absolute = (built.size() > 2 && built[1] == L':') || built.rfind(L"\\\\", 0) == 0;
    if (!absolute) built = L"\\\\?\\" + built;
    wchar_t temp[MAX_PATH + 1];
    const DWORD tempLength = ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring copy = std::wstring(temp, tempLength) + L"quorvex-instance-copy-" +
                              std::to_wstring(::GetCurrentProcessId()) + L".exe";
    if (!::CopyFileW(built.c_str(), copy.c_str(), FALSE)) return built;
    g_helperCopy = copy;
    std::atexit([] { ::DeleteFileW(g_helperCopy.c_str()); });
    return copy;
  }();
  return copied;
}

// A fresh name per test: braced like the program's, unique to this process and test.
std::string UniqueName() {
  static int counter = 0;
  return "{quorvex-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter) + "}";
}

// One started copy, with its standard input and output as pipes.
class Copy {
 public:
  explicit Copy(const std::string& name) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    if (!::CreatePipe(&childIn, &m_in, &inherit, 0) || !::CreatePipe(&m_out, &childOut, &inherit, 0)) {
      m_problem = "no pipes: error " + std::to_string(::GetLastError());
      return;
    }
    ::SetHandleInformation(m_in, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(m_out, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring helper = HelperPath();
    std::wstring commandLine = L"\"" + helper + L"\" " + std::wstring(name.begin(), name.end());
    PROCESS_INFORMATION process{};
    // Started in the temporary folder, where the stand-in is: the test's own folder may have no
    // name a program can start in (see HelperPath).
    const std::wstring folder = helper.substr(0, helper.find_last_of(L'\\'));
    if (::CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                         &startup, &process)) {
      m_process = process.hProcess;
      ::CloseHandle(process.hThread);
    } else {
      m_problem = "cannot start " + std::string(helper.begin(), helper.end()) + ": error " +
                  std::to_string(::GetLastError());
    }
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
  }
  ~Copy() {
    if (m_process != nullptr && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) Kill();
    for (HANDLE h : {m_process, m_in, m_out})
      if (h != nullptr) ::CloseHandle(h);
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  bool Started() const { return m_process != nullptr; }
  const std::string& Problem() const { return m_problem; }

  // The next line the copy prints; empty when it printed none before it ended or the deadline.
  std::string ReadLine() {
    std::string line;
    const ULONGLONG deadline = ::GetTickCount64() + kDeadlineMs;
    while (::GetTickCount64() < deadline) {
      DWORD available = 0;
      if (!::PeekNamedPipe(m_out, nullptr, 0, nullptr, &available, nullptr)) return line;  // ended
      if (available == 0) {
        ::Sleep(5);
        continue;
      }
      char c = 0;
      DWORD got = 0;
      if (!::ReadFile(m_out, &c, 1, &got, nullptr) || got != 1) return line;
      if (c == '\n') return line;
      if (c != '\r') line += c;
    }
    return line;
  }

  // Sends one command and returns the copy's answer.
  std::string Ask(const std::string& command) {
    const std::string text = command + "\n";
    DWORD written = 0;
    if (!::WriteFile(m_in, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return {};
    return ReadLine();
  }

  // The exit status once the copy has ended; STILL_ACTIVE when it has not by the deadline.
  DWORD Wait() {
    DWORD status = STILL_ACTIVE;
    if (::WaitForSingleObject(m_process, kDeadlineMs) == WAIT_OBJECT_0) ::GetExitCodeProcess(m_process, &status);
    return status;
  }

  void Kill() {
    ::TerminateProcess(m_process, 9);
    ::WaitForSingleObject(m_process, kDeadlineMs);
  }

 private:
  HANDLE m_process = nullptr;
  HANDLE m_in = nullptr;   // ours: the copy's standard input
  HANDLE m_out = nullptr;  // ours: the copy's standard output
  std::string m_problem;
};

// Starts a copy that is expected to find another running: it ends at once with status 0.
void ExpectSecondStart(const std::string& name) {
  Copy second(name);
  ASSERT_TRUE(second.Started()) << second.Problem();
  EXPECT_EQ(second.ReadLine(), "second");
  EXPECT_EQ(second.Wait(), 0u);
}

// Asks the first copy about its window until `expected` or the deadline; the last answer.
std::string WaitForState(Copy& first, const std::string& expected) {
  std::string state;
  const ULONGLONG deadline = ::GetTickCount64() + kDeadlineMs;
  do {
    state = first.Ask("state");
    if (state == expected) break;
    ::Sleep(20);
  } while (::GetTickCount64() < deadline);
  return state;
}

TEST(SingleInstanceOnWindows, WithoutAPublishedWindowASecondStartEndsAndTouchesNothing) {
  SKIP_WITHOUT_WINDOWS();
  const std::string name = UniqueName();
  Copy first(name);
  ASSERT_TRUE(first.Started()) << first.Problem();
  ASSERT_EQ(first.ReadLine(), "only");
  ASSERT_EQ(first.Ask("window").rfind("hwnd ", 0), 0u);
  const std::string untouched = "visible=0 iconic=0 foreground=0";
  ASSERT_EQ(first.Ask("state"), untouched);

  // The first copy is still setting up (its warning dialog, say): nothing published yet.
  ExpectSecondStart(name);
  // Commands reach the first copy's thread after everything the second copy posted to its
  // window, so one look is enough to see that nothing was done to it.
  EXPECT_EQ(first.Ask("state"), untouched);

  // Published, then withdrawn as the window closes.
  ASSERT_EQ(first.Ask("publish"), "published");
  ASSERT_EQ(first.Ask("withdraw"), "withdrawn");
  ExpectSecondStart(name);
  EXPECT_EQ(first.Ask("state"), untouched);

  // Published, then gone without a word: the handle names no window any more.
  ASSERT_EQ(first.Ask("publish"), "published");
  ASSERT_EQ(first.Ask("destroy"), "destroyed");
  ExpectSecondStart(name);
  EXPECT_EQ(first.Ask("quit"), "bye");
  EXPECT_EQ(first.Wait(), 0u);
}

TEST(SingleInstanceOnWindows, ASecondStartRestoresRaisesAndActivatesThePublishedWindow) {
  SKIP_WITHOUT_WINDOWS();
  const std::string name = UniqueName();
  Copy first(name);
  ASSERT_TRUE(first.Started()) << first.Problem();
  ASSERT_EQ(first.ReadLine(), "only");
  const std::string hwnd = first.Ask("window");
  ASSERT_EQ(hwnd.rfind("hwnd ", 0), 0u);
  ASSERT_EQ(first.Ask("publish"), "published");

  // What later copies find: a 4-byte block under the name, holding the window's handle.
  HANDLE block = ::OpenFileMappingW(FILE_MAP_READ, FALSE, std::wstring(name.begin(), name.end()).c_str());
  ASSERT_NE(block, nullptr);
  const void* view = ::MapViewOfFile(block, FILE_MAP_READ, 0, 0, 4);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(*static_cast<const std::uint32_t*>(view),
            static_cast<std::uint32_t>(std::stoull(hwnd.substr(5))));
  ::UnmapViewOfFile(view);
  ::CloseHandle(block);

  ASSERT_EQ(first.Ask("other"), "visible=0 iconic=0 foreground=0");
  ASSERT_EQ(first.Ask("minimise"), "visible=1 iconic=1 foreground=0");
  ExpectSecondStart(name);
  EXPECT_EQ(WaitForState(first, "visible=1 iconic=0 foreground=1"), "visible=1 iconic=0 foreground=1");

  // Again, from behind another window while not minimised.
  ASSERT_EQ(first.Ask("other"), "visible=1 iconic=0 foreground=0");
  ExpectSecondStart(name);
  EXPECT_EQ(WaitForState(first, "visible=1 iconic=0 foreground=1"), "visible=1 iconic=0 foreground=1");
  EXPECT_EQ(first.Ask("quit"), "bye");
}

TEST(SingleInstanceOnWindows, AnEndedOrKilledFirstCopyBlocksNoLaterStart) {
  const std::string name = UniqueName();
  {
    Copy first(name);
    ASSERT_TRUE(first.Started()) << first.Problem();
    ASSERT_EQ(first.ReadLine(), "only");
    ASSERT_EQ(first.Ask("quit"), "bye");
    ASSERT_EQ(first.Wait(), 0u);
  }
  {
    Copy next(name);
    ASSERT_TRUE(next.Started()) << next.Problem();
    ASSERT_EQ(next.ReadLine(), "only");
    ASSERT_EQ(next.Ask("window").rfind("hwnd ", 0), 0u);
    ASSERT_EQ(next.Ask("publish"), "published");
    next.Kill();  // no release, no withdrawal: the system drops the block with the process
  }
  Copy last(name);
  ASSERT_TRUE(last.Started()) << last.Problem();
  EXPECT_EQ(last.ReadLine(), "only");
  EXPECT_EQ(last.Ask("quit"), "bye");
}

}  // namespace
