#!/usr/bin/env bash
# Adds a module (a library with a class, an internal call, a player-loop
# system and a seam it fills, its test and its fuzz target, the managed
# assembly whose class calls the internal call and the data maker's asset
# kind that makes its class, each with its test) to a scratch
# copy of the checkout, touching no file outside the module's folder, then
# configures the copy, checks its includes, compiles the player's
# composition, the engine's assembly list and the data maker's kind list with
# it and builds and runs the module's tests (the managed class reaches the
# module's native call, the kind makes the module's class); an include of a
# module the new one does not depend on then fails the include check, naming
# the line; the bindings module registers the new module's internal calls,
# and the module made to depend on the bindings module fails the configure.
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
mkdir -p "$module/Tests" "$module/Fuzz" "$module/Managed/Tests" "$module/Kinds/Tests"
cat > "$module/CMakeLists.txt" <<'TEXT'
# A probe module made by scripts/add-module-test.sh: a class, an internal
# call, a player-loop system, a seam it fills, a test and a fuzz target.
velto_module_group(VeltoProbeModule
    FOLDERS
        Modules/ProbeModule
    DEPENDS VeltoBaseClasses
    STARTUP Modules/ProbeModule/ProbeModule.h RegisterProbeModule
    INTERNAL_CALLS InternalCalls.txt)
add_subdirectory(Fuzz)
add_subdirectory(Managed)
add_subdirectory(Kinds)
TEXT
cat > "$module/ProbeModule.h" <<'TEXT'
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/ModuleRegistration.h"

class ProbeThing : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(ProbeThing, NamedObject)

public:
    static constexpr int32_t kPersistentTypeID = 1902000001;
    ProbeThing(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
void RegisterClass_ProbeThing(const char* moduleName);

size_t ProbeCount(const char* text, size_t size);
int32_t ProbeModule_CountFrames();
void ProbeUpdate();
void ProbeFrameComplete();
void RegisterProbeModule(ModuleRegistration& registration);
TEXT
cat > "$module/ProbeModule.cpp" <<'TEXT'
#include "Modules/ProbeModule/ProbeModule.h"

#include "Runtime/Misc/PlayerServices.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ProbeThing, ProbeThing::kPersistentTypeID, "")

namespace
{
int32_t s_Frames = 0;
}

size_t ProbeCount(const char* text, size_t size)
{
    size_t count = 0;
    for (size_t i = 0; i < size; ++i)
        count += text[i] == 'p';
    return count;
}

int32_t ProbeModule_CountFrames()
{
    return s_Frames;
}

void ProbeUpdate()
{
    ++s_Frames;
}

void ProbeFrameComplete()
{
    s_Frames = 0;
}

void RegisterProbeModule(ModuleRegistration& registration)
{
    registration.AddClass(VELTO_MODULE_CLASS(ProbeThing));
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdateKinect", &ProbeUpdate);
    registration.FillSeam([] { GetPlayerServices().frameComplete = &ProbeFrameComplete; });
    registration.AtShutdown([] { GetPlayerServices().frameComplete = nullptr; });
}
TEXT
cat > "$module/InternalCalls.txt" <<'TEXT'
VeltoEngine.ProbeModule::CountFrames  ProbeModule_CountFrames  Modules/ProbeModule/ProbeModule.h
TEXT
cat > "$module/Tests/ProbeModuleTests.cpp" <<'TEXT'
#include <gtest/gtest.h>

#include "Modules/ProbeModule/ProbeModule.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/PlayerServices.h"

namespace
{
TEST(ProbeModuleTest, CountsItsLetter)
{
    EXPECT_EQ(ProbeCount("pop", 3), 2u);
}

TEST(ProbeModuleTest, ItsRegistrationNamesItsClassSystemSeamAndShutDown)
{
    ModuleRegistration registration("VeltoProbeModule");
    RegisterProbeModule(registration);
    ASSERT_EQ(registration.GetPlayerLoopSystems().size(), 1u);
    EXPECT_STREQ(registration.GetPlayerLoopSystems()[0].name, "EarlyUpdate/UpdateKinect");
    EXPECT_EQ(registration.GetPlayerLoopSystems()[0].function, &ProbeUpdate);

    ASSERT_EQ(registration.GetSeamFills().size(), 1u);
    registration.GetSeamFills()[0]();
    EXPECT_EQ(GetPlayerServices().frameComplete, &ProbeFrameComplete);
    ASSERT_EQ(registration.GetShutdowns().size(), 1u);
    registration.GetShutdowns()[0]();
    EXPECT_EQ(GetPlayerServices().frameComplete, nullptr);

    ASSERT_EQ(registration.GetClasses().size(), 1u);
    RegisterClass_EditorExtension("Core");
    RegisterClass_NamedObject("Core");
    registration.GetClasses()[0].registerClass(registration.GetModuleName());
    InitializeTypeRegistry();
    const Type* probe = FindTypeByName("ProbeThing");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(registration.GetClasses()[0].record, probe);
    EXPECT_STREQ(probe->GetModule(), "VeltoProbeModule");
    EXPECT_TRUE(probe->IsDerivedFrom(FindTypeByName("NamedObject")));
}
} // namespace
TEXT
cat > "$module/Fuzz/CMakeLists.txt" <<'TEXT'
velto_fuzz_target(ProbeModuleFuzzer SOURCES ProbeModuleFuzzer.cpp LINK VeltoProbeModule MALLOC_LIMIT_MB 64)
TEXT
cat > "$module/Fuzz/ProbeModuleFuzzer.cpp" <<'TEXT'
#include <cstddef>
#include <cstdint>

#include "Modules/ProbeModule/ProbeModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProbeCount(reinterpret_cast<const char*>(data), size);
    return 0;
}
TEXT

