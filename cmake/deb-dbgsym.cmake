# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack after packing: its debug symbols package lists the files in md5sums by the build
# folder's absolute paths, which match no installed file and differ from folder to folder. The
# package is packed again with the paths as dpkg writes them, files 0644 and folders 0755
# whatever the umask, dated by SOURCE_DATE_EPOCH.
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-repack)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS ${tree}/DEBIAN/md5sums sums)
  set(fixed "")
  foreach(line ${sums})
    string(REGEX REPLACE "^([0-9a-f]+)  .*/usr/lib/debug/" "\\1  usr/lib/debug/" line "${line}")
    string(APPEND fixed "${line}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${fixed}")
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
