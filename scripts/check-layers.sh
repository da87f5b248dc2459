#!/usr/bin/env bash
# Checks the include direction against the module graph that the configure
# writes from the module descriptors (the velto_module_group calls and their
# kin, cmake/Velto.cmake): a source may include headers of its own unit and of
# the units its unit depends on, directly or through others; the tests, fuzz
# targets and programs above a module may also include its tests' helpers.
# Fails, naming the line, on an include outside those edges, on a cycle of
# dependencies, and on a source or an included header in a folder that no
# descriptor names.
#
# The folders also stand in layers (layers below, from the bottom, a layer's
# folders joined by commas; a file is in the layer of its deepest listed
# folder or is itself listed): the platform's kits that the engine calls
# (under Host: the crash capture, the GI kit, the share kit and the Metal
# stand-in, which include no engine header, and the iOS frameworks'
# stand-in, which the engine's preferences, system facts, notifications,
# Game Center and analytics call and whose application calls the shell only
# through the delegates it declares) with the files of plain standard C++ that every
# layer shares: the seam template (the way a lower layer calls an upper
# one), the fuzz targets' seed writer, the sanitizer switch, the monotonic
# and wall-clock time, the idle hint (which the host's run loop sets and the
# engine's polling threads read) and the UTF-8 and UTF-16 conversions; the
# engine core (Runtime) with the host's parts written on the core's
# containers, strings, log, maths and threads (the managed runtime, the
# audio kit, whose mixer, stream and opener threads are engine threads, the
# physics kit, whose interface is in the core's vectors and rotations, and
# the video recorder, which finishes its movies with the core's atomic file
# writer, as the iOS stand-in's file keeping and preferences do, while its
# operation queue runs on the core's threads: those four files, the
# preferences' test included, stand in the core's layer, the rest of the
# stand-in at the bottom); its modules (Modules), the player's start-up,
# which reaches into every module (Runtime/Misc/Startup), and the engine's
# platform layer (PlatformDependent). A file, tests included, never includes a header of a
# layer above its own, even where its descriptor depends on that module: a
# lower layer that needs an upper one's service declares an interface the
# upper fills, or the file moves to the layer it belongs to. The upward
# includes still kept are listed below (kept: "file included" pairs, with
# the reason); a pair that no longer occurs fails too, so the list only
# shrinks.
#
# A file under Host in no layer fails as well.
#
# Then the modules tables of the READMEs of folders that hold many modules
# (Runtime/Graphics, Runtime/Camera) are compared with the same graph
# (scripts/module-tables.py): a stale table fails.
#
# Usage: check-layers.sh [root [graph]]
#   root   the checkout (default: this one)
#   graph  the module graph (default: <root>/build/check/module-graph.txt,
#          brought up to date by a build of its no-op target first)
set -euo pipefail
layers="Host/CrashCapture,Host/GIKit,Host/Share,Host/Metal,Host/iOS,Runtime/Utilities/Seam.h,Runtime/Utilities/Fuzz/FuzzSupport.h,Runtime/Utilities/Sanitizers.h,Runtime/Threads/Time.h,Runtime/Threads/Time.cpp,Runtime/Threads/IdleHint.h,Runtime/Threads/IdleHint.cpp,Runtime/Utilities/UTFConversion.h,Runtime/Utilities/UTFConversion.cpp Runtime,Host/ManagedRuntime,Host/AudioKit,Host/PhysicsKit,Host/Recorder,Host/iOS/HostFiles.cpp,Host/iOS/UserDefaults.cpp,Host/iOS/Tests/UserDefaultsTests.cpp,Host/iOS/OperationQueue.cpp Modules Runtime/Misc/Startup PlatformDependent"
# No upward include is kept today; the list stays for a pair a change may
# have to keep for a while, each with its reason.
# (CHECK_LAYERS_KEPT replaces the list, for the check's own test trees.)
kept="${CHECK_LAYERS_KEPT-}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "${1:-$here/..}" && pwd)"
graph="${2:-}"
cd "$root"
if [ -z "$graph" ]; then
    build=build/check
    [ -f "$build/build.ninja" ] || {
        echo "check-layers.sh: $build is not configured; configure it first (./test.sh does) or name a module graph" >&2
        exit 2
    }
    # Re-runs the configure when a descriptor changed since.
    cmake --build "$build" --target velto-module-graph >/dev/null
    graph="$build/module-graph.txt"
