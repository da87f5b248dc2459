#!/usr/bin/env bash
# Installs what is missing, builds in Release, makes the player's Data folder
# with BundleMaker and runs the main program. Until the player exists, the
# main program is the benchmark suite.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
"$build/Tools/BundleMaker/BundleMaker" --out "$build/Data" --force
exec "$build/Benchmarks/velto-benchmarks" "$@"
