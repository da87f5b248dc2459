#!/usr/bin/env bash
# Configures small trees of module descriptors made here (with the build's own
# cmake/Velto.cmake) and runs check-layers.sh over them: includes along the
# declared dependencies and within one module of folders pass; an include
# outside the declared edges, a cycle of dependencies, a folder without a
# descriptor and an include of such a folder each fail, naming the line; so
# does an include of a higher layer's header (a platform kit below Runtime
# below Modules below PlatformDependent), from a source or a test, even along
# a declared dependency; a kit may include the seam template, and the core
# may include the iOS frameworks' stand-in, which includes neither the core
# nor the platform layer; a file of plain C++ listed in the bottom layer
# includes nothing of the core; the host's parts in the core's layer (the
# managed runtime, the audio, physics and recorder kits) and the core
# include each other but no module; a folder under Host in no layer fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/check-layers.sh"
repo="$(cd "$here/.." && pwd)"
tree="$(mktemp -d)"
# The checkout's kept upward includes do not occur here.
export CHECK_LAYERS_KEPT=""
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/Core/Low/Tests" "$tree/Core/High" "$tree/Core/Side" "$tree/Core/Pair" "$tree/Core/Mate"
mkdir -p "$tree/Runtime/Base/Tests" "$tree/Modules/Kit/Tests" "$tree/PlatformDependent/Entry"
mkdir -p "$tree/Runtime/Utilities" "$tree/Host/GIKit/Tests" "$tree/Host/iOS/Tests" "$tree/Runtime/Threads"
mkdir -p "$tree/Host/ManagedRuntime/Tests" "$tree/Host/AudioKit" "$tree/Host/Metal"
cat > "$tree/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(LayerCheckTree LANGUAGES CXX)
set(VELTO_BUILD_TESTS OFF)
include($repo/cmake/Toolchain.cmake)
include($repo/cmake/Velto.cmake)
add_subdirectory(Core/Low)
add_subdirectory(Core/High)
add_subdirectory(Core/Side)
add_subdirectory(Core/Pair)
add_subdirectory(Modules/Kit)
add_subdirectory(Runtime/Base)
add_subdirectory(PlatformDependent/Entry)
add_subdirectory(Runtime/Utilities)
add_subdirectory(Host/GIKit)
add_subdirectory(Host/iOS)
add_subdirectory(Runtime/Threads)
add_subdirectory(Host/ManagedRuntime)
add_subdirectory(Host/AudioKit)
add_subdirectory(Host/Metal)
velto_write_module_graph()
EOF
descriptor() { # <folder> <name> <depends...>
    local folder="$1" name="$2"
    shift 2
    printf '# The %s module.\nvelto_module_group(%s\n    FOLDERS\n        %s\n    DEPENDS %s)\n' \
        "$name" "$name" "$folder" "$*" > "$tree/$folder/CMakeLists.txt"
}
descriptor Core/Low Low
descriptor Core/High High Low
descriptor Core/Side Side Low
# One module of two folders that include each other.
printf 'velto_module_group(Pair\n    FOLDERS\n        Core/Pair\n        Core/Mate\n    DEPENDS High)\n' > "$tree/Core/Pair/CMakeLists.txt"

