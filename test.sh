#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Exits non-zero on any failure.
#
# Two builds, so that nothing is compiled twice for the same purpose:
#   build/check  clang, Debug with warnings as errors, AddressSanitizer (with
#                its leak checker) and UndefinedBehaviorSanitizer: every
#                target, every test, stress and death tests included, and the
#                libFuzzer targets the modules declare (fuzz-targets.txt, with
#                their memory limits), run a few seconds each on the seeds
#                they write. The libraries carry the fuzzers' coverage
#                (fuzzer-no-link) and are shared libraries, so each test
#                executable links only its own code. Libraries at -O1, test
#                code at -O0, line tables only (-g1).
#   build/tsan   gcc with ThreadSanitizer and warnings as errors: only the
#                stress test executables and the libraries they link, running
#                the tests labelled "stress".
# Each test executable runs whole, in a few shards (VELTO_CTEST_PER_TEST=OFF).
# Before building: the decisions, the seams and the thread-sanitizer
# guards of atomic fences are checked, and after the configure the includes
# against the module graph it writes. Each phase prints its time.
#
# ./test.sh --release instead builds build/release, the Release build that
# ./run.sh makes, with the tests and the benchmarks turned on (every target),
# and runs every test there: the program users run, tested at full speed;
# then every benchmark program whole, each benchmark briefly, failing on a
# benchmark's error or skip.
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
    "") release=false ;;
    --release) release=true ;;
    *) echo "usage: ./test.sh [--release]" >&2; exit 2 ;;
esac

# Each phase's time, on standard error, so that a run's log shows where it
# went (.ci/run prints its own phases the same way): the time it took and
# the processor time its commands used, which a machine shared with other
# work does not stretch (on a quiet machine a build takes about its
# processor time over the number of cores).
source scripts/phase-times.sh

bash scripts/install-deps.sh
bash scripts/check-decisions.sh
bash scripts/check-seams.sh
bash scripts/check-fences.sh
phase "source checks"

jobs="$(nproc)"
fail() { echo "test.sh: $*" >&2; exit 1; }

if $release; then
    build=build/release
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=ON -DVELTO_BUILD_BENCHMARKS=ON \
        -DVELTO_CTEST_PER_TEST=OFF >/dev/null
    bash scripts/check-layers.sh . "$build/module-graph.txt"
    cmake --build "$build" --parallel "$jobs"
    phase "release build"
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error
    phase "release tests"
    # Every benchmark program of the build whole, each benchmark briefly: one
    # that reports an error or is skipped, or a program that crashes, fails.
    bash scripts/benchmark-smoke.sh "$build"
    phase "release benchmark smoke"
    exit 0
fi

configure() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTO_WERROR=ON -DVELTO_CTEST_PER_TEST=OFF \
        -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" "${@:2}" >/dev/null
}

# One build for the tests and the fuzz targets: clang, whose libFuzzer the
# fuzz targets need, compiles every library once with the sanitizers and the
# fuzzers' coverage. The module groups are shared libraries: each of the ~250
# test executables links its own code against them instead of a copy of most
# of the engine, which was most of the build's link time and disk. Functions
# and data in sections of their own that the links drop when nothing reaches
# them, and undefined-behaviour checks that trap (CMakeLists.txt:
# VELTO_SANITIZE_TRAP), keep the files small. Each library binds the calls
# and function pointers to its own functions when it is linked
# (-Bsymbolic-functions): every process of the ~1,000 test shards and of the
# player runs then starts with a third less symbol lookup (data, such as a
# template's static or an inline function's, is still one object for all).
check=build/check
configure "$check" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_SHARED_LIBS=ON \
    -DVELTO_SANITIZE=address,undefined -DVELTO_SANITIZE_TRAP=ON -DVELTO_BUILD_FUZZERS=ON \
    -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections" \
    -DCMAKE_EXE_LINKER_FLAGS="-no-pie -Wl,--gc-sections" -DCMAKE_SHARED_LINKER_FLAGS="-Wl,--gc-sections -Wl,-Bsymbolic-functions"
# The include direction, against the module graph this configure wrote.
bash scripts/check-layers.sh . "$check/module-graph.txt"
cmake --build "$check" --parallel "$jobs"
phase "check build"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$check" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error
phase "check tests"

# The benchmark programs are built here for their warnings; those that run
# the engine in their own process for a few seconds under the sanitizers also
# run, whole, each benchmark briefly (scripts/benchmark-smoke.sh): a benchmark
# that reports an error or is skipped (one that would time nothing), a crash,
# a sanitizer's report or a leak fails the run. The main benchmark program
# (minutes under the sanitizers: the archive decoders and the physics steps)
# and those that run the built player run in the Release pass, ./test.sh
# --release, which builds them optimised. The idle program's two seconds of
# rest (the job workers after work, the run loop's frames on the real clock)
# report an error when the process's processor time in a second is above its
# bound: a worker or a main thread that spins while the program rests fails
# the run.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    bash scripts/benchmark-smoke.sh "$check" velto-api-benchmarks velto-physics-api-benchmarks velto-posing-benchmarks \
    velto-ui-benchmarks velto-movie-benchmarks velto-audio-mixer-benchmarks velto-idle-benchmarks
phase "benchmark smoke"

# The fuzz targets and their memory limits come from the modules'
# descriptors (velto_fuzz_target, cmake/Velto.cmake), listed by the configure.
# Each writes its seeds, then runs 5 s on them; a crash, a sanitizer report
# (a trapping undefined-behaviour check is a crash to libFuzzer) or an
# allocation past the memory limit fails the run. A fuzzer is one thread, so
# they run side by side, one a core, each as long as alone.
mapfile -t fuzz_lines < <(grep -v '^$' "$check/fuzz-targets.txt" || true)
[ ${#fuzz_lines[@]} -gt 0 ] || fail "no fuzz targets listed in $check/fuzz-targets.txt"
run_fuzzer() {
    local fuzzer="${1%% *}" limits corpus log
    read -r -a limits <<< "${1#* }"
    corpus="$check/corpus/${fuzzer##*/}"
    log="$check/fuzz-logs/${fuzzer##*/}.log"
    mkdir -p "$corpus" "$check/fuzz-logs"
    if ! { VELTO_FUZZ_WRITE_SEEDS="$corpus" "$check/$fuzzer" &&
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            "$check/$fuzzer" -max_total_time=5 "${limits[@]}" -timeout=10 -artifact_prefix="$check/" "$corpus"
    } > "$log" 2>&1; then
        cat "$log" >&2
        echo "test.sh: the fuzz target $fuzzer failed (its log above)" >&2
        return 1
    fi
}
fuzz_failed=0
running=0
for line in "${fuzz_lines[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || fuzz_failed=1
        running=$((running - 1))
    fi
    run_fuzzer "$line" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || fuzz_failed=1
    running=$((running - 1))
done
[ "$fuzz_failed" = 0 ] || fail "a fuzz target failed"
echo "test.sh: ${#fuzz_lines[@]} fuzz targets ran" >&2
phase "fuzz runs"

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
phase "tsan build"
# Each stress executable runs twice in its process, so a test that keeps state
# from an earlier run (and would hide a real race when repeated) fails here.
GTEST_REPEAT=2 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error -L stress
phase "tsan stress tests"
