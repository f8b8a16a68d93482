# Fails when a vector object defines a global or weak symbol outside its level's
# namespace. An inline function or template compiled with wide instructions and
# emitted under a shared name could be the copy the linker keeps for plain code.
# Usage: cmake -DNM=nm -DNAMESPACE=ck::avx2:: -DOBJECTS="a.o|b.o" -P check_vector_symbols.cmake
string(REPLACE "|" ";" objects "${OBJECTS}")
set(bad)
foreach(obj IN LISTS objects)
  execute_process(COMMAND ${NM} -C --defined-only ${obj} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${obj}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line IN LISTS lines)
    # Global (upper-case type) and weak or unique symbols; local ones cannot be shared.
    if(line MATCHES "^[0-9a-f]* [A-Zuvw] (.*)$")
      set(name "${CMAKE_MATCH_1}")
      string(FIND "${name}" "${NAMESPACE}" at)
      if(NOT at EQUAL 0)
        list(APPEND bad "${obj}: ${name}")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "symbols outside ${NAMESPACE}:\n  ${text}")
endif()
