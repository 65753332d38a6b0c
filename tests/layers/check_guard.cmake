# Compiles two one-line sources with a layer's own compile flags: one that includes a
# header of the layer itself (it must compile, or the flags are wrong and the next check
# would fail for the wrong reason), and the same with a header the layer must not use
# added (it must fail, with the guard's message naming the layer and the header).
#   cmake -DCOMPILER=c++ -DSTANDARD=-std=gnu++17 -DINCLUDES=a|b -DDEFINITIONS=x|y -DOPTIONS=o|p
#         -DLAYER=core -DOWN_HEADER=constants.h -DFORBIDDEN=allegro.h -DWORK_DIR=dir -P check_guard.cmake
foreach(required COMPILER LAYER OWN_HEADER FORBIDDEN WORK_DIR)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "check_guard.cmake needs -D${required}=")
  endif()
endforeach()

set(flags ${STANDARD})
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" definitions "${DEFINITIONS}")
string(REPLACE "|" ";" options "${OPTIONS}")
foreach(dir ${includes})
  list(APPEND flags "-I${dir}")
endforeach()
foreach(definition ${definitions})
  list(APPEND flags "-D${definition}")
endforeach()
list(APPEND flags ${options})

file(MAKE_DIRECTORY ${WORK_DIR})
set(control ${WORK_DIR}/own_header.cpp)
set(forbidden ${WORK_DIR}/forbidden_header.cpp)
file(WRITE ${control} "#include \"${OWN_HEADER}\"\n")
file(WRITE ${forbidden} "#include \"${OWN_HEADER}\"\n#include <${FORBIDDEN}>\n")

function(compile source result output)
  execute_process(COMMAND ${COMPILER} ${flags} -fsyntax-only -x c++ ${source}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile(${control} code text)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the ${LAYER} layer's own header ${OWN_HEADER} does not compile with its flags "
    "(${flags}):\n${text}")
endif()

compile(${forbidden} code text)
set(expected "the ${LAYER} layer must not include <${FORBIDDEN}>")
if(code EQUAL 0)
  message(FATAL_ERROR "<${FORBIDDEN}> compiled in the ${LAYER} layer: nothing keeps it out")
endif()
string(FIND "${text}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "<${FORBIDDEN}> failed in the ${LAYER} layer, but not on the layer's guard "
    "(expected \"${expected}\"):\n${text}")
endif()
message(STATUS "${expected}: held by the compiler; ${OWN_HEADER} compiles")
