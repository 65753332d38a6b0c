# Installing Rovodoruvo for a user, the way Linux games are laid out:
#   bin/rovodoruvo                             launcher: runs the game in the player's own folder
#   lib/rovodoruvo/rovodoruvo                  the game itself
#   share/rovodoruvo/data/*.dat                the four datafiles
#   share/icons/hicolor/NxN/apps/rovodoruvo.png
#   share/applications/rovodoruvo.desktop
# and a Debian package of the same files: `cpack -G DEB` in the build folder.

include(GNUInstallDirs)

set(ROVODORUVO_GAME_DIR lib/rovodoruvo)
set(ROVODORUVO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/rovodoruvo/data)

install(TARGETS rovodoruvo RUNTIME DESTINATION ${ROVODORUVO_GAME_DIR})

install(FILES
  ${CMAKE_BINARY_DIR}/data/texture.dat
  ${CMAKE_BINARY_DIR}/data/images.dat
  ${CMAKE_BINARY_DIR}/data/fonts.dat
  ${CMAKE_BINARY_DIR}/data/sounds.dat
  DESTINATION ${ROVODORUVO_DATA_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/rovodoruvo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon and the launcher need the real prefix, known only at install time.
install(CODE "
  set(ROVODORUVO_ICON \"${CMAKE_BINARY_DIR}/rovodoruvo.png\")
  set(ROVODORUVO_LAUNCHER_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/rovodoruvo.sh.in\")
  set(ROVODORUVO_STAGING_DIR \"${CMAKE_BINARY_DIR}/packaging\")
  set(ROVODORUVO_GAME_DIR \"${ROVODORUVO_GAME_DIR}\")
  set(ROVODORUVO_DATA_DIR \"${ROVODORUVO_DATA_DIR}\")
  set(ROVODORUVO_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ROVODORUVO_ICON_THEME_DIR \"${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
")
install(SCRIPT ${CMAKE_SOURCE_DIR}/packaging/install_at_prefix.cmake)

# The Debian package. dpkg-shlibdeps (from dpkg-dev, which build-essential brings) reads
# the game's libraries and names their packages: Allegro 4, AllegroGL, freeglut, GLU,
# libc and libstdc++. Allegro shows its message boxes with xmessage, which no library
# dependency brings, hence x11-utils by hand.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/globals.h version_line REGEX "GAME_VERSION = \"[^\"]+\"")
string(REGEX REPLACE ".*GAME_VERSION = \"([^\"]+)\".*" "\\1" ROVODORUVO_VERSION "${version_line}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rovodoruvo)
set(CPACK_PACKAGE_VERSION ${ROVODORUVO_VERSION})
set(CPACK_PACKAGE_CONTACT "Rovodoruvo developers <dev@rovodoruvo.local>")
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
