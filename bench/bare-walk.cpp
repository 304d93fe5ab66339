// bare-walk ROOT: the floor of a directory walk on Windows. Walks ROOT depth first with
// FindFirstFileExW (FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH) and FindNextFileW, one listing per
// folder, never entering a reparse point, and adds up every file's size from the find data, so
// that nothing can be skipped. Prints the number of files and their total size. No name test, no
// second call per file, nothing stored: what any walk that reports sizes and times pays at least.
// Built by bench/windows.sh: x86_64-w64-mingw32-g++ -O2 -municode -static bench/bare-walk.cpp.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
unsigned long long g_files = 0;
unsigned long long g_bytes = 0;

void Walk(std::wstring& path) {
  const std::size_t length = path.size();
  path += L"\\*";
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
  path.resize(length);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      path += L'\\';
      path += name;
      Walk(path);
      path.resize(length);
    } else {
      ++g_files;
      g_bytes += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
  } while (::FindNextFileW(h, &data));
  ::FindClose(h);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare-walk ROOT\n");
    return 2;
  }
  std::wstring root = argv[1];
  while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
  // Any depth: the long form, as the scanner's own walk uses.
  if (root.rfind(L"\\\\?\\", 0) != 0) root = L"\\\\?\\" + root;
  Walk(root);
  std::printf("%llu files, %llu bytes\n", g_files, g_bytes);
  return 0;
}
