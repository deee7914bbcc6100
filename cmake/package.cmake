# The Debian package, built with `cpack -G DEB` in the build tree (`make package`):
# ombrel_<version>_<arch>.deb, everything under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(OMBREL_PACKAGE_MAINTAINER "The Ombrel authors <maintainers@ombrel.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OMBREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen terminal wizard for a repository of desktop configuration")
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ombrel composes a selection of packages, app configs, kernel, bootloader,
Flatpaks and services, shows the plan that the repository's backend script
makes of it, saves it, and runs the repository's installation workflows in
the same terminal. It can also restore config backups and accept pending
config updates.")
# The backend script runs on python3, and some workflow steps under sudo; the
# program starts and answers without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, sudo")
if(OMBREL_STATIC)
  # A static program loads no shared library, so it depends on no package.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  # Otherwise the dependencies are those of the libraries actually linked.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# lintian's overrides, each with its reason, go into the package only: an
# install elsewhere has no use for them. The staged tree is complete when the
# pre-build script runs.
if(OMBREL_STATIC)
  set(OMBREL_STATIC_OVERRIDE "# A static-pie program: position-independent, so of the type of a shared
# library, but it has no interpreter and links against nothing.
ombrel: shared-library-lacks-prerequisites [usr/bin/ombrel]")
else()
  set(OMBREL_STATIC_OVERRIDE "")
endif()
configure_file(packaging/lintian-overrides.in ${PROJECT_BINARY_DIR}/packaging/lintian-overrides @ONLY)
set(OMBREL_LINTIAN_OVERRIDES ${PROJECT_BINARY_DIR}/packaging/lintian-overrides)
configure_file(cmake/package-overrides.cmake.in ${PROJECT_BINARY_DIR}/packaging/package-overrides.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/packaging/package-overrides.cmake)
include(CPack)
