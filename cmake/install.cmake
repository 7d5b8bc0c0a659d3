# SPDX-License-Identifier: GPL-2.0-or-later
# Installing like a Linux game: the launchers that play in the user's own folder and the tools
# on PATH, the programs themselves beside the launchers' reach only, the data set, desktop
# entries, AppStream metainfo, hicolor icons, manual pages and docs; `make package` wraps the
# same into a .deb. The data go under DATADIR (share/games in the package), what desktops and
# man look for under DATAROOTDIR, the docs under DOCDIR.
# The layout Debian keeps a game in, for the package: the launchers and tools in /usr/games, the
# programs in /usr/lib/games/nibblot2, the data set in /usr/share/games/nibblot2.
option(NIB_DEBIAN_LAYOUT "Install as a Debian package of a game is laid out" OFF)
if(NIB_DEBIAN_LAYOUT)
  set(CMAKE_INSTALL_BINDIR games)
  set(CMAKE_INSTALL_DATADIR share/games)
  set(NIB_INSTALL_PROGRAMDIR lib/games/nibblot2)
endif()
include(GNUInstallDirs)
find_package(ZLIB REQUIRED)

# The version is the changelog's, as a Debian package's is; the metainfo's last release must be
# the same one, or the package would carry two versions.
set(NIB_CHANGELOG ${PROJECT_SOURCE_DIR}/dist/changelog)
set(NIB_METAINFO_SOURCE ${PROJECT_SOURCE_DIR}/dist/org.nibblot2.nibblot2.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NIB_CHANGELOG} ${NIB_METAINFO_SOURCE})
file(STRINGS ${NIB_CHANGELOG} NIB_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT NIB_CHANGELOG_HEAD MATCHES "^nibblot2 \\(([^)]+)\\)")
  message(FATAL_ERROR "dist/changelog does not start with 'nibblot2 (VERSION)': "
                      "${NIB_CHANGELOG_HEAD}")
endif()
set(NIB_VERSION ${CMAKE_MATCH_1})
file(READ ${NIB_METAINFO_SOURCE} NIB_METAINFO)
string(REGEX MATCH "<release version=\"([^\"]*)\"" NIB_METAINFO_RELEASE "${NIB_METAINFO}")
if(NOT CMAKE_MATCH_1 STREQUAL NIB_VERSION)
  message(FATAL_ERROR "dist/org.nibblot2.nibblot2.metainfo.xml's last release is "
                      "'${CMAKE_MATCH_1}', dist/changelog's version is '${NIB_VERSION}'")
endif()
set(NIB_PACKAGE_MAINTAINER "Nibblot 2 developers <maintainers@nibblot2.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(NIB_APP_ID org.nibblot2.nibblot2)
set(NIB_DIST ${PROJECT_SOURCE_DIR}/dist)
set(NIB_STAGE ${CMAKE_BINARY_DIR}/dist)
set(NIB_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/nibblot2)
# The two programs read their data from the folder they start in, so they are kept off PATH,
# behind the launchers that start them in the player's folder.
set(NIB_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBEXECDIR}/nibblot2
    CACHE STRING "Where the game and the editor are installed, below the prefix")

