#!/usr/bin/env bash
# The frame paths' benchmarks and the modules' ratio benchmarks of two
# Release builds (tests and benchmarks on), before and after, in one run:
# each group of rows runs on the earlier build and then at once on the later
# one, on the same cores (taskset), --benchmark_repetitions=5, medians; the
# load average is read at each run's start. Printed (and written to
# OUTDIR/tables.md): two markdown tables, the frame paths (each engine
# benchmark divided by its baseline of the same run, before and after, the
# goal and whether the after side meets it, and the like-for-like baseline's
# ratio where the later build has one) and the modules' ratio counters (with
# the work each side counted). A benchmark missing on one side shows "—".
#   scripts/perf-tables.sh BEFORE_BUILD AFTER_BUILD OUTDIR [--profile] [--editor]
#                          [--no-benchmarks] [--tables-only] [--display N] [--repetitions N]
# BEFORE_BUILD, AFTER_BUILD: build folders (build/release) whose benchmark
#   programs, velto-player and BundleMaker are built
# --profile: perf record of each frame path's engine benchmark on the later
#   build; its top 5 symbols per path go to OUTDIR/profiles.md
# --editor: the frame editor's frame of both builds' players (Data made by
#   each build's own BundleMaker, 600x900@1, --api none and gles3, idle and
#   while a finger drags the left forearm), headless and, with --display, in
#   a window on an X server this script starts on that display number:
#   processor time a frame per thread kind and wall time a frame headless, to
#   OUTDIR/editor.md
# --no-benchmarks: skip the two tables (with --editor or --profile alone)
# --tables-only: print the two tables again from OUTDIR's results, running nothing
# Cores: PERF_CORES_JOBS (default 6-13) for the rows on jobs or on Mesa's
# threads, PERF_CORES_SINGLE (default 10-13) for single-thread rows. Never
# cores 0-1. PERF_MIN_TIME, when set, is each benchmark's --benchmark_min_time
# (a quick trial of the script; the tables' runs leave it unset).
set -euo pipefail
usage="usage: scripts/perf-tables.sh BEFORE_BUILD AFTER_BUILD OUTDIR [--profile] [--editor] [--no-benchmarks] [--tables-only] [--display N] [--repetitions N]"
[ $# -ge 3 ] || { echo "$usage" >&2; exit 2; }
before="$(cd "$1" && pwd)"
after="$(cd "$2" && pwd)"
mkdir -p "$3"
out="$(cd "$3" && pwd)"
shift 3
profile=0
editor=0
benchmarks=1
display=""
repetitions=5
while [ $# -gt 0 ]; do
    case "$1" in
        --profile) profile=1; shift ;;
        --editor) editor=1; shift ;;
        --no-benchmarks) benchmarks=0; shift ;;
        --tables-only) benchmarks=2; shift ;;
        --display) display="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
cores_jobs="${PERF_CORES_JOBS:-6-13}"
cores_single="${PERF_CORES_SINGLE:-10-13}"
export LIBGL_ALWAYS_SOFTWARE=1 MESA_SHADER_CACHE_DISABLE=true
runs="$out/runs.txt"

