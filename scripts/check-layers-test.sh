#!/usr/bin/env bash
# Runs check-layers.sh over small trees made here: a downward include and
# includes within one unit of folders pass; an upward include, an include
# between two units of one layer and a folder without a layer each fail,
# naming the offending line.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/scripts" "$tree/Core/Low/Tests" "$tree/Core/High" "$tree/Core/Side"
cat > "$tree/scripts/layers.txt" <<'TABLE'
# layer folder
10 Core/Low
20 Core/High
20 Core/Side
TABLE
printf '#pragma once\n#include <vector>\n' > "$tree/Core/Low/Low.h"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Low/Low.cpp"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Low/Tests/LowTests.cpp"
printf '#pragma once\n#include "Core/Low/Low.h"\n' > "$tree/Core/High/High.h"

expect_pass() {
    "$check" "$tree" > "$tree/out" 2>&1 || { cat "$tree/out"; echo "FAIL: $1 should pass"; exit 1; }
}
expect_fail() {
    if "$check" "$tree" > "$tree/out" 2>&1; then
        echo "FAIL: $1 should fail"
        exit 1
    fi
    grep -q -- "$2" "$tree/out" || { cat "$tree/out"; echo "FAIL: $1 should report: $2"; exit 1; }
}

expect_pass "includes of lower layers"

printf '#include "Core/Low/Low.h"\n  #  include "Core/High/High.h"\n' > "$tree/Core/Low/Tests/LowTests.cpp"
expect_fail "an upward include" "Core/Low/Tests/LowTests.cpp:2: includes Core/High/High.h (layer 20"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Low/Tests/LowTests.cpp"

printf '#include "Core/High/High.h"\n' > "$tree/Core/Side/Side.cpp"
expect_fail "an include between folders of one layer" "Core/Side/Side.cpp:1: includes Core/High/High.h"
rm "$tree/Core/Side/Side.cpp"

mkdir -p "$tree/Core/New"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/New/New.cpp"
expect_fail "a folder without a layer" "Core/New (Core/New/New.cpp, ...): the folder has no layer"
rm -r "$tree/Core/New"

printf '#include "Core/Gone/Gone.h"\n' > "$tree/Core/High/High.cpp"
expect_fail "an include of a folder without a layer" "Core/High/High.cpp:1: includes Core/Gone/Gone.h, whose folder has no layer"
rm "$tree/Core/High/High.cpp"

printf '60 Core/Pair Core/Mate\n' >> "$tree/scripts/layers.txt"
mkdir -p "$tree/Core/Pair" "$tree/Core/Mate"
printf '#pragma once\n#include "Core/Mate/Mate.h"\n' > "$tree/Core/Pair/Pair.h"
printf '#pragma once\n#include "Core/High/High.h"\n' > "$tree/Core/Mate/Mate.h"
printf '#include "Core/Pair/Pair.h"\n' > "$tree/Core/Mate/Mate.cpp"
expect_pass "folders of one unit including each other"

expect_pass "the tree restored"
echo "check-layers: all cases behave"
