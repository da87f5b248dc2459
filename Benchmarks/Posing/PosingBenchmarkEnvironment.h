#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// The engine under the posing kit's benchmarks, made once for the whole
// program (a class registered twice stops the process): the runtime with the
// engine's shared and core modules and the kit's assembly, the object model
// with the script component, every internal call registered.
namespace posingbench
{
inline ScriptingClass FindPosingBenchmarkClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {VeltoEngine::kCoreModuleAssembly});
}

inline void EnsurePosingBenchmarkEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(Posing::kPosingKitAssembly);
        RegisterObjectModelClasses();
        RegisterClass_MonoBehaviour("Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        StartScriptingForTests(&FindPosingBenchmarkClass);
        MonoBehaviour::InitializeClass();
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

// A parent chain of active game objects at the world positions, each below
// the one before, as the managed transforms a chain solver takes.
inline managed::Ref<Posing::TransformArray> MakeBenchmarkChain(std::initializer_list<Vector3f> positions)
{
    EnsurePosingBenchmarkEnvironment();
    managed::Ref<Posing::TransformArray> chain =
        managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(positions.size()));
    Transform* parent = nullptr;
    int32_t index = 0;
    for (const Vector3f& position : positions)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        Transform* transform = CreateObjectFromCode<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, kLocalPositionStays);
        transform->SetPosition(position);
        gameObject->Activate();
        (*chain)[index++] = managed::As<VeltoEngine::Transform>(GetOrCreateScriptingWrapper(transform).Get());
        parent = transform;
    }
    return chain;
}

// The transform work no update of a chain solver can avoid, through the same
// managed Transform API: every bone's position and rotation read, every
// bone's rotation written.
inline void ChainTransformWork(Posing::TransformArray& chain, VeltoEngine::Quaternion rotation)
{
    for (const managed::Ref<VeltoEngine::Transform>& bone : chain)
    {
        benchmark::DoNotOptimize(bone->get_position());
        benchmark::DoNotOptimize(bone->get_rotation());
    }
    for (const managed::Ref<VeltoEngine::Transform>& bone : chain)
        bone->set_rotation(rotation);
}
} // namespace posingbench
