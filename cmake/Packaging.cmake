# Installation and the Debian package (cpack -G DEB; docs/packaging.md).
# The programs read their checks file from beside themselves, so they live in a
# folder of their own with links on the PATH; the checks file itself is
# configuration and lives in /etc.
include(GNUInstallDirs)
# Debian keeps a package's private programs in /usr/lib/PACKAGE, not in the multiarch folder.
set(K4_PROGRAM_DIR lib/k4support)
set(K4_CONFIG_DIR /etc/k4support)

set(k4_programs k4check k4send k4keygen)
if(K4_GUI)
  list(PREPEND k4_programs K4Support)
  install(FILES packaging/k4support.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/pictures/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME k4support.svg)
endif()
install(TARGETS ${k4_programs} RUNTIME DESTINATION ${K4_PROGRAM_DIR})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links)
foreach(program IN LISTS k4_programs)
  file(CREATE_LINK ../${K4_PROGRAM_DIR}/${program} ${CMAKE_BINARY_DIR}/links/${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/links/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES demo/K4Support.INI DESTINATION ${K4_CONFIG_DIR})
file(CREATE_LINK ${K4_CONFIG_DIR}/K4Support.INI ${CMAKE_BINARY_DIR}/links/K4Support.INI SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/links/K4Support.INI DESTINATION ${K4_PROGRAM_DIR})
install(FILES README.md docs/packaging.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME k4support)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "K4 support dashboard: is the K4 upload client sound, do reports flow")
set(CPACK_PACKAGE_CONTACT "K4 support desk <support@orvane.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sample checks file is the practice's to change: an upgrade must not overwrite it.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${K4_CONFIG_DIR}/K4Support.INI\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_GENERATOR DEB)
include(CPack)
