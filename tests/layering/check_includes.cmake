# Checks that every project include runs down the layers: `cmake -DROOT=<source tree> -P
# check_includes.cmake` lists each wrong-way include and fails if there is one.
#
# An include names its header from the root of the tree ("console/console.h"), so its first folder
# (in hosts/, its first two) says which layer it reaches into.
cmake_minimum_required(VERSION 3.25)

# Which folders each layer may include, besides itself. A layer is a top-level folder, or in
# hosts/ one host's folder: each host stands on hosts/common/ and the PC, never on another host.
# hosts/posix/ (processes, signals, POSIX files) stands on hosts/common/; the native hosts may
# include it, the page and the common core never. Tests and benchmarks may include anything.
set(hosts hosts/common hosts/posix hosts/terminal hosts/desktop hosts/headless hosts/browser)
set(layers pc console window shell ${hosts} app companions tools tests bench)
set(may_include_pc "")
set(may_include_console pc)
set(may_include_window console pc)
set(may_include_shell window console pc)
set(may_include_hosts/common console pc)
set(may_include_hosts/posix hosts/common console pc)
foreach(host IN ITEMS hosts/headless hosts/browser)
  set(may_include_${host} hosts/common console pc)
endforeach()
foreach(host IN ITEMS hosts/terminal hosts/desktop)
  set(may_include_${host} hosts/posix hosts/common console pc)
endforeach()
# The entry points are the only code that joins the program, the hosts and the companions: the
# qpl1 command (app/), each companion's main.cpp and the programs the build runs (tools/, such
# as the one that draws the icon). The rest of a companion stands on the console's layers alone.
set(may_include_app shell window console pc ${hosts} companions)
set(may_include_companions window console pc)
set(companion_entry_point "^companions/[^/]+/main\\.cpp$")
set(may_include_companion_entry_point window console pc ${hosts})
set(may_include_tools window console pc ${hosts})
set(may_include_tests ${layers})
set(may_include_bench ${layers})

set(source_patterns *.cpp *.h *.hpp *.cc *.inc)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_includes.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The layer a path of the tree lies in: its top-level folder, or its host's folder in hosts/.
function(layer_of relative_path result)
  if(relative_path MATCHES "^hosts/[^/]+/")
    string(REGEX MATCH "^hosts/[^/]+" layer "${relative_path}")
  elseif(relative_path MATCHES "/")
    string(REGEX MATCH "^[^/]+" layer "${relative_path}")
  else()
    set(layer "")
  endif()
  set(${result} "${layer}" PARENT_SCOPE)
endfunction()

function(allowed_folders relative_path result)
  layer_of("${relative_path}" layer)
  set(allowed ${layer} ${may_include_${layer}})
  if(relative_path MATCHES "${companion_entry_point}")
    list(APPEND allowed ${may_include_companion_entry_point})
  endif()
  set(${result} ${allowed} PARENT_SCOPE)
endfunction()

set(violations "")

# Code in a top-level folder (or a folder of hosts/) the table does not name has no place in the
# layers yet. Build trees (with their CMakeCache.txt, or holding build trees, as build-web/ does)
# and hidden folders are not the project's code.
file(GLOB top_level RELATIVE "${ROOT}" "${ROOT}/*")
file(GLOB host_folders RELATIVE "${ROOT}" "${ROOT}/hosts/*")
foreach(folder IN LISTS top_level host_folders)
  file(GLOB nested_build_trees "${ROOT}/${folder}/*/CMakeCache.txt")
  if(NOT IS_DIRECTORY "${ROOT}/${folder}" OR folder MATCHES "(^|/)\\." OR folder IN_LIST layers
     OR folder STREQUAL "hosts" OR EXISTS "${ROOT}/${folder}/CMakeCache.txt" OR nested_build_trees)
    continue()
  endif()
  list(TRANSFORM source_patterns PREPEND "${ROOT}/${folder}/" OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE stray RELATIVE "${ROOT}" ${patterns})
  if(stray)
    list(GET stray 0 first)
    list(APPEND violations "${first}: ${folder}/ is no layer: name it in check_includes.cmake")
  endif()
endforeach()

# Nor does code in hosts/ itself, outside every host's folder.
list(TRANSFORM source_patterns PREPEND "${ROOT}/hosts/" OUTPUT_VARIABLE patterns)
file(GLOB loose RELATIVE "${ROOT}" ${patterns})
foreach(file IN LISTS loose)
  list(APPEND violations "${file}: hosts/ itself is no layer: put it in a host's folder")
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
      layer_of("${header}" folder)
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
