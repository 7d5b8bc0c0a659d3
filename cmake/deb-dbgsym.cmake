# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack after packing: its debug symbols package lists the files in md5sums by the build
# folder's absolute paths, which match no installed file and differ from folder to folder; it
# keeps the debug sections uncompressed, the .debug files executable and has no copyright or
# changelog. The package is packed again as dh_strip and dh_builddeb make one: sections
# compressed, files 0644 and folders 0755 whatever the umask, the docs a link to the main
# package's, md5sums and size of what is installed, dated by SOURCE_DATE_EPOCH.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-repack)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false ${tree}/usr/lib/debug/*.debug)
  foreach(debug ${debug_files})
    execute_process(COMMAND objcopy --compress-debug-sections ${debug} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  # Sizes as dpkg-gencontrol counts them: each file in whole KiB, one for any other entry.
  execute_process(
    COMMAND sh -c "cd '${tree}' && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums &&
                   find usr \\( -type f -printf '%s\\n' \\) -o -printf '0\\n' |
                   awk '{ n += $1 ? int(($1 + 1023) / 1024) : 1 } END { print n }'"
    OUTPUT_VARIABLE size OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${size}" control "${control}")
  # Named as built from the main package's source, as dh_gencontrol does, so that its docs link
  # is seen to point within the same source.
  string(REGEX REPLACE "\nPackage: " "\nSource: ${CPACK_PACKAGE_NAME}\nPackage: " control
                       "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  foreach(rule "-type;d;-exec;chmod;0755" "-type;f;-exec;chmod;0644")
    execute_process(COMMAND find ${tree} ${rule} {} + COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
