#!/usr/bin/env bash
# Installs a built tree into a temporary folder and plays the installed copy from its installed
# files only, each run with an empty data folder: the editor through JUCE's VST3 hosting and
# through our X11 host (every image found, the same picture as the build tree's bundle gives),
# the VST2 entry, and the standalone program to its deadline; then all of it again after moving
# the installed bundle to another folder.
# Usage (under a display, e.g. xvfb-run -a): scripts/check_installed.sh <build folder>
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 <build folder>}" && pwd)

cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
VST3_DIR=$(cache ZEM_VST3_INSTALL_DIR)
BIN_DIR=$(cache ZEM_BIN_INSTALL_DIR)
JUCE_CHECK="$BUILD/tools/InstalledJuceHostCheck"
X11_CHECK="$BUILD/tools/InstalledX11HostCheck"
STANDALONE_CHECK="$BUILD/tools/InstalledStandaloneCheck"
for program in "$JUCE_CHECK" "$X11_CHECK"; do
  [ -x "$program" ] || { echo "not built: $program (a GUI build with its tests)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zem_installed_XXXXXX")
trap 'rm -rf "$WORK"' EXIT
DESTDIR="$WORK/root" cmake --install "$BUILD" >"$WORK/install.log"
BUNDLE="$WORK/root$VST3_DIR/Zem V.vst3"
STANDALONE="$WORK/root$BIN_DIR/Zem V"

status=0
# check <name> <program> <bundle> [reference picture]: one check program with a new empty data
# folder (DATA=absent: a data folder that does not exist; DATA=unwritable: one below a regular
# file, which nobody, root included, can make or write into);
# its output and its picture ($WORK/<name>.ppm) stay in $WORK while the script runs.
check() {
  local name=$1 program=$2 bundle=$3 reference=${4:-}
  local data="$WORK/data-$name" log="$WORK/$name.log"
  case "${DATA:-empty}" in
    empty) mkdir "$data" ;;
    unwritable) touch "$data.file" && data="$data.file/data" ;;
    absent) ;;
  esac
  if env TESSOLY_DATA_DIR="$data/" HOME="$WORK/home" ZEM_CHECK_BUNDLE="$bundle" \
      ZEM_CHECK_SNAPSHOT="$WORK/$name.ppm" ZEM_CHECK_REFERENCE="$reference" \
      ZEM_CHECK_STANDALONE="${STANDALONE_TO_CHECK:-}" "$program" >"$log" 2>&1 &&
     ! grep -q "image was not found" "$log"; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    grep -m 5 "image was not found" "$log" || true
    grep -E "Failure|FAILED|error|Expected|Which is|^  Actual| at \(" "$log" | grep -v "^\[LOG\]" | head -n 30 || true
    status=1
  fi
}

run_all() {
  local where=$1 bundle=$2
  check "juce-host-$where" "$JUCE_CHECK" "$bundle" "$WORK/juce-host-build.ppm"
  check "x11-host-$where" "$X11_CHECK" "$bundle" "$WORK/x11-host-build.ppm"
  if [ -x "$STANDALONE_CHECK" ] && [ -x "$STANDALONE" ]; then
    STANDALONE_TO_CHECK="$STANDALONE" check "standalone-$where" "$STANDALONE_CHECK" "$bundle"
  fi
}

# The pictures to match: the build tree's bundle in the same hosts.
check juce-host-build "$JUCE_CHECK" "$BUILD/Zem V.vst3"
check x11-host-build "$X11_CHECK" "$BUILD/Zem V.vst3"

run_all installed "$BUNDLE"
# A data folder that is not there, or that cannot be written, stops nothing.
DATA=absent check "juce-host-absent-data" "$JUCE_CHECK" "$BUNDLE" "$WORK/juce-host-build.ppm"
DATA=unwritable check "x11-host-unwritable-data" "$X11_CHECK" "$BUNDLE" "$WORK/x11-host-build.ppm"
if [ -x "$STANDALONE_CHECK" ] && [ -x "$STANDALONE" ]; then
  DATA=unwritable STANDALONE_TO_CHECK="$STANDALONE" check "standalone-unwritable-data" "$STANDALONE_CHECK" "$BUNDLE"
fi
mkdir -p "$WORK/elsewhere"
mv "$BUNDLE" "$WORK/elsewhere/"
run_all moved "$WORK/elsewhere/Zem V.vst3"
exit $status
