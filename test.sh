#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Exits non-zero on any failure.
#
# Three passes: the core runtime's, the object model's, the graphics device's, the managed runtime's, the file system's, the physics kit's and the iOS stand-in's tests under
# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer
# (parsers of outside data, the allocators and the object lifetimes live there), the concurrency stress tests under ThreadSanitizer, then every test in
# a Debug build with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
bash scripts/check-decisions.sh

jobs="$(nproc)"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1")

configure() { cmake -S . -B "$1" "${common[@]}" "${@:2}" >/dev/null; }

asan=build/asan
configure "$asan" -DVELTO_SANITIZE=address,undefined -DVELTO_BUILD_BENCHMARKS=OFF
cmake --build "$asan" --parallel "$jobs" --target VeltoCoreTests VeltoCoreDeathTests VeltoBaseClassesTests VeltoBaseClassesDeathTests VeltoGfxDeviceTests VeltoManagedRuntimeTests VeltoFileTests VeltoPhysicsKitTests VeltoHostiOSTests VeltoHostiOSDeathTests
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure --parallel "$jobs" --timeout 300 -L 'VeltoCore|VeltoBaseClasses|VeltoGfxDevice|VeltoManagedRuntime|VeltoFile|VeltoPhysicsKit|VeltoHostiOS' -LE stress

tsan=build/tsan
configure "$tsan" -DVELTO_SANITIZE=thread -DVELTO_BUILD_BENCHMARKS=OFF
stress_targets=$(cmake --build "$tsan" --target help | sed -n 's/^\([A-Za-z0-9_]*StressTests\):.*/\1/p')
if [ -n "$stress_targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$tsan" --parallel "$jobs" --target $stress_targets
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error -L stress
fi

build=build/test
configure "$build"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
