# The sources every build of the program takes, named once for the main build and for the projects
# of their own that build them again (tests/wasm): the program and the PC it drives, the headless
# host and the reader's logic. Each list holds full paths.

# The program and its PC: no host code.
set(QPL1_PROGRAM_SOURCES
  console/call_site.h
  console/circle_outline.cpp
  console/circle_outline.h
  console/console.cpp
  console/console.h
  console/error_report.cpp
  console/error_report.h
  console/flood_fill.cpp
  console/flood_fill.h
  console/graphics.cpp
  console/graphics.h
  console/random_source.cpp
  console/random_source.h
  console/round_half_even.h
  pc/bios_key.h
  pc/code_page_437.cpp
  pc/code_page_437.h
  pc/colors.h
  pc/display_adapter.cpp
  pc/display_adapter.h
  pc/display_renderer.cpp
  pc/display_renderer.h
  pc/dos_error.h
  pc/dos_services.h
  pc/frame_updater.cpp
  pc/frame_updater.h
  pc/glyph_set.h
  pc/host_port.h
  pc/issue_files.h
  pc/keyboard_buffer.h
  pc/mouse_driver.h
  pc/palette.h
  pc/pc.h
  pc/picture_damage.cpp
  pc/picture_damage.h
  pc/program_end.h
  pc/text_cell.h
  pc/text_row_damage.cpp
  pc/text_row_damage.h
  pc/utf8.cpp
  pc/utf8.h
  shell/center_text.cpp
  shell/center_text.h
  shell/confirm_quit.cpp
  shell/confirm_quit.h
  shell/key_character.h
  shell/main_menu.cpp
  shell/main_menu.h
  shell/screen_saver.cpp
  shell/screen_saver.h
  window/draw_window.cpp
  window/draw_window.h
  window/frame_styles.h
  window/write_direct.cpp
  window/write_direct.h)

# The headless host the tests drive.
set(QPL1_HEADLESS_SOURCES
  hosts/headless/headless_host.cpp
  hosts/headless/headless_host.h
  hosts/headless/recording_dos.cpp
  hosts/headless/recording_dos.h)

# The reader's logic, apart from its main.
set(QPL1_READER_SOURCES
  companions/reader/article.cpp
  companions/reader/article.h
  companions/reader/file_contents.cpp
  companions/reader/file_contents.h
  companions/reader/message_box.cpp
  companions/reader/message_box.h
  companions/reader/reader.cpp
  companions/reader/reader.h
  companions/reader/reader_keys.cpp
  companions/reader/reader_keys.h
  companions/reader/reader_screen.cpp
  companions/reader/reader_screen.h
  companions/reader/reader_settings.cpp
  companions/reader/reader_settings.h
  companions/reader/text_layout.cpp
  companions/reader/text_layout.h)

foreach(list IN ITEMS QPL1_PROGRAM_SOURCES QPL1_HEADLESS_SOURCES QPL1_READER_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()
