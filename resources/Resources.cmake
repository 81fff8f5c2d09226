# The component's resource table, generated at build time from its string table (German, the built-in language),
# its dialog templates (resources/dialogs/*.dlg), its menu templates (resources/menus/*.menu), the files its manifest
# names (pages, style sheet, pictures, bitmaps, icons) and its version record; and the stand-in resource library
# SHDOCLC.DLL with the browser's page context menus (resources/menus/shdoclc/). Included at the end of
# qsa/CMakeLists.txt, after the target qsa exists.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ORVEK_COMPONENT_STRING_TABLES ${PROJECT_SOURCE_DIR}/resources/strings/de.txt)
file(GLOB ORVEK_COMPONENT_DIALOGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/dialogs/*.dlg)
set(ORVEK_COMPONENT_DIALOG_ARGUMENTS)
foreach(_dialog IN LISTS ORVEK_COMPONENT_DIALOGS)
  list(APPEND ORVEK_COMPONENT_DIALOG_ARGUMENTS --dialog ${_dialog})
endforeach()
file(GLOB ORVEK_COMPONENT_MENUS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/menus/*.menu)
set(ORVEK_COMPONENT_MENU_ARGUMENTS)
foreach(_menu IN LISTS ORVEK_COMPONENT_MENUS)
  list(APPEND ORVEK_COMPONENT_MENU_ARGUMENTS --menu ${_menu})
endforeach()
set(ORVEK_COMPONENT_FILE_MANIFEST ${PROJECT_SOURCE_DIR}/resources/files.manifest)
file(GLOB ORVEK_COMPONENT_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/pages/*
     ${PROJECT_SOURCE_DIR}/resources/bitmaps/* ${PROJECT_SOURCE_DIR}/resources/icons/*)
set(ORVEK_COMPONENT_VERSION_RECORD ${CMAKE_BINARY_DIR}/generated/orvekqsa.version)
set(ORVEK_COMPONENT_RESOURCES ${CMAKE_BINARY_DIR}/generated/ComponentResources.cpp)
configure_file(${PROJECT_SOURCE_DIR}/resources/version/orvekqsa.version.in ${ORVEK_COMPONENT_VERSION_RECORD} @ONLY)
add_custom_command(
  OUTPUT ${ORVEK_COMPONENT_RESOURCES}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/gen_resources.py --output ${ORVEK_COMPONENT_RESOURCES}
          --version-record ${ORVEK_COMPONENT_VERSION_RECORD} --files ${ORVEK_COMPONENT_FILE_MANIFEST}
          ${ORVEK_COMPONENT_DIALOG_ARGUMENTS} ${ORVEK_COMPONENT_MENU_ARGUMENTS}
          ${ORVEK_COMPONENT_STRING_TABLES}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/gen_resources.py ${ORVEK_COMPONENT_STRING_TABLES} ${ORVEK_COMPONENT_DIALOGS}
          ${ORVEK_COMPONENT_MENUS}
          ${ORVEK_COMPONENT_FILE_MANIFEST} ${ORVEK_COMPONENT_FILES} ${ORVEK_COMPONENT_VERSION_RECORD}
  COMMENT "Generating the component's resource table"
  VERBATIM)

# The table registers itself from a static object that nothing refers to, which an archive member would lose at
# link time: the library is linked whole into everything that links qsa (the shared library and the test programs
# alike).
add_library(qsa_resources STATIC ${ORVEK_COMPONENT_RESOURCES})
target_link_libraries(qsa_resources PRIVATE platform)
target_link_libraries(qsa INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qsa_resources>")
target_link_libraries(orvekqsa PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qsa_resources>")

# SHDOCLC.DLL, the system library whose menus the browser's page host combines with a host's menu: a resource bundle
# (opened as data), beside the component library and beside the test programs, which are the component module of
# the tests that link it in.
file(GLOB ORVEK_SHDOCLC_MENUS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/menus/shdoclc/*.menu)
set(ORVEK_SHDOCLC_MENU_ARGUMENTS)
foreach(_menu IN LISTS ORVEK_SHDOCLC_MENUS)
  list(APPEND ORVEK_SHDOCLC_MENU_ARGUMENTS --menu ${_menu})
endforeach()
set(ORVEK_SHDOCLC_BUNDLE ${ORVEK_LIB_DIR}/SHDOCLC.DLL)
set(ORVEK_SHDOCLC_TEST_BUNDLE ${CMAKE_BINARY_DIR}/tests/SHDOCLC.DLL)
add_custom_command(
  OUTPUT ${ORVEK_SHDOCLC_BUNDLE} ${ORVEK_SHDOCLC_TEST_BUNDLE}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/gen_resources.py --bundle ${ORVEK_SHDOCLC_BUNDLE}
          ${ORVEK_SHDOCLC_MENU_ARGUMENTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests
  COMMAND ${CMAKE_COMMAND} -E copy ${ORVEK_SHDOCLC_BUNDLE} ${ORVEK_SHDOCLC_TEST_BUNDLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/gen_resources.py ${ORVEK_SHDOCLC_MENUS}
  COMMENT "Generating the resource library SHDOCLC.DLL"
  VERBATIM)
add_custom_target(shdoclc_bundle ALL DEPENDS ${ORVEK_SHDOCLC_BUNDLE} ${ORVEK_SHDOCLC_TEST_BUNDLE})
add_dependencies(qsa_resources shdoclc_bundle)
