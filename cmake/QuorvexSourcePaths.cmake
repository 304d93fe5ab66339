# Source paths in what the compiler writes: every __FILE__ (the log's location tags, assertions)
# and the debug information name files relative to the source tree ("ui/MainDlg.cpp"), so a
# shipped program names no folder of the machine that built it, and two checkouts of the same
# sources compile to the same objects (ccache hashes the mapped compile folder, so they share).
#
# Debugging: the debug information's compile folder becomes "build" (the preset's folder, as seen
# from the source tree) and source names are relative to the tree, where gdb finds them when it
# runs from the source tree (its search path holds the current folder); from elsewhere, tell it
# `directory <source tree>`.
#
# GCC applies the last map that matches, so a folder inside another is mapped after it.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
file(RELATIVE_PATH _quorvex_build_rel "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
if(_quorvex_build_rel MATCHES "^\\.\\.")
  # A build folder outside the tree: without the separator, so that the compile folder itself
  # (the folder, not a file below it) is mapped too.
  add_compile_options("-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
if(WIN32 AND QUORVEX_WINDOWS_DEPS)
  # The Windows dependencies' headers (wxWidgets asserts with __FILE__ in inline code).
  add_compile_options("-ffile-prefix-map=${QUORVEX_WINDOWS_DEPS}/=windows-deps/")
endif()
unset(_quorvex_build_rel)
