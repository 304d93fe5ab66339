# quorvex_add_library(<target> <sources...> LIBS <targets...>)
# A static library of one layer, linked to the layers it stands on.
function(quorvex_add_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# quorvex_version_resource(<target> <description> <file name>)
# Windows: gives the executable a VS_VERSIONINFO resource with the project version, compiled by
# windres from a script generated here.
function(quorvex_version_resource target description filename)
  set(QUORVEX_RC_DESCRIPTION "${description}")
  set(QUORVEX_RC_FILENAME "${filename}")
  set(QUORVEX_RC_TWEAK "${PROJECT_VERSION_TWEAK}")
  if(QUORVEX_RC_TWEAK STREQUAL "")
    set(QUORVEX_RC_TWEAK 0)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/res/Version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# quorvex_window_resources(<target>)
# Windows: the window program's icon 128 (res/windows/quorvex.ico, made by res/art/render) and its
# manifest (administrator rights, common controls 6, per-monitor DPI awareness), compiled by windres.
function(quorvex_window_resources target)
  set(QUORVEX_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  if(PROJECT_VERSION_TWEAK STREQUAL "")
    set(QUORVEX_RC_VERSION "${QUORVEX_RC_VERSION}0")
  endif()
  set(QUORVEX_RC_ICON "${PROJECT_SOURCE_DIR}/res/windows/quorvex.ico")
  set(QUORVEX_RC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  configure_file(${PROJECT_SOURCE_DIR}/res/windows/quorvex.manifest.in ${QUORVEX_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/res/windows/quorvex.rc.in ${rc} @ONLY)
  # windres does not see what the script names: rebuild when the icon or the manifest changes.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${QUORVEX_RC_ICON};${QUORVEX_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
endfunction()
