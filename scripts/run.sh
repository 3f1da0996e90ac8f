#!/usr/bin/env bash
# Sets up, builds and runs the main job on its built-in default:
# `zarvane demo`, two peers exchanging sample files both ways at once.
# Only what the demo runs is built (the program, its module and the line
# simulator); scripts/test.sh builds the tests as well.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "Building zarvane, its module and the line simulator into build/ (a minute or two) ..."
# The compiler's lines go to a log, shown only when the build fails, so
# that the demo is what the first screen shows.
log=build/run-build.log
mkdir -p build
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build -j "$(nproc)" --target zarvane zarvane_dlp zvlinesim; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (its output above, also in $log)" >&2
  exit 1
fi
build/apps/zarvane/zarvane demo
