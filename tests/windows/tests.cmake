# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows programs' tests: the programs cross-built once by mingw-w64 into the folder beside
# this build (build-windows for build, as make windows makes it), then run under Wine.
set(NIB_WINDOWS_BUILD ${CMAKE_BINARY_DIR}-windows)
add_test(NAME windows_build
         COMMAND bash -c "bash \"$0\" \"$1\" \"$2\" 4 && cmake --build \"$2/programs\" -j 4 --target windows_unit_tests windows_headless_tests"
                 ${PROJECT_SOURCE_DIR}/tools/windows/build.sh ${CMAKE_BINARY_DIR} ${NIB_WINDOWS_BUILD})
set_tests_properties(windows_build PROPERTIES FIXTURES_SETUP windows_programs LABELS windows
                                              TIMEOUT 1800 PROCESSORS 4)
add_test(NAME windows_golden_replay
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/golden_replay.sh ${CMAKE_BINARY_DIR}
                 ${NIB_WINDOWS_BUILD} ${CMAKE_CURRENT_SOURCE_DIR}/golden)
# The zip for players: unpacked, it plays the golden runs under Wine and carries the licences.
add_test(NAME windows_zip
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/zip_test.sh ${CMAKE_BINARY_DIR}
                 ${NIB_WINDOWS_BUILD} ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set_tests_properties(windows_zip PROPERTIES FIXTURES_REQUIRED windows_programs LABELS windows
                                            TIMEOUT 600 RESOURCE_LOCK wine_prefix)
# What the programs import: Windows' own DLLs, nothing that would have to lie beside them.
add_test(NAME windows_imports
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/imports.sh ${NIB_WINDOWS_BUILD})
set_tests_properties(windows_imports PROPERTIES FIXTURES_REQUIRED windows_programs
                                                LABELS windows)
# The unit tests of the Windows forms (tests/unit/*/*_windows_test.cpp).
add_test(NAME windows_unit_tests
         COMMAND /usr/lib/wine/wine64 ${NIB_WINDOWS_BUILD}/programs/tests/windows_unit_tests.exe)
# The native unit and headless program tests built for Windows on its forms (all of tests/unit
# but what windows/CMakeLists.txt leaves out and why), from a folder of their own as ctest runs
# the native ones.
add_test(NAME windows_headless_tests
         COMMAND /usr/lib/wine/wine64 ${NIB_WINDOWS_BUILD}/programs/tests/windows_headless_tests.exe)
# One Wine prefix, in the Windows build's folder, used by one test at a time.
set_tests_properties(windows_golden_replay windows_unit_tests windows_headless_tests PROPERTIES
                     FIXTURES_REQUIRED windows_programs LABELS windows TIMEOUT 600
                     RESOURCE_LOCK wine_prefix)
set_tests_properties(windows_unit_tests windows_headless_tests PROPERTIES
                     ENVIRONMENT "WINEPREFIX=${NIB_WINDOWS_BUILD}/wine;WINEDEBUG=-all")

# The Windows game in a window under Wine on Xvfb, driven as the native end-to-end tests drive
# the native one (tests/e2e's X11 session); the run it records is replayed natively.
add_executable(windows_window_tests windows/window_test.cpp e2e/x11_session.cpp)
target_include_directories(windows_window_tests PRIVATE e2e)
target_link_libraries(windows_window_tests PRIVATE X11::X11 GTest::gtest GTest::gtest_main)
target_compile_definitions(windows_window_tests PRIVATE
                           NIB_WINDOWS_GAME="${NIB_WINDOWS_BUILD}/bin/nibblotgame.exe"
                           NIB_WINE_PREFIX="${NIB_WINDOWS_BUILD}/wine"
                           NIB_WINDOWS_EDITOR="${NIB_WINDOWS_BUILD}/bin/leveledit.exe"
                           NIB_NATIVE_GAME="$<TARGET_FILE:nibblotgame>"
                           NIB_NATIVE_EDITOR="$<TARGET_FILE:leveledit>"
                           NIB_DATA_DIR="${NIB_DATA_DIR}"
                           NIB_E2E_TSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/e2e/system-libraries.tsan.supp")
add_dependencies(windows_window_tests nibblotgame leveledit dataset)
add_test(NAME windows_window COMMAND windows_window_tests)
set_tests_properties(windows_window PROPERTIES FIXTURES_REQUIRED windows_programs
                                               LABELS windows TIMEOUT 300 RESOURCE_LOCK wine_prefix)

# The installer (make windows-dist): installed silently under Wine, its launcher plays in the
# player's folder on the installed data, its uninstaller keeps that folder; built twice alike.
add_test(NAME windows_installer
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer_test.sh ${CMAKE_BINARY_DIR}
                 ${NIB_WINDOWS_BUILD} ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set_tests_properties(windows_installer PROPERTIES FIXTURES_REQUIRED windows_programs
                                                  LABELS windows TIMEOUT 600
                                                  RESOURCE_LOCK wine_prefix)
