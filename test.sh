#!/usr/bin/env bash
# Set up a fresh Debian 12 machine, check the sources' format, build everything and run every test:
# the normal tree (GUI tests under Xvfb), its installed copy played from the installed files only, and a sanitizer
# tree (its non-GUI tests, then its GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

bash scripts/setup.sh

status=0
echo "== format"
scripts/check_format.sh || status=1

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
JOBS=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$JOBS"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEM_SANITIZE=ON -DZEM_GUI=ON -DZEM_BENCH=OFF >/dev/null
cmake --build build/asan -j "$JOBS"

echo "== tests"
ctest --test-dir build/test -L '^nongui$' --output-on-failure -j "$JOBS" || status=1
echo "== GUI tests (Xvfb)"
# One at a time: they share one display, and some move its real pointer.
xvfb-run -a ctest --test-dir build/test -L '^gui$' --output-on-failure -j 1 \
  --no-tests=ignore || status=1
echo "== the installed copy (Xvfb)"
xvfb-run -a scripts/check_installed.sh build/test || status=1
echo "== sanitizer tests (address, undefined)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir build/asan -L '^nongui$' --output-on-failure -j "$JOBS" || status=1
echo "== sanitizer GUI tests: editor, widgets, standalone and the other hosts (Xvfb)"
# Each test bounded; leaks are not counted here: X11, fontconfig and JUCE's shutdown keep memory
# that the non-GUI pass has no share in.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a ctest --test-dir build/asan -L '^gui$' \
  --output-on-failure -j 1 --timeout 300 --no-tests=ignore || status=1
exit $status
