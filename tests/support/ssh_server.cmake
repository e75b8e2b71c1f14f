# A private sshd with the project's drop-in, shared by the SSH tests and the load benchmark. Either
# may be built without the other, so both include this file and the first one defines the library.
include_guard(GLOBAL)
add_library(qpl1_ssh_server STATIC ${CMAKE_CURRENT_LIST_DIR}/ssh_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ssh_server.h)
target_include_directories(qpl1_ssh_server PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(qpl1_ssh_server PRIVATE
  QPL1_SSHD_DROP_IN="${CMAKE_SOURCE_DIR}/packaging/sshd/qpl1-guest.conf")
