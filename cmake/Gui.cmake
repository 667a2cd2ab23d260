# The desktop program (Qt 6 Widgets) and its tests, on top of the headless core.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg Test)

file(GLOB GUI_SOURCES CONFIGURE_DEPENDS app/gui/*.cpp frame/*.cpp operations/gui/*.cpp)
list(FILTER GUI_SOURCES EXCLUDE REGEX ".*/app/gui/main\\.cpp$")
file(GLOB GUI_RESOURCES CONFIGURE_DEPENDS res/*.qrc)

# Everything but main(), so the window's tests link the same code.
add_library(kestrune_gui STATIC ${GUI_SOURCES} ${GUI_RESOURCES})
set_target_properties(kestrune_gui PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(kestrune_gui PUBLIC app/gui frame operations/gui res)
target_link_libraries(kestrune_gui PUBLIC kestrune_core Qt6::Widgets Qt6::Svg)

add_executable(kestrune app/gui/main.cpp)
set_target_properties(kestrune PROPERTIES AUTOMOC ON)
target_link_libraries(kestrune PRIVATE kestrune_gui)

if(KESTRUNE_BUILD_TESTS)
  file(GLOB GUI_TEST_SOURCES CONFIGURE_DEPENDS tests/gui/*.cpp)
  if(GUI_TEST_SOURCES)
    add_executable(kestrune_gui_tests ${GUI_TEST_SOURCES})
    set_target_properties(kestrune_gui_tests PROPERTIES AUTOMOC ON)
    target_include_directories(kestrune_gui_tests PRIVATE tests/support)
    target_link_libraries(kestrune_gui_tests PRIVATE kestrune_gui Qt6::Test)
    get_filename_component(KESTRUNE_CORPUS "${CMAKE_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
    target_compile_definitions(kestrune_gui_tests PRIVATE KESTRUNE_CORPUS_DIR="${KESTRUNE_CORPUS}")
    add_test(NAME kestrune_gui_tests COMMAND kestrune_gui_tests)
    set_tests_properties(kestrune_gui_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endif()
endif()
