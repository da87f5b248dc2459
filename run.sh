#!/usr/bin/env bash
# Installs what is missing, builds in Release, makes the player's Data folder
# with BundleMaker and runs the player on it. Arguments go to the player;
# without any and without a display it runs 120 frames headless and ends.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
"$build/Tools/BundleMaker/BundleMaker" --out "$build/Data" --force
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    set -- --headless --frames 120
fi
exec "$build/Shell/velto-player" --data "$build/Data" "$@"