# group name, program, cores, filter
groups=(
    "p2-gl|velto-benchmarks|$cores_single|^BM_DynamicVBOChunks"
    "p2-canvas|velto-benchmarks|$cores_jobs|^BM_Canvas(PlainQuadLoop|PlainSortedQuadLoop/1|BuildBatches|BuildFourCanvases/1|PlainSortedFourCanvases/1)/"
    "p2-transform|velto-benchmarks|$cores_jobs|^BM_MeshRenderer_TransformUpdate"
    "p2-single|velto-benchmarks|$cores_single|^BM_(CameraWorldToScreenPoint|MaterialSetColor(WhileShared|SecondSet|FloorSheetMemcpy)|PersistentManager_(LoadFileOf10000Objects|CreateAndAwakeSameObjectsInCode)|ScriptComponent_Update1000_)"
    "p2-jobs|velto-benchmarks|$cores_jobs|^BM_(EmptyJobs_(ScheduleJobEach|TbbTaskGroupPeer|ScheduleJobForEach|TbbParallelFor(Grain1|StaticPartitioner)Peer)|ChainLink_(ScheduleJobDepends|TbbFlowGraphPeer|TbbFlowGraphPrebuiltRunOnly)|ParallelFor_(ScheduleJobForEach|TbbParallelForPeer|TbbSameRangesPeer))/"
    "p2-api|velto-api-benchmarks|$cores_single|^BM_(GetComponentFastPath|NativeQueryComponentByType|GenericGetComponentThroughTheSlot)\$"
    "p3-single|velto-benchmarks|$cores_single|^BM_(BlendTreeUnderLayerMixerBesideSampledSums|DirectorGraphEvaluationBesidePlainWalk|HumanRetargetBesidePlainLoop|ParticleNoise3D|ParticleOrbitalVelocity|ParticleQuad)"
    "p3-mixer|velto-audio-mixer-benchmarks|$cores_single|^BM_MixerFaderAndDuckVolumeBesidePlainGain"
    "p3-movie|velto-movie-benchmarks|$cores_single|^BM_UncompressedDecode"
    "p3-jobs|velto-benchmarks|$cores_jobs|^BM_(AnimatorsThroughThePhasesBesideCurvesWrittenInALoop|Step2DJobFormAgainstSerial)"
    "p3-gl|velto-benchmarks|$cores_jobs|^BM_InstancedCubesFrameBesideOneDrawPerCube"
    "p3-deferred|velto-deferred-benchmarks|$cores_jobs|^BM_ThirtyTwoPointLights"
)

loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# One group on one side: the JSON results, the log, and a line of runs.txt.
run_group() {
    local side="$1" build="$2" name="$3" program="$4" cores="$5" filter="$6"
    local binary="$build/Benchmarks/$program"
    local json="$out/$name-$side.json"
    if [ ! -x "$binary" ]; then
        echo "$name $side missing=$binary" >> "$runs"
        rm -f "$json"
        return 0
    fi
    local start load rc=0
    start="$(date -u +%H:%M:%S)"
    load="$(loadavg)"
    # The engine logs on standard output: the results go to a file of their own.
    # Each run starts in its own build folder, where the programs look for
    # what they run (velto-player, BundleMaker).
    (cd "$build" && taskset -c "$cores" "$binary" --benchmark_filter="$filter" \
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true ${PERF_MIN_TIME:+--benchmark_min_time=$PERF_MIN_TIME} \
        --benchmark_out="$json" --benchmark_out_format=json > "$out/$name-$side.log" 2>&1) || rc=$?
    echo "$name $side rc=$rc cores=$cores start=$start end=$(date -u +%H:%M:%S) load_start=$load load_end=$(loadavg)" >> "$runs"
}

if [ "$benchmarks" = 1 ]; then
    : > "$runs"
    echo "perf-tables: before $before" >> "$runs"
    echo "perf-tables: after $after" >> "$runs"
    for group in "${groups[@]}"; do
        IFS='|' read -r name program cores filter <<< "$group"
        echo "perf-tables: $name ($program, cores $cores, load $(loadavg))" >&2
        run_group before "$before" "$name" "$program" "$cores" "$filter"
        run_group after "$after" "$name" "$program" "$cores" "$filter"
    done
fi
if [ "$benchmarks" != 0 ]; then
    /usr/bin/python3 - "$out" <<'PYEOF' | tee "$out/tables.md"
import json, os, re, sys
out = sys.argv[1]

def load(group, side):
    path = os.path.join(out, f"{group}-{side}.json")
    results = {}
    if not os.path.exists(path):
        return results
    try:
        with open(path) as f:
            data = json.load(f)
    except ValueError:
        return results
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        key = re.sub(r"/(real_time|manual_time|iterations:\d+|repeats:\d+)", "", name)
        if b.get("error_occurred"):
            results[key] = {"error": b.get("error_message", "error")}
            continue
        wall = "/real_time" in name or "/manual_time" in name
        unit = scale[b.get("time_unit", "ns")]
        entry = {"time": (b["real_time"] if wall else b["cpu_time"]) * unit}
        for k, v in b.items():
            if isinstance(v, (int, float)) and k not in ("real_time", "cpu_time", "iterations", "repetitions",
                                                         "repetition_index", "threads", "family_index",
                                                         "per_family_instance_index"):
                entry[k] = v
        # A median row replaces the single run of a benchmark without repetitions.
        if key not in results or b.get("aggregate_name") == "median":
            results[key] = entry
    return results

