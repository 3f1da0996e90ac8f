#!/usr/bin/env bash
# Sets up, builds and runs the main job on its built-in default:
# `zarvane demo`, two peers exchanging sample files both ways at once.
# Only what the demo runs is built (the program, its module and the line
# simulator); scripts/test.sh builds the tests as well.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
echo "Building zarvane, its module and the line simulator into build/ ..."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zarvane zarvane_dlp zvlinesim
build/apps/zarvane/zarvane demo
