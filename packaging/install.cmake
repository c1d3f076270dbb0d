# Installation: the program, its manual page, the shell completions and the
# documents, and the Debian package that `cpack -G DEB` makes of them.
include(GNUInstallDirs)

install(TARGETS fileclerk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page goes in compressed, as Debian wants it; man reads either.
set(FILECLERK_MAN_GZ ${PROJECT_BINARY_DIR}/fileclerk.1.gz)
add_custom_command(OUTPUT ${FILECLERK_MAN_GZ}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/doc/fileclerk.1 -DOUT=${FILECLERK_MAN_GZ}
          -P ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/fileclerk.1 ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
  COMMENT "Compressing the manual page" VERBATIM)
add_custom_target(fileclerk_manual ALL DEPENDS ${FILECLERK_MAN_GZ})
install(FILES ${FILECLERK_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# bash-completion loads completions/NAME from every share folder of
# XDG_DATA_DIRS (/usr/local/share and /usr/share unless set otherwise).
install(FILES completions/fileclerk.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME fileclerk)

# Debian's zsh looks in share/zsh/vendor-completions below /usr, and in
# share/zsh/site-functions below /usr/local; the folder is chosen by the
# prefix at install time, so that the package (built below /usr) and a
# `cmake --install` into /usr/local each put it where zsh looks.
set(FILECLERK_ZSH_COMPLETION_DIR "" CACHE STRING
  "Folder below the prefix for the zsh completion (empty: by the prefix at install time)")
install(CODE "
  set(zsh_dir \"${FILECLERK_ZSH_COMPLETION_DIR}\")
  if(NOT zsh_dir)
    if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr$\")
      set(zsh_dir \"${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
    else()
      set(zsh_dir \"${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
    endif()
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_dir}\" TYPE FILE
       FILES \"${PROJECT_SOURCE_DIR}/completions/_fileclerk\")
")

# How file(1) and the desktops tell the kinds apart: a magic fragment for
# file -m (or for /etc/magic), and a shared-mime-info package, which a
# desktop reads once update-mime-database has run (the packages' triggers do
# that; after a `cmake --install`, run it on PREFIX/share/mime).
install(FILES packaging/desktop/fileclerk.magic DESTINATION ${CMAKE_INSTALL_DATADIR}/fileclerk)
install(FILES packaging/desktop/fileclerk.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fileclerk)
set(CPACK_PACKAGE_VENDOR "the fileclerk developers")
set(CPACK_PACKAGE_CONTACT "the fileclerk developers <fileclerk@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert old online-service filing-cabinet files to text, CSV, SQLite, mail")
# The long description as Debian shows it: lines of at most 79 columns.
set(CPACK_PACKAGE_DESCRIPTION [[
fileclerk reads the binary filing-cabinet files that the information
manager program of a 1990s dial-up online service kept on disk: e-mail,
forum messages, whole forum threads, display articles and news stories.
It turns them into readable reports with a short or a full header,
reply-tree maps of threads, comma-separated records for a database, an
SQLite database with a full-text index, a mailbox for mail clients, JSON
Lines for scripts, or a static HTML archive to browse; --check tells
which files are whole.

Text is written as UTF-8, in code page 437 or untranslated. Input files
are only ever read, and a damaged file gets a status line while the run
goes on. A magic fragment for file(1) and MIME types for the desktop
name the five kinds.]])
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies (the SQLite and C++ libraries) come from what the binary
# links, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Debian's names for the licence and the changelog; the RPM package's zsh
# folder.
set(CPACK_FILECLERK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb-tree.cmake
                            ${PROJECT_SOURCE_DIR}/packaging/rpm-tree.cmake)

# The RPM package, for Fedora and openSUSE: `cpack -G RPM` in the build
# folder. The same files; rpm finds the libraries that the binary links
# itself and requires them. The folders that other packages own (those of
# the manual pages, the completions and the MIME packages) stay theirs, and
# shared-mime-info's file triggers rebuild the MIME database.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_URL "https://example.org/fileclerk")
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/bash-completion
  /usr/share/bash-completion/completions /usr/share/zsh /usr/share/zsh/site-functions
  /usr/share/zsh/vendor-completions /usr/share/mime /usr/share/mime/packages /usr/share/doc)
set(CPACK_RPM_PACKAGE_SUMMARY
  "Convert old online-service filing-cabinet files to text, CSV, SQLite, mail")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none
%define packager ${CPACK_PACKAGE_CONTACT}")
# The changelog's latest entry in rpm's form, from packaging/changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog FILECLERK_CHANGELOG)
set(FILECLERK_RPM_CHANGELOG_ITEMS "")
foreach(line IN LISTS FILECLERK_CHANGELOG)
  if(line MATCHES "^ -- (.*)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(FILECLERK_RPM_CHANGELOG_WHO "${CMAKE_MATCH_1}")
    set(FILECLERK_RPM_CHANGELOG_DAY "${CMAKE_MATCH_2}")
    set(FILECLERK_RPM_CHANGELOG_MONTH "${CMAKE_MATCH_3}")
    set(FILECLERK_RPM_CHANGELOG_YEAR "${CMAKE_MATCH_4}")
    break()
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND FILECLERK_RPM_CHANGELOG_ITEMS "\n- ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    (.*)")
    string(APPEND FILECLERK_RPM_CHANGELOG_ITEMS "\n  ${CMAKE_MATCH_1}")
  endif()
endforeach()
# rpm wants the weekday of the date, which the Debian line gives too.
string(REGEX MATCH " -- .*  ([A-Z][a-z][a-z])," weekday "${FILECLERK_CHANGELOG}")
set(weekday "${CMAKE_MATCH_1}")
file(WRITE ${PROJECT_BINARY_DIR}/rpm-changelog
  "* ${weekday} ${FILECLERK_RPM_CHANGELOG_MONTH} ${FILECLERK_RPM_CHANGELOG_DAY} "
  "${FILECLERK_RPM_CHANGELOG_YEAR} ${FILECLERK_RPM_CHANGELOG_WHO} - "
  "${PROJECT_VERSION}-${CPACK_RPM_PACKAGE_RELEASE}${FILECLERK_RPM_CHANGELOG_ITEMS}\n")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
include(CPack)