cache = {}
def side(group, s):
    if (group, s) not in cache:
        cache[(group, s)] = load(group, s)
    return cache[(group, s)]

def find(group, s, names):
    res = side(group, s)
    for n in names:
        if n in res:
            return res[n]
    return None

def fmt(x):
    if x is None:
        return "—"
    if isinstance(x, str):
        return x
    if abs(x) >= 100:
        return f"{x:.0f}"
    if abs(x) >= 10:
        return f"{x:.1f}"
    return f"{x:.3f}"

def ratio(group, s, engine, baseline):
    e = find(group, s, engine)
    b = find(group, s, baseline)
    if e is None or b is None:
        return None, None, None
    if "error" in e or "error" in b:
        return "error: " + (e.get("error") or b.get("error")), None, None
    return e["time"] / b["time"], e["time"], b["time"]

def met(value, goal, strict):
    if not isinstance(value, float):
        return "—"
    return "yes" if (value < goal if strict else value <= goal) else "no"

def timestr(ns):
    if ns is None:
        return "—"
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.1f} µs"
    return f"{ns:.1f} ns"

def loads(group):
    found = {}
    path = os.path.join(out, "runs.txt")
    if os.path.exists(path):
        for line in open(path):
            m = re.match(r"(\S+) (before|after) rc=(\d+) cores=(\S+) .*load_start=(\S+)", line)
            if m and m.group(1) == group:
                found[m.group(2)] = (m.group(5), m.group(3), m.group(4))
    return found

# label, group, engine names, baseline names, goal, strict (ahead), like-for-like baseline names
perf2 = [
    # The benchmark's argument 0 is orphan mode, 1 append mode (its "append" counter says which ran).
    ("dynamic VBO, orphan mode", "p2-gl", ["BM_DynamicVBOChunks/0"], ["BM_DynamicVBOChunksRawBufferSubData"], 1.5, False,
     ["BM_DynamicVBOChunksRawMappedRing/0"]),
    ("dynamic VBO, append mode", "p2-gl", ["BM_DynamicVBOChunks/1"], ["BM_DynamicVBOChunksRawBufferSubData"], 1.5, False,
     ["BM_DynamicVBOChunksRawMappedRing/1"]),
    ("canvas build, 1 canvas", "p2-canvas", ["BM_CanvasBuildBatches/1"], ["BM_CanvasPlainQuadLoop"], 2.0, False,
     ["BM_CanvasPlainSortedQuadLoop/1"]),
    ("canvas build, 4 canvases", "p2-canvas", ["BM_CanvasBuildFourCanvases/1"], ["BM_CanvasPlainQuadLoop"], 2.5, False,
     ["BM_CanvasPlainSortedFourCanvases/1"]),
    ("canvas build, 1 canvas of 4 textures", "p2-canvas", ["BM_CanvasBuildBatches/4"], ["BM_CanvasPlainQuadLoop"], None, False, None),
    ("mesh-renderer transform update", "p2-transform", ["BM_MeshRenderer_TransformUpdate"],
     ["BM_MeshRenderer_TransformUpdate_DirectLoopBaseline"], 2.0, False, None),
    ("`WorldToScreenPoint` ×10k", "p2-single", ["BM_CameraWorldToScreenPoint"], ["BM_CameraWorldToScreenPointBaselineMatricesOnce"], 2.0,
     False, None),
    ("`WorldToScreenPoints` (array form)", "p2-single", ["BM_CameraWorldToScreenPoints"], ["BM_CameraWorldToScreenPointBaselineMatricesOnce"],
     2.0, False, None),
    ("`SetColor` while shared", "p2-single", ["BM_MaterialSetColorWhileShared"], ["BM_MaterialSetColorFloorSheetMemcpy"], 10.0, False, None),
    ("`SetColor` second set, unshared copy", "p2-single", ["BM_MaterialSetColorSecondSetOnUnsharedCopy"],
     ["BM_MaterialSetColorFloorSheetMemcpy"], 2.0, False, None),
    ("`SetColor` second set, copy of many properties", "p2-single", ["BM_MaterialSetColorSecondSetOnUnsharedCopyOfManyProperties"],
     ["BM_MaterialSetColorFloorSheetMemcpy"], 2.0, False, None),
    ("loading 10,000 objects", "p2-single", ["BM_PersistentManager_LoadFileOf10000Objects"],
     ["BM_PersistentManager_CreateAndAwakeSameObjectsInCode"], 1.5, False, None),
    ("empty job with its fence ÷ oneTBB `task_group`", "p2-jobs", ["BM_EmptyJobs_ScheduleJobEach"], ["BM_EmptyJobs_TbbTaskGroupPeer"], 1.0,
     False, None),
    ("chain link ÷ oneTBB flow graph", "p2-jobs", ["BM_ChainLink_ScheduleJobDepends"], ["BM_ChainLink_TbbFlowGraphPeer"], 1.0, False,
     ["BM_ChainLink_TbbFlowGraphPrebuiltRunOnly"]),
    ("10k-job for-each ÷ oneTBB grain 1", "p2-jobs", ["BM_EmptyJobs_ScheduleJobForEach"], ["BM_EmptyJobs_TbbParallelForGrain1Peer"], 1.0,
     True, ["BM_EmptyJobs_TbbParallelForStaticPartitionerPeer"]),
    ("parallel-for ÷ oneTBB", "p2-jobs", ["BM_ParallelFor_ScheduleJobForEach"], ["BM_ParallelFor_TbbParallelForPeer"], 1.0, True,
     ["BM_ParallelFor_TbbSameRangesPeer"]),
    ("1,000 `Update`s through the update manager", "p2-single", ["BM_ScriptComponent_Update1000_ThroughUpdateManager"],
     ["BM_ScriptComponent_Update1000_DirectVirtualCalls"], 10.0, False, None),
    ("`GetComponent` fast path", "p2-api", ["BM_GetComponentFastPath"], ["BM_NativeQueryComponentByType"], 4.0, False, None),
    ("generic `GetComponent`", "p2-api", ["BM_GenericGetComponentThroughTheSlot"], ["BM_NativeQueryComponentByType"], 4.0, False, None),
]

