# Installation in the GNU layout and the Debian package. Included at the end of the top-level list,
# once every program target exists:
#   cmake --install build --prefix ~/.local        (or any prefix)
#   cd build && cpack -G DEB                       (scripts/package)
if(WIN32)
  # Windows has its own layout, and an installer instead of the Debian package.
  include(${CMAKE_CURRENT_LIST_DIR}/QuorvexInstallWindows.cmake)
  return()
endif()
include(GNUInstallDirs)

# The day of this version's release: in the manual pages, the metainfo's release entry and the
# package's changelog. Set it anew with the project version; a fixed date (not the day of the
# build) gives the same files on every build.
set(QUORVEX_RELEASE_DATE "2026-12-15")
set(QUORVEX_MAINTAINER "Quorvex team <quorvex@example.com>"
    CACHE STRING "Maintainer of the Debian package: name and mail address")
# The package's name, also the name of its folder under share/doc as Debian wants it.
set(QUORVEX_PACKAGE quorvex)

# The product page, with a trailing slash so that addresses of its pages can be appended.
set(QUORVEX_PRODUCT_PAGE "${QUORVEX_PRODUCT_URL}")
if(NOT QUORVEX_PRODUCT_PAGE MATCHES "/$")
  string(APPEND QUORVEX_PRODUCT_PAGE "/")
endif()
# The main window's picture from the README, as the product page publishes it.
set(QUORVEX_SCREENSHOT_URL "${QUORVEX_PRODUCT_PAGE}docs/quorvex-main.png")

# The changelog wants the date as in mail headers ("Tue, 15 Dec 2026 00:00:00 +0000"). Worked out
# here (Zeller's rule for the weekday) rather than with date(1), which is not the same everywhere.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${QUORVEX_RELEASE_DATE}")
if(NOT CMAKE_MATCH_0)
  message(FATAL_ERROR "QUORVEX_RELEASE_DATE '${QUORVEX_RELEASE_DATE}' is not YYYY-MM-DD")
endif()
set(_dd ${CMAKE_MATCH_3})
math(EXPR _year "${CMAKE_MATCH_1}")
math(EXPR _month "1${CMAKE_MATCH_2} - 100")  # no leading zero: math() would read it as octal
math(EXPR _day "1${CMAKE_MATCH_3} - 100")
set(_zm ${_month})
set(_zy ${_year})
if(_zm LESS 3)
  math(EXPR _zm "${_zm} + 12")
  math(EXPR _zy "${_zy} - 1")
endif()
math(EXPR _weekday "(${_day} + (13 * (${_zm} + 1)) / 5 + ${_zy} + ${_zy} / 4 - ${_zy} / 100 + ${_zy} / 400) % 7")
set(_weekdays Sat Sun Mon Tue Wed Thu Fri)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _weekdays ${_weekday} _wd)
math(EXPR _mi "${_month} - 1")
list(GET _months ${_mi} _mn)
set(QUORVEX_RELEASE_DATE_RFC2822 "${_wd}, ${_dd} ${_mn} ${_year} 00:00:00 +0000")

# The addresses as XML text for the metainfo (a query string may hold "&").
string(REPLACE "&" "&amp;" QUORVEX_PRODUCT_URL_XML "${QUORVEX_PRODUCT_URL}")
string(REPLACE "&" "&amp;" QUORVEX_SCREENSHOT_URL_XML "${QUORVEX_SCREENSHOT_URL}")

# Text files of the installed system, filled in with the settings above.
set(QUORVEX_DIST_DIR ${PROJECT_BINARY_DIR}/dist)
set(_res ${PROJECT_SOURCE_DIR}/res)
configure_file(${_res}/desktop/quorvex.desktop.in ${QUORVEX_DIST_DIR}/${QUORVEX_APP_ID}.desktop @ONLY)
configure_file(${_res}/desktop/quorvex.metainfo.xml.in ${QUORVEX_DIST_DIR}/${QUORVEX_APP_ID}.metainfo.xml @ONLY)
configure_file(${_res}/debian/copyright ${QUORVEX_DIST_DIR}/copyright @ONLY)
configure_file(${_res}/debian/changelog.in ${QUORVEX_DIST_DIR}/changelog @ONLY)
configure_file(${_res}/man/quorvex.1.in ${QUORVEX_DIST_DIR}/quorvex.1 @ONLY)
configure_file(${_res}/man/quorvex-scan.1.in ${QUORVEX_DIST_DIR}/quorvex-scan.1 @ONLY)

# Manual pages and the changelog go out compressed, as Debian asks: gzip -9 without the name and
# time stamp (-n), so that every build gives the same bytes.
find_program(QUORVEX_GZIP gzip REQUIRED)
set(_compressed)
foreach(name quorvex.1 quorvex-scan.1 changelog)
  add_custom_command(
    OUTPUT ${QUORVEX_DIST_DIR}/${name}.gz
    COMMAND ${QUORVEX_GZIP} -9nkf ${QUORVEX_DIST_DIR}/${name}
    DEPENDS ${QUORVEX_DIST_DIR}/${name}
    VERBATIM)
  list(APPEND _compressed ${QUORVEX_DIST_DIR}/${name}.gz)
endforeach()
add_custom_target(quorvex_dist ALL DEPENDS ${_compressed})

# The programs.
install(TARGETS quorvex-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quorvex)
  install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The desktop: menu entry, icon in every size the theme asks for plus the drawing itself, and the
# software centres' description. All named by the application id.
install(FILES ${QUORVEX_DIST_DIR}/${QUORVEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${_res}/desktop/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QUORVEX_APP_ID}.png)
endforeach()
install(FILES ${_res}/art/svg/ico128.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUORVEX_APP_ID}.svg)
install(FILES ${QUORVEX_DIST_DIR}/${QUORVEX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, shell completion, and the package's own documents.
install(FILES ${QUORVEX_DIST_DIR}/quorvex.1.gz ${QUORVEX_DIST_DIR}/quorvex-scan.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_res}/completion/quorvex-scan
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${QUORVEX_DIST_DIR}/copyright ${QUORVEX_DIST_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QUORVEX_PACKAGE})

# The Debian package, made from the same install rules: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUORVEX_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvex team")
set(CPACK_PACKAGE_CONTACT ${QUORVEX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and count documents, images, music and video on every drive")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvex looks at every fixed drive of the computer and finds the user's
documents, images, music and video. While it scans, its window shows how
many files of each kind it has found and how much space they take; the scan
can be paused, resumed and stopped, and the files found can be listed and
sorted.

NTFS volumes are read through their file table when the volume can be
opened; every other volume is walked, one thread per drive.

The package also holds quorvex-scan, the same scanner for the command
line, with plain-text or JSON output and list files of what it found.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the install creates get the usual modes whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVEX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVEX_PRODUCT_URL})
# Depends: worked out by dpkg-shlibdeps from the libraries the programs are linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The banner's address and the details window's Open reach the desktop through xdg-open; without
# it the banner shows its address to copy, so it is wanted, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
