#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Exits non-zero on any failure.
#
# Two passes: every test in a Debug build with warnings as errors, then the
# core runtime's tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (parsers of outside data and the allocators live there).
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

jobs="$(nproc)"

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300

sanitized=build/asan
cmake -S . -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DVELTO_SANITIZE=address,undefined \
    -DVELTO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$sanitized" --parallel "$jobs" --target VeltoCoreTests VeltoCoreDeathTests
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" --timeout 300 -L VeltoCore
