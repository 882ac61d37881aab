#!/usr/bin/env bash
# Builds the host's unit tests with AddressSanitizer and UndefinedBehaviorSanitizer in their own
# build folder and runs them. Optional argument: where ctest writes its JUnit report.
set -euo pipefail
REPORT=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
BUILD_DIR=build/host-asan
# Unoptimised with line tables only: the tests are small, and optimising would triple the build time.
cmake -S host -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DPLOTMARCH_SANITIZE=ON \
  -DPAGE_DIR="$PWD/build/page" -DOUTPUT_DIR="$PWD/$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target host_tests -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$BUILD_DIR"
if [ -n "$REPORT" ]; then
  ctest --output-on-failure -j2 --output-junit "$REPORT"
else
  ctest --output-on-failure -j2
fi
