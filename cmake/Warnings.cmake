# Warnings are errors in our own code.
function(vorn_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wconversion -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2)
  # GCC 12 at -O3 reports "literal" + std::string as an overlapping memcpy (GCC bug 105651).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# A static library of ours with the project's include root.
function(vorn_library target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  vorn_warnings(${target})
endfunction()
