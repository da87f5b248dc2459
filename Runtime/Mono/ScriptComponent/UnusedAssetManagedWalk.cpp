/*
 * Hooks the managed heap into the unused-asset collection through a table of four callbacks.
 * BeginWalk returns the liveness state as an untyped pointer, which the other three cast back, so
 * they must be given that same value. Live wrappers arrive in batches at
 * MarkNativeObjectsOfWrappers, which marks their native objects in the context BeginWalk was
 * given.
 */
#include "Runtime/Mono/ScriptComponent/UnusedAssetManagedWalk.h"

#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// What the walk's working space starts at; it grows as needed.
constexpr size_t kExpectedLiveObjects = 1024;

void MarkNativeObjectsOfWrappers(ScriptingObjectPtr* objects, size_t count, void* userData)
{
    UnusedAssetCollectorContext& context = *static_cast<UnusedAssetCollectorContext*>(userData);
    for (size_t i = 0; i < count; ++i)
        GarbageCollectorMarkReachable(GetInstanceIDFromScriptingObject(objects[i]), context);
}

void* BeginWalk(UnusedAssetCollectorContext& context)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // A null result means no walk was begun, since there is no base class to select wrappers by.
    if (core == nullptr || core->object == nullptr)
        return nullptr;
    // The context travels by address and comes back as userData, so it must outlive the walk.
    return BeginScriptingLivenessCalculation(core->object, kExpectedLiveObjects, &MarkNativeObjectsOfWrappers, &context, nullptr, nullptr);
}

void WalkFromStatics(void* walk)
{
    CalculateScriptingLivenessFromStatics(static_cast<ScriptingLivenessState*>(walk));
}

void WalkScriptComponent(Object& object, UnusedAssetCollectorContext& context, void* walk)
{
    // The cast is unchecked: the caller must pass only MonoBehaviours.
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    // Marked outside the instance test, so a component without a managed instance still keeps its
    // script.
    GarbageCollectorMarkReachable(behaviour.GetScriptInstanceID(), context);
    if (ScriptingObjectRef instance = behaviour.GetInstance())
        CalculateScriptingLivenessFromRoot(instance.Get(), static_cast<ScriptingLivenessState*>(walk));
}

void EndWalk(void* walk)
{
    EndScriptingLivenessCalculation(static_cast<ScriptingLivenessState*>(walk));
}

const UnusedAssetManagedServices s_ManagedWalk = [] {
    UnusedAssetManagedServices services;
    services.beginWalk = &BeginWalk;
    services.walkFromStatics = &WalkFromStatics;
    services.walkManagedObjects = &WalkScriptComponent;
    services.endWalk = &EndWalk;
    return services;
}();
} // namespace

void InstallUnusedAssetManagedWalk()
{
    Seam<UnusedAssetManagedServices>::Install(&s_ManagedWalk);
}
