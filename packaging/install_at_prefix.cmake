# The install steps that need the real prefix, which `cmake --install --prefix` and
# CPack's staging choose only after configuration. Run by cmake/install.cmake's rules,
# which set ROVODORUVO_ICON, ROVODORUVO_LAUNCHER_TEMPLATE, ROVODORUVO_STAGING_DIR and
# the install folders ROVODORUVO_GAME_DIR, ROVODORUVO_DATA_DIR, ROVODORUVO_BIN_DIR and
# ROVODORUVO_ICON_THEME_DIR, relative to the prefix.

# The icon goes into the hicolor folder of its own size, read from the PNG header:
# width and height are the big-endian words at bytes 16 and 20.
file(READ "${ROVODORUVO_ICON}" header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 8 width_hex)
string(SUBSTRING "${header}" 40 8 height_hex)
math(EXPR width "0x${width_hex}")
math(EXPR height "0x${height_hex}")
if(NOT width EQUAL height)
  message(FATAL_ERROR "The icon ${ROVODORUVO_ICON} is ${width}x${height}; a themed icon must be square.")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ROVODORUVO_ICON_THEME_DIR}/${width}x${height}/apps"
  TYPE FILE FILES "${ROVODORUVO_ICON}")

# The launcher gets the installed paths of the game and its data written in, each in
# single quotes with any quote in it escaped for the shell, so that a prefix with spaces
# or quotes still works. It is made in a folder of its own for each destination, so that
# an install and a packaging running side by side cannot hand each other their launcher.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
string(REPLACE "'" "'\\''" quoted_prefix "${prefix}")
set(ROVODORUVO_GAME "'${quoted_prefix}/${ROVODORUVO_GAME_DIR}/rovodoruvo'")
set(ROVODORUVO_DATA "'${quoted_prefix}/${ROVODORUVO_DATA_DIR}'")
string(SHA1 destination "$ENV{DESTDIR}${prefix}")
set(launcher "${ROVODORUVO_STAGING_DIR}/${destination}/rovodoruvo")
configure_file("${ROVODORUVO_LAUNCHER_TEMPLATE}" "${launcher}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ROVODORUVO_BIN_DIR}"
  TYPE PROGRAM FILES "${launcher}")
