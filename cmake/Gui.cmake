# The desktop program (Qt 6 Widgets) and its tests, on top of the tools, the runs and the document.
# Each folder of the window is a library that sees its own folder and what it links, and links only the folders
# below it, so an include upwards does not compile:
#   app/ (start-up) > frame/ (main window) > tools/gui/ > operations/gui/ > ui/ (what they share) and res/ (ids).
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg Test)

set(KESTRUNE_CONTACT_EMAIL "kestrune@localhost" CACHE STRING "The maker's contact address shown in the About box")

# The command and picture ids (res/CommandIds.h).
add_library(kestrune_res INTERFACE)
target_include_directories(kestrune_res INTERFACE res)

# The pictures and icons. Their registration runs from a static initialiser that nothing references, so
# the objects go straight into every program that links the window instead of into a static archive.
file(GLOB GUI_RESOURCES CONFIGURE_DEPENDS res/*.qrc)
add_library(kestrune_resources OBJECT ${GUI_RESOURCES})
set_target_properties(kestrune_resources PROPERTIES AUTORCC ON)
target_link_libraries(kestrune_resources PRIVATE Qt6::Core)

function(kestrune_window_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/app/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${folder})
endfunction()

# The pieces the window's folders share: command and operation hosts, the flat button, icons, the dialogs' seam.
kestrune_window_library(kestrune_ui ui)
target_link_libraries(kestrune_ui PUBLIC kestrune_document Qt6::Widgets)

# The operation wizards, the progress dialog, properties and the hex view.
kestrune_window_library(kestrune_operations_gui operations/gui)
target_link_libraries(kestrune_operations_gui PUBLIC kestrune_ui kestrune_runs PRIVATE Qt6::Svg)

# The tool dialogs; the backup runs in the operations' progress dialog.
kestrune_window_library(kestrune_tools_gui tools/gui)
target_link_libraries(kestrune_tools_gui PUBLIC kestrune_ui PRIVATE kestrune_operations_gui kestrune_core kestrune_res)

# The main window: menus, tool bar, folder tree, contents list, TreeInfo and operations bars, splash.
kestrune_window_library(kestrune_frame frame)
target_link_libraries(kestrune_frame PUBLIC kestrune_ui
                      PRIVATE kestrune_tools_gui kestrune_operations_gui kestrune_core kestrune_res Qt6::Svg)

# Start-up: the application object that puts the window together, and About. Everything but main(), so the
# window's tests link the same code.
kestrune_window_library(kestrune_app app)
target_link_libraries(kestrune_app PUBLIC kestrune_ui
                      PRIVATE kestrune_frame kestrune_tools_gui kestrune_operations_gui kestrune_res)
target_sources(kestrune_app INTERFACE $<TARGET_OBJECTS:kestrune_resources>)
add_dependencies(kestrune_app kestrune_resources)
target_compile_definitions(kestrune_app PRIVATE KESTRUNE_CONTACT_EMAIL="${KESTRUNE_CONTACT_EMAIL}"
                           KESTRUNE_VERSION="${PROJECT_VERSION}")

# The whole window, for the programs that reach into any part of it: its tests, the screenshot and the bench.
add_library(kestrune_window INTERFACE)
target_link_libraries(kestrune_window INTERFACE kestrune_app kestrune_frame kestrune_tools_gui kestrune_operations_gui
                      kestrune_ui kestrune_core kestrune_res)

add_executable(kestrune app/main.cpp)
target_link_libraries(kestrune PRIVATE kestrune_app kestrune_formats)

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
  target_link_libraries(kestrune_screenshot PRIVATE kestrune_window)

  if(GUI_TEST_SOURCES)
    add_executable(kestrune_gui_tests ${GUI_TEST_SOURCES})
    set_target_properties(kestrune_gui_tests PROPERTIES AUTOMOC ON)
    target_include_directories(kestrune_gui_tests PRIVATE tests/gui tests/support)
    target_link_libraries(kestrune_gui_tests PRIVATE kestrune_window Qt6::Test)
    get_filename_component(KESTRUNE_CORPUS "${CMAKE_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
    target_compile_definitions(kestrune_gui_tests PRIVATE KESTRUNE_CORPUS_DIR="${KESTRUNE_CORPUS}"
                               KESTRUNE_WINDOW_PROGRAM="$<TARGET_FILE:kestrune>")
    add_dependencies(kestrune_gui_tests kestrune)
    include("${CMAKE_SOURCE_DIR}/tests/gui/GuiTests.cmake")
    kestrune_add_gui_tests(kestrune_gui_tests)
  endif()
endif()

# Benchmark (bench/): opening a large archive and showing its root in the window's views.
add_executable(kestrune_bench_open EXCLUDE_FROM_ALL bench/OpenLargeArchive.cpp)
target_link_libraries(kestrune_bench_open PRIVATE kestrune_window)

# Benchmark (bench/): sorting, filtering and the Large icons layout of a large folder in the contents list.
add_executable(kestrune_bench_list EXCLUDE_FROM_ALL bench/ListOperations.cpp)
target_link_libraries(kestrune_bench_list PRIVATE kestrune_window)

# Benchmark (bench/): runs through the window's progress dialog, and the time a Cancel takes to end one.
add_executable(kestrune_bench_run EXCLUDE_FROM_ALL bench/WindowRun.cpp)
target_link_libraries(kestrune_bench_run PRIVATE kestrune_window)
