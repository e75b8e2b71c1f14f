# Checks that every project include runs down the layers: `cmake -DROOT=<source tree> -P
# check_includes.cmake` lists each wrong-way include and fails if there is one.
#
# An include names its header from the root of the tree ("console/console.h"), so its first folder
# says which layer it reaches into.
cmake_minimum_required(VERSION 3.25)

# Which folders each top-level folder may include, besides itself. Tests and benchmarks may include
# anything.
set(layers pc console window shell hosts app companions tools tests bench)
set(may_include_pc "")
set(may_include_console pc)
set(may_include_window console pc)
set(may_include_shell window console pc)
set(may_include_hosts console pc)
set(may_include_app hosts companions console pc)
set(may_include_companions window console pc hosts)
# Programs the build runs, such as the one that draws the icon.
set(may_include_tools window console pc hosts)
set(may_include_tests ${layers})
set(may_include_bench ${layers})

# The one file or folder that starts the shell, and so the only code outside the tests and
# benchmarks that includes shell/.
set(entry_point app)

set(source_patterns *.cpp *.h *.hpp *.cc *.inc)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_includes.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

function(allowed_folders relative_path result)
  string(REGEX MATCH "^[^/]+" layer "${relative_path}")
  set(allowed ${layer} ${may_include_${layer}})
  if(relative_path STREQUAL entry_point OR relative_path MATCHES "^${entry_point}/")
    list(APPEND allowed shell)
  endif()
  set(${result} ${allowed} PARENT_SCOPE)
endfunction()

set(violations "")

# Code in a top-level folder the table does not name has no place in the layers yet. Build trees
# (with their CMakeCache.txt, or holding build trees, as build-web/ does) and hidden folders are
# not the project's code.
file(GLOB top_level RELATIVE "${ROOT}" "${ROOT}/*")
foreach(folder IN LISTS top_level)
  file(GLOB nested_build_trees "${ROOT}/${folder}/*/CMakeCache.txt")
  if(NOT IS_DIRECTORY "${ROOT}/${folder}" OR folder MATCHES "^\\." OR folder IN_LIST layers
     OR EXISTS "${ROOT}/${folder}/CMakeCache.txt" OR nested_build_trees)
    continue()
  endif()
  list(TRANSFORM source_patterns PREPEND "${ROOT}/${folder}/" OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE stray RELATIVE "${ROOT}" ${patterns})
  if(stray)
    list(GET stray 0 first)
    list(APPEND violations "${first}: ${folder}/ is no layer: name it in check_includes.cmake")
  endif()
endforeach()

foreach(layer IN LISTS layers)
  list(TRANSFORM source_patterns PREPEND "${ROOT}/${layer}/" OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE files RELATIVE "${ROOT}" ${patterns})
  list(SORT files)
  foreach(file IN LISTS files)
    allowed_folders("${file}" allowed)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]+/" folder "${header}")
      string(REGEX REPLACE "/$" "" folder "${folder}")
      if(folder STREQUAL "" OR NOT folder IN_LIST layers)
        list(APPEND violations "${file}: \"${header}\" names no folder of the tree")
      elseif(NOT folder IN_LIST allowed)
        list(JOIN allowed ", " allowed_text)
        list(APPEND violations "${file}: includes \"${header}\" (may include ${allowed_text})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n" text)
  message("${text}")
  message(FATAL_ERROR "${count} include(s) run the wrong way")
endif()