# Icons, drawn from the worlds' tile art.
add_executable(make_icons ${PROJECT_SOURCE_DIR}/tools/dataset/icons/make_icons.cpp)
target_link_libraries(make_icons PRIVATE nibblot_dataset)
target_compile_options(make_icons PRIVATE -Wconversion -Wshadow)
file(GLOB_RECURSE NIB_WORLD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/worlds/*.txt)
add_custom_command(
  OUTPUT ${NIB_STAGE}/icons/.made
  COMMAND make_icons ${PROJECT_SOURCE_DIR}/data ${NIB_STAGE}/icons ${NIB_STAGE}/windows-icons
  COMMAND ${CMAKE_COMMAND} -E touch ${NIB_STAGE}/icons/.made
  DEPENDS make_icons ${NIB_WORLD_SOURCES}
  COMMENT "Drawing the icons"
  VERBATIM)

# Manual pages and the changelog go in compressed, as Debian wants them.
# The editor's launcher shares the game launcher's page, through a link as man finds it.
set(NIB_PAGES nibblotgame leveledit nibblot-levels nibblot-autopilot nibblot2)
# The pages name the installed paths as this build installs them.
set(NIB_DATA_FULL ${CMAKE_INSTALL_FULL_DATADIR}/nibblot2)
set(NIB_DOC_FULL ${CMAKE_INSTALL_FULL_DOCDIR})
if(IS_ABSOLUTE "${NIB_INSTALL_PROGRAMDIR}")
  set(NIB_PROGRAM_FULL ${NIB_INSTALL_PROGRAMDIR})
else()
  set(NIB_PROGRAM_FULL ${CMAKE_INSTALL_PREFIX}/${NIB_INSTALL_PROGRAMDIR})
endif()
foreach(page ${NIB_PAGES})
  configure_file(${NIB_DIST}/man/${page}.6 ${NIB_STAGE}/man/${page}.6 @ONLY)
endforeach()
set(NIB_ZIPPED)
foreach(page ${NIB_PAGES})
  list(APPEND NIB_ZIPPED ${NIB_STAGE}/man/${page}.6.gz)
  add_custom_command(
    OUTPUT ${NIB_STAGE}/man/${page}.6.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NIB_STAGE}/man
    COMMAND sh -c "gzip -9n -c '${NIB_STAGE}/man/${page}.6' > '${NIB_STAGE}/man/${page}.6.gz'"
    DEPENDS ${NIB_STAGE}/man/${page}.6
    VERBATIM)
endforeach()
list(APPEND NIB_ZIPPED ${NIB_STAGE}/changelog.gz)
add_custom_command(
  OUTPUT ${NIB_STAGE}/changelog.gz
  COMMAND sh -c "gzip -9n -c '${NIB_DIST}/changelog' > '${NIB_STAGE}/changelog.gz'"
  DEPENDS ${NIB_DIST}/changelog
  VERBATIM)
add_custom_target(install_files ALL DEPENDS ${NIB_STAGE}/icons/.made ${NIB_ZIPPED})

# The launchers find the programs, the data set and the guide beside themselves, so that an
# installed tree works wherever it is put (a prefix, DESTDIR, a package unpacked anywhere).
function(nib_from_bin var dir)
  if(IS_ABSOLUTE "${dir}")
    set(full "${dir}")
  else()
    set(full "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  file(RELATIVE_PATH rel ${CMAKE_INSTALL_FULL_BINDIR} ${full})
  set(${var} ${rel} PARENT_SCOPE)
endfunction()
nib_from_bin(NIB_DATA_FROM_BIN ${NIB_INSTALL_DATA})
nib_from_bin(NIB_DOC_FROM_BIN ${CMAKE_INSTALL_DOCDIR})
foreach(pair "nibblot2:nibblotgame" "nibblot2-editor:leveledit")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 NIB_LAUNCHER)
  list(GET pair 1 NIB_PROGRAM)
  nib_from_bin(NIB_PROGRAM_FROM_BIN ${NIB_INSTALL_PROGRAMDIR}/${NIB_PROGRAM})
  configure_file(${NIB_DIST}/launcher.sh.in ${NIB_STAGE}/${NIB_LAUNCHER} @ONLY)
endforeach()

install(TARGETS nibblotgame leveledit RUNTIME DESTINATION ${NIB_INSTALL_PROGRAMDIR})
install(TARGETS nibblot-levels nibblot-autopilot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${NIB_STAGE}/nibblot2 ${NIB_STAGE}/nibblot2-editor
        DESTINATION ${CMAKE_INSTALL_BINDIR})
# The data set without the guide, which goes with the docs; not the build's own stamps.
install(DIRECTORY ${NIB_DATA_DIR}/ DESTINATION ${NIB_INSTALL_DATA}
        PATTERN ".*" EXCLUDE PATTERN "*.new" EXCLUDE PATTERN "NIBBLOT.DOC" EXCLUDE)
install(FILES ${NIB_DIST}/${NIB_APP_ID}.desktop ${NIB_DIST}/${NIB_APP_ID}.editor.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${NIB_DIST}/${NIB_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(DIRECTORY ${NIB_STAGE}/icons/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor
        PATTERN ".made" EXCLUDE)
file(MAKE_DIRECTORY ${NIB_STAGE}/man)
file(CREATE_LINK nibblot2.6.gz ${NIB_STAGE}/man/nibblot2-editor.6.gz SYMBOLIC)
foreach(page ${NIB_PAGES} nibblot2-editor)
  install(FILES ${NIB_STAGE}/man/${page}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
install(FILES ${NIB_DIST}/copyright ${NIB_STAGE}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The player's guide, once the data set has it.
install(FILES ${NIB_DATA_DIR}/NIBBLOT.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
if(NIB_DEBIAN_LAYOUT)
  install(FILES ${NIB_DIST}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME nibblot2)
endif()

# The Debian package: dependencies from the shared libraries, stripped programs, section games;
# tools/make-package.sh configures the layout Debian keeps a game in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nibblot2)
set(CPACK_PACKAGE_VERSION ${NIB_VERSION})
set(CPACK_PACKAGE_CONTACT ${NIB_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze game with a level editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nibblot 2 - Maze Madness: steer Nibblot through ten mazes over two worlds,\neat the Food and the Crackers and keep away from three kinds of Mousnters.\nThe level editor makes and test-plays the mazes; both play and save in the\nplayer's own folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The debug info goes into a package of its own (nibblot2-dbgsym), as Debian's builds do: CPack
# splits it off the programs it finds unstripped and strips them.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-games.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-dbgsym.cmake)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
