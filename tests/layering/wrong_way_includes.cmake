# Runs check_includes.cmake on a small tree written from the table below and fails unless it
# reports exactly the includes the table calls wrong: `cmake -DCHECKER=<check_includes.cmake>
# -DWORK=<scratch folder> -P wrong_way_includes.cmake`.
cmake_minimum_required(VERSION 3.25)

# file | the header it includes | what the checker must say: ok, wrong (a wrong-way include),
# unrooted (a header named from no folder of the tree), stray (code in a folder of no layer) or
# loose (code in hosts/ outside every host's folder).
set(cases
  "console/console.cpp|console/console.h|ok"
  "console/console.cpp|pc/pc.h|ok"
  "console/console.cpp|shell/main_menu.h|wrong"
  "console/cursor.cpp|  #  include \"shell/main_menu.h\"  // spaced out|wrong"
  "console/console.h|console.h|unrooted"
  "pc/pc.h|console/console.h|wrong"
  "window/draw_window.cpp|console/console.h|ok"
  "window/draw_window.cpp|shell/main_menu.h|wrong"
  "shell/main_menu.cpp|window/draw_window.h|ok"
  "shell/main_menu.cpp|hosts/terminal/terminal_host.h|wrong"
  "app/main.cpp|shell/main_menu.h|ok"
  "app/main.cpp|hosts/desktop/desktop_host.h|ok"
  "hosts/terminal/main.cpp|shell/main_menu.h|wrong"
  "hosts/desktop/desktop_host.cpp|app/command_line.h|wrong"
  "hosts/terminal/terminal_host.cpp|shell/main_menu.h|wrong"
  "hosts/terminal/terminal_host.cpp|hosts/posix/linux_dos_services.h|ok"
  "hosts/terminal/terminal_host.cpp|console/console.h|ok"
  # A host never stands on another host, nor the hosts' common core on any of them.
  "hosts/terminal/terminal_loop.cpp|hosts/desktop/desktop_loop.h|wrong"
  "hosts/desktop/desktop_loop.cpp|hosts/terminal/terminal_loop.h|wrong"
  "hosts/headless/headless_host.cpp|hosts/terminal/output_writer.h|wrong"
  "hosts/browser/browser_loop.cpp|hosts/desktop/sdl_window.h|wrong"
  "hosts/browser/browser_loop.cpp|hosts/common/frame_pace.h|ok"
  "hosts/posix/command_job.cpp|hosts/terminal/terminal_signals.h|wrong"
  "hosts/common/frame_pace.cpp|pc/display_adapter.h|ok"
  "hosts/posix/linux_dos_services.cpp|window/draw_window.h|wrong"
  # What needs processes stands on the common core, and only the native hosts stand on it.
  "hosts/posix/linux_dos_services.cpp|hosts/common/dos_outcomes.h|ok"
  "hosts/desktop/pty_child.cpp|hosts/posix/command_job.h|ok"
  "hosts/common/reader_to_work.cpp|hosts/posix/rename_without_replacing.h|wrong"
  "hosts/browser/look_then_rename.cpp|hosts/posix/rename_without_replacing.h|wrong"
  "hosts/headless/recording_dos.cpp|hosts/posix/command_job.h|wrong"
  "hosts/common/key_burst.cpp|hosts/gui/window.h|unrooted"
  "hosts/gui/window.cpp|pc/pc.h|stray"
  "hosts/loose.cpp|pc/pc.h|loose"
  # Only a companion's entry point joins it to a host.
  "companions/reader/main.cpp|hosts/terminal/terminal_host.h|ok"
  "companions/renread/main.cpp|hosts/posix/rename_without_replacing.h|ok"
  "companions/reader/reader.cpp|hosts/terminal/terminal_host.h|wrong"
  "companions/reader/reader_screen.cpp|hosts/common/frame_pace.h|wrong"
  "companions/reader/reader.cpp|shell/main_menu.h|wrong"
  "app/browser_main.cpp|companions/reader/reader.h|ok"
  "app/browser_main.cpp|hosts/browser/browser_host.h|ok"
  "tools/icon/main.cpp|hosts/desktop/pc_fonts.h|ok"
  "tools/icon/icon_picture.cpp|shell/main_menu.h|wrong"
  "tests/main_menu_test.cpp|shell/main_menu.h|ok"
  "bench/menu_session.cpp|hosts/terminal/terminal_loop.h|ok"
  "gui/desktop_host.cpp|console/console.h|stray"
  # A build tree inside the source tree is not the project's code.
  "build/CMakeCache.txt||ok"
  "build/generated.cpp|shell/main_menu.h|ok")

file(REMOVE_RECURSE "${WORK}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 header)
  if(header MATCHES "#")
    file(APPEND "${WORK}/${path}" "${header}\n")
  elseif(NOT header STREQUAL "")
    file(APPEND "${WORK}/${path}" "#include \"${header}\"\n")
  else()
    file(APPEND "${WORK}/${path}" "")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECKER}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

set(failures "")
if(result EQUAL 0)
  list(APPEND failures "the checker passed a tree with wrong-way includes")
endif()
set(expected_count 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 header)
  list(GET fields 2 verdict)
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" header "${header}")
  if(verdict STREQUAL "wrong")
    set(report "${path}: includes \"${header}\" (")
  elseif(verdict STREQUAL "unrooted")
    set(report "${path}: \"${header}\" names no folder of the tree")
  elseif(verdict STREQUAL "stray")
    string(REGEX MATCH "^(hosts/)?[^/]+" folder "${path}")
    set(report "${path}: ${folder}/ is no layer")
  elseif(verdict STREQUAL "loose")
    set(report "${path}: hosts/ itself is no layer")
  else()
    set(report "${path}: includes \"${header}\"")
  endif()
  string(FIND "${output}" "${report}" at)
  if(verdict STREQUAL "ok" AND NOT at EQUAL -1)
    list(APPEND failures "reported although allowed: ${path} -> ${header}")
  elseif(NOT verdict STREQUAL "ok")
    math(EXPR expected_count "${expected_count} + 1")
    if(at EQUAL -1)
      list(APPEND failures "not reported: ${report}")
    endif()
  endif()
endforeach()
# Nothing reported beyond the table's wrong lines.
string(REGEX MATCHALL "[^\n]+: [^\n]+\n" reported "${output}")
list(FILTER reported EXCLUDE REGEX "^CMake Error")
list(LENGTH reported reported_count)
if(NOT reported_count EQUAL expected_count)
  list(APPEND failures "${reported_count} lines reported, ${expected_count} expected")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\nThe checker said:\n${output}")
endif()
