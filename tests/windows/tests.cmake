# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows programs' tests: the programs cross-built once by mingw-w64 into the folder beside
# this build (build-windows for build, as make windows makes it), then run under Wine.
set(NIB_WINDOWS_BUILD ${CMAKE_BINARY_DIR}-windows)
add_test(NAME windows_build
         COMMAND bash ${PROJECT_SOURCE_DIR}/tools/windows/build.sh ${CMAKE_BINARY_DIR}
                 ${NIB_WINDOWS_BUILD} 4)
set_tests_properties(windows_build PROPERTIES FIXTURES_SETUP windows_programs LABELS windows
                                              TIMEOUT 1800 PROCESSORS 4)
add_test(NAME windows_golden_replay
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/golden_replay.sh ${CMAKE_BINARY_DIR}
                 ${NIB_WINDOWS_BUILD} ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set_tests_properties(windows_golden_replay PROPERTIES FIXTURES_REQUIRED windows_programs
                                                      LABELS windows TIMEOUT 600)
