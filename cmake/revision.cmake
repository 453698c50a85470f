# Writes OUTPUT defining HALVERON_REVISION, the git commit of SOURCE ("unknown" outside a
# clone), only when it changed, so that an unchanged revision rebuilds nothing.
execute_process(COMMAND git -C "${SOURCE}" rev-parse HEAD OUTPUT_VARIABLE revision
                RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT status EQUAL 0 OR revision STREQUAL "")
  set(revision unknown)
endif()
set(text "#pragma once\n#define HALVERON_REVISION \"${revision}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
