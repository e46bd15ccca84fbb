# Cross-build for 32-bit Windows with mingw-w64 (posix threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORN_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER ${VORN_MINGW_PREFIX}-gcc-posix)
find_program(CMAKE_CXX_COMPILER ${VORN_MINGW_PREFIX}-g++-posix)
find_program(CMAKE_RC_COMPILER ${VORN_MINGW_PREFIX}-windres)
find_program(VORN_OBJDUMP ${VORN_MINGW_PREFIX}-objdump)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "${VORN_MINGW_PREFIX}-g++-posix not found: install g++-mingw-w64-i686-posix (tools/install-deps.sh)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${VORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Tests run under Wine with a private prefix and a display (see tools/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
