# What `cmake --install` puts where, after the GNU directory conventions: the
# program, its manual page and changelog compressed as Debian keeps them, the
# documents, the bash completion, and the demo and skeleton repositories.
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

# The changelog, kept in the repository in Debian's format. The package is
# native (its version has no Debian revision), so it is changelog.gz.
set(OMBREL_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_command(
  OUTPUT ${OMBREL_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${OMBREL_CHANGELOG}
  COMMAND gzip -9nf ${OMBREL_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${OMBREL_CHANGELOG}.gz)

install(TARGETS ombrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`make install-strip`, the package) also drops the
# compiler's .comment section, which nothing reads at run time.
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/ombrel"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] OMBREL_DROP_COMMENT @ONLY)
install(CODE "${OMBREL_DROP_COMMENT}")
install(FILES ${OMBREL_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${OMBREL_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian looks for the licence of every package under this name; a second
# copy as LICENSE would only repeat it, so the README's link to LICENSE is a
# symbolic link to it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
file(CREATE_LINK copyright ${PROJECT_BINARY_DIR}/packaging/LICENSE SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Under docs/, so that the README's links hold where it is installed.
file(GLOB OMBREL_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${OMBREL_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Where Debian's bash-completion loads completions from on demand (it also
# looks under /usr/local/share for an install with the default prefix).
install(FILES packaging/completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME ombrel)

# The demo repository and the skeleton, to copy and try: what a run leaves
# in them (local/, Python's byte code) stays out.
foreach(repository demo examples/skeleton)
  get_filename_component(name ${repository} NAME)
  install(DIRECTORY ${repository}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ombrel/${name}
          PATTERN local EXCLUDE PATTERN __pycache__ EXCLUDE PATTERN *.pyc EXCLUDE)
endforeach()
