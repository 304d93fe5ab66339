# quorvex_add_tests(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable test_<name> and registers each of its tests with CTest.
function(quorvex_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    QUORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Discovery at test time: a sanitizer build must not run test binaries while it builds.
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
