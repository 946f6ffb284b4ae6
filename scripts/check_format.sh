#!/usr/bin/env bash
# Fails, naming each file, when a tracked C++ source differs from what the tree's .clang-format
# makes of it. Mend with: scripts/check_format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

# clang-format names each file it would change in a warning line.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)
if [ ${#bad[@]} -ne 0 ]; then
  printf 'format: %s does not match .clang-format\n' "${bad[@]}"
  echo "format: ${#bad[@]} file(s); run scripts/check_format.sh --fix"
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
