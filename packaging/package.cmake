# The Debian package of the installed tree (`cpack -G DEB`, or scripts/package): the programs, the
# window host, the demo issue, the manual page, the desktop entry, its icon and metainfo, and the
# package's own copyright and changelog.

set(QPL1_PACKAGE_MAINTAINER "qpl1 maintainers <maintainers@qpl1.invalid>"
  CACHE STRING "The Debian package's Maintainer field")

# The manual page and the changelog are installed compressed, as Debian's policy wants them, with
# no name or time in the gzip header, so the package builds the same twice. `man` reads either.
set(QPL1_PACKAGE_DOC_DIRECTORY ${CMAKE_BINARY_DIR}/share/doc/qpl1)
set(QPL1_MANUAL_PAGE ${CMAKE_BINARY_DIR}/share/man/man6/qpl1.6.gz)
set(QPL1_CHANGELOG ${QPL1_PACKAGE_DOC_DIRECTORY}/changelog.gz)
set(QPL1_SSH_GUIDE ${QPL1_PACKAGE_DOC_DIRECTORY}/SSH.md.gz)
foreach(pair IN ITEMS "docs/qpl1.6|${QPL1_MANUAL_PAGE}" "packaging/changelog|${QPL1_CHANGELOG}"
    "docs/SSH.md|${QPL1_SSH_GUIDE}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  get_filename_component(folder ${compressed} DIRECTORY)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/${source} ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endforeach()
add_custom_target(qpl1_compressed_documents ALL
  DEPENDS ${QPL1_MANUAL_PAGE} ${QPL1_CHANGELOG} ${QPL1_SSH_GUIDE})
install(FILES ${QPL1_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright ${QPL1_CHANGELOG} ${QPL1_SSH_GUIDE}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qpl1)
# The readers-over-SSH drop-in, for the administrator to copy into /etc/ssh/sshd_config.d/: the
# package never puts it there, since Debian's sshd_config includes every file of that folder.
install(FILES packaging/sshd/qpl1-guest.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/qpl1)
install(FILES packaging/desktop/org.quillmoor.qpl1.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME qpl1)
set(CPACK_PACKAGE_VENDOR "Quillmoor Playletter")
set(CPACK_PACKAGE_CONTACT "${QPL1_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu shell of an electronic games magazine's first issue")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The menu shell of issue 1 of Quillmoor Playletter, an electronic magazine\n"
  "about computer games made for a DOS PC, with its demo issue. Its framed\n"
  "80 x 25 colour menu of five articles and four commands (help, a command\n"
  "interpreter session, a graphics screen saver, quit) looks and answers as it\n"
  "did on the PC, in the terminal it is started from or in a desktop window\n"
  "drawn with the PC's own font.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws with the PC's fonts, which it finds through fontconfig, not by linking.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-pc)
# qpl1 --publish lays out a site with them (scripts/assemble-site).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, brotli")
# The server that serves readers over SSH with the drop-in above.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS openssh-server)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
