# Each folder of the tree is one layer: a CMake target that names the layers it uses, all of them defined before it.
# A layer's headers are seen only through its include view (build/views/<target>/<folder>, a link to the folder), and
# a target's include path holds its own view and the views of what it names, so an include of a layer it does not
# use fails to compile. The project root is on no include path.
#
# orvek_layer(<target> <folder> [OBJECT|STATIC] [USES <layers>...] [USES_PRIVATE <layers>...] [LIBS <libraries>...])
#   USES          layers its headers include (seen by every target above that uses this one)
#   USES_PRIVATE  layers only its sources include
#   LIBS          outside libraries it links privately
# The order of definition is the order of the layers: naming a layer that is not yet defined is an error, so no cycle
# can be built. The layers and what they name are written to build/layers.txt for the include check of the tests.

set_property(GLOBAL PROPERTY ORVEK_LAYERS "")
file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "")

function(orvek_layer_view target folder out)
  set(view ${CMAKE_BINARY_DIR}/views/${target})
  get_filename_component(parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${view}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

function(orvek_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 L "OBJECT;STATIC" "" "USES;USES_PRIVATE;LIBS")
  get_property(known GLOBAL PROPERTY ORVEK_LAYERS)
  foreach(used IN LISTS L_USES L_USES_PRIVATE)
    if(NOT used IN_LIST known)
      message(FATAL_ERROR "${target} (${folder}) names ${used}, which is not a layer below it")
    endif()
  endforeach()
  orvek_layer_view(${target} ${folder} view)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${view})
    target_link_libraries(${target} INTERFACE ${L_USES} ${L_USES_PRIVATE})
  else()
    if(L_OBJECT)
      add_library(${target} OBJECT ${sources})
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target} PUBLIC ${L_USES} PRIVATE ${L_USES_PRIVATE} ${L_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVEK_LAYERS ${target})
  list(JOIN L_USES " " uses)
  list(JOIN L_USES_PRIVATE " " usesPrivate)
  file(APPEND ${CMAKE_BINARY_DIR}/layers.txt "${target} ${folder} : ${uses} ${usesPrivate}\n")
endfunction()
