#!/usr/bin/env bash
# Runs check-seams.sh over small trees made here: a seam installed by another
# module's file, a seam that names what it waits for and a test that changes a
# seam through its guard pass; a seam installed only by its own files without
# a waits name, a test that writes a seam through its getter or installs it,
# a null-pointer table with a getter not declared as a seam, the other shapes
# seams once came in (an interface with a free installer, an atomic or
# nullable table pointer behind a getter and a setter, each unless its comment
# says "Not a seam"), a test resetting such an installer by hand and a test
# putting its saved copy back through a guard and a descriptor listing a seam
# it does not fill each fail, naming the offending line, and so does an
# installer hand-rolled around a function pointer (free or static, taking
# an alias or a spelled-out pointer); the variants of the
# declaration (DEFAULT, SHARED, SHARED_DEFAULT) are checked as the plain one
# is. A seam waits for modules by descriptor name: one of the check's unbuilt
# modules passes; a built module that lists the seam in its SEAMS, runs a
# start-up and installs it passes; prose, an unknown name, a built module
# that does not list it, installs it nowhere or runs no start-up fail (an
# app module registered by the app's assembly list runs from there), and a
# caller binding the getter or a store of null installs nothing.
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
VELTO_SEAM(WaitingServices, GetWaitingServices, "VeltoOcclusion")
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

# The declaration's variants are seams like the plain one.
write_base
printf 'struct SharedServices\n{\n    void (*tick)() = nullptr;\n};\nVELTO_SEAM_SHARED_DEFAULT(SharedServices, GetSharedServices, "")\n' > "$tree/Low/Shared.h"
expect fail "Low/Shared.h:5: the seam SharedServices is installed only by its own files"

# An interface with a free installer and getter (the pointer shape).
write_base
cat > "$tree/Low/Queries.h" <<'HEADER'
#pragma once
class ScreenAnswers
{
public:
    virtual ~ScreenAnswers() = default;
    virtual int Width() { return 0; }
};
ScreenAnswers& GetScreenAnswers();
void SetScreenAnswers(ScreenAnswers* answers);
HEADER
expect fail "Low/Queries.h:8: ScreenAnswers is a seam in another shape (GetScreenAnswers)"
expect fail "Low/Queries.h:9: ScreenAnswers is a seam in another shape (SetScreenAnswers)"

# A nullable table pointer behind a getter and a setter (the atomic shape).
write_base
cat > "$tree/Low/Load.h" <<'HEADER'
#pragma once
struct LoadHooks
{
    void (*loaded)();
};
const LoadHooks* GetLoadHooks();
void SetLoadHooks(const LoadHooks* hooks);
HEADER
expect fail "Low/Load.h:6: LoadHooks is a seam in another shape (GetLoadHooks)"

# Its comment says it is not a seam: left alone.
write_base
cat > "$tree/Low/Device.h" <<'HEADER'
#pragma once
class Device
{
public:
    virtual ~Device() = default;
    virtual void Draw() {}
};
// Not a seam: the engine's current device.
Device& GetDevice();
void SetDevice(Device* device);
HEADER
printf 'TEST(Device, Resets)\n{\n    SetDevice(nullptr);\n}\n' > "$tree/Low/Tests/DeviceTests.cpp"
expect pass ""

# A test resetting an installer of the old shape by hand.
write_base
cat > "$tree/Low/Queries.h" <<'HEADER'
#pragma once
class ScreenAnswers
{
public:
    virtual ~ScreenAnswers() = default;
};
void SetScreenAnswers(ScreenAnswers* answers);
HEADER
printf 'TEST(Screen, Resets)\n{\n    SetScreenAnswers(nullptr);\n}\n' > "$tree/Low/Tests/ScreenTests.cpp"
expect fail "Low/Tests/ScreenTests.cpp:3: a test resets SetScreenAnswers by hand"

# Installers hand-rolled around a function pointer: a free one taking an
# alias, a static member one, one taking the pointer spelled out and a test
# resetting one by hand fail; an object's own setter (a non-static member)
# and a declaration whose comment says "Not a seam" pass.
write_base
cat > "$tree/Low/Clock.h" <<'HEADER'
#pragma once
using DisplaySizeQuery = bool (*)(int* width, int* height);
void SetDisplaySizeQuery(DisplaySizeQuery query);
class Clock
{
public:
    using Now = double (*)();
    void SetNow(Now now);
    static void SetDefaultNow(Now now);
};
typedef void (*Logger)(const char* text);
// Not a seam: the log's own sink list, filled once per sink.
void InstallLogger(Logger logger);

