# The install steps that need the real prefix, which `cmake --install --prefix` and
# CPack's staging choose only after configuration. Run by cmake/install.cmake's rules,
# which set ROVODORUVO_VERSION, ROVODORUVO_PACKAGING_DIR (the templates),
# ROVODORUVO_STAGING_DIR, ROVODORUVO_GZIP and the install folders ROVODORUVO_LAUNCHER_DIR,
# ROVODORUVO_GAME_DIR, ROVODORUVO_DATA_DIR, ROVODORUVO_APPLICATIONS_DIR,
# ROVODORUVO_MAN_DIR and ROVODORUVO_DOC_DIR, relative to the prefix.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(launcher_path "${prefix}/${ROVODORUVO_LAUNCHER_DIR}/rovodoruvo")

# Each destination's files are made in a folder of their own, so that an install and a
# packaging running side by side cannot hand each other their launcher.
string(SHA1 destination "$ENV{DESTDIR}${prefix}")
set(staging "${ROVODORUVO_STAGING_DIR}/${destination}")

# Installs FILE compressed as the Debian policy wants documentation: at gzip's highest
# level, and without the name and time that would make every build's file differ. A
# macro, not a function: file(INSTALL) lists what it installs for the install manifest
# in a variable of the scope it runs in.
macro(install_gzipped file destination name)
  execute_process(COMMAND "${ROVODORUVO_GZIP}" -9n -c INPUT_FILE "${file}"
    OUTPUT_FILE "${staging}/${name}" RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES "${staging}/${name}")
endmacro()

# The launcher gets the installed paths of the game and its data written in, each in
# single quotes with any quote in it escaped for the shell, so that a prefix with spaces
# or quotes still works.
string(REPLACE "'" "'\\''" quoted_prefix "${prefix}")
set(ROVODORUVO_GAME "'${quoted_prefix}/${ROVODORUVO_GAME_DIR}/rovodoruvo'")
set(ROVODORUVO_DATA "'${quoted_prefix}/${ROVODORUVO_DATA_DIR}'")
configure_file("${ROVODORUVO_PACKAGING_DIR}/rovodoruvo.sh.in" "${staging}/rovodoruvo" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ROVODORUVO_LAUNCHER_DIR}"
  TYPE PROGRAM FILES "${staging}/rovodoruvo")

# The desktop entry runs the launcher by its full path, since a prefix's games folder is
# seldom on the desktop's PATH. A path holding a character that the desktop entry rules
# reserve goes in double quotes, with ", `, $ and \ escaped inside them; then, as in any
# value, each \ is written twice, and % twice so that it starts no field code.
set(exec "${launcher_path}")
if(exec MATCHES "[ \t\"'\\\\<>~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" ROVODORUVO_EXEC "${exec}")
configure_file("${ROVODORUVO_PACKAGING_DIR}/rovodoruvo.desktop.in" "${staging}/rovodoruvo.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ROVODORUVO_APPLICATIONS_DIR}"
  TYPE FILE FILES "${staging}/rovodoruvo.desktop")

# The manual page names the launcher, the datafiles and the picture of the hosting screen
# where they are, each a quoted argument of a roff macro, in which a double quote is
# written \(dq. (CMake itself installs to no prefix with a backslash.)
string(REPLACE "\"" "\\(dq" ROVODORUVO_LAUNCHER_PATH "${launcher_path}")
string(REPLACE "\"" "\\(dq" ROVODORUVO_DATA_PATH "${prefix}/${ROVODORUVO_DATA_DIR}")
string(REPLACE "\"" "\\(dq" ROVODORUVO_DOC_PATH "${prefix}/${ROVODORUVO_DOC_DIR}")
configure_file("${ROVODORUVO_PACKAGING_DIR}/rovodoruvo.6.in" "${staging}/rovodoruvo.6" @ONLY)
install_gzipped("${staging}/rovodoruvo.6" "${ROVODORUVO_MAN_DIR}" rovodoruvo.6.gz)

install_gzipped("${ROVODORUVO_PACKAGING_DIR}/changelog" "${ROVODORUVO_DOC_DIR}" changelog.Debian.gz)
