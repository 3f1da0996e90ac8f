#!/usr/bin/env bash
# Sets up and builds Zarvane (the module zarvane.dlp and its platform
# library) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Built: build/src/zarvane.dlp and build/platform/libzvplatform.so"
