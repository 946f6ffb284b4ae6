# Where `cmake --install` puts things: the bundle where VST3 hosts look for it, the
# data folder where the resource search finds descriptions, presets and responses.
if(DEFINED ENV{XDG_DATA_HOME} AND NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
  set(_zem_data_default "$ENV{XDG_DATA_HOME}/Tessoly")
else()
  set(_zem_data_default "$ENV{HOME}/.local/share/Tessoly")
endif()
set(ZEM_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder that receives Zem V.vst3")
set(ZEM_DATA_INSTALL_DIR "${_zem_data_default}" CACHE PATH "The Tessoly data folder")
set(ZEM_BIN_INSTALL_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Folder that receives the standalone program")
# The product folder inside the data folder.
set(ZEM_PRODUCT_DATA_DIR "${ZEM_DATA_INSTALL_DIR}/Zem V")