printf '#pragma once\n#include <vector>\n' > "$tree/Core/Low/Low.h"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Low/Low.cpp"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Low/Tests/LowTests.cpp"
printf '#pragma once\n#include "Core/Low/Low.h"\n' > "$tree/Core/High/High.h"
printf '#include "Core/High/High.h"\n' > "$tree/Core/High/High.cpp"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Side/Side.cpp"
printf '#pragma once\n#include "Core/Mate/Mate.h"\n' > "$tree/Core/Pair/Pair.h"
printf '#pragma once\n#include "Core/High/High.h"\n' > "$tree/Core/Mate/Mate.h"
printf '#include "Core/Pair/Pair.h"\n' > "$tree/Core/Mate/Mate.cpp"
# Three layers: the platform entry over a module over the core.
descriptor Modules/Kit Kit
descriptor Runtime/Base Base Kit iOS
descriptor PlatformDependent/Entry Entry Base
printf '#pragma once\n' > "$tree/Modules/Kit/Kit.h"
printf '#include "Modules/Kit/Kit.h"\n' > "$tree/Modules/Kit/Kit.cpp"
printf '#include "Modules/Kit/Kit.h"\n' > "$tree/Modules/Kit/Tests/KitTests.cpp"
printf '#pragma once\n' > "$tree/Runtime/Base/Base.h"
printf '#include "Runtime/Base/Base.h"\n' > "$tree/Runtime/Base/Base.cpp"
printf '#include "Runtime/Base/Base.h"\n' > "$tree/Runtime/Base/Tests/BaseTests.cpp"
printf '#pragma once\n#include "Runtime/Base/Base.h"\n' > "$tree/PlatformDependent/Entry/Entry.h"
printf '#include "PlatformDependent/Entry/Entry.h"\n#include "Modules/Kit/Kit.h"\n' > "$tree/PlatformDependent/Entry/Entry.cpp"
# A platform kit under the core that declares its seam with the core's
# template.
descriptor Runtime/Utilities Core
descriptor Host/GIKit GIKit Core Base
printf '#pragma once\n#include <atomic>\n' > "$tree/Runtime/Utilities/Seam.h"
printf '#pragma once\n#include "Runtime/Utilities/Seam.h"\n' > "$tree/Host/GIKit/GIKit.h"
printf '#include "Host/GIKit/GIKit.h"\n' > "$tree/Host/GIKit/GIKit.cpp"
printf '#include "Host/GIKit/GIKit.h"\n' > "$tree/Host/GIKit/Tests/GIKitTests.cpp"
# The iOS frameworks' stand-in under the core, which calls it, on the core's
# plain time functions.
descriptor Runtime/Threads Threads
descriptor Host/iOS iOS Core Threads
printf '#pragma once\n#include <cstdint>\n' > "$tree/Runtime/Threads/Time.h"
printf '#include "Runtime/Threads/Time.h"\n' > "$tree/Runtime/Threads/Time.cpp"
printf '#pragma once\n#include "Runtime/Utilities/Seam.h"\n' > "$tree/Host/iOS/Application.h"
printf '#include "Host/iOS/Application.h"\n#include "Runtime/Threads/Time.h"\n' > "$tree/Host/iOS/Application.cpp"
printf '#include "Host/iOS/Application.h"\n' > "$tree/Host/iOS/Tests/ApplicationTests.cpp"
printf '#include "Runtime/Base/Base.h"\n#include "Host/iOS/Application.h"\n' > "$tree/Runtime/Base/Host.cpp"
# The managed runtime and a kit written on the core's threads, in the core's
# layer: the core calls the runtime, the runtime and the kit include the core.
descriptor Host/ManagedRuntime ManagedRuntime Threads Kit
descriptor Host/AudioKit AudioKit Threads Kit
descriptor Runtime/Base Base Kit iOS ManagedRuntime
printf '#pragma once\n#include "Runtime/Threads/Thread.h"\n' > "$tree/Host/ManagedRuntime/Object.h"
printf '#include "Host/ManagedRuntime/Object.h"\n#include "Runtime/Threads/Time.h"\n' > "$tree/Host/ManagedRuntime/Object.cpp"
printf '#include "Host/ManagedRuntime/Object.h"\n' > "$tree/Host/ManagedRuntime/Tests/ObjectTests.cpp"
printf '#pragma once\n#include "Runtime/Threads/Thread.h"\n' > "$tree/Host/AudioKit/Mixer.h"
printf '#pragma once\n' > "$tree/Runtime/Threads/Thread.h"
printf '#include "Runtime/Threads/Thread.h"\n' > "$tree/Runtime/Threads/Thread.cpp"
printf '#include "Runtime/Base/Base.h"\n#include "Host/ManagedRuntime/Object.h"\n' > "$tree/Runtime/Base/Scripting.cpp"
# The Metal stand-in, a kit of the bottom layer.
descriptor Host/Metal Metal Base
printf '#pragma once\n#include <cstdint>\n' > "$tree/Host/Metal/Metal.h"
printf '#include "Host/Metal/Metal.h"\n' > "$tree/Host/Metal/Metal.cpp"
# The UTF conversions, a plain file of the bottom layer.
printf '#pragma once\n#include <string_view>\n' > "$tree/Runtime/Utilities/UTFConversion.h"

