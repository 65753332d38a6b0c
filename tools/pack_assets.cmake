# Makes the game's four datafiles and its icons: runs the generator into a staging
# folder, packs each kind of object into its datafile with Allegro's dat tool, checks
# that the objects' indexes are the ones the game's index headers name, and only then
# copies the datafiles into place, and the icons into an icon theme's layout
# (ICON_DIR/SIZExSIZE/apps/rovodoruvo.png, one for each of the comma-separated sizes).
#
#   cmake -DGENERATOR=make_assets -DSTAGING=dir -DOUTPUT_DIR=dir -DICON_DIR=dir
#         -DICON_SIZES=64,128 -DHEADER_DIR=data -DDAT=/usr/bin/dat -P pack_assets.cmake

foreach(var GENERATOR STAGING OUTPUT_DIR ICON_DIR ICON_SIZES HEADER_DIR DAT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack_assets: ${var} not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${STAGING}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pack_assets: '${ARGN}' failed (${result}):\n${out}")
  endif()
endfunction()

# The "#define NAME INDEX" lines of an index header, comments and dates left out.
function(read_indexes header result)
  file(STRINGS ${header} lines REGEX "^#define[ \t]+[A-Z0-9_]+[ \t]+[0-9]+")
  set(indexes "")
  foreach(line ${lines})
    string(REGEX REPLACE "^#define[ \t]+([A-Z0-9_]+)[ \t]+([0-9]+).*" "\\1=\\2" entry "${line}")
    list(APPEND indexes ${entry})
  endforeach()
  set(${result} "${indexes}" PARENT_SCOPE)
endfunction()

# Packs STAGING/<name>/*.<ext> into STAGING/<name>.dat. dat names each object after
# its file with the extension appended (GROUND_BMP) and keeps the objects sorted by
# name; each is renamed to its file's bare name, which fixes its index.
function(pack name type ext prefix)
  file(GLOB files RELATIVE ${STAGING} ${STAGING}/${name}/*.${ext})
  list(SORT files)
  set(datafile ${name}.dat)
  # One call per datafile: every object in it is of one type.
  run(${DAT} -a -t ${type} -bpp 32 -s1 ${datafile} ${files})
  string(TOUPPER ${ext} suffix)
  foreach(file ${files})
    get_filename_component(object ${file} NAME_WE)
    run(${DAT} -s1 ${datafile} ${object}_${suffix} NAME=${object})
  endforeach()
  run(${DAT} ${datafile} -h ${name}.h -p ${prefix})
  read_indexes(${STAGING}/${name}.h made)
  read_indexes(${HEADER_DIR}/${name}.h expected)
  if(NOT made STREQUAL expected)
    message(FATAL_ERROR "pack_assets: ${name}.dat holds ${made}\nbut ${HEADER_DIR}/${name}.h names ${expected}")
  endif()
endfunction()

string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")

file(REMOVE_RECURSE ${STAGING})
file(MAKE_DIRECTORY ${STAGING})
run(${GENERATOR} ${STAGING} ${icon_sizes})

pack(texture BMP bmp TEX)
pack(images BMP bmp IMG)
pack(fonts FONT bmp FNT)
pack(sounds SAMP wav SND)

file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(name texture images fonts sounds)
  file(COPY_FILE ${STAGING}/${name}.dat ${OUTPUT_DIR}/${name}.dat)
endforeach()
# A size dropped from the list leaves no icon behind.
file(REMOVE_RECURSE ${ICON_DIR})
foreach(size ${icon_sizes})
  file(MAKE_DIRECTORY ${ICON_DIR}/${size}x${size}/apps)
  file(COPY_FILE ${STAGING}/icon-${size}.png ${ICON_DIR}/${size}x${size}/apps/rovodoruvo.png)
endforeach()
