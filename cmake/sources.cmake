# SPDX-License-Identifier: GPL-2.0-or-later
# Which folders make which part, one list for the native build, the web page and the fuzz
# targets, so that a new folder or backend is named here once. `root` is the project's folder.

# The core the programs stand on, without a device backend.
set(NIB_CORE_FOLDERS machine host screen sound level world)

# The core's sources and those of the named backend folders under src/host.
function(nib_core_sources out root)
  set(globs)
  foreach(folder ${NIB_CORE_FOLDERS})
    list(APPEND globs ${root}/src/${folder}/*.cpp)
  endforeach()
  foreach(backend ${ARGN})
    list(APPEND globs ${root}/src/host/${backend}/*.cpp)
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  nib_keep_this_system(files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A program's own modules (`game`, `editor`) without its entry point, which each build has its
# own of.
function(nib_program_sources out root program)
  file(GLOB files CONFIGURE_DEPENDS ${root}/src/${program}/*.cpp)
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A module whose Windows form differs keeps it in `<module>_windows.cpp` beside
# `<module>_posix.cpp` (the page's build counts as POSIX); only the form for the system being
# built is kept in the list `var`. The X11 modules of the window are POSIX too.
function(nib_keep_this_system var)
  set(files ${${var}})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "(_posix\\.cpp|/x11_[^/]*\\.cpp)$")
  else()
    list(FILTER files EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
