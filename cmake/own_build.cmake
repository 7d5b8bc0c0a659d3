# SPDX-License-Identifier: GPL-2.0-or-later
# What the builds for another system (web/, windows/) share: C++20, a release build unless told,
# and the native build whose data set and generated files they take, with the sources that
# tools/fetch-sources.sh fetched.
macro(nib_own_build)
  set(CMAKE_CXX_STANDARD 20)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  set(CMAKE_CXX_EXTENSIONS OFF)
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
  endif()
  set(NIB_ROOT ${CMAKE_CURRENT_SOURCE_DIR}/..)
  set(NIB_NATIVE_BUILD "" CACHE PATH "The native build folder that made the data set")
  set(NIB_THIRD_PARTY "" CACHE PATH "Where tools/fetch-sources.sh left AdPlug and libbinio")
  if(NOT IS_DIRECTORY "${NIB_NATIVE_BUILD}/data" OR NOT IS_DIRECTORY "${NIB_THIRD_PARTY}/adplug")
    message(FATAL_ERROR "NIB_NATIVE_BUILD and NIB_THIRD_PARTY must name the native build and "
                        "the fetched sources")
  endif()
endmacro()
