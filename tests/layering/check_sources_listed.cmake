# Fails unless every C++ source and header of the tree is named in some CMakeLists.txt or .cmake
# file, so that a file left out of the lists is never silently unbuilt:
# `cmake -DROOT=<source tree> -P check_sources_listed.cmake`.
#
# A name in a CMake file counts relative to that file's folder, or, after `${VARIABLE}/`, relative
# to the folder the variable names: the file's own for CMAKE_CURRENT_SOURCE_DIR and
# CMAKE_CURRENT_LIST_DIR, else (CMAKE_SOURCE_DIR, QPL1_ROOT and the like) the tree's top.
cmake_minimum_required(VERSION 3.25)

set(source_patterns "*.cpp" "*.cc" "*.h")

# The project's folders: not hidden, not build trees (with their CMakeCache.txt, or holding
# build trees, as build-web/ does), never installed node packages.
function(project_files result)
  set(patterns ${ARGN})
  set(found "")
  file(GLOB top_level RELATIVE "${ROOT}" "${ROOT}/*")
  foreach(folder IN LISTS top_level)
    file(GLOB nested_build_trees "${ROOT}/${folder}/*/CMakeCache.txt")
    if(NOT IS_DIRECTORY "${ROOT}/${folder}" OR folder MATCHES "^\\."
       OR EXISTS "${ROOT}/${folder}/CMakeCache.txt" OR nested_build_trees)
      continue()
    endif()
    list(TRANSFORM patterns PREPEND "${ROOT}/${folder}/" OUTPUT_VARIABLE globs)
    file(GLOB_RECURSE files RELATIVE "${ROOT}" ${globs})
    list(FILTER files EXCLUDE REGEX "(^|/)(node_modules|\\.[^/]*)/")
    list(APPEND found ${files})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

project_files(sources ${source_patterns})
project_files(cmake_files CMakeLists.txt "*.cmake")
file(GLOB top_cmake_files RELATIVE "${ROOT}" "${ROOT}/CMakeLists.txt" "${ROOT}/*.cmake")
list(APPEND cmake_files ${top_cmake_files})

set(named "")
foreach(cmake_file IN LISTS cmake_files)
  get_filename_component(folder "${cmake_file}" DIRECTORY)
  file(READ "${ROOT}/${cmake_file}" text)
  # Comments name files too without building them.
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "[A-Za-z0-9_./\${}+-]+\\.(cpp|cc|h)" names "${text}")
  foreach(name IN LISTS names)
    if(name MATCHES "^\\$\\{(CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR)\\}/(.*)$")
      set(path "${folder}/${CMAKE_MATCH_2}")
    elseif(name MATCHES "^\\$\\{[A-Za-z0-9_]+\\}/(.*)$")
      set(path "${CMAKE_MATCH_1}")
    elseif(name MATCHES "\\$")
      continue()
    elseif(folder STREQUAL "")
      set(path "${name}")
    else()
      set(path "${folder}/${name}")
    endif()
    cmake_path(NORMAL_PATH path)
    list(APPEND named "${path}")
  endforeach()
endforeach()

set(unlisted "")
list(SORT sources)
foreach(file IN LISTS sources)
  if(NOT file IN_LIST named)
    list(APPEND unlisted "${file}")
  endif()
endforeach()
if(unlisted)
  list(JOIN unlisted "\n  " shown)
  message(FATAL_ERROR "Named in no CMakeLists.txt or .cmake list, so never built or checked:\n"
    "  ${shown}\nAdd each to the list of the target it belongs to.")
endif()
list(LENGTH sources count)
message(STATUS "Every one of the ${count} sources and headers is named in a CMake list")
