# The Debian package: `cpack -G DEB` in the build directory gives doduv_VERSION_ARCH.deb,
# installing under /usr whatever the build's own prefix, with its library dependencies
# read from the binary (shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME doduv)
set(CPACK_PACKAGE_VENDOR "The doduv authors")
set(CPACK_PACKAGE_CONTACT "The doduv authors <maintainers@users.noreply.c-seed-a0a97eaf.example>"
  CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "doduv edits VX.CFG, the settings file of the VX directory lister, on an
exact 80x25 PC text screen (code page 437, the 16-colour palette, blink) in
any terminal: VX's default settings, its screen colours over a live sample,
and the colours of thirty file-name extensions. Saves are atomic, keep the
file's owner and mode, and never leave the terminal broken.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Debian asks of every package and a plain install does not give (debian_files.cmake);
# cpack passes on only variables named CPACK_*.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
set(CPACK_DODUV_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(CPACK_DODUV_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_DODUV_DOCDIR ${CMAKE_INSTALL_DOCDIR})
include(CPack)
