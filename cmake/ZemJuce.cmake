# JUCE 7 modules compiled once into static libraries.
#   zem_juce_core : core + events + data_structures (no display needed; the GUI copy where it exists)
#   zem_juce      : every module the plug-in module and the programs use
# Both with the defines the whole project shares; codecs come from the system.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEM_CODECS REQUIRED IMPORTED_TARGET zlib libpng flac vorbis vorbisenc vorbisfile ogg)
find_package(JPEG REQUIRED)

set(ZEM_JUCE_DEFINES
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
)

# zem_add_juce_library(NAME MODULES ... [DEFINES ...])
function(zem_add_juce_library name)
  cmake_parse_arguments(J "" "" "MODULES;DEFINES" ${ARGN})
  add_library(${name} STATIC)
  set(mods)
  foreach(m ${J_MODULES})
    list(APPEND mods juce::${m})
  endforeach()
  target_link_libraries(${name}
    PRIVATE ${mods}
    PUBLIC PkgConfig::ZEM_CODECS JPEG::JPEG Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PUBLIC ${ZEM_JUCE_DEFINES} ${J_DEFINES}
    INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  if(ZEM_SANITIZE)
    # JUCE's own undefined behaviour (its GIF reader indexes before its table) is not ours to
    # mend; its memory errors are still caught.
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
endfunction()

if(ZEM_GUI)
  find_package(X11 REQUIRED)
  pkg_check_modules(ZEM_GUI_DEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa jack gl)
  zem_add_juce_library(zem_juce
    MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
            juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_utils juce_audio_processors
            juce_opengl
    DEFINES JUCE_PLUGINHOST_VST3=0 JUCE_ALSA=1 JUCE_JACK=1)
  target_link_libraries(zem_juce PUBLIC PkgConfig::ZEM_GUI_DEPS)

  # One JUCE per binary: where the GUI is built, the display-free parts use the same copy
  # (the module's presets and its editor must not carry two juce_core objects).
  add_library(zem_juce_core INTERFACE)
  target_link_libraries(zem_juce_core INTERFACE zem_juce)

  # JUCE's own VST3 hosting, for tests that load our module the way JUCE-based hosts do. It
  # carries its own copy of the VST3 SDK: never link it together with zem_vst3sdk.
  zem_add_juce_library(zem_juce_host
    MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
            juce_audio_basics juce_audio_processors
    DEFINES JUCE_PLUGINHOST_VST3=1)
  target_link_libraries(zem_juce_host PUBLIC PkgConfig::ZEM_GUI_DEPS)
else()
  zem_add_juce_library(zem_juce_core MODULES juce_core juce_events juce_data_structures)
endif()
