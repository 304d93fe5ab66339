# quorvex_add_tests(<name> SOURCES <files...> LIBS <targets...> [WINDOW])
# Builds one GoogleTest executable test_<name> and registers each of its tests with CTest.
# WINDOW marks tests that drive windows on an X server: they give keys to the active window and
# move the pointer, so no two of them run at once (one CTest resource lock for all of them, in
# every test program that says WINDOW), while other tests still run beside them under ctest -j.
set(QUORVEX_WINDOW_TEST_LOCK quorvex_window_focus)
#
# The Windows build leaves out the test sources named *PosixTest.cpp (each tests Linux itself),
# and a test program with no test source left.
function(quorvex_add_tests name)
  cmake_parse_arguments(ARG "WINDOW" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    list(FILTER ARG_SOURCES EXCLUDE REGEX "PosixTest\\.cpp$")
    set(kept ${ARG_SOURCES})
    list(FILTER kept INCLUDE REGEX "Test\\.cpp$")
    if(NOT kept)
      return()
    endif()
  endif()
  add_executable(test_${name} ${ARG_SOURCES})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(WIN32)
    # The program's version is read from the executable's resource, in tests as in the program.
    quorvex_version_resource(test_${name} "Quorvex ${name} tests" "test_${name}.exe")
  endif()
  target_compile_definitions(test_${name} PRIVATE
    QUORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Discovery at test time: a sanitizer build must not run test binaries while it builds.
  set(properties "")
  if(ARG_WINDOW)
    set(properties PROPERTIES RESOURCE_LOCK ${QUORVEX_WINDOW_TEST_LOCK})
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
