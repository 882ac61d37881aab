#!/usr/bin/env bash
# Builds the host's unit tests with AddressSanitizer and UndefinedBehaviorSanitizer in their own
# build folder and runs them, then runs the fuzz targets for a few seconds each. Optional argument: where ctest writes its JUnit report.
set -euo pipefail
REPORT=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=build/host-asan
# Unoptimised with line tables only: the tests are small, and optimising would triple the build time.
cmake -S host -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DPLOTMARCH_SANITIZE=ON \
  -DPAGE_DIR="$PWD/build/page" -DOUTPUT_DIR="$PWD/$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target host_tests -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside libraries the host only calls (host/tests/lsan.supp) are not the host's.
export LSAN_OPTIONS=suppressions=$ROOT/host/tests/lsan.supp:print_suppressions=0
cd "$BUILD_DIR"
if [ -n "$REPORT" ]; then
  ctest --output-on-failure -j2 --output-junit "$REPORT"
else
  ctest --output-on-failure -j2
fi

# The fuzz targets (host/tests/fuzz/): the recovery-copy reader and the page's messages, built with
# clang's libFuzzer under the same sanitizers, each run for a few seconds from a fixed seed and a seed
# corpus written here. Any finding fails the suite and leaves the input in the target's folder.
cd "$ROOT"
FUZZ_DIR=build/host-fuzz
FUZZ_SECONDS=${PLOTMARCH_FUZZ_SECONDS:-5}
cmake -S host -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DPLOTMARCH_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPAGE_DIR="$PWD/build/page" -DOUTPUT_DIR="$PWD/$FUZZ_DIR" \
  >/dev/null
cmake --build "$FUZZ_DIR" --target fuzz_recovery fuzz_bridge -j2

seed() {  # seed TARGET NAME TEXT
  mkdir -p "$FUZZ_DIR/seeds/$1"
  printf '%s' "$3" >"$FUZZ_DIR/seeds/$1/$2"
}
seed recovery copy '{"version":1,"time":1765000000000,"path":"/home/u/flow.pmarch","data":"{\"nodes\":[],\"edges\":[]}"}'
seed recovery untitled '{"version":1,"time":0,"path":null,"data":""}'
seed recovery fingerprint '{"version":1,"time":5,"path":"file:///d/caf%E9.pmarch","data":"x","fingerprint":{"size":2,"mtimeNs":"1000000001","device":"2049","inode":"77","hash":"ab"}}'
seed recovery other '{"version":2,"time":"1","path":3}'
seed recovery name 'window-4242-3.json'
seed bridge invoke '{"id":"k1:1","kind":"invoke","name":"load_flowchart","args":{"path":"file:///tmp/caf%E9.pmarch"}}'
seed bridge save '{"id":"k1:2","kind":"invoke","name":"save_flowchart","args":{"path":"/a.pmarch","data":"[\"\ud800\"]","label":null}}'
seed bridge echo '{"id":7,"kind":"invoke","name":"echo","args":{"a":[1,2.5,true,null,{"b":"\u4e2d"}]}}'
seed bridge title '{"id":"k1:3","kind":"setTitle","text":"flow.pmarch - Plotmarch"}'
seed bridge language '{"id":"k1:4","kind":"language","text":"zh"}'
seed bridge none '{"kind":"invoke","name":"echo"}'

for target in recovery bridge; do
  work="$FUZZ_DIR/work/$target"
  rm -rf "$work" && mkdir -p "$work"
  echo "Fuzzing $target for ${FUZZ_SECONDS}s"
  (cd "$work" && "$ROOT/$FUZZ_DIR/fuzz_$target" -seed=1 -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 . "$ROOT/$FUZZ_DIR/seeds/$target" 2>&1 | tail -n 60)
done
