# One ctest entry per test function of the window's test program, so that each function passes or fails on
# its own. The functions are listed from the built program after each build (its --classes, then Qt Test's
# -functions for each class) into a file ctest includes; each entry runs one function of one class.
function(kestrune_add_gui_tests target)
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${target}>" -D "OUTPUT=${tests_file}"
            -P "${CMAKE_SOURCE_DIR}/tests/gui/ListGuiTests.cmake"
    BYPRODUCTS "${tests_file}" VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
