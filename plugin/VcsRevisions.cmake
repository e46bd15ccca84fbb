# Writes the revision-identification texts of the modules from git, one C string per line.
# Inputs: SOURCE_DIR, OUTPUT, MODULES ("Name=path|Name=path|..." in start-up order).
# The file is rewritten only when a text changed, so an unchanged tree rebuilds nothing.
set(ENV{TZ} UTC)
string(REPLACE "|" ";" modules "${MODULES}")
find_program(GIT_EXECUTABLE git)

set(content "// Generated from git by plugin/VcsRevisions.cmake; do not edit.\n")
foreach(entry IN LISTS modules)
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  get_filename_component(file_name "${path}" NAME)
  set(text "$Id: ${file_name} unversioned $")
  if(GIT_EXECUTABLE)
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" log "--format=%cd"
              "--date=format-local:%Y-%m-%d %H:%M:%S" -- "${path}"
      OUTPUT_VARIABLE dates RESULT_VARIABLE rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(rc EQUAL 0 AND NOT dates STREQUAL "")
      string(REPLACE "\n" ";" dates "${dates}")
      list(LENGTH dates revision)
      list(GET dates 0 last)
      set(text "$Id: ${file_name} ${revision} ${last} UTC $")
    endif()
  endif()
  string(APPEND content "\"${text}\", // ${name}\n")
endforeach()

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
