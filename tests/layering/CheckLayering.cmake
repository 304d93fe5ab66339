# cmake -DSOURCE_DIR=<repository> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
# Each folder may include from itself and from the folders listed for it, nothing else. The list
# is the layering, bottom first: resources, platform, log, scan core, enumerators, manager, the
# scan's output, then the toolkit folders and the tools on top.
set(allowed_res      res)
set(allowed_platform platform res)
set(allowed_log      log platform res)
set(allowed_scan     scan log platform res)
set(allowed_fsenum   fsenum scan log platform res)
set(allowed_engine   engine fsenum scan log platform res)
# The scan's output sits on the scan core only: the engine never sees where its files go.
set(allowed_output   output scan log platform res)
set(allowed_ui       ui output engine fsenum scan log platform res)
set(allowed_app      app ui output engine fsenum scan log platform res)
set(allowed_tools    tools ui output engine fsenum scan log platform res)
set(project_folders  res platform log scan fsenum engine output ui app tools)
# Headers of the system and the toolkit: below app/ and ui/ only platform/ may name the system.
set(engine_folders   log scan fsenum engine output)
set(forbidden_in_engine "^(wx|gtk|gdk|glib|gio|ntfs-3g|sys|linux)/|^(unistd|fcntl|dirent|pthread|signal|dlfcn|mntent)\\.h$")
# app/ and ui/ know wxWidgets and nothing under it: whatever the desktop or the system does beyond
# wx goes through platform/, so the same sources build on every system wx runs on.
set(toolkit_folders  ui app)
set(forbidden_in_toolkit "^(gtk|gdk|glib|gio|x11|ntfs-3g|sys|linux)/|^(unistd|fcntl|dirent|pthread|signal|dlfcn|mntent|windows|winuser|shlobj|shellapi|commctrl|objbase)\\.h$")

set(failures "")
foreach(folder IN LISTS project_folders)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.in)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
      string(REGEX MATCH "^[^/]+" top "${header}")
      if(top IN_LIST project_folders AND NOT top IN_LIST allowed_${folder})
        list(APPEND failures "${where}: ${folder}/ must not include ${header}")
      endif()
      # Views made for tests and benchmark drivers stay out of the program.
      # The one exception: X.cpp may include its folder's XProbe.h, to define what the view
      # declares (a count kept in X.cpp that only tests read).
      get_filename_component(stem ${file} NAME_WE)
      if(header MATCHES "/testing/" AND NOT folder STREQUAL "tools"
         AND NOT (file MATCHES "\\.cpp$" AND header STREQUAL "${folder}/testing/${stem}Probe.h"))
        list(APPEND failures "${where}: only tests and tools may include ${header}")
      endif()
      if(folder IN_LIST engine_folders AND header MATCHES "${forbidden_in_engine}")
        list(APPEND failures "${where}: ${folder}/ must not include the system header ${header}")
      endif()
      string(TOLOWER "${header}" lower)
      if(folder IN_LIST toolkit_folders AND lower MATCHES "${forbidden_in_toolkit}")
        list(APPEND failures "${where}: ${folder}/ must not include the system header ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The shared platform headers (platform/*.h) and the code written once for both systems
# (platform/common/) speak the program's own terms: what they declare must build and mean the same
# on Linux and on Windows, so no name of one system's structures may show in their code (comments
# may explain what a value stands for). The list names what such a leak looks like:
#   Linux: the mount table's record and its fields (MountInfo, mountId, parentId, mountOptions,
#          superOptions), the stat family (struct stat, stat64, statfs, statvfs), the types of
#          <sys/types.h> (dev_t, ino_t, mode_t, off_t, pid_t, uid_t, gid_t, ssize_t), and
#          directory and mount handles (DIR, dirent, mntent);
#   Windows: its handle and integer types (HANDLE, HWND, HMODULE, DWORD, WORD, BOOL, UINT,
#          ULONG, LONG, WPARAM, LPARAM, LRESULT, LPCWSTR, LPWSTR, WCHAR, LARGE_INTEGER), and the
#          records its calls fill in (WIN32_FIND_DATA[AW], BY_HANDLE_FILE_INFORMATION, FILETIME,
#          USN_RECORD, USN_JOURNAL_DATA, OVERLAPPED, SYSTEMTIME).
# A structure the program needs from one system is either wrapped in a type of its own (as
# platform::MountTable wraps the mount table) or kept in that system's folder (platform/posix/,
# platform/win32/).
set(system_structures
    MountInfo mountId parentId mountOptions superOptions
    "struct stat" stat64 statfs statvfs
    dev_t ino_t mode_t off_t pid_t uid_t gid_t ssize_t DIR dirent mntent
    HANDLE HWND HMODULE DWORD WORD BOOL UINT ULONG LONG WPARAM LPARAM LRESULT LPCWSTR LPWSTR WCHAR
    LARGE_INTEGER WIN32_FIND_DATA WIN32_FIND_DATAA WIN32_FIND_DATAW BY_HANDLE_FILE_INFORMATION
    FILETIME USN_RECORD USN_RECORD_V2 USN_JOURNAL_DATA OVERLAPPED SYSTEMTIME)
list(JOIN system_structures "|" structures_alternation)
# Whole words only: "FileStat" or "kMaxPathBytes" are no leak.
set(system_structure_regex "(^|[^A-Za-z0-9_])(${structures_alternation})([^A-Za-z0-9_]|$)")
file(GLOB shared_platform_files ${SOURCE_DIR}/platform/*.h
     ${SOURCE_DIR}/platform/common/*.h ${SOURCE_DIR}/platform/common/*.cpp)
foreach(file IN LISTS shared_platform_files)
  file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
  # Read whole and split by hand, so that line numbers count empty lines and a ";" stays text.
  file(READ ${file} content)
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Code only: what follows "//" is a comment (no shared file writes "//" inside a string).
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "${system_structure_regex}")
      list(APPEND failures
           "${where}:${number}: a shared platform file names the system structure ${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Layering broken:\n${text}")
endif()
list(LENGTH project_folders count)
message(STATUS "Layering holds in ${count} folders")
