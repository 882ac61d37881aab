#!/usr/bin/env bash
# The host's C++ must be clang-format clean (the repository's .clang-format) and pass the basic
# clang-tidy checks (.clang-tidy) over its own sources. Needs the CMake build's
# compile_commands.json (make build writes it).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build/host}
status=0

mapfile -t formatted < <(git ls-files 'host/*.cpp' 'host/*.h')
if ! clang-format --dry-run --Werror "${formatted[@]}"; then
  echo "clang-format: run clang-format -i on the files above"
  status=1
fi

if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  echo "clang-tidy: $BUILD_DIR/compile_commands.json is missing (run make build)"
  exit 1
fi
# The host's own sources only (not the tests, not the generated page table), two at a time.
# The Windows files are compiled by the mingw-w64 build (scripts/test-host-windows.sh), not this one.
mapfile -t sources < <(git ls-files 'host/src/*.cpp' ':!:host/src/*/win32/*')
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [ -n "$runner" ]; then
  paths=()
  for f in "${sources[@]}"; do paths+=("$PWD/$f"); done
  if ! "$runner" -quiet -j 2 -p "$BUILD_DIR" "${paths[@]}" >"$BUILD_DIR/clang-tidy.log" 2>&1 ||
    grep -qE '(warning|error): ' "$BUILD_DIR/clang-tidy.log"; then
    grep -E -A3 '(warning|error): ' "$BUILD_DIR/clang-tidy.log" || tail -20 "$BUILD_DIR/clang-tidy.log"
    echo "clang-tidy: not clean"
    status=1
  fi
else
  if ! printf '%s\n' "${sources[@]}" | xargs -P 2 -n 4 clang-tidy --quiet -p "$BUILD_DIR"; then
    echo "clang-tidy: not clean"
    status=1
  fi
fi
[ $status -eq 0 ] && echo "host lint: clean"
exit $status
