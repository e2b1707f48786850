# The Debian package: `cmake --build build --target package` writes
# fahrzeugwaage_<version>-<release>_<arch>.deb into the build folder.
include(GNUInstallDirs)

# A role address of the project, never a person's; a distributor sets their own.
set(WAAGE_PAKET_BETREUER "Fahrzeugwaage-Team <team@fahrzeugwaage.example>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")
set(WAAGE_PAKET_RELEASE 1 CACHE STRING "Debian revision of the package")
set(WAAGE_PAKET_VERSION "${PROJECT_VERSION}-${WAAGE_PAKET_RELEASE}")

install(TARGETS fahrzeugwaage RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/fahrzeugwaage.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/fahrzeugwaage.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/fahrzeugwaage-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME fahrzeugwaage.png)
install(FILES README.md docs/BEDIENUNG.md docs/EINRICHTUNG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Copyright and changelog as Debian wants them: the changelog compressed at
# the highest level and without name or time stamp, so builds are repeatable.
set(waage_paket_dir ${CMAKE_BINARY_DIR}/paket)
configure_file(packaging/deb/copyright ${waage_paket_dir}/copyright @ONLY)
configure_file(packaging/deb/changelog.in ${waage_paket_dir}/changelog.Debian @ONLY)
find_program(WAAGE_GZIP gzip REQUIRED)
execute_process(COMMAND ${WAAGE_GZIP} -9nc ${waage_paket_dir}/changelog.Debian
                OUTPUT_FILE ${waage_paket_dir}/changelog.Debian.gz RESULT_VARIABLE waage_gzip_rc)
if(NOT waage_gzip_rc EQUAL 0)
  message(FATAL_ERROR "gzip of the Debian changelog failed")
endif()
install(FILES ${waage_paket_dir}/copyright ${waage_paket_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fahrzeugwaage)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${WAAGE_PAKET_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weighbridge station with two scales, weigh tickets and yard list")
set(CPACK_PACKAGE_DESCRIPTION "Desktop program for a road-vehicle weighbridge with two scales: first and
second weighing, yard list, net weight, weigh tickets, master-data lists and
operators, with a German user interface. The package also holds the
simulated weighing terminal and, where built, the office view of the
central store in a browser (a systemd service, not enabled).")
set(CPACK_PACKAGE_CONTACT "${WAAGE_PAKET_BETREUER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WAAGE_PAKET_BETREUER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries come from dpkg-shlibdeps; Qt's window-system plugins
# (xcb) and the fonts the ticket is drawn with are loaded at run time, so
# they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The store is reached through the Qt SQL drivers, which are plugins dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, qt6-translations-l10n, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The programs built beside the main one go in when they are there. Deferred
# to the end of the top-level file, so the order of the lines there does not
# matter; CPack is set up last, once the control files are known.
function(waage_paket_fertigstellen)
  if(TARGET waage-terminal)
    install(TARGETS waage-terminal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(TARGET waage-einaus)
    install(TARGETS waage-einaus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(TARGET waage-buero)
    install(TARGETS waage-buero RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The unit names /usr/bin/waage-buero, as the package installs it.
    install(FILES packaging/waage-buero.service DESTINATION lib/systemd/system)
    # May hold the store's password: root only (systemd reads it for the service).
    install(FILES packaging/waage-buero.conf DESTINATION /etc PERMISSIONS OWNER_READ OWNER_WRITE)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
        ${CMAKE_SOURCE_DIR}/packaging/deb/conffiles ${CMAKE_SOURCE_DIR}/packaging/deb/postinst
        ${CMAKE_SOURCE_DIR}/packaging/deb/prerm ${CMAKE_SOURCE_DIR}/packaging/deb/postrm)
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL waage_paket_fertigstellen)
