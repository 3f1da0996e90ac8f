#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for
# a bounded number of inputs (clang, libFuzzer, both sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}

echo "== build and test"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== build and test under ASan/UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON

echo "== fuzz targets, bounded"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZV_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
fuzz_runs=${ZV_FUZZ_RUNS:-50000}
for target in receive telnet ini dupe_check line_spec gif_decode; do
  corpus=$(mktemp -d)
  log=$(mktemp)
  if ! build-fuzz/tests/fuzz/${target}_fuzz -runs="$fuzz_runs" -max_len=6000 "$corpus" "tests/fuzz/seeds/$target" >"$log" 2>&1; then
    cat "$log"
    echo "fuzz target $target failed"
    exit 1
  fi
  echo "$target: $(grep -E '^Done' "$log")"
  rm -rf "$corpus" "$log"
done
