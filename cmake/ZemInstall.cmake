# Where `cmake --install` puts things: the bundle where VST3 hosts look for it (everything the
# instrument reads travels inside it), the program where a user's shell finds it, and the data
# folder, which holds the log configuration and, later, what users write.
if(DEFINED ENV{XDG_DATA_HOME} AND NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
  set(_zem_data_default "$ENV{XDG_DATA_HOME}/Tessoly")
else()
  set(_zem_data_default "$ENV{HOME}/.local/share/Tessoly")
endif()
set(ZEM_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder that receives Zem V.vst3")
set(ZEM_DATA_INSTALL_DIR "${_zem_data_default}" CACHE PATH "The Tessoly data folder")
set(ZEM_BIN_INSTALL_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Folder that receives the standalone program")

# The bundle as hosts expect it, in the build tree and installed: one name, one layout.
set(ZEM_BUNDLE_NAME "Zem V.vst3")
set(ZEM_BUNDLE_MODULE_FOLDER "Contents/x86_64-linux")
set(ZEM_BUNDLE_ROOT_BINARY_DIR "${CMAKE_BINARY_DIR}/${ZEM_BUNDLE_NAME}")
# The module, the engine, the content description and the MIDI configuration.
set(ZEM_BUNDLE_BINARY_DIR "${ZEM_BUNDLE_ROOT_BINARY_DIR}/${ZEM_BUNDLE_MODULE_FOLDER}")
# The resources folder the resource search finds beside the module (generated images, fonts).
set(ZEM_RESOURCES_BINARY_DIR "${ZEM_BUNDLE_ROOT_BINARY_DIR}/Contents/resources")

# zem_copy_into_bundle(TARGET name FILES file ... [FOLDER folder] [COMMENT text])
# Copies the files into the bundle in the build tree whenever they change, under a target
# `name` that is built by default (make others depend on it). FOLDER is relative to the
# bundle's root ("Contents/resources/layout"); without it the files land beside the module
# in ZEM_BUNDLE_BINARY_DIR. Each copy keeps its file name; `name`_OUTPUTS in the caller's
# scope lists the copies.
function(zem_copy_into_bundle)
  cmake_parse_arguments(C "" "TARGET;FOLDER;COMMENT" "FILES" ${ARGN})
  if(NOT C_TARGET OR NOT C_FILES)
    message(FATAL_ERROR "zem_copy_into_bundle: TARGET and FILES are required")
  endif()
  set(folder "${ZEM_BUNDLE_BINARY_DIR}")
  if(C_FOLDER)
    set(folder "${ZEM_BUNDLE_ROOT_BINARY_DIR}/${C_FOLDER}")
  endif()
  if(NOT C_COMMENT)
    set(C_COMMENT "Copying into the bundle: ${C_TARGET}")
  endif()
  set(outputs)
  foreach(file ${C_FILES})
    get_filename_component(name "${file}" NAME)
    set(built "${folder}/${name}")
    add_custom_command(OUTPUT "${built}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${built}"
      DEPENDS "${file}"
      COMMENT "${C_COMMENT}"
      VERBATIM)
    list(APPEND outputs "${built}")
  endforeach()
  add_custom_target(${C_TARGET} ALL DEPENDS ${outputs})
  set(${C_TARGET}_OUTPUTS "${outputs}" PARENT_SCOPE)
endfunction()
