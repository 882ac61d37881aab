#!/usr/bin/env bash
# Runs every test suite (even after one fails) and ends with one line of totals.
set -uo pipefail
cd "$(dirname "$0")/.."
RESULTS=build/test-results
rm -rf "$RESULTS" && mkdir -p "$RESULTS"
export GSETTINGS_BACKEND=memory
failed_suites=()

run_suite() {
  local name=$1
  shift
  echo "=== $name"
  if ! "$@"; then failed_suites+=("$name"); fi
}

run_suite "lint and format" bash -c 'status=0; npx eslint . || status=1; npx prettier --check . || status=1; exit $status'
run_suite "host format and lint (clang-format, clang-tidy)" bash scripts/lint-host.sh
run_suite "host unit tests (ctest)" \
  bash -c 'cd build/host && ctest --output-on-failure --output-junit ../test-results/ctest.xml'
run_suite "host unit tests under ASan and UBSan" bash scripts/test-host-sanitize.sh "$RESULTS/ctest-asan.xml"
run_suite "host core for Windows (mingw-w64, wine)" bash scripts/test-host-windows.sh "$RESULTS/ctest-windows.xml"
run_suite "install and desktop files" bash scripts/test-install.sh
run_suite "type check" npx tsc --noEmit -p tsconfig.json
run_suite "page unit tests" npx vitest run --reporter=default --reporter=json --outputFile="$RESULTS/unit.json"
run_suite "page browser tests" npx vitest run --config vitest.e2e.config.ts \
  --reporter=default --reporter=json --outputFile="$RESULTS/page.json"
run_suite "real program tests" xvfb-run -a -s "-screen 0 1600x1000x24" npx vitest run --config vitest.host.config.ts \
  --reporter=default --reporter=json --outputFile="$RESULTS/app.json"

node -e '
const fs = require("fs");
let passed = 0, failed = 0, skipped = 0;
const dir = process.argv[1];
for (const f of ["unit.json", "page.json", "app.json"]) {
  try {
    const r = JSON.parse(fs.readFileSync(dir + "/" + f, "utf8"));
    passed += r.numPassedTests; failed += r.numFailedTests; skipped += r.numPendingTests + (r.numTodoTests || 0);
  } catch { failed += 1; console.log("no results from " + f); }
}
for (const f of ["ctest.xml", "ctest-asan.xml", "ctest-windows.xml"]) {
  try {
    const x = fs.readFileSync(dir + "/" + f, "utf8");
    const tests = +(x.match(/\stests="(\d+)"/) || [0, 0])[1];
    const fails = +(x.match(/\sfailures="(\d+)"/) || [0, 0])[1];
    const skips = +(x.match(/\sskipped="(\d+)"/) || [0, 0])[1];
    passed += tests - fails - skips; failed += fails; skipped += skips;
  } catch { failed += 1; console.log("no results from " + f); }
}
console.log(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
' "$RESULTS"

if [ ${#failed_suites[@]} -gt 0 ]; then
  echo "failed suites: ${failed_suites[*]}"
  exit 1
fi
