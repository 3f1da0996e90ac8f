#!/usr/bin/env bash
# Sets up, builds and runs the main job on its built-in default:
# `zarvane demo`, two peers exchanging sample files both ways at once.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
build/apps/zarvane/zarvane demo