# Its managed side: "VeltoEngine.ProbeModule.dll", whose one class calls
# the module's internal call.
cat > "$module/Managed/CMakeLists.txt" <<'TEXT'
velto_module_group(VeltoProbeModuleManaged
    FOLDERS
        Modules/ProbeModule/Managed
    DEPENDS VeltoManagedRuntime
    TEST_DEPENDS VeltoProbeModule VeltoScripting
    ASSEMBLY Modules/ProbeModule/Managed/ProbeAssembly.h kProbeModuleAssembly)
TEXT
cat > "$module/Managed/ProbeAssembly.h" <<'TEXT'
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Runtime.h"

namespace VeltoEngine
{
class ProbeModule final : public managed::Object
{
    MANAGED_CLASS(ProbeModule, managed::Object)

public:
    static int32_t CountFrames();

private:
    ProbeModule() = default;
};
} // namespace VeltoEngine

extern const managed::AssemblyRegistration kProbeModuleAssembly;
TEXT
cat > "$module/Managed/ProbeAssembly.cpp" <<'TEXT'
#include "Modules/ProbeModule/Managed/ProbeAssembly.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
managed::InternalCallSlot<int32_t()> s_CountFrames("VeltoEngine.ProbeModule::CountFrames()");

void RegisterProbeClasses(managed::Image& image)
{
    image.Register<ProbeModule>();
}
} // namespace

void ProbeModule::Describe(managed::ClassBuilder<ProbeModule>& d)
{
    d.Name("VeltoEngine", "ProbeModule", "VeltoEngine.ProbeModule.dll").Flags(managed::kTypeAbstract | managed::kTypeSealed);
    d.Method<&ProbeModule::CountFrames>("CountFrames", managed::kMethodPublic | managed::kMethodStatic);
}
MANAGED_CLASS_DEFINE(ProbeModule)

int32_t ProbeModule::CountFrames()
{
    return s_CountFrames();
}
} // namespace VeltoEngine

const managed::AssemblyRegistration kProbeModuleAssembly = {"VeltoEngine.ProbeModule.dll", &VeltoEngine::RegisterProbeClasses};
TEXT
cat > "$module/Managed/Tests/ProbeAssemblyTests.cpp" <<'TEXT'
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/ProbeModule/Managed/ProbeAssembly.h"
#include "Modules/ProbeModule/ProbeModule.h"
#include "Runtime/Scripting/InternalCallManifest.h"

VELTO_MODULE_INTERNAL_CALLS(VeltoProbeModule)

