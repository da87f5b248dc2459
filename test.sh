#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Exits non-zero on any failure.
#
# Three builds, so that nothing is compiled twice for the same purpose:
#   build/check  Debug with warnings as errors, AddressSanitizer (with its leak
#                checker) and UndefinedBehaviorSanitizer: every target, every
#                test, stress and death tests included. Libraries at -O1, test
#                code at -O0, line tables only (-g1).
#   build/fuzz   clang with libFuzzer, AddressSanitizer and
#                UndefinedBehaviorSanitizer: only the fuzz targets the modules
#                declare (fuzz-targets.txt, with their memory limits), run a
#                few seconds each on the seeds they write.
#   build/tsan   ThreadSanitizer: only the stress test executables and the
#                libraries they link, running the tests labelled "stress".
# Each test executable runs whole, in a few shards (VELTO_CTEST_PER_TEST=OFF).
# Before building: the decisions page, the seams and the thread-sanitizer
# guards of atomic fences are checked, and after the configure the includes
# against the module graph it writes.
#
# ./test.sh --release instead builds build/release, the Release build that
# ./run.sh makes, with the tests and the benchmarks turned on (every target),
# and runs every test there: the program users run, tested at full speed.
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
    "") release=false ;;
    --release) release=true ;;
    *) echo "usage: ./test.sh [--release]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
bash scripts/check-decisions.sh
bash scripts/check-seams.sh
bash scripts/check-fences.sh
# Before building: the decisions page and the seams are checked, and after
# the configure the includes against the module graph it writes.

jobs="$(nproc)"
fail() { echo "test.sh: $*" >&2; exit 1; }

if $release; then
    build=build/release
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON -DVELTO_BUILD_BENCHMARKS=ON \
        -DVELTO_CTEST_PER_TEST=OFF >/dev/null
    bash scripts/check-layers.sh . "$build/module-graph.txt"
    cmake --build "$build" --parallel "$jobs"
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error
    exit 0
fi

configure() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON -DVELTO_CTEST_PER_TEST=OFF \
        -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" "${@:2}" >/dev/null
}

# The ~240 test executables each link most of the engine, so their size is
# the build's disk use: a position-dependent link with compressed debug
# sections (no relative relocations; the address sanitizer does not need
# position independence), functions and data in sections of their own that
# the link drops when nothing reaches them, and undefined-behaviour checks
# that trap (CMakeLists.txt: VELTO_SANITIZE_TRAP) keep them a fraction of
# their plain size.
check=build/check
configure "$check" -DVELTO_SANITIZE=address,undefined -DVELTO_SANITIZE_TRAP=ON \
    -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections" \
    -DCMAKE_EXE_LINKER_FLAGS="-no-pie -Wl,--gc-sections -Wl,--compress-debug-sections=zlib"
# The include direction, against the module graph this configure wrote.
bash scripts/check-layers.sh . "$check/module-graph.txt"
cmake --build "$check" --parallel "$jobs"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$check" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error

# A crash, a sanitizer report or an allocation past the memory limit fails the
# run.
fuzz=build/fuzz
configure "$fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELTO_BUILD_FUZZERS=ON -DVELTO_WERROR=OFF \
    -DVELTO_SANITIZE=address,undefined -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF
# The fuzz targets and their memory limits come from the modules'
# descriptors (velto_fuzz_target, cmake/Velto.cmake), listed by the configure.
mapfile -t fuzz_lines < <(grep -v '^$' "$fuzz/fuzz-targets.txt" || true)
[ ${#fuzz_lines[@]} -gt 0 ] || fail "no fuzz targets listed in $fuzz/fuzz-targets.txt"
fuzzers=()
for line in "${fuzz_lines[@]}"; do fuzzers+=("${line%% *}"); done
cmake --build "$fuzz" --parallel "$jobs" --target "${fuzzers[@]##*/}"
for line in "${fuzz_lines[@]}"; do
    fuzzer="${line%% *}"
    read -r -a limits <<< "${line#* }"
    corpus="$fuzz/corpus/${fuzzer##*/}"
    mkdir -p "$corpus"
    VELTO_FUZZ_WRITE_SEEDS="$corpus" "$fuzz/$fuzzer"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$fuzz/$fuzzer" -max_total_time=5 "${limits[@]}" -timeout=10 -artifact_prefix="$fuzz/" "$corpus"
done

tsan=build/tsan
configure "$tsan" -DVELTO_SANITIZE=thread -DVELTO_BUILD_BENCHMARKS=OFF
mapfile -t stress_targets < <(grep -v '^$' "$tsan/stress-targets.txt" || true)
[ ${#stress_targets[@]} -gt 0 ] || fail "no stress test executables: the ThreadSanitizer pass would test nothing"
# Every executable named like a stress test must be one the build labels
# "stress"; one made another way would be skipped here without a word.
# (A set, not a pipe into grep -q: grep ending at the first match could kill
# printf with SIGPIPE, which pipefail reports as a missing label.)
declare -A labelled_stress=()
for target in "${stress_targets[@]}"; do labelled_stress["$target"]=1; done
while read -r target; do
    [ -n "${labelled_stress[$target]:-}" ] ||
        fail "$target is not labelled \"stress\": make it with velto_test_executable (cmake/Velto.cmake)"
done < <(cmake --build "$tsan" --target help | sed -n 's/^\([A-Za-z0-9_]*StressTests\):.*/\1/p')
cmake --build "$tsan" --parallel "$jobs" --target "${stress_targets[@]}"
# Each stress executable runs twice in its process, so a test that keeps state
# from an earlier run (and would hide a real race when repeated) fails here.
GTEST_REPEAT=2 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error -L stress
