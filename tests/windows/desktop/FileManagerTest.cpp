// The Explorer's selection: a path is handed over as one quoted item or not at all.
#include "platform/FileManager.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "Desktop.h"
#include "platform/testing/FileManagerProbe.h"

namespace {

TEST(FileManagerOnWindows, ExplorerGetsThePathAsOneQuotedItemOrNothing) {
  const struct {
    std::wstring path;
    std::wstring parameters;
  } cases[] = {
      {L"C:\\Users\\me\\a.doc", L"/select,\"C:\\Users\\me\\a.doc\""},
      {L"D:\\x.jpg", L"/select,\"D:\\x.jpg\""},
      {L"C:\\with space, comma & more\\r\u00e9sum\u00e9 (1).doc",
       L"/select,\"C:\\with space, comma & more\\r\u00e9sum\u00e9 (1).doc\""},
      {L"\\\\server\\share\\b.mp3", L"/select,\"\\\\server\\share\\b.mp3\""},
      // Nothing that could end the quoted item early or escape its closing quote.
      {L"C:\\a\\b\" /root,C:\\evil.doc", L""},
      {L"C:\\a\\folder\\", L""},
      {L"C:\\a\\line\nbreak.doc", L""},
      {L"C:\\a\\tab\there.doc", L""},
      // Not an absolute path of a file.
      {L"relative\\a.doc", L""},
      {L"C:a.doc", L""},
      {L"\\a.doc", L""},
      {L"C:\\", L""},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::testing::ExplorerSelectParameters(c.path), c.parameters)
        << std::string(c.path.begin(), c.path.end());
  }
}

TEST(FileManagerOnWindows, NothingToShowIsRefusedWithoutAskingTheShell) {
  EXPECT_FALSE(platform::ShowItemsInFileManager({}));
  EXPECT_FALSE(platform::ShowItemsInFileManager({L"relative\\a.doc", L"C:", L""}));
}

TEST(FileManagerOnWindows, AFileIsShownInAWindowOfItsFolder) {
  SKIP_WITHOUT_WINDOWS();
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring name = L"quorvex show " + std::to_wstring(::GetCurrentProcessId());
  const std::wstring folder = std::wstring(temp, length) + name;
  const std::wstring file = folder + L"\\a report.doc";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ::CloseHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

  EXPECT_TRUE(platform::ShowItemsInFileManager({file}));
  // The file manager's window of the folder, titled with the folder's name.
  HWND window = nullptr;
  const ULONGLONG deadline = ::GetTickCount64() + 60000;
  while ((window = ::FindWindowW(nullptr, name.c_str())) == nullptr && ::GetTickCount64() < deadline) ::Sleep(20);
  EXPECT_NE(window, nullptr) << "no window of the folder appeared";
  if (window != nullptr) ::PostMessageW(window, WM_CLOSE, 0, 0);
  ::DeleteFileW(file.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
