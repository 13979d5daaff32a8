# Packages.  Linux: one .tar.gz of everything, and two .deb packages, so that
# a server installs the console tools without Qt: vantor-tools (the console
# tools, the library, its header and the manual pages) and vantor-journal
# (the window, which needs vantor-tools for the library).  Windows: one .zip
# with every program and VANTORLIB.DLL in one folder.

set(vantor_package vantor-tools)

# The README goes with the tools, with the pictures it shows and the pages it
# links to beside it; a Windows user finds it at the top of the archive
# rather than in a Unix-style doc folder.
file(GLOB vantor_readme_pictures ${PROJECT_SOURCE_DIR}/docs/*.png ${PROJECT_SOURCE_DIR}/docs/*.md)
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT tools)
  install(FILES ${vantor_readme_pictures} DESTINATION docs COMPONENT tools)
else()
  # The installed copies of the pages start with a note of what is
  # installed where, since their text names the source tree's paths
  # (scripts/run, packaging/rsyslog/), which are not.
  set(installed_docs)
  set(installed_pages)
  foreach(page ${PROJECT_SOURCE_DIR}/README.md ${vantor_readme_pictures})
    get_filename_component(name ${page} NAME)
    if(NOT name MATCHES "[.]md$")
      continue()
    endif()
    set(note ${PROJECT_SOURCE_DIR}/cmake/doc-notes/${name})
    if(NOT EXISTS ${note})
      set(note ${PROJECT_SOURCE_DIR}/cmake/doc-notes/default.md)
    endif()
    set(copy ${CMAKE_BINARY_DIR}/installed-docs/${name})
    if(page STREQUAL "${PROJECT_SOURCE_DIR}/README.md")
      set(readme_copy ${copy})
    else()
      list(APPEND installed_pages ${copy})
    endif()
    add_custom_command(
      OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -DNOTE=${note} -DTEXT=${page} -DOUT=${copy}
              -P ${PROJECT_SOURCE_DIR}/cmake/PrependNote.cmake
      DEPENDS ${note} ${page} ${PROJECT_SOURCE_DIR}/cmake/PrependNote.cmake VERBATIM)
    list(APPEND installed_docs ${copy})
  endforeach()
  add_custom_target(vantor_installed_docs ALL DEPENDS ${installed_docs})
  list(FILTER vantor_readme_pictures EXCLUDE REGEX "[.]md$")
  install(FILES ${readme_copy}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantor_package} COMPONENT tools)
  install(FILES ${vantor_readme_pictures} ${installed_pages}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantor_package}/docs COMPONENT tools)
  # A site's central log, which the README explains: the recommended path
  # (journald, systemd-journal-upload, stunnel, systemd-journal-remote) in
  # examples/journal-remote, and rsyslog snippets for sites that run rsyslog.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/rsyslog/vantor-sender.conf
                ${PROJECT_SOURCE_DIR}/packaging/rsyslog/vantor-central.conf
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantor_package}/examples COMPONENT tools)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/journal-remote/journald-vantor.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/journal-upload-vantor.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/systemd-journal-upload-vantor.service.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/stunnel-central.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/stunnel-vantor-central.service.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/systemd-journal-remote-vantor.service.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/systemd-journal-remote-vantor.socket.conf
                ${PROJECT_SOURCE_DIR}/packaging/journal-remote/vantor-upload-check
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantor_package}/examples/journal-remote
          COMPONENT tools)
endif()

# --- Licence and Debian doc files -------------------------------------------
# Windows: the licence as LICENSE.txt at the top of the archive.  Linux: each
# package's doc folder holds its copyright (Debian's machine-readable format,
# the licence text taken from LICENSE) and changelog.gz, compressed the way
# Debian wants it (gzip -9n: no name or time stamp inside).
set(CPACK_PACKAGE_CONTACT "Vantor tools maintainers <maintainers@vantor-tools.example>")
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT tools)
else()
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE vantor_license)
  string(FIND "${vantor_license}" "Permission is hereby granted" vantor_grant)
  string(SUBSTRING "${vantor_license}" ${vantor_grant} -1 vantor_license)
  string(STRIP "${vantor_license}" vantor_license)
  # A field's continuation lines start with a blank; an empty line is " .".
  string(REPLACE "\n" "\n " vantor_license_text " ${vantor_license}")
  string(REPLACE "\n \n" "\n .\n" vantor_license_text "${vantor_license_text}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
                 ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)

  find_program(VANTOR_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND ${VANTOR_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
            > ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
  add_custom_target(vantor_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)

  set(vantor_doc_components tools)
  if(TARGET journal)
    list(APPEND vantor_doc_components journal)
  endif()
  foreach(component IN LISTS vantor_doc_components)
    set(doc_folder ${vantor_package})
    if(component STREQUAL journal)
      set(doc_folder vantor-journal)
    endif()
    install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${doc_folder} COMPONENT ${component})
  endforeach()
endif()
# --- end of licence and Debian doc files ------------------------------------

set(CPACK_PACKAGE_NAME ${vantor_package})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantor")
# No package-wide summary: each Debian package takes the first line of its
# component's description as its own.
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "Console tools and library")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "Vantor event-logging console tools and library
PostRecord writes one event record, AddOrigin registers an event source and
Sampler does both in a question-and-answer dialogue.  With them come the
bundled event-log library, which writes to the systemd journal, to syslog or
to a JSON Lines journal, its journal message catalog, its contract header
for library authors, and the manual pages.")
set(CPACK_COMPONENT_JOURNAL_DISPLAY_NAME "Logging window")
set(CPACK_COMPONENT_JOURNAL_DESCRIPTION
    "Vantor event-logging window
journal registers event sources and writes event records from a small
window, through the event-log library of the console tools' package.")
set(CPACK_COMPONENT_JOURNAL_DEPENDS tools)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_PACKAGE_FILE_NAME ${vantor_package}-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_PACKAGE_FILE_NAME ${vantor_package}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${vantor_package})
  set(CPACK_DEBIAN_JOURNAL_PACKAGE_NAME vantor-journal)
  set(CPACK_DEBIAN_JOURNAL_PACKAGE_SECTION x11)
  # Each package depends on exactly the shared libraries its own programs
  # link: the library is loaded at run time, so nothing of Qt leaks into
  # vantor-tools, and vantor-journal names vantor-tools explicitly.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  # The library's machine-wide registry goes on purge.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

# A source package is the repository itself, not whatever was built in it.
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build/")

include(CPack)
