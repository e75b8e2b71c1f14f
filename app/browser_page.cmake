# The web page without an issue: index.html with its scripts, style, manifest and service worker,
# and qpl1.js and qpl1.wasm, laid out in one directory; scripts/publish puts an issue beside them
# and makes the site (scripts/assemble-site).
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

add_executable(qpl1_page browser_main.cpp browser_dos.cpp browser_dos.h ${font_table})
target_link_libraries(qpl1_page PRIVATE qpl1_browser qpl1_browser_dos qpl1_reader)
target_compile_definitions(qpl1_page PRIVATE QPL1_VERSION="${PROJECT_VERSION}")
set_target_properties(qpl1_page PROPERTIES OUTPUT_NAME qpl1 SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${QPL1_SITE_DIRECTORY})
# ASYNCIFY turns the program's waits for a key into rests that give the page back to the browser.
# Only the functions that can be on the stack during a rest are instrumented (page_rests.txt):
# instrumenting all was most of the wasm. QPL1_PAGE_ASYNCIFY_ALL instruments all, for
# scripts/asyncify-list, which finds them. The page fetches the issue's files at start;
# site/storage_library.js keeps the working copy in IndexedDB. qpl1.js is an ES module whose
# default export makes the program on the page's Module (site/start.js).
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
set(storage_library ${CMAKE_SOURCE_DIR}/hosts/browser/site/storage_library.js)
target_link_options(qpl1_page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_IMPORTS=qpl1_open_storage,qpl1_save"
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createQpl1
  -sEXPORTED_RUNTIME_METHODS=stringToUTF8,lengthBytesUTF8
  "SHELL:--js-library ${storage_library}")
set_property(TARGET qpl1_page APPEND PROPERTY LINK_DEPENDS ${storage_library})

# The page's own files, copied beside qpl1.js and qpl1.wasm.
set(QPL1_SITE_FILES
  ${CMAKE_SOURCE_DIR}/hosts/browser/site/index.html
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
