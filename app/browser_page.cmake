# The issue in a web page: index.html with its scripts, style, manifest and service worker, and
# qpl1.js and qpl1.wasm, laid out in one directory; scripts/assemble-site makes the site from it.
set(QPL1_SITE_DIRECTORY ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the web page's files are laid out")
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

add_executable(qpl1_page browser_main.cpp page_dos.cpp page_dos.h ${font_table})
target_link_libraries(qpl1_page PRIVATE qpl1_browser qpl1_browser_dos qpl1_reader)
target_compile_definitions(qpl1_page PRIVATE QPL1_VERSION="${PROJECT_VERSION}")
set_target_properties(qpl1_page PROPERTIES OUTPUT_NAME qpl1 SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${QPL1_SITE_DIRECTORY})
# ASYNCIFY turns the program's waits for a key into rests that give the page back to the browser.
# The issue's files are built into the wasm; site/storage_library.js keeps the working copy in
# IndexedDB. qpl1.js is an ES module whose default export makes the program on the page's Module
# (site/start.js).
set(storage_library ${CMAKE_SOURCE_DIR}/hosts/browser/site/storage_library.js)
target_link_options(qpl1_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_IMPORTS=qpl1_open_storage,qpl1_save"
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createQpl1
  -sEXPORTED_RUNTIME_METHODS=stringToUTF8,lengthBytesUTF8
  "SHELL:--js-library ${storage_library}"
  "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/issue1@/issue1")
set_property(TARGET qpl1_page APPEND PROPERTY LINK_DEPENDS ${QPL1_DEMO_ISSUE_FILES}
  ${storage_library})

# The page's own files, copied beside qpl1.js and qpl1.wasm.
set(QPL1_SITE_FILES
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/index.html
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/issue.js
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/manifest.webmanifest
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/offline.js
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/page.css
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/page.js
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/start.js
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/sw.js)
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
