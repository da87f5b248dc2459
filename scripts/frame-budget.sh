#!/usr/bin/env bash
# Measures the frame editor's frame against the frame it had when the posing
# screens' look was asked for (commit 314b72a4: no ground, no shadows, one
# sample a pixel), on Mesa's software driver at 900 x 600: that commit's own
# player on the Data folder its own data maker makes (the default folder, its
# menu tapped into the frame editor at once), beside this tree's posing frame
# and its plain frame (the editor without its look), in alternating rounds.
# Each side's frame is (150 frames - 30 frames) / 120 of one run each;
# reported: processor time a frame (every thread), wall time a frame, the
# medians over the rounds and the posing frame's ratios, with the load average.
#   scripts/frame-budget.sh [--rounds N] [--base-tree DIR] [--no-build]
# --base-tree: the earlier commit's worktree (made with git worktree add when
#   missing; default: this worktree's path with "-base" appended)
# --no-build: use the players already built (build/release of both trees)
# JOBS (default 6) is the build's parallelism.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base_commit=314b72a4
base_tree="$root-base"
rounds=5
build=1
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --base-tree) base_tree="$2"; shift 2 ;;
        --no-build) build=0; shift ;;
        *) echo "usage: scripts/frame-budget.sh [--rounds N] [--base-tree DIR] [--no-build]" >&2; exit 2 ;;
    esac
done
jobs="${JOBS:-6}"

if [ ! -d "$base_tree" ]; then
    git -C "$root" worktree add --detach "$base_tree" "$base_commit"
fi
[ "$(git -C "$base_tree" rev-parse HEAD)" = "$(git -C "$root" rev-parse "$base_commit^{commit}")" ] ||
    { echo "frame-budget: $base_tree is not at $base_commit" >&2; exit 1; }

if [ "$build" = 1 ]; then
    cmake -S "$base_tree" -B "$base_tree/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_TESTS=OFF \
        -DVELTO_BUILD_BENCHMARKS=OFF > /dev/null
    cmake --build "$base_tree/build/release" --parallel "$jobs" --target velto-player BundleMaker > /dev/null
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_BUILD_BENCHMARKS=ON > /dev/null
    cmake --build "$root/build/release" --parallel "$jobs" --target velto-posing-frame-benchmarks > /dev/null
fi

work="$base_tree/build/release/frame-budget"
mkdir -p "$work"
"$base_tree/build/release/Tools/BundleMaker/BundleMaker" --out "$work/Data" --force > /dev/null 2>&1
# The earlier menu: one button, the frame editor's, at the middle of the
# 900 x 600 view, 0.4 units below the middle at 5 units with a 60-degree
# view (450, 342). The device stands upright and turns to landscape; the
# editor is up by the 20th frame.
cat > "$work/tap.events" <<'EOF'
0 screen 600x900@1
0.1 touch began id=1 x=450 y=342
0.15 touch ended id=1 x=450 y=342
EOF

echo "frame-budget: load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
VELTO_FILING_TIME_PLAYER="$base_tree/build/release/Shell/velto-player" VELTO_FILING_TIME_DATA="$work/Data" \
    VELTO_FILING_TIME_EVENTS="$work/tap.events" VELTO_FILING_TIME_ROUNDS="$rounds" \
    "$root/build/release/Benchmarks/velto-posing-frame-benchmarks" --benchmark_filter=FilingTime
echo "frame-budget: load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
