# Writes the source commit of the working tree into a header, touching it only when the
# commit changes, so a new commit rebuilds the one file that names it.
# Inputs: SOURCE_DIR, OUTPUT.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --verify --quiet HEAD
  OUTPUT_VARIABLE commit
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status
  ERROR_QUIET)
if(status EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
  set(value "\"${commit}\"")
else()
  set(value "nullptr")
endif()
set(text "// Written by the build.\n#pragma once\n#define TOVRIN_SOURCE_COMMIT ${value}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
else()
  set(previous "")
endif()
if(NOT previous STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
