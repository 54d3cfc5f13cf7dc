# Writes OUT with the build's identity (git describe of SRC); the file changes only when the
# identity does, so only what includes it is rebuilt. Recordings name the build that made them.
execute_process(COMMAND git describe --always --dirty --abbrev=8
  WORKING_DIRECTORY ${SRC} OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR id STREQUAL "")
  set(id "unknown")
endif()
file(WRITE ${OUT}.tmp "#pragma once\n#define BOSSRUN_BUILD_ID \"${id}\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
file(REMOVE ${OUT}.tmp)