fi
[ -f "$graph" ] || { echo "check-layers.sh: no module graph at $graph" >&2; exit 2; }
status=0

find . \( -path ./build -o -path ./.git -o -path ./out \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cpp' \) -print |
    sed 's|^\./||' | LC_ALL=C sort |
    awk -v graph="$graph" -v layers="$layers" -v kept="$kept" '
        function owner(path,    folder, best) {
            best = ""
            for (folder in unitOf)
                if (index(path, folder "/") == 1 && length(folder) > length(best))
                    best = folder
            return best
        }
        # The line of the descriptor of unit u that names unit d (else the
        # descriptor call itself, else line 1).
        function descriptorLine(u, d,    file, text, number, start, found) {
            file = descriptorOf[u]
            start = 0
            found = 0
            number = 0
            while ((getline text < file) > 0) {
                ++number
                if (!start && text ~ ("\\(" u "([ \t)]|$)"))
                    start = number
                else if (start && !found && text ~ ("(^|[ \t])" d "([ \t)]|$)"))
                    found = number
            }
            close(file)
            return found ? found : (start ? start : 1)
        }
        # Depth-first walk that fills reach[u, v] and reports each cycle once.
        function walk(u,    i, count, list, d, v) {
            state[u] = 1
            stack[++depth] = u
            count = split(depends[u], list, " ")
            for (i = 1; i <= count; ++i) {
                d = list[i]
                if (!(d in kind))
                    continue
                if (state[d] == 1) {
                    path = ""
                    for (v = depth; v >= 1 && stack[v] != d; --v)
                        ;
                    for (; v <= depth; ++v)
                        path = path stack[v] " -> "
                    path = path d
                    printf "%s:%d: %s depends on %s, which depends back on it (%s): module dependencies form no cycle\n",
                        descriptorOf[u], descriptorLine(u, d), u, d, path
                    bad = 1
                    continue
                }
                if (state[d] == 0)
                    walk(d)
                reach[u, d] = 1
                for (v in kind)
                    if ((d, v) in reach)
                        reach[u, v] = 1
            }
            --depth
            state[u] = 2
        }
        # The layer of a path (0 outside every listed folder).
        function layerOf(path,    folder, best, level) {
            best = ""
            level = 0
            for (folder in layerOfFolder)
                if ((path == folder || index(path, folder "/") == 1) && length(folder) > length(best)) {
                    best = folder
                    level = layerOfFolder[folder]
                }
            return level
        }
        function allowed(from, to) {
            if (from == to || (from, to) in reach)
                return 1
            # Tests, fuzz targets, programs and test helper libraries above a
            # module may use the helpers of its tests and fuzz targets.
            return kind[from] != "library" && (kind[to] == "tests" || kind[to] == "fuzz") &&
                (testsOf[to] == from || (from, testsOf[to]) in reach)
        }
        BEGIN {
            keptCount = split(kept, keptWord, " ")
            for (i = 1; i + 1 <= keptCount; i += 2)
                keptPair[keptWord[i], keptWord[i + 1]] = 1
            levels = split(layers, level, " ")
            for (i = 1; i <= levels; ++i) {
                folders = split(level[i], levelFolder, ",")
                for (j = 1; j <= folders; ++j) {
                    layerOfFolder[levelFolder[j]] = i
                    layerFolders[i] = layerFolders[i] (j > 1 ? ", " : "") levelFolder[j]
                }
            }
            while ((getline line < graph) > 0) {
                count = split(line, field, /[ \t]+/)
                if (field[1] == "unit") {
                    order[++units] = field[2]
                    kind[field[2]] = field[3]
                    testsOf[field[2]] = field[4]
                    descriptorOf[field[2]] = field[5]
                } else if (field[1] == "folder") {
                    unitOf[field[2]] = field[3]
                    split(field[2], part, "/")
                    top[part[1]] = 1
                } else if (field[1] == "depends") {
                    for (i = 3; i <= count; ++i)
                        depends[field[2]] = depends[field[2]] " " field[i]
                }
            }
            close(graph)
            if (length(unitOf) == 0) {
                printf "%s: no module folders listed\n", graph
                bad = 1
                exit
            }
            # In the order of the descriptors, so a cycle is reported alike
            # every run.
            for (u in kind)
                state[u] = 0
            for (i = 1; i <= units; ++i)
                if (state[order[i]] == 0)
                    walk(order[i])
        }
        {
            file = $0
            from = owner(file)
            if (from == "") {
                folder = file
                sub(/\/[^\/]*$/, "", folder)
                sub(/\/Tests$/, "", folder)
                if (!(folder in unplaced))
                    unplaced[folder] = file
                next
            }
            fromUnit = unitOf[from]
            fromLayer = layerOf(file)
            # Every part of the host stands in a layer, so that its includes
            # are held too.
            if (!fromLayer && index(file, "Host/") == 1) {
                split(file, part, "/")
                if (!(("Host/" part[2]) in layerless))
                    layerless["Host/" part[2]] = file
            }
            number = 0
            while ((getline text < file) > 0) {
                ++number
                if (!match(text, /^[ \t]*#[ \t]*include[ \t]*["<][^">]+[">]/))
                    continue
                included = substr(text, RSTART, RLENGTH)
                sub(/^[^"<]*["<]/, "", included)
                sub(/[">]$/, "", included)
                split(included, part, "/")
                if (!(part[1] in top))
                    continue
                to = owner(included)
                toLayer = layerOf(included)
                if (fromLayer && toLayer > fromLayer && ((file, included) in keptPair))
                    keptSeen[file, included] = 1
                else if (fromLayer && toLayer > fromLayer) {
                    printf "%s:%d: includes %s of the layer %s from the layer %s below it: include downward only (an interface of the lower layer that the upper fills, or the file moves up)\n",
                        file, number, included, layerFolders[toLayer], layerFolders[fromLayer]
                    bad = 1
                } else if (to == "") {
                    printf "%s:%d: includes %s, whose folder belongs to no module descriptor\n", file, number, included
                    bad = 1
                } else if (!allowed(fromUnit, unitOf[to])) {
                    printf "%s:%d: includes %s (%s) from %s, which does not depend on it: add the dependency to %s or include downward only\n",
                        file, number, included, unitOf[to], fromUnit, descriptorOf[fromUnit]
                    bad = 1
                }
            }
            close(file)
        }
        END {
            for (pair in keptPair)
                if (!(pair in keptSeen)) {
                    split(pair, keptPart, SUBSEP)
                    printf "check-layers.sh: the kept upward include of %s by %s no longer occurs: take it off the list\n", keptPart[2], keptPart[1]
                    bad = 1
                }
            for (folder in layerless) {
                printf "%s (%s, ...): the folder stands in no layer; list it in the layers of scripts/check-layers.sh (below the core when it includes nothing of the engine, in the core'"'"'s layer when it is written on the core)\n", folder, layerless[folder]
                bad = 1
            }
            for (folder in unplaced) {
                printf "%s (%s, ...): the folder belongs to no module descriptor; see Runtime/README.md to add one\n", folder, unplaced[folder]
                bad = 1
            }
            exit bad
        }
    ' || status=1
# The READMEs' modules tables (of the folders that hold many modules) against
# the same graph.
python3 "$here/module-tables.py" "$root" "$graph" || status=1
exit "$status"
