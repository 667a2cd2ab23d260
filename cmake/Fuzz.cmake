# KESTRUNE_FUZZ=ON (clang only) builds the libFuzzer targets of tests/fuzz over an instrumented engine (scripts/fuzz).
option(KESTRUNE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(KESTRUNE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTRUNE_FUZZ needs clang (configure with CXX=clang++-14)")
  endif()
  add_subdirectory(tests/fuzz)
endif()
