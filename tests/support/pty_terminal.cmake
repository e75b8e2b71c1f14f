# The pseudo-terminal driver shared by the terminal tests and the benchmarks. Either may be built
# without the other, so both include this file and the first one defines the library.
include_guard(GLOBAL)
add_library(qpl1_pty_terminal STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty_terminal.h)
target_include_directories(qpl1_pty_terminal PUBLIC ${CMAKE_SOURCE_DIR})
