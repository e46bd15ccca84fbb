# Warnings are errors in our own code.
function(vorn_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wconversion -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2)
endfunction()

# A static library of ours with the project's include root.
function(vorn_library target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  vorn_warnings(${target})
endfunction()
