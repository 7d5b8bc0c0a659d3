# SPDX-License-Identifier: GPL-2.0-or-later
# Run by CPack on the staged package before it is packed: the compiler's version notes are no
# part of a program, and Debian drops them; every file is dated by SOURCE_DATE_EPOCH and given
# the mode Debian expects whatever the builder's umask, so that two builds of one commit pack the
# same bytes.
file(GLOB_RECURSE NIB_STAGED_FILES LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(staged ${NIB_STAGED_FILES})
  file(READ ${staged} head LIMIT 4 HEX)
  if(head STREQUAL "7f454c46")
    execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note ${staged}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
# Folders and programs 0755, the rest 0644, as dh_fixperms leaves them.
foreach(rule "-type;d;-exec;chmod;0755" "-type;f;-perm;-u+x;-exec;chmod;0755"
             "-type;f;!;-perm;-u+x;-exec;chmod;0644")
  execute_process(COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${rule} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY} -exec touch -h
                          -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
