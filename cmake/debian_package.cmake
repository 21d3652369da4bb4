# The Linux program as a Debian package (CPack DEB):
#   cpack -G DEB --config <build>/CPackConfig.cmake     (or the `package` target)
# It installs the program to /usr/bin, a desktop entry and an icon named after
# the application identifier (the same name the program gives the per-user
# XDG autostart entry it writes when start with the computer is on), a manual
# page, the copyright file and the changelog. It installs no autostart entry of
# its own: whether the till starts with the computer is the manager's choice,
# made in the till and kept per user.
#
# Only the program and these files are installed: the tests, tools and
# benchmarks of the same build have no install rules. The package takes the
# program exactly as the build made it (stripped on the way into the package),
# so the build the test command tested is the one that is packaged.
include(GNUInstallDirs)

set(ORV_PACKAGE_MAINTAINER "Orvane Till <till@orvane.example>"
    CACHE STRING "Maintainer field of the Linux package: a name and an e-mail address")
set(ORV_PACKAGE_NAME "orvane-till")
set(orv_packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(orv_package_out ${PROJECT_BINARY_DIR}/packaging)
set(orv_package_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORV_PACKAGE_NAME})

# The desktop entry and the manual page carry the build settings' names.
configure_file(${orv_packaging_dir}/till.desktop.in ${orv_package_out}/${ORV_APP_ID}.desktop @ONLY)

# The changelog's one entry is this version, dated when the build was
# configured (or at SOURCE_DATE_EPOCH, for a reproducible package).
string(TIMESTAMP ORV_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${orv_packaging_dir}/changelog.in ${orv_package_out}/changelog @ONLY)
configure_file(${orv_packaging_dir}/orvane-till.1.in ${orv_package_out}/orvane-till.1 @ONLY)

# Debian wants both compressed with gzip at its best, without a name or time
# stamp in the header, so that the same text always gives the same bytes.
find_program(ORV_GZIP gzip REQUIRED)
set(orv_gzipped)
foreach(name IN ITEMS changelog orvane-till.1)
  set(staged ${orv_package_out}/gz/${name})
  add_custom_command(
    OUTPUT ${staged}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${orv_package_out}/${name} ${staged}
    COMMAND ${ORV_GZIP} -9nf ${staged}
    DEPENDS ${orv_package_out}/${name}
    COMMENT "Compressing ${name} for the Linux package"
    VERBATIM)
  list(APPEND orv_gzipped ${staged}.gz)
endforeach()
add_custom_target(orv_package_files ALL DEPENDS ${orv_gzipped})

install(TARGETS orvane-till RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The updater's download helper, where the program looks for it.
install(TARGETS orvane-till-fetch RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/orvane-till)
install(FILES ${orv_package_out}/${ORV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/web/ui/icon.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/128x128/apps
        RENAME ${ORV_APP_ID}.png)
install(FILES ${orv_package_out}/gz/orvane-till.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${orv_packaging_dir}/copyright DESTINATION ${orv_package_doc_dir})
install(FILES ${orv_package_out}/gz/changelog.gz DESTINATION ${orv_package_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ORV_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT ${ORV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "till for the counter of a bar or restaurant")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${ORV_PRODUCT_NAME} turns a PC at the counter into a till. It shows the till
web site full screen in an embedded Chromium web view (Qt WebEngine) and
adds what a web page cannot do at a counter: raw receipt printing to network
printers, the cash drawer, a hidden manager menu, a start page that waits
for the site, recovery when the page fails, crashes or hangs, one instance
per user, keep-awake and start with the computer.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the program's own links (dpkg-shlibdeps). Qt's
# web engine library names its helper process's package there too
# (libqt6webenginecore6-bin). The CUPS client library is loaded only when an
# installed printer is used, so no link shows it: it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2")
# Links open in the default browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
