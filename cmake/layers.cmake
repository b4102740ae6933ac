# The layers as the compiler sees them. No target has the repository root on its include path:
# each has an include root of its own in the build tree, holding a link named after its folder
# ("sound_device" -> the source's sound_device/), so that "sound_device/mixer.h" is found by the
# targets that link sound_device, and by no other. An include that crosses a layer is then an error.
# tests/layers/ checks that it stays so.

# The folder names are taken below the repository's root: the project's own, or the one a project
# that builds only some of the folders (tools/cue_tool/ on its own) sets before it includes this.
if(NOT DEFINED HOLLENBY_SOURCE_ROOT)
  set(HOLLENBY_SOURCE_ROOT ${PROJECT_SOURCE_DIR})
endif()

# hollenby_expose(TARGET [HEADERS file...]): TARGET's headers become includable as
# "FOLDER/file.h" for TARGET and whoever links it; with HEADERS, only those files of the folder.
function(hollenby_expose target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS")
  file(RELATIVE_PATH folder ${HOLLENBY_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  if(arg_HEADERS)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS arg_HEADERS)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
