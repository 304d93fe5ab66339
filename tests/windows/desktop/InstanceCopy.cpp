// A copy of a window program that keeps to the single-instance guard, driven by a test through
// its standard streams. It claims the name given as its argument and prints its role ("only",
// "second", "unguarded"); a second copy then ends with status 0, as the program does. The only
// copy keeps a real window and carries out commands, one a line, on its window's thread, so that
// the window answers what other processes do to it while the copy waits for the next command.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/SingleInstance.h"

namespace {

constexpr UINT kCommand = WM_APP + 1;
constexpr wchar_t kClass[] = L"QuorvexInstanceCopy";

DWORD g_windowThread = 0;
HWND g_main = nullptr;
HWND g_other = nullptr;

void Reply(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Lines from the test, handed to the window's thread; the end of the stream ends the copy.
DWORD WINAPI ReadCommands(void*) {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (::ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') {
      ::PostThreadMessageW(g_windowThread, kCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  ::PostThreadMessageW(g_windowThread, kCommand, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
  return 0;
}

HWND MakeWindow(const wchar_t* title) {
  return ::CreateWindowExW(0, kClass, title, WS_OVERLAPPEDWINDOW, 100, 100, 320, 200, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

std::string State() {
  if (g_main == nullptr) return "no window";
  return "visible=" + std::to_string(::IsWindowVisible(g_main) ? 1 : 0) +
         " iconic=" + std::to_string(::IsIconic(g_main) ? 1 : 0) +
         " foreground=" + std::to_string(::GetForegroundWindow() == g_main ? 1 : 0);
}

// Carries out one command; false ends the copy.
bool Run(const std::string& command) {
  if (command == "window") {
    g_main = MakeWindow(L"Quorvex instance copy");  // created hidden, as a window being set up
    Reply("hwnd " + std::to_string(reinterpret_cast<std::uintptr_t>(g_main)));
  } else if (command == "publish") {
    platform::PublishInstanceWindow(reinterpret_cast<std::uintptr_t>(g_main), nullptr);
    Reply("published");
  } else if (command == "withdraw") {
    platform::PublishInstanceWindow(0, nullptr);
    Reply("withdrawn");
  } else if (command == "minimise") {
    ::ShowWindow(g_main, SW_SHOWMINNOACTIVE);
    Reply(State());
  } else if (command == "other") {
    // Another window of the desktop takes the foreground.
    g_other = MakeWindow(L"Another window");
    ::ShowWindow(g_other, SW_SHOWNORMAL);
    ::SetForegroundWindow(g_other);
    Reply(State());
  } else if (command == "destroy") {
    ::DestroyWindow(g_main);
    g_main = nullptr;
    Reply("destroyed");
  } else if (command == "state") {
    Reply(State());
  } else if (command == "quit") {
    platform::ReleaseInstance();
    Reply("bye");
    return false;
  } else {
    Reply("unknown command " + command);
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  std::string name;
  for (const wchar_t* c = argv[1]; *c; ++c) name += static_cast<char>(*c);  // the tests' names are ASCII
  switch (platform::ClaimInstance(name)) {
    case platform::InstanceRole::Second: Reply("second"); return 0;
    case platform::InstanceRole::Unguarded: Reply("unguarded"); return 3;
    case platform::InstanceRole::Only: break;
  }
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClass;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  ::RegisterClassW(&windowClass);
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before commands are posted to it
  g_windowThread = ::GetCurrentThreadId();
  Reply("only");
  ::CloseHandle(::CreateThread(nullptr, 0, ReadCommands, nullptr, 0, nullptr));
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == kCommand) {
      std::string* command = reinterpret_cast<std::string*>(message.lParam);
      const bool more = Run(*command);
      delete command;
      if (!more) return 0;
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