configure() {
    cmake -S "$tree" -B "$tree/build/check" -G Ninja > "$tree/configure.log" 2>&1 || { cat "$tree/configure.log"; echo "FAIL: the tree does not configure"; exit 1; }
}
run_check() {
    configure
    "$check" "$tree" "$tree/build/check/module-graph.txt" > "$tree/out" 2>&1
}
expect_pass() {
    run_check || { cat "$tree/out"; echo "FAIL: $1 should pass"; exit 1; }
}
expect_fail() {
    if run_check; then
        echo "FAIL: $1 should fail"
        exit 1
    fi
    grep -qF -- "$2" "$tree/out" || { cat "$tree/out"; echo "FAIL: $1 should report: $2"; exit 1; }
}

expect_pass "includes along the declared dependencies and within one module"

printf '#include "Core/Low/Low.h"\n  #  include "Core/High/High.h"\n' > "$tree/Core/Low/Tests/LowTests.cpp"
expect_fail "an upward include from a test" "Core/Low/Tests/LowTests.cpp:2: includes Core/High/High.h (High) from Low.tests, which does not depend on it"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Low/Tests/LowTests.cpp"

printf '#include "Core/Low/Low.h"\n#include "Core/High/High.h"\n' > "$tree/Core/Side/Side.cpp"
expect_fail "an include of a module not depended on" "Core/Side/Side.cpp:2: includes Core/High/High.h (High) from Side, which does not depend on it"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/Side/Side.cpp"

descriptor Core/Low Low High
expect_fail "a cycle of dependencies" "Core/High/CMakeLists.txt:5: High depends on Low, which depends back on it (Low -> High -> Low)"
descriptor Core/Low Low

mkdir -p "$tree/Core/New"
printf '#include "Core/Low/Low.h"\n' > "$tree/Core/New/New.cpp"
expect_fail "a folder without a descriptor" "Core/New (Core/New/New.cpp, ...): the folder belongs to no module descriptor"
rm -r "$tree/Core/New"

printf '#include "Core/High/High.h"\n#include "Core/Gone/Gone.h"\n' > "$tree/Core/High/High.cpp"
expect_fail "an include of a folder without a descriptor" "Core/High/High.cpp:2: includes Core/Gone/Gone.h, whose folder belongs to no module descriptor"
printf '#include "Core/High/High.h"\n' > "$tree/Core/High/High.cpp"

# Runtime/Base depends on Modules/Kit, yet the core includes no module.
printf '#include "Runtime/Base/Base.h"\n#include "Modules/Kit/Kit.h"\n' > "$tree/Runtime/Base/Base.cpp"
expect_fail "an include of a module from the core" "Runtime/Base/Base.cpp:2: includes Modules/Kit/Kit.h of the layer Modules from the layer Runtime, Host/ManagedRuntime, "
printf '#include "Runtime/Base/Base.h"\n' > "$tree/Runtime/Base/Base.cpp"

printf '#include "Runtime/Base/Base.h"\n#include "Modules/Kit/Tests/KitTests.h"\n' > "$tree/Runtime/Base/Tests/BaseTests.cpp"
printf '#pragma once\n' > "$tree/Modules/Kit/Tests/KitTests.h"
expect_fail "an include of a module's test helper from a core test" "Runtime/Base/Tests/BaseTests.cpp:2: includes Modules/Kit/Tests/KitTests.h of the layer Modules from the layer Runtime, Host/ManagedRuntime, "
printf '#include "Runtime/Base/Base.h"\n' > "$tree/Runtime/Base/Tests/BaseTests.cpp"

