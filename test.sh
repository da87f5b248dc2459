#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Exits non-zero on any failure.
#
# Four passes: the core runtime's, the object model's, the managed runtime's, the file system's, serialization's, the
# physics kit's and the iOS stand-in's tests under
# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer
# (parsers of outside data, the allocators and the object lifetimes live there), the serialization fuzz targets for a few
# seconds each, the concurrency stress tests under ThreadSanitizer, then every test in a Debug build with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh
bash scripts/check-decisions.sh

jobs="$(nproc)"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1")

configure() { cmake -S . -B "$1" "${common[@]}" "${@:2}" >/dev/null; }

asan=build/asan
configure "$asan" -DVELTO_SANITIZE=address,undefined -DVELTO_BUILD_BENCHMARKS=OFF
cmake --build "$asan" --parallel "$jobs" --target VeltoCoreTests VeltoCoreDeathTests VeltoBaseClassesTests VeltoBaseClassesDeathTests VeltoManagedRuntimeTests VeltoFileTests VeltoSerializeTests VeltoPhysicsKitTests VeltoHostiOSTests VeltoHostiOSDeathTests
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure --parallel "$jobs" --timeout 300 -L 'VeltoCore|VeltoBaseClasses|VeltoManagedRuntime|VeltoFile|VeltoSerialize|VeltoPhysicsKit|VeltoHostiOS' -LE stress

# The fuzz targets of the serialization readers (clang and libFuzzer), a few
# seconds each on the seed corpus their writers make; a crash, a sanitizer
# report or an allocation past the memory limit fails the run.
fuzz=build/fuzz
configure "$fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELTO_BUILD_FUZZERS=ON -DVELTO_WERROR=OFF \
    -DVELTO_SANITIZE=address,undefined -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF
cmake --build "$fuzz" --parallel "$jobs" --target SerializeTypeTreeFuzzer SerializeSafeReaderFuzzer
for fuzzer in SerializeTypeTreeFuzzer SerializeSafeReaderFuzzer; do
    corpus="$fuzz/corpus/$fuzzer"
    mkdir -p "$corpus"
    VELTO_FUZZ_WRITE_SEEDS="$corpus" "$fuzz/Runtime/Serialize/Fuzz/$fuzzer"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$fuzz/Runtime/Serialize/Fuzz/$fuzzer" -max_total_time=5 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$fuzz/" "$corpus"
done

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
