# Installing Rovodoruvo for a user, the way Debian lays out a game:
#   games/rovodoruvo                           launcher: runs the game in the player's own folder
#   lib/rovodoruvo/rovodoruvo                  the game itself
#   share/rovodoruvo/data/*.dat                the four datafiles
#   share/applications/rovodoruvo.desktop      the menu entry, which runs the launcher
#   share/icons/hicolor/NxN/apps/rovodoruvo.png
#   share/metainfo/rovodoruvo.metainfo.xml     the game as software centres list it
#   share/man/man6/rovodoruvo.6.gz             the manual page
#   share/doc/rovodoruvo/copyright, changelog.Debian.gz, hosting.png (the manual page shows it)
#   share/lintian/overrides/rovodoruvo         what Debian's checker is told to accept, and why
# and a Debian package of the same files: `cpack -G DEB` in the build folder.

include(GNUInstallDirs)

find_program(GZIP gzip REQUIRED)

file(STRINGS ${CMAKE_SOURCE_DIR}/src/core/constants.h version_line REGEX "GAME_VERSION = \"[^\"]+\"")
string(REGEX REPLACE ".*GAME_VERSION = \"([^\"]+)\".*" "\\1" ROVODORUVO_VERSION "${version_line}")
if(NOT ROVODORUVO_VERSION)
  message(FATAL_ERROR "GAME_VERSION not found in src/core/constants.h: the package would carry no version")
endif()

# Debian puts a game's command in /usr/games; the desktop entry names it by its full path.
set(ROVODORUVO_LAUNCHER_DIR games)
set(ROVODORUVO_GAME_DIR lib/rovodoruvo)
set(ROVODORUVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/rovodoruvo/data)

install(TARGETS rovodoruvo RUNTIME DESTINATION ${ROVODORUVO_GAME_DIR})

install(FILES
  ${CMAKE_BINARY_DIR}/data/texture.dat
  ${CMAKE_BINARY_DIR}/data/images.dat
  ${CMAKE_BINARY_DIR}/data/fonts.dat
  ${CMAKE_BINARY_DIR}/data/sounds.dat
  DESTINATION ${ROVODORUVO_DATA_DIR})

# The icons are made by tools/ in an icon theme's layout, one folder per size.
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/rovodoruvo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_SOURCE_DIR}/docs/hosting.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME rovodoruvo)

# The launcher, the desktop entry and the manual page name installed paths, known only
# at install time; the manual page and the changelog are compressed there too.
install(CODE "
  set(ROVODORUVO_VERSION \"${ROVODORUVO_VERSION}\")
  set(ROVODORUVO_PACKAGING_DIR \"${CMAKE_SOURCE_DIR}/packaging\")
  set(ROVODORUVO_STAGING_DIR \"${CMAKE_BINARY_DIR}/packaging\")
  set(ROVODORUVO_GZIP \"${GZIP}\")
  set(ROVODORUVO_LAUNCHER_DIR \"${ROVODORUVO_LAUNCHER_DIR}\")
  set(ROVODORUVO_GAME_DIR \"${ROVODORUVO_GAME_DIR}\")
  set(ROVODORUVO_DATA_DIR \"${ROVODORUVO_DATA_DIR}\")
  set(ROVODORUVO_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  set(ROVODORUVO_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man6\")
  set(ROVODORUVO_DOC_DIR \"${CMAKE_INSTALL_DOCDIR}\")
")
install(SCRIPT ${CMAKE_SOURCE_DIR}/packaging/install_at_prefix.cmake)

# The Debian package. dpkg-shlibdeps (from dpkg-dev, which build-essential brings) reads
# the game's libraries and names their packages: Allegro 4, AllegroGL, freeglut, GLU,
# libc and libstdc++. Allegro shows its message boxes with xmessage, which no library
# dependency brings, hence x11-utils by hand.
#
# The package's Debian revision and maintainer are those of the changelog's latest
# entry, written once there; the package test checks that entry's version against the
# package's.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^rovodoruvo \\([^)]*-([^)-]+)\\)")
  message(FATAL_ERROR "packaging/changelog: no Debian revision in its first line: ${changelog_head}")
endif()
set(ROVODORUVO_DEBIAN_REVISION ${CMAKE_MATCH_1})
if(NOT changelog_trailer MATCHES "^ -- (.+>)  ")
  message(FATAL_ERROR "packaging/changelog: no maintainer in its first entry's last line")
endif()
set(ROVODORUVO_MAINTAINER "${CMAKE_MATCH_1}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rovodoruvo)
set(CPACK_PACKAGE_VERSION ${ROVODORUVO_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ROVODORUVO_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "${ROVODORUVO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player hot-seat artillery duel in 3D")
set(CPACK_PACKAGE_DESCRIPTION "Two cannons stand on a wide field, one on each side of a wall of random height.
Taking turns at one keyboard and mouse, the players set power, elevation and
turn, fire, and follow the shot until it lands. Single games, best of three
and best of five.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS x11-utils)
set(CPACK_STRIP_FILES ON)
include(CPack)
