#!/usr/bin/env bash
# Installs what is missing, builds the player and BundleMaker in Release, makes
# the player's Data folder with BundleMaker and runs the player on it.
# Arguments go to the player; without any and without a display it runs 120
# frames headless and ends.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

# build/release is configured once, without the tests and the benchmarks, so
# that nothing here needs what only they use; a configure made since (the
# tests turned on for a Release test pass, ./test.sh --release) is kept, and
# the build re-runs CMake itself when a CMakeLists.txt has changed. Only the
# two programs are built.
build=build/release
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target velto-player BundleMaker
"$build/Tools/BundleMaker/BundleMaker" --out "$build/Data" --force
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    set -- --headless --frames 120
fi
exec "$build/Shell/velto-player" --data "$build/Data" "$@"
