# Writes OUTPUT: a ctest entry "Gui/Class.function" for every test function of every class PROGRAM runs.
# A listing that fails is an error of the build, not a smaller test suite.
set(env "QT_QPA_PLATFORM=offscreen")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "${PROGRAM}" --classes
                OUTPUT_VARIABLE classes ERROR_VARIABLE errors RESULT_VARIABLE failed TIMEOUT 60)
if(failed OR classes STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --classes failed: ${failed}\n${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" classes "${classes}")
set(script "")
foreach(class IN LISTS classes)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "KESTRUNE_GUI_TEST=${class}" "${PROGRAM}" -functions
                  OUTPUT_VARIABLE functions ERROR_VARIABLE errors RESULT_VARIABLE failed TIMEOUT 60)
  if(failed)
    message(FATAL_ERROR "${PROGRAM} -functions for ${class} failed: ${failed}\n${errors}")
  endif()
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${functions}")
  if(functions STREQUAL "")
    message(FATAL_ERROR "${class} lists no test function")
  endif()
  foreach(call IN LISTS functions)
    string(REPLACE "()" "" function "${call}")
    set(name "Gui/${class}.${function}")
    string(APPEND script
      "add_test([=[${name}]=] [=[${PROGRAM}]=] [=[${function}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT 600 "
      "ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;KESTRUNE_GUI_TEST=${class}]=])\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
