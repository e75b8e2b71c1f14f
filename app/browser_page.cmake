# The web page without an issue: index.html with its script and style, and qpl1.js and qpl1.wasm,
# laid out in one directory. scripts/publish puts an issue beside it to make a site (build-web
# does so with the demo issue).
set(QPL1_PAGE_DIRECTORY ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the web page is laid out")
set(QPL1_VGA_FONT_TOOL "" CACHE FILEPATH "The native qpl1_vga_font, which draws the page's font")
if(NOT QPL1_VGA_FONT_TOOL)
  message(FATAL_ERROR "the web page needs QPL1_VGA_FONT_TOOL, the native qpl1_vga_font that "
                      "draws its font table (scripts/build-web builds it first)")
endif()

set(font_table ${CMAKE_CURRENT_BINARY_DIR}/vga_font_table.cpp)
add_custom_command(OUTPUT ${font_table}
  COMMAND ${QPL1_VGA_FONT_TOOL} ${font_table}
  DEPENDS ${QPL1_VGA_FONT_TOOL}
  COMMENT "Drawing the VGA font's table"
  VERBATIM)

add_executable(qpl1_page browser_main.cpp ${font_table})
target_link_libraries(qpl1_page PRIVATE qpl1_browser qpl1_browser_dos qpl1_reader)
target_compile_definitions(qpl1_page PRIVATE QPL1_VERSION="${PROJECT_VERSION}")
set_target_properties(qpl1_page PROPERTIES OUTPUT_NAME qpl1 SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${QPL1_PAGE_DIRECTORY})
# ASYNCIFY turns the program's waits for a key into rests that give the page back to the browser.
# Only the functions that can be on the stack during a rest are instrumented (page_rests.txt):
# instrumenting all was most of the wasm. QPL1_PAGE_ASYNCIFY_ALL instruments all, for
# scripts/asyncify-list, which finds them. The page fetches the issue's files at start; IDBFS
# keeps the working copy in IndexedDB. -Oz measured smaller than -O3 (78 KB with brotli against 86).
option(QPL1_PAGE_ASYNCIFY_ALL "Instrument every function of the page for ASYNCIFY" OFF)
if(NOT QPL1_PAGE_ASYNCIFY_ALL)
  set(rests_source ${CMAKE_CURRENT_SOURCE_DIR}/page_rests.txt)
  set(rests_list ${CMAKE_CURRENT_BINARY_DIR}/asyncify_only.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rests_source})
  file(STRINGS ${rests_source} rests REGEX "^[^#]")
  list(JOIN rests "\n" rests)
  file(WRITE ${rests_list} "${rests}\n")
  target_link_options(qpl1_page PRIVATE "SHELL:-sASYNCIFY_ONLY=@${rests_list}")
  set_property(TARGET qpl1_page APPEND PROPERTY LINK_DEPENDS ${rests_source})
endif()
target_link_options(qpl1_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=stringToUTF8,lengthBytesUTF8
  -lidbfs.js)

file(GLOB QPL1_SITE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/hosts/browser/site/*)
set(site_copies "")
foreach(file IN LISTS QPL1_SITE_FILES)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${QPL1_PAGE_DIRECTORY}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${QPL1_PAGE_DIRECTORY}/${name}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND site_copies ${QPL1_PAGE_DIRECTORY}/${name})
endforeach()
add_custom_target(qpl1_site ALL DEPENDS ${site_copies})
