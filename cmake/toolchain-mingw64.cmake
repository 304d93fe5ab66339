# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (GCC, posix thread model) and runs
# the results under Wine. The libraries Debian does not ship for MinGW come from the folder that
# scripts/windows-deps builds and prints; pass it as -DQUORVEX_WINDOWS_DEPS=<folder> or in the
# environment variable of the same name (the `windows` preset does the latter).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVEX_MINGW_HOST x86_64-w64-mingw32)

# The -posix compilers implement std::thread, std::mutex and friends on winpthreads; the -win32
# ones (Debian's default alternative) have no std::thread in GCC 12.
set(CMAKE_C_COMPILER ${QUORVEX_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEX_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEX_MINGW_HOST}-windres)
# CMake cannot derive the binutils' prefix from a compiler name ending in -posix.
find_program(CMAKE_AR ${QUORVEX_MINGW_HOST}-ar REQUIRED)
find_program(CMAKE_RANLIB ${QUORVEX_MINGW_HOST}-ranlib REQUIRED)

if(NOT QUORVEX_WINDOWS_DEPS AND DEFINED ENV{QUORVEX_WINDOWS_DEPS})
  set(QUORVEX_WINDOWS_DEPS "$ENV{QUORVEX_WINDOWS_DEPS}")
endif()
if(NOT QUORVEX_WINDOWS_DEPS OR NOT IS_DIRECTORY "${QUORVEX_WINDOWS_DEPS}")
  message(FATAL_ERROR "QUORVEX_WINDOWS_DEPS is not a folder (\"${QUORVEX_WINDOWS_DEPS}\"): run "
                      "export QUORVEX_WINDOWS_DEPS=\"$(bash scripts/windows-deps)\"")
endif()
set(QUORVEX_WINDOWS_DEPS "${QUORVEX_WINDOWS_DEPS}" CACHE PATH "Windows dependencies (scripts/windows-deps)")
# try_compile projects load this file again: hand them the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEX_WINDOWS_DEPS)

# Libraries, headers and packages only from the dependency folder and the MinGW sysroot, never
# from the host's /usr; programs (code generators, the emulator) from the host.
set(CMAKE_FIND_ROOT_PATH "${QUORVEX_WINDOWS_DEPS}" /usr/${QUORVEX_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "${QUORVEX_WINDOWS_DEPS}")

# One self-contained .exe: libgcc, libstdc++ and winpthread linked in, so nothing but system
# DLLs has to lie beside it (under Wine or on a user's machine).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Boost: the header-only parts are the host's headers (include/boost in the dependency folder is
# a link to /usr/include/boost), the compiled ones are the static libraries built there.
set(BOOST_ROOT "${QUORVEX_WINDOWS_DEPS}")
set(Boost_NO_SYSTEM_PATHS ON)
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_USE_STATIC_LIBS ON)

# Test programs run under Wine: ctest, gtest_discover_tests and add_custom_command prefix every
# Windows program with this. Debian keeps the 64-bit loader out of PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUORVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(QUORVEX_WINE NAMES wine64 wine)
  if(QUORVEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORVEX_WINE}")
  endif()
endif()
