/*
 * Lets four threads ask for the wrapper of one native object at the same moment, a hundred times
 * over, and checks that all of them receive the same managed object. The test describes its own
 * two engine classes, starts the runtime itself and shuts it down at the end. FindStressClass must
 * be installed before the script manager builds its type tables, because those tables are filled
 * through it.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace wrapperstress
{
constexpr const char* kStressModule = "VeltoEngine.TestsModule.dll";

// The base class is registered under this name directly, so FindStressClass needs no mapping from
// the facade to a module.
constexpr const char* kStressEngine = "VeltoEngine.dll";

class StressObject : public managed::Object
{
    MANAGED_CLASS(StressObject, managed::Object)
public:
    void* m_CachedPtr = nullptr;
};

void StressObject::Describe(managed::ClassBuilder<StressObject>& d)
{
    d.Name("VeltoEngine", "Object", kStressEngine);
    d.Field("m_CachedPtr", &StressObject::m_CachedPtr, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(StressObject)

class StressAsset : public StressObject
{
    MANAGED_CLASS(StressAsset, StressObject)
};

void StressAsset::Describe(managed::ClassBuilder<StressAsset>& d)
{
    d.Name("VeltoEngine", "TestAsset", kStressModule);
}
MANAGED_CLASS_DEFINE(StressAsset)

void RegisterStressEngine(managed::Image& image)
{
    image.Register<StressObject>();
}

void RegisterStressModule(managed::Image& image)
{
    image.Register<StressAsset>();
}

ScriptingClass FindStressClass(const char* assembly, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assembly);
    return image ? image->FindClass(nameSpace, name) : nullptr;
}

// Threads that ask for one object's wrapper at once all get the one wrapper
// that was bound first; the losers' new objects stay unbound.
TEST(ScriptingWrappersStress, ThreadsCreatingOneObjectsWrapperGetTheSameObject)
{
    managed::InitializeRuntime();
    managed::LoadAssembly({kStressEngine, &RegisterStressEngine});
    managed::LoadAssembly({kStressModule, &RegisterStressModule});
    EnsureObjectModelForTests();
    InstallScriptingObjectHandles();
    Seam<ScriptingClassLookupServices>::ScopedOverride scriptingClassLookupServicesSeam(
        ScriptingClassLookupServices{.classFromAssembly = &FindStressClass});
    ScriptingManager* manager = CreateObjectFromCode<ScriptingManager>(kMemManager);
    manager->BuildScriptingTypeTables();

    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round)
    {
        // Each round needs a fresh object: once a wrapper is bound, later requests just return it
        // and there is nothing left to race for.
        TestAsset* asset = CreateObjectFromCode<TestAsset>();
        std::atomic<int> ready{0};
        // Each thread writes only its own slot and the slots are read after the joins, so no lock
        // is needed.
        std::vector<ScriptingObjectPtr> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    {
                        // The inner block ends before DetachThread, so the wrapper reference is
                        // dropped first, then the attach scope, and only then is the thread
                        // detached.
                        ScriptingThreadAttachScope attach(GetScriptingDomain());
                        ready.fetch_add(1);
                        // Holds every thread here until all four have arrived. Without it the
                        // first could bind a wrapper before the last had even started.
                        while (ready.load() < kThreads)
                        {
                        }
                        ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(asset);
                        seen[t] = wrapper.Get();
                    }
                    managed::DetachThread();
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        ScriptingObjectRef bound = GetOrCreateScriptingWrapper(asset);
        // Needed before the comparison: if every request had failed, four null pointers would
        // equal a null result and the round would pass.
        ASSERT_TRUE(bound);
        for (ScriptingObjectPtr wrapper : seen)
            EXPECT_EQ(wrapper, bound.Get());
        Object::DeleteInstance(asset);
    }
    // The manager goes while the runtime still runs, and the lookup is cleared before the images
    // it searches are shut down.
    Object::DeleteInstance(manager);
    scriptingClassLookupServicesSeam->classFromAssembly = nullptr;
    managed::ShutdownRuntime();
}
} // namespace wrapperstress
