# Runs check_sources_listed.cmake on a small tree and fails unless it names exactly the files no
# CMake list names: `cmake -DCHECKER=<check_sources_listed.cmake> -DWORK=<scratch folder>
# -P unlisted_sources.cmake`.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
# file | its text
set(tree
  "CMakeLists.txt|add_subdirectory(lib)\nadd_executable(app app/main.cpp)\n# app/old.cpp\n"
  "lib/CMakeLists.txt|add_library(lib STATIC\n  one.cpp\n  \${CMAKE_CURRENT_SOURCE_DIR}/one.h)\ninclude(\${CMAKE_SOURCE_DIR}/shared.cmake)\n"
  "shared.cmake|set(SHARED two.cpp)\nlist(TRANSFORM SHARED PREPEND \${CMAKE_CURRENT_LIST_DIR}/lib/)\n"
  "tools/x.cmake|add_executable(tool \${QPL1_ROOT}/tools/tool.cc ../lib/three.h)\n"
  "app/main.cpp|"
  "app/old.cpp|"
  "lib/one.cpp|"
  "lib/one.h|"
  "lib/three.h|"
  "lib/left_out.h|"
  "tools/tool.cc|"
  "build/CMakeCache.txt|"
  "build/generated.cpp|"
  "web/node_modules/addon/addon.cc|")
foreach(entry IN LISTS tree)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 text)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE "${WORK}/${name}" "${text}")
endforeach()

# lib/two.cpp is named but missing: a missing file is CMake's to say, not this check's.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECKER}
  RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_VARIABLE said_out)
string(REGEX MATCHALL "\n    [^\n]+" listed "${said}")
string(REPLACE "\n    " "" listed "${listed}")
set(expected app/old.cpp lib/left_out.h)
if(status EQUAL 0 OR NOT listed STREQUAL "${expected}")
  message(FATAL_ERROR "The check said (status ${status}):\n${said}${said_out}\n"
    "expected it to fail naming: ${expected}")
endif()
