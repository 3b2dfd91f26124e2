# Installing and packaging: `cmake --install` puts the four programs and their
# manual pages in place; CPack makes a Debian package from a Linux build and a
# .zip (programs, manual pages as text, README for Windows) from a Windows
# build. The release number is the project's (CMakeLists.txt).
include(GNUInstallDirs)

set(DS_MAN_PAGES datenschleuse datenschleuse-terminal datenschleuse-ini datenschleuse-report)
set(DS_PROGRAMS datenschleuse datenschleuse-terminal datenschleuse-ini)
if(TARGET datenschleuse-report)
  list(APPEND DS_PROGRAMS datenschleuse-report)
endif()

# The package's maintainer, named in the Debian package's control file, its
# changelog and its copyright file. A build for a site of its own sets it:
# -DDS_PACKAGE_MAINTAINER="Name <address>".
set(DS_PACKAGE_MAINTAINER
    "datenschleuse maintainers <maintainers@users.noreply.datenschleuse.example>"
    CACHE STRING "maintainer of the packages, as Name <address>")

# The copyright file in Debian's machine-readable format: the project's own
# terms, whose text is LICENSE's, each line indented as the format wants it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE DS_LICENSE_TEXT)
string(REGEX REPLACE "\n+$" "" DS_LICENSE_TEXT "${DS_LICENSE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" DS_LICENSE_TEXT "${DS_LICENSE_TEXT}")
string(REPLACE "\n" "\n " DS_LICENSE_TEXT " ${DS_LICENSE_TEXT}")
set(DS_DOC_DIR ${PROJECT_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${DS_DOC_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/packaging/description ${PROJECT_SOURCE_DIR}/packaging/copyright-windows)

# The pages with the release number filled in, in BUILD/man.
set(DS_MAN_DIR ${PROJECT_BINARY_DIR}/man)
foreach(page ${DS_MAN_PAGES})
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${DS_MAN_DIR}/${page}.1 @ONLY)
endforeach()

if(WIN32)
  # The zip: the programs at its top, the pages as text with CR LF line ends,
  # the README for Windows. The text pages are made by the host's groff.
  find_program(DS_GROFF groff REQUIRED)
  set(DS_TEXT_PAGES)
  foreach(page ${DS_MAN_PAGES})
    set(text ${DS_MAN_DIR}/${page}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${DS_GROFF} -DPAGE=${DS_MAN_DIR}/${page}.1 -DTEXT=${text}
              -P ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
      DEPENDS ${DS_MAN_DIR}/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
              ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
      VERBATIM)
    list(APPEND DS_TEXT_PAGES ${text})
  endforeach()
  add_custom_target(ds_man_text ALL DEPENDS ${DS_TEXT_PAGES})
  install(TARGETS ${DS_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES ${DS_TEXT_PAGES} DESTINATION man)
  # The texts beside the programs: the README, the project's licence, and
  # the copyright file that adds the code linked into every program: SQLite
  # and the runtime of mingw-w64 and GCC, whose notices come from the
  # build host's Debian packages of that tool chain.
  set(DS_MINGW_NOTICES
      "mingw-w64.txt=/usr/share/doc/mingw-w64-common/copyright"
      "gcc.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
      "GPL-3.txt=/usr/share/common-licenses/GPL-3")
  set(DS_WINDOWS_NOTICES)
  foreach(notice ${DS_MINGW_NOTICES})
    string(REGEX MATCH "^([^=]+)=(.+)$" matched "${notice}")
    if(NOT EXISTS ${CMAKE_MATCH_2})
      message(FATAL_ERROR "the runtime's notice ${CMAKE_MATCH_2} is missing (mingw-w64 installed?)")
    endif()
    list(APPEND DS_WINDOWS_NOTICES ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright-windows DS_WINDOWS_COPYRIGHT_TAIL)
  file(READ ${DS_DOC_DIR}/copyright DS_WINDOWS_COPYRIGHT)
  include(${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake)
  ds_write_windows_text(${DS_DOC_DIR}/COPYRIGHT.txt
                        "${DS_WINDOWS_COPYRIGHT}\n${DS_WINDOWS_COPYRIGHT_TAIL}")
  configure_file(${PROJECT_SOURCE_DIR}/docs/README-Windows.txt ${DS_DOC_DIR}/README-Windows.in
                 @ONLY)
  file(READ ${DS_DOC_DIR}/README-Windows.in DS_README_TEXT)
  ds_write_windows_text(${DS_DOC_DIR}/README-Windows.txt "${DS_README_TEXT}")
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE DS_LICENSE_FILE)
  ds_write_windows_text(${DS_DOC_DIR}/LICENSE.txt "${DS_LICENSE_FILE}")
  install(FILES ${DS_DOC_DIR}/README-Windows.txt ${DS_DOC_DIR}/LICENSE.txt
                ${DS_DOC_DIR}/COPYRIGHT.txt DESTINATION .)
  while(DS_WINDOWS_NOTICES)
    list(POP_FRONT DS_WINDOWS_NOTICES name source)
    file(READ ${source} DS_NOTICE_TEXT)
    ds_write_windows_text(${DS_DOC_DIR}/notices/${name} "${DS_NOTICE_TEXT}")
    install(FILES ${DS_DOC_DIR}/notices/${name} DESTINATION notices)
  endwhile()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  # Debian's manual pages are compressed.
  find_program(DS_GZIP gzip REQUIRED)
  set(DS_PACKED_PAGES)
  foreach(page ${DS_MAN_PAGES})
    set(packed ${DS_MAN_DIR}/${page}.1.gz)
    add_custom_command(
      OUTPUT ${packed}
      COMMAND ${DS_GZIP} -9nc ${DS_MAN_DIR}/${page}.1 > ${packed}
      DEPENDS ${DS_MAN_DIR}/${page}.1)
    list(APPEND DS_PACKED_PAGES ${packed})
  endforeach()
  add_custom_target(ds_man_pages ALL DEPENDS ${DS_PACKED_PAGES})
  install(TARGETS ${DS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${DS_PACKED_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # /usr/share/doc/datenschleuse: the copyright file and the changelog, made
  # from CHANGELOG.md in Debian's format and compressed as Debian wants it.
  set(DS_CHANGELOG ${DS_DOC_DIR}/changelog)
  add_custom_command(
    OUTPUT ${DS_CHANGELOG}.gz
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DTARGET=${DS_CHANGELOG}
            -DPACKAGE=datenschleuse -DVERSION=${PROJECT_VERSION}
            -DMAINTAINER=${DS_PACKAGE_MAINTAINER}
            -P ${PROJECT_SOURCE_DIR}/cmake/changelog_to_debian.cmake
    COMMAND ${DS_GZIP} -9nf ${DS_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/changelog_to_debian.cmake
    VERBATIM)
  add_custom_target(ds_changelog ALL DEPENDS ${DS_CHANGELOG}.gz)
  install(FILES ${DS_DOC_DIR}/copyright ${DS_CHANGELOG}.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/datenschleuse)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # dpkg-shlibdeps declares the libraries the programs link: SQLite,
  # unixODBC and the C++ runtime.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_PACKAGE_NAME datenschleuse)
set(CPACK_PACKAGE_VENDOR "datenschleuse")
set(CPACK_PACKAGE_CONTACT "${DS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "file transfers between a server and time-recording terminals")
# Debian shows the description as it is written: lines of at most 80
# characters, paragraphs parted by an empty line.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
