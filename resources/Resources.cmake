# The component's resource table, generated at build time from its string table (German, the built-in language),
# its dialog templates (resources/dialogs/*.dlg), the files its manifest names (pages, style sheet, pictures, bitmaps,
# icons) and its version record. Included at the end of qsa/CMakeLists.txt, after the target qsa exists.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ORVEK_COMPONENT_STRING_TABLES ${PROJECT_SOURCE_DIR}/resources/strings/de.txt)
file(GLOB ORVEK_COMPONENT_DIALOGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/dialogs/*.dlg)
set(ORVEK_COMPONENT_DIALOG_ARGUMENTS)
foreach(_dialog IN LISTS ORVEK_COMPONENT_DIALOGS)
  list(APPEND ORVEK_COMPONENT_DIALOG_ARGUMENTS --dialog ${_dialog})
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
          ${ORVEK_COMPONENT_DIALOG_ARGUMENTS}
          ${ORVEK_COMPONENT_STRING_TABLES}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/gen_resources.py ${ORVEK_COMPONENT_STRING_TABLES} ${ORVEK_COMPONENT_DIALOGS}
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
