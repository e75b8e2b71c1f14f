# The issue in a web page: index.html with its script and style, and qpl1.js and qpl1.wasm, laid
# out in one directory that any static web server serves.
set(QPL1_SITE_DIRECTORY ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the web page is laid out")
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
  RUNTIME_OUTPUT_DIRECTORY ${QPL1_SITE_DIRECTORY})
# ASYNCIFY turns the program's waits for a key into rests that give the page back to the browser.
# The issue's files are built into the wasm; IDBFS keeps the working copy in IndexedDB.
target_link_options(qpl1_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=stringToUTF8,lengthBytesUTF8
  -lidbfs.js
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/issue1@/issue1")
set_property(TARGET qpl1_page APPEND PROPERTY LINK_DEPENDS ${QPL1_DEMO_ISSUE_FILES})

set(QPL1_SITE_FILES
  hosts/browser/site/index.html
  hosts/browser/site/page.css
  hosts/browser/site/page.js)
list(TRANSFORM QPL1_SITE_FILES PREPEND ${CMAKE_SOURCE_DIR}/)
set(site_copies "")
foreach(file IN LISTS QPL1_SITE_FILES)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${QPL1_SITE_DIRECTORY}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${QPL1_SITE_DIRECTORY}/${name}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND site_copies ${QPL1_SITE_DIRECTORY}/${name})
endforeach()
add_custom_target(qpl1_site ALL DEPENDS ${site_copies})
