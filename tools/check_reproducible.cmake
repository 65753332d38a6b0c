# Makes every asset a second time in a scratch folder and compares the results byte
# for byte with the build's: the generator and the packing must not depend on the
# time, the folder or anything else that changes from build to build.
#
#   cmake -DGENERATOR=... -DHEADER_DIR=... -DDAT=... -DICON_SIZES=64,128
#         -DBUILT_DIR=build/data -DBUILT_ICON_DIR=build/icons -DSCRATCH=dir
#         -P check_reproducible.cmake

file(REMOVE_RECURSE ${SCRATCH})
set(STAGING ${SCRATCH}/staging)
set(OUTPUT_DIR ${SCRATCH}/data)
set(ICON_DIR ${SCRATCH}/icons)
include(${CMAKE_CURRENT_LIST_DIR}/pack_assets.cmake)

set(pairs "")
foreach(name texture images fonts sounds)
  list(APPEND pairs "${OUTPUT_DIR}/${name}.dat|${BUILT_DIR}/${name}.dat")
endforeach()
foreach(size ${icon_sizes})
  set(icon ${size}x${size}/apps/rovodoruvo.png)
  list(APPEND pairs "${ICON_DIR}/${icon}|${BUILT_ICON_DIR}/${icon}")
endforeach()

set(differing "")
foreach(pair ${pairs})
  string(REPLACE "|" ";" files ${pair})
  list(GET files 0 again)
  list(GET files 1 built)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${again} ${built} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing ${built})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "made again, these differ: ${differing}")
endif()
message(STATUS "all four datafiles and the icons came out byte for byte the same")
