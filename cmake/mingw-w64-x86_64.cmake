# SPDX-License-Identifier: GPL-2.0-or-later
# Cross-compiles for 64-bit Windows with Debian's mingw-w64, in its POSIX-threads form, whose
# C++ library has std::thread. Used by tools/windows/build.sh for SDL2 and for the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NIB_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIB_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NIB_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${NIB_MINGW}-windres)
# Only the cross sysroot and what the build adds (CMAKE_PREFIX_PATH) are searched for libraries
# and headers, never the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${NIB_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
