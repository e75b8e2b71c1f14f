# The sources every build of the program takes, named once for the main build and for the projects
# of their own that build them again (tests/wasm): the program and the PC it drives, what every
# host shares, the headless host and the reader's logic. Each list holds full paths.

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

# What every host may use, the page included: nothing here starts a process, takes a terminal,
# handles a signal or calls a file function the page lacks (those are hosts/posix/, native only).
set(QPL1_HOST_COMMON_SOURCES
  hosts/common/ascii_case.h
  hosts/common/bios_key_table.h
  hosts/common/built_in_dos.cpp
  hosts/common/built_in_dos.h
  hosts/common/companion_directory.cpp
  hosts/common/companion_directory.h
  hosts/common/confined_names.cpp
  hosts/common/confined_names.h
  hosts/common/demo_issue.cpp
  hosts/common/demo_issue.h
  hosts/common/dos_files.cpp
  hosts/common/dos_files.h
  hosts/common/dos_outcomes.cpp
  hosts/common/dos_outcomes.h
  hosts/common/dos_session.cpp
  hosts/common/dos_session.h
  hosts/common/frame_pace.cpp
  hosts/common/frame_pace.h
  hosts/common/host_rest.cpp
  hosts/common/host_rest.h
  hosts/common/issue_directory_note.cpp
  hosts/common/issue_directory_note.h
  hosts/common/key_burst.cpp
  hosts/common/key_burst.h
  hosts/common/key_resolution.cpp
  hosts/common/key_resolution.h
  hosts/common/local_time.cpp
  hosts/common/local_time.h
  hosts/common/named_key.h
  hosts/common/pass_pace.cpp
  hosts/common/pass_pace.h
  hosts/common/reader_to_work.cpp
  hosts/common/reader_to_work.h
  hosts/common/rename_outcome.h
  hosts/common/run_program.cpp
  hosts/common/run_program.h
  hosts/common/screen_schedule.cpp
  hosts/common/screen_schedule.h
  hosts/common/teletype.cpp
  hosts/common/teletype.h
  hosts/common/whole_file.cpp
  hosts/common/whole_file.h
  hosts/common/write_fully.cpp
  hosts/common/write_fully.h
  hosts/common/xterm_colors.h)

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

foreach(list IN ITEMS QPL1_PROGRAM_SOURCES QPL1_HOST_COMMON_SOURCES QPL1_HEADLESS_SOURCES
                     QPL1_READER_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()
