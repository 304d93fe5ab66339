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
# The license the Debian package ships as its copyright file, with Windows's line ends.
configure_file(${PROJECT_SOURCE_DIR}/res/debian/copyright ${QUORVEX_DIST_DIR}/License.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${QUORVEX_DIST_DIR}/License.txt DESTINATION .)

# What the installer says about the product, from the build's settings; "$" and '"' are special
# in the installer's strings.
string(REPLACE "$" "$$" QUORVEX_PRODUCT_URL_NSIS "${QUORVEX_PRODUCT_URL}")
string(REPLACE "\"" "$\\\"" QUORVEX_PRODUCT_URL_NSIS "${QUORVEX_PRODUCT_URL_NSIS}")
configure_file(${PROJECT_SOURCE_DIR}/res/windows/installer-settings.nsh.in
               ${QUORVEX_DIST_DIR}/installer-settings.nsh @ONLY)