void SetRegistration(void (*registerAll)());
HEADER
printf 'TEST(Clock, Resets)\n{\n    SetDisplaySizeQuery(nullptr);\n}\n' > "$tree/Low/Tests/ClockTests.cpp"
expect fail "Low/Clock.h:3: SetDisplaySizeQuery installs a function pointer by hand"
expect fail "Low/Clock.h:9: SetDefaultNow installs a function pointer by hand"
expect fail "Low/Clock.h:15: SetRegistration installs a function pointer by hand"
expect fail "Low/Tests/ClockTests.cpp:3: a test resets SetDisplaySizeQuery by hand"
output="$(bash "$check" "$tree" 2>&1 || true)"
if grep -q "SetNow \|InstallLogger" <<<"$output"; then
    echo "check-seams-test: an object's setter or a declaration said not to be a seam was flagged:"; echo "$output"; exit 1
fi

# A fixture putting its saved copy back through its guard.
write_base
cat >> "$tree/Low/Tests/FrameTests.cpp" <<'TESTS'
class FrameTest : public testing::Test
{
    void TearDown() override { m_FrameSeam.Install(m_Saved); }
    Seam<FrameServices>::ScopedOverride m_FrameSeam;
    FrameServices m_Saved = GetFrameServices();
};
TESTS
expect fail "Low/Tests/FrameTests.cpp:8: a test puts its saved copy m_Saved back through the guard"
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


# Waits by descriptor name.
waiting_module() {
    write_base
    sed -i 's/"VeltoOcclusion"/"VeltoHigh"/' "$tree/Low/Frame.h"
    printf 'velto_module_group(VeltoHigh\n    FOLDERS\n        High\n    STARTUP High/HighModule.h RegisterHigh\n    SEAMS %s)\n' "$1" \
        > "$tree/High/CMakeLists.txt"
    printf 'void Tick() {}\nvoid RegisterHigh() { %s }\n' "$2" > "$tree/High/Waiting.cpp"
}
waiting_module "WaitingServices FrameServices" "GetWaitingServices().tick = &Tick;"
expect pass ""
waiting_module "FrameServices" "GetWaitingServices().tick = &Tick;"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for VeltoHigh, which is built and does not list it in its SEAMS (High/CMakeLists.txt:1)"
waiting_module "WaitingServices FrameServices" "GetWaitingServices().tick();"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for VeltoHigh, which is built and lists it (High/CMakeLists.txt:1) but installs it nowhere outside tests"
waiting_module "WaitingServices FrameServices" "GetWaitingServices().tick = nullptr;"
expect fail "but installs it nowhere outside tests"
waiting_module "WaitingServices FrameServices" "GetWaitingServices().tick = &Tick;"
sed -i '/STARTUP/d' "$tree/High/CMakeLists.txt"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for VeltoHigh, whose start-up the player does not run"
# An app module has no start-up: the app's assembly list registers its
# classes, and it installs its answers from there. It counts as composed when
# that list depends on it and includes its header, not otherwise.
app_module() {
    waiting_module "WaitingServices FrameServices" "GetWaitingServices().tick = &Tick;"
    sed -i '/STARTUP/d' "$tree/High/CMakeLists.txt"
    mkdir -p "$tree/App/Assemblies"
    printf 'velto_module_group(VeltoAppAssemblies\n    FOLDERS\n        App/Assemblies\n    DEPENDS %s)\n' "$1" > "$tree/App/Assemblies/CMakeLists.txt"
    printf '#include "%s"\nvoid RegisterAppClasses() { RegisterHigh(); }\n' "$2" > "$tree/App/Assemblies/AppAssemblies.cpp"
}
app_module "VeltoHigh" "High/HighKit.h"
expect pass ""
app_module "VeltoHigh" "Low/Frame.h"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for VeltoHigh, whose start-up the player does not run"
app_module "VeltoLow" "High/HighKit.h"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for VeltoHigh, whose start-up the player does not run"
rm -rf "$tree/App"
write_base
sed -i 's/"VeltoOcclusion"/"VeltoNowhere"/' "$tree/Low/Frame.h"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for VeltoNowhere, which no descriptor declares"
write_base
sed -i 's/"VeltoOcclusion"/"the particles"/' "$tree/Low/Frame.h"
expect fail "Low/Frame.h:11: the seam WaitingServices waits for \"the particles\": name the modules by their descriptor names"
# A caller that binds the getter to call it installs nothing.
write_base
printf 'void Call() { FrameServices& frame = GetFrameServices(); frame.draw(); }\n' > "$tree/High/Install.cpp"
expect fail "Low/Frame.h:6: the seam FrameServices is installed only by its own files"
write_base
printf 'void Call() { FrameServices& frame = GetFrameServices(); frame.draw = &Call; }\n' > "$tree/High/Install.cpp"
expect pass ""
echo "check-seams-test: all cases behave"
