# SPDX-License-Identifier: GPL-2.0-or-later
# AdPlug's HSC player and DOSBox's OPL emulator, with the part of libbinio they read through,
# compiled from Debian's source packages as they are (tools/fetch-sources.sh leaves them in
# `third_party`), for the builds that cannot link the system's AdPlug: the page and Windows.
# `root` is the project's folder; the headers go under the build folder's include/.
function(nib_adplug_library target root third_party)
  set(binio ${third_party}/libbinio/src)
  set(adplug ${third_party}/adplug/src)
  set(ENABLE_STRING 1)
  set(ENABLE_IOSTREAM 1)
  set(ISO_STDLIB 1)
  set(WITH_MATH 1)
  set(TYPE_INT "long long")
  set(TYPE_FLOAT "long double")
  configure_file(${binio}/binio.h.in ${CMAKE_BINARY_DIR}/include/binio.h @ONLY)
  file(GLOB headers ${adplug}/*.h)
  file(COPY ${headers} DESTINATION ${CMAKE_BINARY_DIR}/include/adplug)
  add_library(${target} STATIC
    ${adplug}/hsc.cpp ${adplug}/player.cpp ${adplug}/woodyopl.cpp
    ${adplug}/debug.c ${adplug}/fprovide.cpp ${root}/web/adplug_glue.cpp
    ${binio}/binio.cpp ${binio}/binfile.cpp ${binio}/binstr.cpp ${binio}/binwrap.cpp)
  target_include_directories(${target} SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/include
                                                     ${CMAKE_BINARY_DIR}/include/adplug ${binio})
  # Debian's own build gives them C++14 (libbinio declares register variables) and the name
  # AdPlug uses for strcasecmp.
  set_target_properties(${target} PROPERTIES CXX_STANDARD 14)
  target_compile_definitions(${target} PRIVATE stricmp=strcasecmp)
  target_compile_options(${target} PRIVATE -w -include strings.h)
endfunction()
