# SPDX-License-Identifier: GPL-2.0-or-later
# The page's tests: the page built once by emscripten into the folder beside this build
# (build-web for build, as make web makes it), then each test file in headless Chromium.
set(NIB_WEB_BUILD ${CMAKE_BINARY_DIR}-web)
add_test(NAME web_page_build
         COMMAND bash -c "bash ${PROJECT_SOURCE_DIR}/tools/web/build.sh ${CMAKE_BINARY_DIR} ${NIB_WEB_BUILD} 4 && bash ${PROJECT_SOURCE_DIR}/tools/web/node-deps.sh ${NIB_WEB_BUILD}/node")
set_tests_properties(web_page_build PROPERTIES FIXTURES_SETUP web_page LABELS web TIMEOUT 1800
                                               PROCESSORS 4)
file(GLOB NIB_WEB_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.test.mjs)
foreach(file ${NIB_WEB_TESTS})
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME web_${name} COMMAND node --test ${file})
  set_tests_properties(web_${name} PROPERTIES
    FIXTURES_REQUIRED web_page LABELS web TIMEOUT 600 PROCESSORS 2
    ENVIRONMENT "NIB_WEB_PAGE=${NIB_WEB_BUILD}/page;NIB_WEB_NODE_MODULES=${NIB_WEB_BUILD}/node/node_modules;NIB_WEB_REFERENCE=$<TARGET_FILE:web_reference_frames>;NIB_DATA_DIR=${NIB_DATA_DIR};NIB_LEVELS_TOOL=$<TARGET_FILE:nibblot-levels>")
endforeach()

# Program-wide state of the page's own objects (the browser backend, the AdPlug glue), which the
# native state check cannot see; the rest of the table is the native check's.
add_test(NAME web_state_table
         COMMAND bash -c "bash \"$0\" --also \"$2/program-state.txt\" \"$1\" \"$2/program-state-page.txt\" \"$3/libnibblot_web.a\" $(find \"$3/CMakeFiles\" -name adplug_glue.cpp.o -o -name '*_page.cpp.o')"
                 ${PROJECT_SOURCE_DIR}/tools/check-state.sh ${PROJECT_SOURCE_DIR}
                 ${PROJECT_SOURCE_DIR}/tools ${NIB_WEB_BUILD})
set_tests_properties(web_state_table PROPERTIES FIXTURES_REQUIRED web_page LABELS web)
