#!/usr/bin/env bash
# Adds a module (a library, its test and its fuzz target) to a scratch copy of
# the checkout, touching no file outside the module's folder, then configures
# the copy, checks its includes, builds the module's test and runs it; an
# include of a module the new one does not depend on then fails the include
# check, naming the line.
#
# Usage: add-module-test.sh <checkout> [cmake -D options of the build]
# (the build's own options, so that the shared compiler cache serves the copy).
set -euo pipefail
repo="$(cd "$1" && pwd)"
shift
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The checkout's files as they stand (the build folders left out).
(cd "$repo" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$scratch"
git -C "$scratch" init -q
printf 'build/\n' > "$scratch/.git/info/exclude"
git -C "$scratch" add -A
git -C "$scratch" -c user.name=t -c user.email=t@t commit -q -m before

module="$scratch/Modules/ProbeModule"
mkdir -p "$module/Tests" "$module/Fuzz"
cat > "$module/CMakeLists.txt" <<'EOF'
# A probe module made by scripts/add-module-test.sh.
velto_module_group(VeltoProbeModule
    FOLDERS
        Modules/ProbeModule
    DEPENDS VeltoCore)
add_subdirectory(Fuzz)
EOF
printf '#pragma once\n#include <cstddef>\n\nsize_t ProbeCount(const char* text, size_t size);\n' > "$module/Probe.h"
printf '#include "Modules/ProbeModule/Probe.h"\n\n#include "Runtime/Utilities/Word.h"\n\nsize_t ProbeCount(const char* text, size_t size)\n{\n    size_t count = 0;\n    for (size_t i = 0; i < size; ++i)\n        count += text[i] == '"'"'p'"'"';\n    return count;\n}\n' > "$module/Probe.cpp"
printf '#include <gtest/gtest.h>\n\n#include "Modules/ProbeModule/Probe.h"\n\nTEST(ProbeModuleTest, CountsItsLetter)\n{\n    EXPECT_EQ(ProbeCount("pop", 3), 2u);\n}\n' > "$module/Tests/ProbeTests.cpp"
cat > "$module/Fuzz/CMakeLists.txt" <<'EOF'
velto_fuzz_target(ProbeModuleFuzzer SOURCES ProbeModuleFuzzer.cpp LINK VeltoProbeModule MALLOC_LIMIT_MB 64)
EOF
printf '#include <cstddef>\n#include <cstdint>\n\n#include "Modules/ProbeModule/Probe.h"\n\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)\n{\n    ProbeCount(reinterpret_cast<const char*>(data), size);\n    return 0;\n}\n' > "$module/Fuzz/ProbeModuleFuzzer.cpp"

changed="$(git -C "$scratch" status --porcelain --untracked-files=all | grep -v ' Modules/ProbeModule/' || true)"
[ -z "$changed" ] || { echo "FAIL: adding the module changed files outside its folder:"; echo "$changed"; exit 1; }

build="$scratch/build/check"
cmake -S "$scratch" -B "$build" -G Ninja -DVELTO_CTEST_PER_TEST=OFF "$@" > "$scratch/configure.log" 2>&1 ||
    { tail -20 "$scratch/configure.log"; echo "FAIL: the copy with the new module does not configure"; exit 1; }
grep -q '^unit VeltoProbeModule library - Modules/ProbeModule/CMakeLists.txt$' "$build/module-graph.txt" ||
    { echo "FAIL: the module graph has no VeltoProbeModule"; exit 1; }
grep -q '^unit fuzz:Modules/ProbeModule/Fuzz fuzz VeltoProbeModule ' "$build/module-graph.txt" ||
    { echo "FAIL: the module graph has no ProbeModule fuzz folder"; exit 1; }
bash "$scratch/scripts/check-layers.sh" "$scratch" "$build/module-graph.txt" ||
    { echo "FAIL: the include check refuses the new module"; exit 1; }
cmake --build "$build" --target VeltoProbeModuleTests > "$scratch/build.log" 2>&1 ||
    { tail -30 "$scratch/build.log"; echo "FAIL: the new module's test does not build"; exit 1; }
"$build/Modules/ProbeModule/VeltoProbeModuleTests" --gtest_brief=1 ||
    { echo "FAIL: the new module's test fails"; exit 1; }

# An include of a module it does not depend on.
printf '#include "Modules/ProbeModule/Probe.h"\n#include "Shell/VeltoAppController.h"\n' > "$module/Tests/ProbeReachTests.cpp"
if bash "$scratch/scripts/check-layers.sh" "$scratch" "$build/module-graph.txt" > "$scratch/out" 2>&1; then
    echo "FAIL: an include outside the new module's edges passes the include check"
    exit 1
fi
grep -qF "Modules/ProbeModule/Tests/ProbeReachTests.cpp:2: includes Shell/VeltoAppController.h (VeltoShell) from VeltoProbeModule.tests, which does not depend on it" "$scratch/out" ||
    { cat "$scratch/out"; echo "FAIL: the include check does not name the line"; exit 1; }
echo "add-module: the new module builds and tests with no file outside its folder changed"
