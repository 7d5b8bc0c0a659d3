# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack on the staged package: Debian keeps the programs of a game in /usr/games. The
# launchers find the data set at ../share from either folder.
file(GLOB NIB_STAGED_BIN_DIRS LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
foreach(bin ${NIB_STAGED_BIN_DIRS})
  file(RENAME ${bin} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games)
endforeach()
