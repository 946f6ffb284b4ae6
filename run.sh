#!/usr/bin/env bash
# Set up a fresh Debian 12 machine, build a Release, install the instrument where users
# and hosts expect it, and start the standalone program.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

bash scripts/setup.sh

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
# Only what is installed is built: no test programs, no benchmarks.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_BENCH=OFF -DZEM_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target zem_installed
cmake --install build/release >/dev/null

VST3_DIR=$(sed -n 's/^ZEM_VST3_INSTALL_DIR:PATH=//p' build/release/CMakeCache.txt)
DATA_DIR=$(sed -n 's/^ZEM_DATA_INSTALL_DIR:PATH=//p' build/release/CMakeCache.txt)
BIN_DIR=$(sed -n 's/^ZEM_BIN_INSTALL_DIR:PATH=//p' build/release/CMakeCache.txt)

echo "Installed:"
[ -d "$VST3_DIR/Zem V.vst3" ] && echo "  VST3 plug-in   $VST3_DIR/Zem V.vst3 (complete: copy it into any VST3 folder)"
echo "  data folder    $DATA_DIR (log.conf; user presets and settings are written below \"Zem V\")"
if [ -x "$BIN_DIR/Zem V" ]; then
  echo "  standalone     $BIN_DIR/Zem V"
  if [ -z "${DISPLAY:-}" ]; then
    echo
    echo "There is no display here (DISPLAY is not set), so the standalone program is not started."
    echo "It needs a graphical session (X11, or XWayland) and sound through JACK or ALSA. Start it there with:"
    echo "  \"$BIN_DIR/Zem V\""
    echo "and choose the audio device and MIDI inputs in Setup > Audio MIDI Settings."
    exit 0
  fi
  exec "$BIN_DIR/Zem V" "$@"
else
  echo "The standalone program is not built yet; load the plug-in in a VST3 host."
fi