printf '#include "Modules/Kit/Kit.h"\n#include "PlatformDependent/Entry/Entry.h"\n' > "$tree/Modules/Kit/Tests/KitTests.cpp"
expect_fail "an include of the platform layer from a module's test" "Modules/Kit/Tests/KitTests.cpp:2: includes PlatformDependent/Entry/Entry.h of the layer PlatformDependent from the layer Modules below it"
printf '#include "Modules/Kit/Kit.h"\n' > "$tree/Modules/Kit/Tests/KitTests.cpp"

# The kit's descriptor depends on Runtime/Base, yet the kit includes nothing
# of the core but the seam template, tests included.
printf '#include "Host/GIKit/GIKit.h"\n#include "Runtime/Base/Base.h"\n' > "$tree/Host/GIKit/Tests/GIKitTests.cpp"
expect_fail "an include of the core from a kit's test" "Host/GIKit/Tests/GIKitTests.cpp:2: includes Runtime/Base/Base.h of the layer Runtime, Host/ManagedRuntime, "
printf '#include "Host/GIKit/GIKit.h"\n' > "$tree/Host/GIKit/Tests/GIKitTests.cpp"

# The stand-in stands below the core that calls it and below the platform
# layer: it includes neither, tests included.
printf '#include "Host/iOS/Application.h"\n#include "Runtime/Base/Base.h"\n' > "$tree/Host/iOS/Application.cpp"
expect_fail "an include of the core from the iOS stand-in" "Host/iOS/Application.cpp:2: includes Runtime/Base/Base.h of the layer Runtime, Host/ManagedRuntime, "
printf '#include "Host/iOS/Application.h"\n#include "Runtime/Threads/Time.h"\n' > "$tree/Host/iOS/Application.cpp"
printf '#include "Host/iOS/Application.h"\n#include "PlatformDependent/Entry/Entry.h"\n' > "$tree/Host/iOS/Tests/ApplicationTests.cpp"
expect_fail "an include of the platform layer from the iOS stand-in's test" "Host/iOS/Tests/ApplicationTests.cpp:2: includes PlatformDependent/Entry/Entry.h of the layer PlatformDependent from the layer Host/"
printf '#include "Host/iOS/Application.h"\n' > "$tree/Host/iOS/Tests/ApplicationTests.cpp"
# A file of the stand-in listed in the core's layer (the preferences, written
# on the core's atomic writer) may include the core but no module; its
# neighbours stay at the bottom.
printf '#include "Host/iOS/Application.h"\n#include "Runtime/Threads/Thread.h"\n' > "$tree/Host/iOS/UserDefaults.cpp"
expect_pass "an include of the core from a file of the stand-in listed in the core's layer"
printf '#include "Host/iOS/Application.h"\n#include "Modules/Kit/Kit.h"\n' > "$tree/Host/iOS/UserDefaults.cpp"
expect_fail "an include of a module from a file of the stand-in listed in the core's layer" "Host/iOS/UserDefaults.cpp:2: includes Modules/Kit/Kit.h of the layer Modules from the layer Runtime, Host/ManagedRuntime, "
rm "$tree/Host/iOS/UserDefaults.cpp"
# A plain file listed in the bottom layer is held there too.
printf '#pragma once\n#include <cstdint>\n#include "Runtime/Base/Base.h"\n' > "$tree/Runtime/Threads/Time.h"
expect_fail "an include of the core from a plain file of the bottom layer" "Runtime/Threads/Time.h:3: includes Runtime/Base/Base.h of the layer Runtime, Host/ManagedRuntime, "
printf '#pragma once\n#include <cstdint>\n' > "$tree/Runtime/Threads/Time.h"

