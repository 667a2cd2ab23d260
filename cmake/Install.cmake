# Installation and the Debian package: the two programs, the help document with its pictures, the icon in
# the theme sizes, the desktop entry with its ZIP association, the man page, and CPack's DEB generator.
include(GNUInstallDirs)

install(TARGETS kestrune-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# kestrune-cli(1), compressed as Debian's man pages are.
set(KESTRUNE_MAN_PAGE "${CMAKE_SOURCE_DIR}/docs/kestrune-cli.1")
set(KESTRUNE_MAN_GZ "${CMAKE_BINARY_DIR}/man/kestrune-cli.1.gz")
add_custom_command(OUTPUT "${KESTRUNE_MAN_GZ}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
  COMMAND gzip -9 -n -c "${KESTRUNE_MAN_PAGE}" > "${KESTRUNE_MAN_GZ}"
  DEPENDS "${KESTRUNE_MAN_PAGE}" VERBATIM)
add_custom_target(kestrune_man_page ALL DEPENDS "${KESTRUNE_MAN_GZ}")
install(FILES "${KESTRUNE_MAN_GZ}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md res/package/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrune)

if(TARGET kestrune)
  # The help document and its pictures: shared data, plus a copy of the pictures beside the help document
  # that the build copies beside the program.
  set(KESTRUNE_HELP_DIR "${CMAKE_INSTALL_DATADIR}/kestrune")
  install(FILES "${CMAKE_SOURCE_DIR}/res/help/Kestrune Help.html" DESTINATION ${KESTRUNE_HELP_DIR})
  install(DIRECTORY "${CMAKE_SOURCE_DIR}/res/help/images" DESTINATION ${KESTRUNE_HELP_DIR}
          FILES_MATCHING PATTERN "*.png")
  file(GLOB KESTRUNE_HELP_IMAGES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/res/help/images/*.png")
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/images/.stamp"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/res/help/images" "${CMAKE_BINARY_DIR}/images"
    COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/images/.stamp"
    DEPENDS ${KESTRUNE_HELP_IMAGES} VERBATIM)
  add_custom_target(kestrune_help_images ALL DEPENDS "${CMAKE_BINARY_DIR}/images/.stamp")

  # The program's icon at the icon theme's sizes, drawn from its SVG at build time.
  set(KESTRUNE_ICON_SVG "${CMAKE_SOURCE_DIR}/res/icons/frame-app128.svg")
  add_executable(kestrune_render_icon res/desktop/RenderIcon.cpp)
  target_link_libraries(kestrune_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  set(KESTRUNE_ICON_PNGS)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png "${CMAKE_BINARY_DIR}/icons/${size}x${size}/kestrune.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}"
      COMMAND kestrune_render_icon "${KESTRUNE_ICON_SVG}" ${size} "${png}"
      DEPENDS kestrune_render_icon "${KESTRUNE_ICON_SVG}" VERBATIM)
    list(APPEND KESTRUNE_ICON_PNGS "${png}")
    install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kestrune_icons ALL DEPENDS ${KESTRUNE_ICON_PNGS})
  install(FILES "${KESTRUNE_ICON_SVG}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME kestrune.svg)

  # The desktop entry names application/zip, which file managers take as the "Open with" association;
  # Debian's triggers refresh the desktop and icon caches when the package is installed or removed.
  install(FILES res/desktop/kestrune.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The file managers' context menus: Dolphin's service menus (KDE Frameworks 5 and 6 look in different
  # folders) and Nemo's actions. Each runs kestrune --extract-here / --extract-ask / --compress.
  file(GLOB KESTRUNE_SERVICE_MENUS "${CMAKE_SOURCE_DIR}/res/desktop/filemanagers/*-servicemenu.desktop")
  install(FILES ${KESTRUNE_SERVICE_MENUS} DESTINATION ${CMAKE_INSTALL_DATADIR}/kservices5/ServiceMenus)
  install(FILES ${KESTRUNE_SERVICE_MENUS} DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
  file(GLOB KESTRUNE_NEMO_ACTIONS "${CMAKE_SOURCE_DIR}/res/desktop/filemanagers/*.nemo_action")
  install(FILES ${KESTRUNE_NEMO_ACTIONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
endif()

# The Debian package: scripts/package builds it, scripts/check-package installs and tries it.
if(NOT KESTRUNE_CONTACT_EMAIL)
  set(KESTRUNE_CONTACT_EMAIL "kestrune@localhost")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "Kestrune")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Kestrune maintainers <${KESTRUNE_CONTACT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrune maintainers <${KESTRUNE_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZIP archive manager for the desktop and the terminal")
# CPack puts the summary first and indents the long description; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrune opens one ZIP archive at a time in an Explorer-like window: the folder
tree, a column of operation buttons and the current folder's entries. It adds
files or folders (optionally encrypted), extracts, deletes, tests, shows
properties and a hex view, edits comments, writes an HTML file list, makes
self-extracting archives and backs up folders.

kestrune-cli runs the same operations from a terminal or a script.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help document and mailto: links are opened through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# 7-Zip decrypts the encrypted entries of 7z and RAR archives, which libarchive does not.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "7zip")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/package")
include(CPack)

# The package check installs the .deb (as root) or unpacks it and starts both programs from it.
option(KESTRUNE_TEST_PACKAGE "Build, install and try the Debian package as part of the tests" ON)
if(KESTRUNE_BUILD_TESTS AND KESTRUNE_TEST_PACKAGE AND TARGET kestrune)
  add_test(NAME kestrune_package COMMAND "${CMAKE_SOURCE_DIR}/scripts/check-package" "${CMAKE_BINARY_DIR}")
  set_tests_properties(kestrune_package PROPERTIES TIMEOUT 1200 LABELS slow)
endif()