print("## Frame paths: engine ÷ baseline of the same run (medians of the repetitions; lower is better)\n")
print("| path | before | after | engine / baseline after | goal | met? | like-for-like after |")
print("|---|---|---|---|---|---|---|")
for label, group, engine, baseline, goal, strict, lfl in perf2:
    rb, _, _ = ratio(group, "before", engine, baseline)
    ra, ea, ba = ratio(group, "after", engine, baseline)
    goal_text = "—" if goal is None else (f"< {goal:g}× (ahead)" if strict else f"≤ {goal:g}×")
    times = f"{timestr(ea)} / {timestr(ba)}" if ea is not None else "—"
    lfl_text = "—"
    if lfl:
        rl, _, bl = ratio(group, "after", engine, lfl)
        if rl is not None:
            lfl_text = f"{fmt(rl)}× (÷ `{lfl[0]}`, {timestr(bl)})"
    show = lambda r: (fmt(r) + "×") if isinstance(r, float) else fmt(r)
    print(f"| {label} | {show(rb)} | {show(ra)} | {times} | {goal_text} | {met(ra, goal, strict) if goal else '—'} | {lfl_text} |")
print()
for group in sorted({row[1] for row in perf2}):
    l = loads(group)
    print(f"- `{group}`: " + ", ".join(f"{s} load {v[0]} (rc {v[1]}, cores {v[2]})" for s, v in sorted(l.items(), reverse=True)))
print()

