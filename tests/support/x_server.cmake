# The private X server shared by the window tests and the benchmarks. Either may be built without
# the other, so both include this file and the first one defines the library.
include_guard(GLOBAL)
add_library(qpl1_x_server STATIC ${CMAKE_CURRENT_LIST_DIR}/x_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x_server.h)
target_include_directories(qpl1_x_server PUBLIC ${CMAKE_SOURCE_DIR})
