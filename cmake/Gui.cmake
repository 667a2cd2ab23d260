# The desktop program (Qt 6 Widgets) and its tests, on top of the headless core.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg Test)

set(KESTRUNE_CONTACT_EMAIL "kestrune@localhost" CACHE STRING "The maker's contact address shown in the About box")

file(GLOB GUI_SOURCES CONFIGURE_DEPENDS app/gui/*.cpp frame/*.cpp operations/gui/*.cpp tools/gui/*.cpp)
list(FILTER GUI_SOURCES EXCLUDE REGEX ".*/app/gui/main\\.cpp$")
file(GLOB GUI_RESOURCES CONFIGURE_DEPENDS res/*.qrc)

# The pictures and icons. Their registration runs from a static initialiser that nothing references, so
# the objects go straight into every program that links the window instead of into a static archive.
add_library(kestrune_resources OBJECT ${GUI_RESOURCES})
set_target_properties(kestrune_resources PROPERTIES AUTORCC ON)
target_link_libraries(kestrune_resources PRIVATE Qt6::Core)

# Everything but main(), so the window's tests link the same code.
add_library(kestrune_gui STATIC ${GUI_SOURCES})
set_target_properties(kestrune_gui PROPERTIES AUTOMOC ON)
target_include_directories(kestrune_gui PUBLIC app/gui frame operations/gui tools/gui res)
target_link_libraries(kestrune_gui PUBLIC kestrune_core Qt6::Widgets Qt6::Svg)
target_sources(kestrune_gui INTERFACE $<TARGET_OBJECTS:kestrune_resources>)
add_dependencies(kestrune_gui kestrune_resources)
target_compile_definitions(kestrune_gui PRIVATE KESTRUNE_CONTACT_EMAIL="${KESTRUNE_CONTACT_EMAIL}")

add_executable(kestrune app/gui/main.cpp)
set_target_properties(kestrune PROPERTIES AUTOMOC ON)
target_link_libraries(kestrune PRIVATE kestrune_gui)

# The help document lives beside the program in the build folder (installed under share/kestrune).
set(KESTRUNE_HELP "${CMAKE_SOURCE_DIR}/res/help/Kestrune Help.html")
add_custom_command(TARGET kestrune POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${KESTRUNE_HELP}" "$<TARGET_FILE_DIR:kestrune>/Kestrune Help.html")
install(TARGETS kestrune RUNTIME DESTINATION bin)

if(KESTRUNE_BUILD_TESTS)
  file(GLOB GUI_TEST_SOURCES CONFIGURE_DEPENDS tests/gui/*.cpp)
  list(FILTER GUI_TEST_SOURCES EXCLUDE REGEX ".*/tests/gui/AppScreenshot\\.cpp$")

  # The picture of the main window for the README (scripts/screenshot runs it under Xvfb).
  add_executable(kestrune_screenshot tests/gui/AppScreenshot.cpp)
  target_link_libraries(kestrune_screenshot PRIVATE kestrune_gui)

  if(GUI_TEST_SOURCES)
    add_executable(kestrune_gui_tests ${GUI_TEST_SOURCES})
    set_target_properties(kestrune_gui_tests PROPERTIES AUTOMOC ON)
    target_include_directories(kestrune_gui_tests PRIVATE tests/gui tests/support)
    target_link_libraries(kestrune_gui_tests PRIVATE kestrune_gui Qt6::Test)
    get_filename_component(KESTRUNE_CORPUS "${CMAKE_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
    target_compile_definitions(kestrune_gui_tests PRIVATE KESTRUNE_CORPUS_DIR="${KESTRUNE_CORPUS}")
    add_test(NAME kestrune_gui_tests COMMAND kestrune_gui_tests)
    set_tests_properties(kestrune_gui_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endif()
endif()

# Benchmark (bench/): opening a large archive and showing its root in the window's views.
add_executable(kestrune_bench_open EXCLUDE_FROM_ALL bench/OpenLargeArchive.cpp)
target_link_libraries(kestrune_bench_open PRIVATE kestrune_gui)

# Benchmark (bench/): runs through the window's progress dialog, and the time a Cancel takes to end one.
add_executable(kestrune_bench_run EXCLUDE_FROM_ALL bench/WindowRun.cpp)
target_link_libraries(kestrune_bench_run PRIVATE kestrune_gui)