# label, group, benchmark names, counter, goal, like-for-like counter, work counters
perf3 = [
    ("movie frame into a texture", "p3-movie", ["BM_UncompressedDecodeRatio"], "ratio", 1.5, None,
     ["decoder_frames", "baseline_frames", "decoder_bytes", "baseline_bytes"]),
    ("mixer ducking", "p3-mixer", ["BM_MixerFaderAndDuckVolumeBesidePlainGain"], "duck_ratio", 3.0, "fader_ratio",
     ["duck_samples", "fader_samples", "plain_samples"]),
    ("blend tree under a layer mixer", "p3-single", ["BM_BlendTreeUnderLayerMixerBesideSampledSums"], "ratio", 2.0, None, ["positions_matched"]),
    ("director graph", "p3-single", ["BM_DirectorGraphEvaluationBesidePlainWalk"], "ratio", 2.0, None,
     ["graph_nodes_visited", "plain_nodes_visited"]),
    ("humanoid retargeting", "p3-single", ["BM_HumanRetargetBesidePlainLoop"], "ratio", 2.0, "pose_ratio", ["rotations_matched"]),
    ("animators through their phases", "p3-jobs", ["BM_AnimatorsThroughThePhasesBesideCurvesWrittenInALoop"], "ratio", 1.1, None,
     ["bones_matched", "workers"]),
    ("deferred, 32 point lights ÷ forward", "p3-deferred", ["BM_ThirtyTwoPointLightsDeferredShading"], "ratio", 0.6, "cpu_ratio",
     ["pairs"]),
    ("instanced cubes ÷ one draw per cube", "p3-gl", ["BM_InstancedCubesFrameBesideOneDrawPerCube"], "ratio", 0.3, "cpu_ratio",
     ["instanced_cubes", "separate_cubes", "instanced_draws", "separate_draws", "pixels_per_cube"]),
    ("particle noise, separate axes", "p3-single", ["BM_ParticleNoise3DSeparateAxes"], "ratio", 0.25, None,
     ["kernel_particles", "scalar_particles"]),
    ("particle orbital velocity", "p3-single", ["BM_ParticleOrbitalVelocityTwoConstants"], "ratio", 0.25, None,
     ["kernel_particles", "scalar_particles"]),
    ("particle quad writer, 1,000 particles (a system's default maximum)", "p3-single", ["BM_ParticleQuadWriterBillboards/1000"],
     "ratio", 0.35, None, ["writer_particles", "scalar_particles", "difference"]),
    ("particle quad writer, 100,000 particles", "p3-single", ["BM_ParticleQuadWriterBillboards/100000", "BM_ParticleQuadWriterBillboards"],
     "ratio", 0.35, None, ["writer_particles", "scalar_particles", "difference"]),
    ("2D step on jobs, one pyramid (one island)", "p3-jobs", ["BM_Step2DJobFormAgainstSerial/scene:0", "BM_Step2DJobFormAgainstSerial"],
     "ratio", 0.4, None, ["jobBoxSteps", "serialBoxSteps", "batches", "coloured"]),
    ("2D step on jobs, 16 pyramids", "p3-jobs", ["BM_Step2DJobFormAgainstSerial/scene:1"], "ratio", 0.4, None,
     ["jobBoxSteps", "serialBoxSteps", "batches", "coloured"]),
]

def counter(entry, name):
    if entry is None:
        return None
    if "error" in entry:
        return "error: " + entry["error"]
    return entry.get(name)

def work(entry, names):
    if entry is None:
        return "—"
    if "error" in entry:
        return "error"
    parts = [f"{n} {entry[n]:,.0f}" if entry[n] == int(entry[n]) else f"{n} {entry[n]:.3g}" for n in names if n in entry]
    return ", ".join(parts) if parts else "none counted"

print("## Modules: the benchmarks' ratio counters (medians of the repetitions; lower is better)\n")
print("| row (counter) | before | after | goal | met? | like-for-like after | work counted, before | work counted, after |")
print("|---|---|---|---|---|---|---|---|")
for label, group, names, name, goal, lfl, counts in perf3:
    eb = find(group, "before", names)
    ea = find(group, "after", names)
    vb = counter(eb, name)
    va = counter(ea, name)
    lfl_text = f"{fmt(counter(ea, lfl))} (`{lfl}`)" if lfl and counter(ea, lfl) is not None else "—"
    m = met(float(va), goal, False) if isinstance(va, (int, float)) else "—"
    print(f"| {label} (`{name}`) | {fmt(vb)} | {fmt(va)} | ≤ {goal:g} | {m} | {lfl_text} | {work(eb, counts)} | {work(ea, counts)} |")
