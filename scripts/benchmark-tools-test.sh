#!/usr/bin/env bash
# Runs benchmark-smoke.sh over stand-in benchmark programs made here (shell
# scripts that write a report as google-benchmark's JSON writes it): a clean
# report passes; a benchmark with an error, a skipped one, a report without
# benchmarks, a program that ends with a failure after a clean report (a
# sanitizer's leak report) and one that dies before writing any each fail,
# naming the program and, for a benchmark, its message. Then bench-compare
# over two runs: a case's ratio to its baseline in each run, a pair without
# an argument matched per argument, a run on standard output with log lines
# among the JSON read, and a file that is no run refused.
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/build/Benchmarks"

# A stand-in program: writes $2 (the benchmarks' records) as its report to
# the --benchmark_out path, then exits with $3.
program() {
    local name="$1" records="$2" status="${3:-0}"
    cat > "$tree/build/Benchmarks/$name" <<PROGRAM
#!/usr/bin/env bash
for argument in "\$@"; do
    case "\$argument" in --benchmark_out=*) out="\${argument#--benchmark_out=}" ;; esac
done
echo "a log line on standard output"
printf '{\n  "context": {"executable": "$name"},\n  "benchmarks": [%s]\n}\n' '$records' > "\$out"
exit $status
PROGRAM
    chmod +x "$tree/build/Benchmarks/$name"
}

record() {
    printf '{"name": "%s", "run_name": "%s", "run_type": "iteration", "iterations": 1, "real_time": %s, "cpu_time": %s, "time_unit": "ns"%s}' \
        "$1" "$1" "$2" "$2" "${3:-}"
}

expect_smoke() {
    local want="$1" pattern="$2"
    shift 2
    local output status=0
    output="$(bash "$scripts/benchmark-smoke.sh" "$tree/build" "$@" 2>&1)" || status=$?
    if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
        echo "benchmark-tools-test: expected the smoke run of $* to pass:"; echo "$output"; exit 1
    fi
    if [ "$want" = fail ] && { [ "$status" -eq 0 ] || ! grep -q -e "$pattern" <<< "$output"; }; then
        echo "benchmark-tools-test: expected the smoke run of $* to fail naming '$pattern':"; echo "$output"; exit 1
    fi
}

program velto-clean-benchmarks "$(record BM_A 10), $(record BM_B 20)"
program velto-error-benchmarks "$(record BM_A 10), $(record BM_Broken 0 ', "error_occurred": true, "error_message": "the ten fingers were not published"')"
program velto-skip-benchmarks "$(record BM_Skipped 0 ', "skipped": true, "skip_message": "not on this machine"')"
program velto-empty-benchmarks ""
program velto-leaking-benchmarks "$(record BM_A 10)" 23
cat > "$tree/build/Benchmarks/velto-crashing-benchmarks" <<'PROGRAM'
#!/usr/bin/env bash
kill -SEGV $$
PROGRAM
chmod +x "$tree/build/Benchmarks/velto-crashing-benchmarks"

expect_smoke pass "" velto-clean-benchmarks
grep -q '"BM_B"' "$tree/build/benchmark-smoke/velto-clean-benchmarks.json" ||
    { echo "benchmark-tools-test: the clean program's report was not kept"; exit 1; }
expect_smoke fail "velto-error-benchmarks: BM_Broken: the ten fingers were not published" velto-clean-benchmarks velto-error-benchmarks
expect_smoke fail "velto-skip-benchmarks: BM_Skipped: not on this machine" velto-skip-benchmarks
expect_smoke fail "velto-empty-benchmarks: no benchmark ran" velto-empty-benchmarks
expect_smoke fail "velto-leaking-benchmarks exited with status 23" velto-leaking-benchmarks
expect_smoke fail "velto-crashing-benchmarks: no complete report" velto-crashing-benchmarks
expect_smoke fail "velto-missing-benchmarks is not built" velto-missing-benchmarks
# Without names, every program of the build runs: the failing ones fail it.
expect_smoke fail "velto-error-benchmarks: BM_Broken"

# bench-compare: the case at 3x its baseline, then at 6x.
run() {
    printf '{\n  "context": {},\n  "benchmarks": [%s]\n}\n' "$1"
}
run "$(record BM_Case 30), $(record BM_Base 10), $(record 'BM_Find<A>/4096' 8), $(record 'BM_Find<B>/4096' 4)" > "$tree/old.json"
{
    echo "Unable to find type [Core]Velto.Thing (Filename:  Line: 126)"
    run "$(record BM_Case 60), $(record BM_Base 10), $(record 'BM_Find<A>/4096' 4), $(record 'BM_Find<B>/4096' 4)" |
        sed '2a\Unable to find type [Core]Velto.Other (Filename:  Line: 126)'
} > "$tree/new.json"
printf 'BM_Case vs BM_Base\nBM_Find<A> vs BM_Find<B>  # per argument\n' > "$tree/pairs.txt"
output="$("$scripts/bench-compare" "$tree/old.json" "$tree/new.json" --pairs "$tree/pairs.txt" | tr -s ' ')"
for line in "BM_Case / BM_Base 3x 6x 2x" "BM_Find<A>/4096 / BM_Find<B>/4096 2x 1x 0.5x" "BM_Case 30 ns 60 ns 2x"; do
    grep -q -x -F -e "$line" <<< "$output" ||
        { echo "benchmark-tools-test: bench-compare did not print '$line':"; echo "$output"; exit 1; }
done
echo "not a run" > "$tree/broken.json"
if "$scripts/bench-compare" "$tree/old.json" "$tree/broken.json" --pairs "$tree/pairs.txt" > /dev/null 2>&1; then
    echo "benchmark-tools-test: bench-compare read a file that is no run"; exit 1
fi
echo "benchmark-tools-test: all cases behave"
