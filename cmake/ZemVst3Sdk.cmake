# The VST3 SDK subset shipped inside JUCE, compiled once.
#   zem_vst3sdk      : pluginterfaces, base and the public.sdk plug-in classes
#   zem_vst3sdk_host : the SDK's hosting classes on top

set(ZEM_VST3_SDK_DIR "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

set(_sdk "${ZEM_VST3_SDK_DIR}")
add_library(zem_vst3sdk STATIC
  ${_sdk}/pluginterfaces/base/conststringtable.cpp
  ${_sdk}/pluginterfaces/base/ustring.cpp
  ${_sdk}/pluginterfaces/base/funknown.cpp
  ${_sdk}/pluginterfaces/base/coreiids.cpp
  ${_sdk}/base/source/baseiids.cpp
  ${_sdk}/base/source/fbuffer.cpp
  ${_sdk}/base/source/fdebug.cpp
  ${_sdk}/base/source/fobject.cpp
  ${_sdk}/base/source/fstreamer.cpp
  ${_sdk}/base/source/fstring.cpp
  ${_sdk}/base/source/updatehandler.cpp
  ${_sdk}/base/thread/source/flock.cpp
  ${_sdk}/public.sdk/source/common/memorystream.cpp
  ${_sdk}/public.sdk/source/common/pluginview.cpp
  ${_sdk}/public.sdk/source/vst/vstbus.cpp
  ${_sdk}/public.sdk/source/vst/vstcomponent.cpp
  ${_sdk}/public.sdk/source/vst/vstcomponentbase.cpp
  ${_sdk}/public.sdk/source/vst/vsteditcontroller.cpp
  ${_sdk}/public.sdk/source/vst/vstinitiids.cpp
  ${_sdk}/public.sdk/source/vst/vstparameters.cpp
  ${_sdk}/public.sdk/source/vst/vstpresetfile.cpp
)
# On Linux the SDK's reference count adds atomically, then reads the count again unsynchronised:
# two last releases on two threads may both read zero and delete twice. Its C11 branch returns
# the add's own result; platform/vst3/sdk_atomic gives the two names it needs.
set_source_files_properties(${_sdk}/pluginterfaces/base/funknown.cpp PROPERTIES
  COMPILE_DEFINITIONS SMTG_USE_STDATOMIC_H=1
  INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/platform/vst3/sdk_atomic")
target_include_directories(zem_vst3sdk SYSTEM PUBLIC "${_sdk}")
target_compile_definitions(zem_vst3sdk PUBLIC RELEASE=1)
target_compile_options(zem_vst3sdk PRIVATE -w)
target_link_libraries(zem_vst3sdk PUBLIC Threads::Threads)

add_library(zem_vst3sdk_host STATIC
  ${_sdk}/public.sdk/source/vst/hosting/hostclasses.cpp
  ${_sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp
)
target_compile_options(zem_vst3sdk_host PRIVATE -w)
target_link_libraries(zem_vst3sdk_host PUBLIC zem_vst3sdk)