print()
for group in sorted({row[1] for row in perf3}):
    l = loads(group)
    print(f"- `{group}`: " + ", ".join(f"{s} load {v[0]} (rc {v[1]}, cores {v[2]})" for s, v in sorted(l.items(), reverse=True)))
PYEOF
fi

if [ "$profile" = 1 ]; then
    # path, program, benchmark (the engine's side only), cores
    paths=(
        "vbo-orphan|velto-benchmarks|^BM_DynamicVBOChunks/0\$|$cores_single"
        "vbo-append|velto-benchmarks|^BM_DynamicVBOChunks/1\$|$cores_single"
        "canvas-1|velto-benchmarks|^BM_CanvasBuildBatches/1/|$cores_jobs"
        "canvas-4|velto-benchmarks|^BM_CanvasBuildFourCanvases/1/|$cores_jobs"
        "transform-update|velto-benchmarks|^BM_MeshRenderer_TransformUpdate/|$cores_jobs"
        "world-to-screen|velto-benchmarks|^BM_CameraWorldToScreenPoint\$|$cores_single"
        "material-shared|velto-benchmarks|^BM_MaterialSetColorWhileShared\$|$cores_single"
        "material-second|velto-benchmarks|^BM_MaterialSetColorSecondSetOnUnsharedCopy\$|$cores_single"
        "loading|velto-benchmarks|^BM_PersistentManager_LoadFileOf10000Objects\$|$cores_single"
        "empty-job|velto-benchmarks|^BM_EmptyJobs_ScheduleJobEach/|$cores_jobs"
        "chain-link|velto-benchmarks|^BM_ChainLink_ScheduleJobDepends/|$cores_jobs"
        "for-each|velto-benchmarks|^BM_EmptyJobs_ScheduleJobForEach/|$cores_jobs"
        "parallel-for|velto-benchmarks|^BM_ParallelFor_ScheduleJobForEach/|$cores_jobs"
        "update-walk|velto-benchmarks|^BM_ScriptComponent_Update1000_ThroughUpdateManager\$|$cores_single"
        "get-component|velto-api-benchmarks|^BM_GetComponentFastPath\$|$cores_single"
    )
    report="$out/profiles.md"
    echo "## Profiles of the frame paths, after ($after; perf record, the engine's benchmark alone, 2 s; top 5 symbols with their libraries, self time)" > "$report"
    for path in "${paths[@]}"; do
        IFS='|' read -r name program filter cores <<< "$path"
        data="$out/perf-$name.data"
        load="$(loadavg)"
        (cd "$after" && perf record -q -F 1999 -o "$data" -- taskset -c "$cores" "$after/Benchmarks/$program" \
            --benchmark_filter="$filter" --benchmark_min_time=2 > "$out/perf-$name.log" 2>&1) || true
        # The whole report stays beside the data; the table takes its first five lines.
        perf report -i "$data" --no-children --sort dso,symbol --stdio -q > "$out/perf-$name.txt" 2> /dev/null || true
        {
            echo
            echo "### $name (\`$filter\`, cores $cores, load $load)"
            echo '```'
            grep '%' "$out/perf-$name.txt" | sed -E 's/ +- +- *$//; s/ +$//' | awk 'NR <= 5'
            echo '```'
        } >> "$report"
    done
    cat "$report"
fi

if [ "$editor" = 1 ]; then
    xvfb=""
    if [ -n "$display" ]; then
        Xvfb ":$display" -screen 0 1280x1000x24 -noreset > "$out/xvfb.log" 2>&1 &
        xvfb=$!
        trap '[ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null || true' EXIT
        sleep 2
        kill -0 "$xvfb" 2> /dev/null || { echo "perf-tables: Xvfb :$display did not start (see $out/xvfb.log)" >&2; exit 1; }
    fi
    /usr/bin/python3 - "$before" "$after" "$out" "$display" "${PERF_CORES_PLAYER:-2-14}" <<'PYEOF' | tee "$out/editor.md"
import os, subprocess, sys, time
from PIL import Image