namespace
{
TEST(ProbeAssemblyTest, ItsClassCallsTheModulesInternalCall)
{
    managed::InitializeRuntime();
    ASSERT_TRUE(managed::LoadAssembly(kProbeModuleAssembly));
    velto_module_calls_VeltoProbeModule::RegisterAllNativeCalls();
    ProbeFrameComplete();
    ProbeUpdate();
    ProbeUpdate();
    EXPECT_EQ(VeltoEngine::ProbeModule::CountFrames(), 2);
}
} // namespace
TEXT

# Its asset kind for the data maker: "ProbeThing", one ProbeThing named as
# the entry.
cat > "$module/Kinds/CMakeLists.txt" <<'TEXT'
velto_module_group(VeltoProbeModuleKinds
    FOLDERS
        Modules/ProbeModule/Kinds
    DEPENDS VeltoProbeModule BundleMakerKindRegistry
    ASSET_KINDS Modules/ProbeModule/Kinds/ProbeKind.h RegisterProbeAssetKind)
TEXT
cat > "$module/Kinds/ProbeKind.h" <<'TEXT'
#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

void RegisterProbeAssetKind();
TEXT
cat > "$module/Kinds/ProbeKind.cpp" <<'TEXT'
#include "Modules/ProbeModule/Kinds/ProbeKind.h"

#include "Modules/ProbeModule/ProbeModule.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
bool BuildProbeThing(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    if (entry.name.empty())
    {
        error = "a probe thing is named";
        return false;
    }
    ProbeThing* thing = CreateObjectFromCode<ProbeThing>();
    thing->SetName(entry.name.c_str());
    made.push_back({thing, 0, nullptr});
    return true;
}
} // namespace

void RegisterProbeAssetKind()
{
    RegisterAssetKind({"ProbeThing", AssetTarget::kSceneSharedAssets, &BuildProbeThing});
}
TEXT
cat > "$module/Kinds/Tests/ProbeKindTests.cpp" <<'TEXT'
#include <gtest/gtest.h>

#include "Modules/ProbeModule/Kinds/ProbeKind.h"
#include "Modules/ProbeModule/ProbeModule.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
TEST(ProbeKindTest, TheKindMakesTheModulesClassNamedAsTheEntry)
{
    RegisterClass_EditorExtension("Core");
    RegisterClass_NamedObject("Core");
    RegisterClass_ProbeThing("VeltoProbeModule");
    InitializeTypeRegistry();
    RegisterProbeAssetKind();
    const AssetKind* kind = FindAssetKind("ProbeThing");
    ASSERT_NE(kind, nullptr);
    AssetDescription entry;
    entry.kind = "ProbeThing";
    entry.name = "Probe";
    std::vector<BuiltAsset> made;
    std::string error;
    ASSERT_TRUE(kind->build(entry, made, error)) << error;
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0].object->IsDerivedFrom<ProbeThing>());
    EXPECT_STREQ(static_cast<ProbeThing*>(made[0].object)->GetName(), "Probe");
    Object::DeleteInstance(made[0].object);
}
} // namespace
TEXT

changed="$(git -C "$scratch" status --porcelain --untracked-files=all | grep -v ' Modules/ProbeModule/' || true)"
[ -z "$changed" ] || { echo "FAIL: adding the module changed files outside its folder:"; echo "$changed"; exit 1; }

build="$scratch/build/check"
cmake -S "$scratch" -B "$build" -G Ninja -DVELTO_CTEST_PER_TEST=OFF "$@" > "$scratch/configure.log" 2>&1 ||
    { tail -20 "$scratch/configure.log"; echo "FAIL: the copy with the new module does not configure"; exit 1; }
grep -q '^unit VeltoProbeModule library - Modules/ProbeModule/CMakeLists.txt$' "$build/module-graph.txt" ||
    { echo "FAIL: the module graph has no VeltoProbeModule"; exit 1; }
grep -q '^unit fuzz:Modules/ProbeModule/Fuzz fuzz VeltoProbeModule ' "$build/module-graph.txt" ||
    { echo "FAIL: the module graph has no ProbeModule fuzz folder"; exit 1; }
grep -qF '{"VeltoProbeModule", &RegisterProbeModule, &velto_module_calls_VeltoProbeModule::RegisterAllNativeCalls, &velto_module_calls_VeltoProbeModule::GetInternalCallManifest}' \
    "$build/ModuleComposition.gen.cpp" ||
    { cat "$build/ModuleComposition.gen.cpp"; echo "FAIL: the player's composition does not list the module"; exit 1; }
