#!/usr/bin/env bash
# The host's core built for Windows with mingw-w64 and its unit tests run under wine
# (host/cmake/windows-core.cmake says which parts). Optional argument: where to write a JUnit report.
set -euo pipefail
REPORT=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
BUILD_DIR=build/host-windows
cmake -S host -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$PWD/host/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
cmake --build "$BUILD_DIR" --target host_core_tests -j2
# A wine folder of its own in the build tree, made on the first run (some seconds); no wine messages.
export WINEPREFIX="$PWD/$BUILD_DIR/wine" WINEDEBUG=-all
cd "$BUILD_DIR"
ctest --output-on-failure ${REPORT:+--output-junit "$REPORT"}