before, after, out, display, cores = sys.argv[1:6]
work = os.path.join(out, "editor")
os.makedirs(work, exist_ok=True)
ticks = os.sysconf("SC_CLK_TCK")
# The two runs of each case: the frames between them are the ones measured,
# the editor up and the finger moving. Headless (30 frames a second of the
# virtual clock) 16 s to 66 s, so that the start's spread is small beside
# them; in a window 300 frames of the real clock.
runs_of = {"headless": (480, 1980), "window": (480, 780)}
env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", MESA_SHADER_CACHE_DISABLE="true")

def player(build):
    return os.path.join(build, "Shell", "velto-player")

def run_usage(argv, display_env=None):
    """Runs the player: its wall time, its rusage (wait4) and its threads' processor seconds, polled."""
    e = dict(env)
    e.pop("DISPLAY", None)
    if display_env:
        e["DISPLAY"] = display_env
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        err = os.open(os.path.join(work, "last-run.log"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(err, 2)
        try:
            os.execvpe("taskset", ["taskset", "-c", cores] + argv, e)
        finally:
            os._exit(127)
    threads = {}
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done == pid:
            break
        try:
            for tid in os.listdir(f"/proc/{pid}/task"):
                try:
                    with open(f"/proc/{pid}/task/{tid}/stat") as f:
                        stat = f.read()
                    with open(f"/proc/{pid}/task/{tid}/comm") as f:
                        comm = f.read().strip()
                except OSError:
                    continue
                fields = stat[stat.rindex(")") + 2:].split()
                threads[int(tid)] = (comm, (int(fields[11]) + int(fields[12])) / ticks)
        except OSError:
            pass
        time.sleep(0.02)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "threads": threads, "pid": pid, "rc": code}

def kinds(result):
    totals = {"main": 0.0, "graphics worker": 0.0, "job workers": 0.0, "llvmpipe": 0.0, "other": 0.0}
    for tid, (comm, seconds) in result["threads"].items():
        if tid == result["pid"]:
            kind = "main"
        elif comm.startswith("VeltoGf") or "Gfx" in comm:
            kind = "graphics worker"
        elif comm.startswith("Job.Worker"):
            kind = "job workers"
        elif comm.startswith("llvmpipe"):
            kind = "llvmpipe"
        else:
            kind = "other"
        totals[kind] += seconds
    return totals

def make_data(side, build):
    data = os.path.join(work, f"Data-{side}")
    subprocess.run([os.path.join(build, "Tools", "BundleMaker", "BundleMaker"), "--out", data, "--force"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return data

def base_args(build, data, side, api, frames, feed, headless):
    args = [player(build), "--data", data, "--api", api, "--screen", "600x900@1", "--frames", str(frames), "--events", feed,
            "--home", os.path.join(work, f"home-{side}")]
    if headless:
        args.append("--headless")
    return args

def menu_point(side, build, data):
    """The frame editor's button: the fifth of the menu's row where there is a row, else the menu's one button."""
    shots = os.path.join(work, f"menu-{side}")
    os.makedirs(shots, exist_ok=True)
    subprocess.run([player(build), "--data", data, "--api", "gles3", "--screen", "600x900@1", "--frames", "241", "--headless",
                    "--screenshot-every", "240", "--out", shots, "--home", os.path.join(work, f"home-{side}")], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    image = Image.open(os.path.join(shots, "frame_000240.png")).convert("RGB")
    background = image.getpixel((810, 40))
    button = image.getpixel((810, 270))
    if sum(abs(a - b) for a, b in zip(background, button)) > 60:
        return (810, 270), "the fifth button of the menu's row"
    return (450, 342), "the menu's one button"

def feeds(side, point):
    x, y = point
    tap = f"4.0 touch began id=1 x={x} y={y}\n4.1 touch ended id=1 x={x} y={y}\n"
    idle = os.path.join(work, f"idle-{side}.txt")
    with open(idle, "w") as f:
        f.write(tap)
    # The finger takes the left forearm at 6 s and moves it to and fro (a
    # round trip in 2 s) until 90 s.
    lines = [tap, "6.0 touch began id=3 x=300 y=166\n"]
    t = 6.05
    step = 0
    while t < 90.0:
        phase = (step % 40) / 20.0
        k = phase if phase <= 1.0 else 2.0 - phase
        lines.append(f"{t:.2f} touch moved id=3 x={300 + 67 * k:.0f} y={166 + 86 * k:.0f}\n")
        t += 0.05
        step += 1
    lines.append("90.0 touch ended id=3 x=300 y=166\n")
    drag = os.path.join(work, f"drag-{side}.txt")
    with open(drag, "w") as f:
        f.writelines(lines)
    return {"idle": idle, "drag": drag}

def changed_pixels(side, build, data, feed):
    """Pixels the drag changes: frame 170 (the editor up, before the finger) against frame 210 (the finger at its far end)."""
    shots = os.path.join(work, f"drag-shots-{side}")
    os.makedirs(shots, exist_ok=True)
    subprocess.run(base_args(build, data, side, "gles3", 211, feed, True) + ["--screenshot-every", "10", "--out", shots],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    a = Image.open(os.path.join(shots, "frame_000170.png")).convert("RGB")
    b = Image.open(os.path.join(shots, "frame_000210.png")).convert("RGB")
    return sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q)

def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

sides = [("before", before), ("after", after)]
setup = {}
for side, build in sides:
    data = make_data(side, build)
    point, what = menu_point(side, build, data)
    fs = feeds(side, point)
    setup[side] = (data, fs)
    print(f"- {side}: {build}; the editor opened through {what} at {point}; "
          f"the drag changes {changed_pixels(side, build, data, fs['drag'])} pixels of the 900x600 frame (frame 170 against 210)")
print()

modes = [("headless", None)]
if display:
    modes.append(("window", f":{display}"))
rows = []
raw = []
for mode, display_env in modes:
    for api in ("none", "gles3"):
        for case in ("idle", "drag"):
            for side, build in sides:
                data, fs = setup[side]
                load = loadavg()
                results = []
                short_run, long_run = runs_of[mode]
                for frames in (short_run, long_run):
                    r = run_usage(base_args(build, data, side, api, frames, fs[case], mode == "headless"), display_env)
                    results.append(r)
                a, b = results
                n = long_run - short_run
                ka, kb = kinds(a), kinds(b)
                per = {k: 1000.0 * (kb[k] - ka[k]) / n for k in ka}
                cpu = 1000.0 * (b["cpu"] - a["cpu"]) / n
                wall = 1000.0 * (b["wall"] - a["wall"]) / n
                rows.append((mode, api, case, side, cpu, per, wall, load, a["rc"], b["rc"], n))
                raw.append(f"{mode} {api} {case} {side} load={load} rc={a['rc']},{b['rc']} "
                           f"wall={a['wall']:.2f},{b['wall']:.2f}s cpu={a['cpu']:.2f},{b['cpu']:.2f}s "
                           + " ".join(f"{k.replace(' ', '_')}={ka[k]:.2f},{kb[k]:.2f}" for k in ka)
                           + " threads=" + ",".join(sorted({c for c, _ in b["threads"].values()})))

print("## The frame editor's frame, 600x900@1 (ms a frame: the difference of two runs of different frame counts)\n")
print("| run | side | processor a frame | main | graphics worker | job workers | llvmpipe | other | wall a frame | load | exit |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for mode, api, case, side, cpu, per, wall, load, rca, rcb, n in rows:
    wall_text = f"{wall:.2f}" if mode == "headless" else f"({wall:.2f})"
    print(f"| {mode}, `--api {api}`, {case} | {side} | **{cpu:.2f}** | {per['main']:.2f} | {per['graphics worker']:.2f} | "
          f"{per['job workers']:.2f} | {per['llvmpipe']:.2f} | {per['other']:.2f} | {wall_text} | {load.split()[0]} | {rca},{rcb} |")
print()
print("Processor time: the process's rusage (wait4); by thread kind: /proc/PID/task/*/stat polled every 20 ms (10 ms ticks).")
print("Frames: " + "; ".join(f"{m} {a} to {b}" for m, (a, b) in runs_of.items()) + ". Wall time in a window (in brackets) follows the display's real clock.")
print()
print("```")
for line in raw:
    print(line)
print("```")
PYEOF
fi
