# Installation and the Debian package: the programs go to <prefix>/games and the manual page orvend(6)
# to <prefix>/share/man/man6, where Debian puts its chess engines.
#
#   cmake --install build [--prefix DIR]        (DESTDIR=... for a staging directory)
#   (cd build && cpack -G DEB)                   -> orvend_<version>_<arch>.deb [+ orvend32_...]
#
# Component "engine" (package orvend): Orvend64, the name orvend for it, the manual page.
# Component "engine32" (package orvend32): Orvend32, where it was built. A 32-bit program needs the
# 32-bit C and C++ libraries, which an amd64 system does not have by default, so it has a package of
# its own instead of pulling those libraries in with the main one.
# Tests, benchmarks and perft tools are not installed.

include(GNUInstallDirs)
# Elsewhere the programs go to <prefix>/bin, without links, manual page or package.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program Orvend64 Orvend32)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    endif()
  endforeach()
  return()
endif()

set(ORVEND_GAMES_DIR "games" CACHE STRING "Directory of the installed programs, relative to the prefix")
set(ORVEND_MAN6_DIR "${CMAKE_INSTALL_MANDIR}/man6")
set(ORVEND_LINK_DIR "${CMAKE_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${ORVEND_LINK_DIR}")

# The version the engine reports, without the build's letters ("2.03 DC" -> 2.03).
file(STRINGS "${CMAKE_SOURCE_DIR}/src/shell/version.cpp" ORVEND_VERSION_LINE REGEX "versionText = ")
string(REGEX MATCH "\"([0-9][0-9.]*)" ORVEND_VERSION_MATCH "${ORVEND_VERSION_LINE}")
set(ORVEND_PACKAGE_VERSION "${CMAKE_MATCH_1}")
if(NOT ORVEND_PACKAGE_VERSION)
  message(FATAL_ERROR "no version text found in src/shell/version.cpp")
endif()

# The manual page, compressed as Debian keeps them (-n: no name or time stamp inside, so the file
# depends on the page alone).
set(ORVEND_MAN_SOURCE "${CMAKE_SOURCE_DIR}/doc/orvend.6")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVEND_MAN_SOURCE}")
find_program(ORVEND_GZIP gzip)
if(ORVEND_GZIP)
  set(ORVEND_MAN_FILE "${CMAKE_BINARY_DIR}/orvend.6.gz")
  execute_process(COMMAND "${ORVEND_GZIP}" -9 -n -c "${ORVEND_MAN_SOURCE}"
                  OUTPUT_FILE "${ORVEND_MAN_FILE}" RESULT_VARIABLE ORVEND_GZIP_RESULT)
  if(NOT ORVEND_GZIP_RESULT EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${ORVEND_MAN_SOURCE}")
  endif()
  set(ORVEND_MAN_SUFFIX ".gz")
else()
  set(ORVEND_MAN_FILE "${ORVEND_MAN_SOURCE}")
  set(ORVEND_MAN_SUFFIX "")
endif()

# Installs the program target with a name of its own for the manual page and, if link is not empty,
# a second name (a symbolic link) for the program.
function(orvend_install_program target link component)
  install(TARGETS ${target} RUNTIME DESTINATION "${ORVEND_GAMES_DIR}" COMPONENT ${component})
  file(CREATE_LINK "orvend.6${ORVEND_MAN_SUFFIX}" "${ORVEND_LINK_DIR}/${target}.6${ORVEND_MAN_SUFFIX}" SYMBOLIC)
  install(FILES "${ORVEND_LINK_DIR}/${target}.6${ORVEND_MAN_SUFFIX}"
          DESTINATION "${ORVEND_MAN6_DIR}" COMPONENT ${component})
  if(link)
    file(CREATE_LINK "${target}" "${ORVEND_LINK_DIR}/${link}" SYMBOLIC)
    install(FILES "${ORVEND_LINK_DIR}/${link}" DESTINATION "${ORVEND_GAMES_DIR}" COMPONENT ${component})
  endif()
endfunction()

orvend_install_program(Orvend64 orvend engine)
install(FILES "${ORVEND_MAN_FILE}" DESTINATION "${ORVEND_MAN6_DIR}" RENAME "orvend.6${ORVEND_MAN_SUFFIX}"
        COMPONENT engine)
set(ORVEND_PACKAGE_COMPONENTS engine)
if(HAVE_M32)
  orvend_install_program(Orvend32 "" engine32)
  list(APPEND ORVEND_PACKAGE_COMPONENTS engine32)
endif()

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orvend")
set(CPACK_PACKAGE_VERSION "${ORVEND_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "Orvend")
set(ORVEND_PACKAGE_MAINTAINER "Orvend developers <orvend@invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ORVEND_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVEND_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL ${ORVEND_PACKAGE_COMPONENTS})

find_program(ORVEND_DPKG dpkg)
set(ORVEND_DEB_ARCH "")
if(ORVEND_DPKG)
  execute_process(COMMAND "${ORVEND_DPKG}" --print-architecture OUTPUT_VARIABLE ORVEND_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT ORVEND_DEB_ARCH)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    set(ORVEND_DEB_ARCH amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "i.86")
    set(ORVEND_DEB_ARCH i386)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
    set(ORVEND_DEB_ARCH arm64)
  else()
    set(ORVEND_DEB_ARCH "${CMAKE_SYSTEM_PROCESSOR}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ORVEND_DEB_ARCH}")

# The dependencies are read from the programs where dpkg-shlibdeps is there (libc6, libstdc++6,
# libgcc-s1 with the versions the build needs); otherwise they are written out.
find_program(ORVEND_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_DEBIAN_ENGINE_PACKAGE_NAME "orvend")
# First line: the synopsis; CPack indents the others and turns empty lines into " .". (A package-wide
# summary is left unset: CPack would put it before every component's own.)
set(CPACK_DEBIAN_ENGINE_DESCRIPTION "UCI chess engine
Orvend is a chess engine for the Universal Chess Interface (UCI): a
single-threaded alpha-beta searcher over bitboards with a tapered
evaluation, knowledge of basic endgames and a Polyglot opening book.
It has no user interface of its own; play it through a UCI front end,
or through polyglot in xboard.

This package holds the 64-bit program Orvend64, also named orvend,
and its manual page.")
if(ORVEND_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_ENGINE_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_ENGINE_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# The 32-bit program's libraries come from Debian's multilib packages, which need no foreign
# architecture; dpkg-shlibdeps would name the 64-bit packages for it, so they are written out.
set(CPACK_DEBIAN_ENGINE32_PACKAGE_NAME "orvend32")
set(CPACK_COMPONENT_ENGINE32_DEPENDS engine)
set(CPACK_DEBIAN_ENGINE32_DESCRIPTION "UCI chess engine, 32-bit program
The 32-bit build of the Orvend chess engine, Orvend32. It plays the
same moves as Orvend64 from the package orvend, whose manual page
describes both.")
set(CPACK_DEBIAN_ENGINE32_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_ENGINE32_PACKAGE_DEPENDS "libc6-i386, lib32stdc++6, lib32gcc-s1")

include(CPack)
