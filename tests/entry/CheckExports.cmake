cmake_minimum_required(VERSION 3.25)
# Checks what a model library exports, as the loader sees it.
#   -DLIBRARY=<file>        the .so or .dll
#   -DTOOL=<nm or objdump>  nm for a .so (nm -D --defined-only), objdump for a
#                           .dll (objdump -p)
#   -DEXACT=a|b|c           the names it exports, exactly
string(REPLACE "|" ";" EXACT "${EXACT}")

function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(exported)
if(LIBRARY MATCHES "\\.dll$")
  run_tool(dump ${TOOL} -p ${LIBRARY})
  # Brackets would confuse CMake's list splitting: turn them into angles.
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  string(REGEX MATCH "<Ordinal/Name Pointer> Table\n([^\n]+\n)*" table "${dump}")
  string(REGEX MATCHALL "<[ 0-9]+> [^\n]+" entries "${table}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^<[ 0-9]+> " "" name "${entry}")
    list(APPEND exported "${name}")
  endforeach()
else()
  # Every defined dynamic symbol, whatever its kind (code, data, weak, unique,
  # absolute): lines "<address> <type> <name>".
  run_tool(dynamic ${TOOL} -D --defined-only ${LIBRARY})
  string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${dynamic}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-f]+ . " "" name "${line}")
    list(APPEND exported "${name}")
  endforeach()
endif()
list(SORT exported)
list(SORT EXACT)
if(NOT exported STREQUAL EXACT)
  set(extra ${exported})
  set(missing ${EXACT})
  if(EXACT)
    list(REMOVE_ITEM extra ${EXACT})
  endif()
  if(exported)
    list(REMOVE_ITEM missing ${exported})
  endif()
  message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected exactly [${EXACT}]; "
                      "not expected: [${extra}]; missing: [${missing}]")
endif()
message(STATUS "${LIBRARY}: exports exactly ${exported}")
