# What `cmake --install` puts where, after the GNU directory conventions: the
# program, its manual page compressed as Debian keeps them, and the documents.
include(GNUInstallDirs)

# Installing and packaging take what is built, and build nothing themselves:
# `make install` and `make package` build the program and the manual page
# first, and the package test packages the tree while other tests run in it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# gzip -n leaves out the name and time stamp, so the same page compresses to
# the same bytes on every build.
set(OMBREL_MAN_PAGE ${PROJECT_BINARY_DIR}/man/ombrel.1)
add_custom_command(
  OUTPUT ${OMBREL_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/ombrel.1 ${OMBREL_MAN_PAGE}
  COMMAND gzip -9nf ${OMBREL_MAN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/ombrel.1
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${OMBREL_MAN_PAGE}.gz)

install(TARGETS ombrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OMBREL_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian looks for the licence of every package under this name.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# Under docs/, so that the README's links hold where it is installed.
file(GLOB OMBREL_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${OMBREL_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
