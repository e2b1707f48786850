# The Debian package: `cmake --build build --target package` writes
# fahrzeugwaage_<version>_<arch>.deb into the build folder.
include(GNUInstallDirs)

install(TARGETS fahrzeugwaage RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulated weighing terminal goes in when it is built. Deferred to the end
# of the top-level file, so the order of the lines there does not matter.
function(waage_terminal_einpacken)
  if(TARGET waage-terminal)
    install(TARGETS waage-terminal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL waage_terminal_einpacken)
install(FILES packaging/fahrzeugwaage.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/fahrzeugwaage.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/fahrzeugwaage-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME fahrzeugwaage.png)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fahrzeugwaage)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weighbridge station with two scales, weigh tickets and yard list")
set(CPACK_PACKAGE_DESCRIPTION "Desktop program for a road-vehicle weighbridge with two scales: first and second weighing, yard list, net weight, weigh tickets, master-data lists and operators. German user interface.")
set(CPACK_PACKAGE_CONTACT "Fahrzeugwaage <fahrzeugwaage@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries come from dpkg-shlibdeps; Qt's window-system plugins
# (xcb) and the fonts the ticket is drawn with are loaded at run time, so
# they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
