# Installation and the Debian package, for every build but the Windows one.
# `cmake --install <build dir> [--prefix P]` installs the program and its
# manual page (DESTDIR is honoured), and cmake/library.cmake the library;
# `cpack -G DEB` in a build directory makes one Debian package of them all:
# the library is small and has the program's version and release, so it
# travels with it rather than in libzoetrix1 and libzoetrix-dev packages.
include(GNUInstallDirs)
install(TARGETS zoetrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/zoetrix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME zoetrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zoetrix developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "Zoetrix developers <zoetrix@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zoetrix.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join GIF images into one animated GIF")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "zoetrix turns the first image of each input GIF (87a or 89a) into one frame\n"
    "of a single animated GIF89a written to standard output, with a delay,\n"
    "disposal method and transparent colour per frame and an optional loop\n"
    "count. Colour tables and compressed image data are copied byte for byte,\n"
    "never decoded, so frames keep their exact pixels and memory use does not\n"
    "grow with the input.\n"
    "The package also carries the merge as a library with a C interface:\n"
    "libzoetrix.so.1, libzoetrix.a, zoetrix.h, a pkg-config file and a CMake\n"
    "package (find_package(zoetrix)).")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared library: its shlibs file for packages built against it, and the
# trigger that runs ldconfig once the package's files are in place.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(ZOETRIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZOETRIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
# Debian keeps manual pages and changelogs compressed, and every package's
# copyright file and changelog in /usr/share/doc/<package>: after CPack has
# staged the files, pre-build.cmake gzips the package's manual page and adds
# the two from this folder (the plain install keeps zoetrix.1 as it is).
# CPack hands every CPACK_ variable on to that script.
set(CPACK_ZOETRIX_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/pre-build.cmake)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/" "/bench/work/")
include(CPack)