grep -qF '        kProbeModuleAssembly,' "$build/EngineModuleAssemblies.gen.cpp" ||
    { cat "$build/EngineModuleAssemblies.gen.cpp"; echo "FAIL: the engine's assembly list does not list the module's assembly"; exit 1; }
grep -qF '        RegisterProbeAssetKind();' "$build/AssetKindList.gen.cpp" ||
    { cat "$build/AssetKindList.gen.cpp"; echo "FAIL: the data maker's kind list does not list the module's kind"; exit 1; }
bash "$scratch/scripts/check-layers.sh" "$scratch" "$build/module-graph.txt" ||
    { echo "FAIL: the include check refuses the new module"; exit 1; }
# The module's test, and start-up's objects that compose it (the composition
# and the module's internal-call list): start-up itself, which links every
# engine module, is not built again here.
objects="$(ninja -C "$build" -t targets all | sed -n 's/^\(.*\(ModuleComposition\|EngineModuleAssemblies\|AssetKindList\|ModuleInternalCalls\/VeltoProbeModule\)\.gen\.cpp\.o\):.*/\1/p')"
[ "$(printf '%s\n' "$objects" | grep -c .)" = 4 ] || { echo "FAIL: no composition objects among the build's targets: $objects"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" --parallel 4 --target VeltoProbeModuleTests VeltoProbeModuleManagedTests VeltoProbeModuleKindsTests $objects > "$scratch/build.log" 2>&1 ||
    { grep -m20 -B2 -A8 "error" "$scratch/build.log" || tail -30 "$scratch/build.log"; echo "FAIL: the new module's test or its composition does not build"; exit 1; }
"$build/Modules/ProbeModule/VeltoProbeModuleTests" --gtest_brief=1 ||
    { echo "FAIL: the new module's test fails"; exit 1; }
"$build/Modules/ProbeModule/Managed/VeltoProbeModuleManagedTests" --gtest_brief=1 ||
    { echo "FAIL: the new module's managed class does not reach its internal call"; exit 1; }
"$build/Modules/ProbeModule/Kinds/VeltoProbeModuleKindsTests" --gtest_brief=1 ||
    { echo "FAIL: the new module's asset kind does not make its class"; exit 1; }

# An include of a module it does not depend on.
printf '#include "Modules/ProbeModule/ProbeModule.h"\n#include "Shell/VeltoAppController.h"\n' > "$module/Tests/ProbeReachTests.cpp"
if bash "$scratch/scripts/check-layers.sh" "$scratch" "$build/module-graph.txt" > "$scratch/out" 2>&1; then
    echo "FAIL: an include outside the new module's edges passes the include check"
    exit 1
fi
grep -qF "Modules/ProbeModule/Tests/ProbeReachTests.cpp:2: includes Shell/VeltoAppController.h (VeltoShell) from VeltoProbeModule.tests, which does not depend on it" "$scratch/out" ||
    { cat "$scratch/out"; echo "FAIL: the include check does not name the line"; exit 1; }
# Its internal calls are registered for test environments by the bindings
# module, which links it: a module with internal calls above the bindings
# module fails the configure, naming the module.
grep -q '^    velto_module_calls_VeltoProbeModule::RegisterAllNativeCalls();$' "$build/EngineNativeCalls.gen.cpp" ||
    { cat "$build/EngineNativeCalls.gen.cpp"; echo "FAIL: the bindings module does not register the new module's internal calls"; exit 1; }
sed -i 's/^    DEPENDS VeltoBaseClasses$/    DEPENDS VeltoBaseClasses VeltoExport/' "$module/CMakeLists.txt"
if cmake -S "$scratch" -B "$build" "$@" > "$scratch/above.log" 2>&1; then
    echo "FAIL: a module with internal calls above the bindings module configures"
    exit 1
fi
# (CMake wraps the message's lines.)
tr -s ' \n' ' ' < "$scratch/above.log" | grep -qF "VeltoProbeModule: a module with internal calls of its own lies below the bindings module" ||
    { tail -20 "$scratch/above.log"; echo "FAIL: the configure does not name the module above the bindings module"; exit 1; }
echo "add-module: the new module builds and joins the composition with no file outside its folder changed"
