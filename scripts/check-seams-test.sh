#!/usr/bin/env bash
# Runs check-seams.sh over small trees made here: a seam installed by another
# module's file, a seam that names what it waits for and a test that changes a
# seam through its guard pass; a seam installed only by its own files without
# a waits name, a test that writes a seam through its getter or installs it,
# a null-pointer table with a getter not declared as a seam, and a descriptor
# listing a seam it does not fill, each fail, naming the offending line.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-seams.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

write_base() {
    rm -rf "$tree/Low" "$tree/High"
    mkdir -p "$tree/Low/Tests" "$tree/High"
    cat > "$tree/Low/Frame.h" <<'HEADER'
#pragma once
struct FrameServices
{
    void (*draw)() = nullptr;
};
VELTO_SEAM(FrameServices, GetFrameServices, "")
struct WaitingServices
{
    void (*tick)() = nullptr;
};
VELTO_SEAM(WaitingServices, GetWaitingServices, "particles")
HEADER
    printf 'void Draw() {}\nvoid InstallFrame() { GetFrameServices().draw = &Draw; }\n' > "$tree/High/Install.cpp"
    printf 'TEST(Frame, Draws)\n{\n    Seam<FrameServices>::ScopedOverride frame;\n    frame->draw = nullptr;\n}\n' \
        > "$tree/Low/Tests/FrameTests.cpp"
}

expect() {
    local want="$1" pattern="$2" output
    if output="$(bash "$check" "$tree" 2>&1)"; then status=0; else status=1; fi
    if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
        echo "check-seams-test: expected a pass:"; echo "$output"; exit 1
    fi
    if [ "$want" = fail ]; then
        if [ "$status" -eq 0 ] || ! grep -q -- "$pattern" <<<"$output"; then
            echo "check-seams-test: expected a failure naming '$pattern':"; echo "$output"; exit 1
        fi
    fi
}

write_base
expect pass ""

write_base
rm "$tree/High/Install.cpp"
expect fail "Low/Frame.h:6: the seam FrameServices is installed only by its own files"

write_base
printf 'TEST(Frame, Leaks)\n{\n    GetFrameServices().draw = nullptr;\n}\n' >> "$tree/Low/Tests/FrameTests.cpp"
expect fail "Low/Tests/FrameTests.cpp:8: a test changes the seam FrameServices without"

write_base
printf 'TEST(Frame, Installs)\n{\n    Seam<FrameServices>::Install(FrameServices{});\n}\n' >> "$tree/Low/Tests/FrameTests.cpp"
expect fail "Low/Tests/FrameTests.cpp:8: a test changes the seam FrameServices without"

write_base
printf 'struct LooseHooks\n{\n    void (*run)() = nullptr;\n};\nLooseHooks& GetLooseHooks();\n' > "$tree/Low/Loose.h"
expect fail "Low/Loose.h:1: LooseHooks (with GetLooseHooks) is a seam"

# A descriptor's SEAMS: a seam of a module below that the module's sources
# fill passes; an undeclared seam, the module's own seam and a seam its
# sources never name fail, naming the descriptor line.
write_base
printf 'velto_module_group(High\n    FOLDERS\n        High\n    SEAMS FrameServices)\n' > "$tree/High/CMakeLists.txt"
expect pass ""
printf 'velto_module_group(High\n    FOLDERS\n        High\n    SEAMS NoSuchServices)\n' > "$tree/High/CMakeLists.txt"
expect fail "High/CMakeLists.txt:1: High lists the seam NoSuchServices, which no VELTO_SEAM declares"
printf 'velto_module_group(Low\n    FOLDERS\n        Low\n    SEAMS FrameServices)\n' > "$tree/High/CMakeLists.txt"
expect fail "High/CMakeLists.txt:1: Low lists its own seam FrameServices"
printf 'velto_module_group(High\n    FOLDERS\n        High\n    SEAMS WaitingServices)\n' > "$tree/High/CMakeLists.txt"
expect fail "High/CMakeLists.txt:1: High lists the seam WaitingServices, which its sources do not name"
rm "$tree/High/CMakeLists.txt"

echo "check-seams-test: all cases behave"
