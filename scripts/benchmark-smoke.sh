#!/usr/bin/env bash
# Runs benchmark programs of a build whole, each benchmark briefly
# (--benchmark_min_time=0.001: one iteration for most), and fails when a
# program ends with an error (a crash, an exception, a sanitizer's report),
# runs no benchmark, or when any benchmark reports an error or is skipped
# (SkipWithError): a benchmark that breaks, or that would time nothing, shows
# in the run. Nothing is compared or timed against a bound here.
#   scripts/benchmark-smoke.sh BUILD [PROGRAM...]
# PROGRAM: a benchmark program's name (velto-benchmarks); by default every
# velto-*benchmarks program in BUILD/Benchmarks. Each program's results and
# log go to BUILD/benchmark-smoke/, its time and benchmark count to standard
# error.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/benchmark-smoke.sh BUILD [PROGRAM...]" >&2; exit 2; }
build="$1"
shift
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    while IFS= read -r path; do
        programs+=("$(basename "$path")")
    done < <(find "$build/Benchmarks" -maxdepth 1 -type f -name 'velto-*benchmarks' -perm -u+x | sort)
fi
[ ${#programs[@]} -gt 0 ] || { echo "benchmark-smoke: no benchmark programs in $build/Benchmarks" >&2; exit 1; }
out="$build/benchmark-smoke"
rm -rf "$out"
mkdir -p "$out"

failed=0
for program in "${programs[@]}"; do
    binary="$build/Benchmarks/$program"
    json="$out/$program.json"
    log="$out/$program.log"
    if [ ! -x "$binary" ]; then
        echo "benchmark-smoke: $binary is not built" >&2
        failed=1
        continue
    fi
    start=$SECONDS
    # The results go to a file of their own: the engine logs on standard
    # output, which would break a JSON report there.
    status=0
    "$binary" --benchmark_min_time=0.001 --benchmark_out="$json" --benchmark_out_format=json > "$log" 2>&1 || status=$?
    seconds=$((SECONDS - start))
    # The report's benchmarks: those with an error or a skip (on standard
    # error), and how many ran (on standard output).
    count=$(python3 - "$json" "$program" <<'EOF'
import json, sys
path, program = sys.argv[1], sys.argv[2]
try:
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
except (OSError, ValueError, KeyError) as error:
    print("benchmark-smoke: %s: no complete report (%s)" % (program, error), file=sys.stderr)
    print(0)
    sys.exit(1)
bad = [r for r in runs if r.get("error_occurred") or r.get("skipped")]
for r in bad:
    message = r.get("error_message") or r.get("skip_message") or "skipped"
    print("benchmark-smoke: %s: %s: %s" % (program, r.get("name"), message), file=sys.stderr)
if not runs:
    print("benchmark-smoke: %s: no benchmark ran" % program, file=sys.stderr)
print(len(runs))
sys.exit(1 if bad or not runs else 0)
EOF
    ) || failed=1
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "benchmark-smoke: $program exited with status $status (the end of its log above, all of it in $log)" >&2
        failed=1
    fi
    echo "benchmark-smoke: $program: $count benchmarks, $seconds s" >&2
done
[ "$failed" = 0 ] || { echo "benchmark-smoke: a benchmark program failed or a benchmark reported an error (above)" >&2; exit 1; }
echo "benchmark-smoke: ${#programs[@]} programs ran, no benchmark reported an error" >&2