# The managed runtime includes no module, tests included, nor does a kit in
# the core's layer, even along a declared dependency.
printf '#include "Host/ManagedRuntime/Object.h"\n#include "Modules/Kit/Kit.h"\n' > "$tree/Host/ManagedRuntime/Object.cpp"
expect_fail "an include of a module from the managed runtime" "Host/ManagedRuntime/Object.cpp:2: includes Modules/Kit/Kit.h of the layer Modules from the layer Runtime, Host/ManagedRuntime, "
printf '#include "Host/ManagedRuntime/Object.h"\n#include "Runtime/Threads/Time.h"\n' > "$tree/Host/ManagedRuntime/Object.cpp"
printf '#include "Host/ManagedRuntime/Object.h"\n#include "Modules/Kit/Tests/KitTests.h"\n' > "$tree/Host/ManagedRuntime/Tests/ObjectTests.cpp"
expect_fail "an include of a module's test helper from the managed runtime's test" "Host/ManagedRuntime/Tests/ObjectTests.cpp:2: includes Modules/Kit/Tests/KitTests.h of the layer Modules from the layer Runtime, Host/ManagedRuntime, "
printf '#include "Host/ManagedRuntime/Object.h"\n' > "$tree/Host/ManagedRuntime/Tests/ObjectTests.cpp"
printf '#pragma once\n#include "Runtime/Threads/Thread.h"\n#include "Modules/Kit/Kit.h"\n' > "$tree/Host/AudioKit/Mixer.h"
expect_fail "an include of a module from the audio kit" "Host/AudioKit/Mixer.h:3: includes Modules/Kit/Kit.h of the layer Modules from the layer Runtime, Host/ManagedRuntime, Host/AudioKit, "
printf '#pragma once\n#include "Runtime/Threads/Thread.h"\n' > "$tree/Host/AudioKit/Mixer.h"
# The Metal stand-in and the UTF conversions stay in the bottom layer.
printf '#include "Host/Metal/Metal.h"\n#include "Runtime/Base/Base.h"\n' > "$tree/Host/Metal/Metal.cpp"
expect_fail "an include of the core from the Metal stand-in" "Host/Metal/Metal.cpp:2: includes Runtime/Base/Base.h of the layer Runtime, Host/ManagedRuntime, "
printf '#include "Host/Metal/Metal.h"\n' > "$tree/Host/Metal/Metal.cpp"
printf '#pragma once\n#include <string_view>\n#include "Runtime/Threads/Thread.h"\n' > "$tree/Runtime/Utilities/UTFConversion.h"
expect_fail "an include of the core from the UTF conversions" "Runtime/Utilities/UTFConversion.h:3: includes Runtime/Threads/Thread.h of the layer Runtime, Host/ManagedRuntime, "
printf '#pragma once\n#include <string_view>\n' > "$tree/Runtime/Utilities/UTFConversion.h"

# A new part of the host stands in a layer before it passes.
mkdir -p "$tree/Host/NewKit"
sed -i 's|^velto_write_module_graph()|add_subdirectory(Host/NewKit)\n&|' "$tree/CMakeLists.txt"
descriptor Host/NewKit NewKit
printf '#pragma once\n' > "$tree/Host/NewKit/NewKit.h"
printf '#include "Host/NewKit/NewKit.h"\n' > "$tree/Host/NewKit/NewKit.cpp"
expect_fail "a folder under Host in no layer" "Host/NewKit (Host/NewKit/NewKit.cpp, ...): the folder stands in no layer"
rm -r "$tree/Host/NewKit"
sed -i '/Host\/NewKit/d' "$tree/CMakeLists.txt"

# A kept upward include passes while it occurs, and fails once it is gone.
printf '#include "Runtime/Base/Base.h"\n#include "Modules/Kit/Kit.h"\n' > "$tree/Runtime/Base/Base.cpp"
CHECK_LAYERS_KEPT="Runtime/Base/Base.cpp Modules/Kit/Kit.h" expect_pass "a kept upward include"
printf '#include "Runtime/Base/Base.h"\n' > "$tree/Runtime/Base/Base.cpp"
CHECK_LAYERS_KEPT="Runtime/Base/Base.cpp Modules/Kit/Kit.h" expect_fail "a kept upward include that is gone" \
    "the kept upward include of Modules/Kit/Kit.h by Runtime/Base/Base.cpp no longer occurs"

expect_pass "the tree restored"
echo "check-layers: all cases behave"
