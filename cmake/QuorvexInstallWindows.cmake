# Installation on Windows: the programs and the license text side by side in one folder (the
# installer puts it under Program Files). scripts/package-windows installs with these rules into a
# staging folder and makes the installer of exactly what they installed, so a program added here
# (or built by the preset) is shipped and uninstalled without touching the installer's script.
#   cmake --install build-windows --prefix <folder> --strip
install(TARGETS quorvex-scan RUNTIME DESTINATION .)
if(TARGET quorvex)
  install(TARGETS quorvex RUNTIME DESTINATION .)
endif()

set(QUORVEX_DIST_DIR ${PROJECT_BINARY_DIR}/dist)
# The product's license as a reader sees it: the copyright holder and the license's own text,
# taken from the one place the product states them (the Debian package's machine-readable
# copyright file), without that file's field names. Its wrapped lines are joined into paragraphs
# (a line holding only " ." separates them), so the installer's license box wraps them itself.
file(READ ${PROJECT_SOURCE_DIR}/res/debian/copyright _copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/res/debian/copyright ${PROJECT_SOURCE_DIR}/app/ShippedSeams.cpp)
string(REGEX MATCH "\nCopyright: ([^\n]+)" _ "${_copyright}")
set(_holder "${CMAKE_MATCH_1}")
# The license's text: the continuation lines (each begins with a blank) after "License: <name>".
string(REGEX MATCH "\nLicense: [^\n]*\n(( [^\n]*(\n|$))+)" _ "${_copyright}")
set(_license "${CMAKE_MATCH_1}")
if(_holder STREQUAL "" OR _license STREQUAL "")
  message(FATAL_ERROR "res/debian/copyright: no Copyright line or no license text")
endif()
string(REGEX REPLACE "(^|\n) " "\\1" _license "${_license}")
string(REGEX REPLACE "\n\\.\n" "<paragraph>" _license "${_license}")
string(STRIP "${_license}" _license)
string(REPLACE "\n" " " _license "${_license}")
string(REPLACE "<paragraph>" "\n\n" _license "${_license}")
file(CONFIGURE OUTPUT ${QUORVEX_DIST_DIR}/License.txt
     CONTENT "${PROJECT_NAME} ${PROJECT_VERSION}\nCopyright ${_holder}\n\n${_license}\n"
     @ONLY NEWLINE_STYLE CRLF)
install(FILES ${QUORVEX_DIST_DIR}/License.txt DESTINATION .)

# The installer recognises a running copy by the name of its single-instance block, which the
# program takes from this one line of its start-up seams.
file(STRINGS ${PROJECT_SOURCE_DIR}/app/ShippedSeams.cpp _instance REGEX "InstanceName\\(\\) *{")
if(NOT _instance MATCHES "\"({[0-9A-Fa-f-]+})\"")
  message(FATAL_ERROR "app/ShippedSeams.cpp: no InstanceName() with a braced GUID")
endif()
set(QUORVEX_INSTANCE_NAME "${CMAKE_MATCH_1}")
string(LENGTH "${QUORVEX_INSTANCE_NAME}" _length)
if(NOT _length EQUAL 38)
  message(FATAL_ERROR "app/ShippedSeams.cpp: the instance name ${QUORVEX_INSTANCE_NAME} is no braced GUID")
endif()
set(QUORVEX_INSTALLER_ICON ${PROJECT_SOURCE_DIR}/res/windows/quorvex.ico)

# What the installer says about the product, from the build's settings; "$" and '"' are special
# in the installer's strings.
string(REPLACE "$" "$$" QUORVEX_PRODUCT_URL_NSIS "${QUORVEX_PRODUCT_URL}")
string(REPLACE "\"" "$\\\"" QUORVEX_PRODUCT_URL_NSIS "${QUORVEX_PRODUCT_URL_NSIS}")
configure_file(${PROJECT_SOURCE_DIR}/res/windows/installer-settings.nsh.in
               ${QUORVEX_DIST_DIR}/installer-settings.nsh @ONLY)
