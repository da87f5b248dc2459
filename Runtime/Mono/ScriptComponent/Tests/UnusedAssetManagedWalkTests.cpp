#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// The unused-asset collection over the script component test world, with the
// module's start-up fills in place. The objects made before a test are kept
// out of its collections with hide flag 32, restored afterwards.
class UnusedAssetManagedWalkTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ModuleRegistration registration("Core");
        RegisterScriptComponentModule(registration);
        for (ModuleRegistration::Function fill : registration.GetSeamFills())
            fill();
        // The walk's class: this world's engine object base.
        m_SavedObjectClass = std::exchange(GetCoreScriptingClasses().object, mstest::EngineObject::StaticClass());
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            m_Kept.push_back({item.value->GetInstanceID(), item.value->GetHideFlags()});
    }
    void TearDown() override
    {
        managed::GetStatics<sctest::KeepingStatics>()->s_Kept = nullptr;
        GetCoreScriptingClasses().object = m_SavedObjectClass;
        for (const auto& kept : m_Kept)
            if (Object* object = InstanceIDToObjectIfLoaded(kept.first))
                object->SetHideFlags(kept.second);
        ScriptComponentTest::TearDown();
    }
    void Collect(bool scanManagedHeap)
    {
        for (const auto& kept : m_Kept)
            if (Object* object = InstanceIDToObjectIfLoaded(kept.first))
                object->SetHideFlags(kept.second | kHideFlagsValue32);
        CollectUnusedObjects(scanManagedHeap, false);
    }
    static managed::Ref<mstest::EngineTestAsset> WrapperOf(TestAsset* asset)
    {
        return managed::Cast<mstest::EngineTestAsset>(GetOrCreateScriptingWrapper(asset).Get());
    }

    // The module's fills, put back after each test.
    Seam<ScriptComponentAddRules>::ScopedOverride m_Rules;
    Seam<ScriptClassNameServices>::ScopedOverride m_Names;
    Seam<ScriptComponentMatchServices>::ScopedOverride m_Matching;
    Seam<UnusedAssetManagedServices>::ScopedOverride m_Walk;
    const managed::Class* m_SavedObjectClass = nullptr;
    std::vector<std::pair<InstanceID, HideFlags>> m_Kept;
};

// A collection that scans the managed heap keeps the assets a script's
// unserialized field and a managed static reach, which the native visit of
// the script cannot see; an asset whose wrapper nothing managed reaches goes
// either way, and so do the two without the scan.
TEST_F(UnusedAssetManagedWalkTest, TheScanKeepsWhatAScriptsUnserializedFieldAndAStaticReach)
{
    for (const bool scan : {true, false})
    {
        SCOPED_TRACE(scan ? "scanning the managed heap" : "not scanning");
        TestAsset* byField = CreateObjectFromCode<TestAsset>();
        TestAsset* byStatic = CreateObjectFromCode<TestAsset>();
        TestAsset* unreached = CreateObjectFromCode<TestAsset>();
        const InstanceID ids[] = {byField->GetInstanceID(), byStatic->GetInstanceID(), unreached->GetInstanceID()};
        GameObject* keeper = MakeGameObject("Keeper");
        MonoBehaviour* script = AddScript(*keeper, sctest::KeepingScript::StaticClass());
        managed::Ref<sctest::KeepingScript> instance = managed::Cast<sctest::KeepingScript>(script->GetInstance().Get());
        ASSERT_TRUE(instance);
        instance->kept = WrapperOf(byField);
        ASSERT_TRUE(instance->kept);
        managed::GetStatics<sctest::KeepingStatics>()->s_Kept = WrapperOf(byStatic);
        // Held from native code only: no managed root reaches it.
        const managed::Ref<mstest::EngineTestAsset> nativeOnly = WrapperOf(unreached);
        ASSERT_TRUE(nativeOnly);

        Collect(scan);
        EXPECT_EQ(InstanceIDToObjectIfLoaded(ids[0]) != nullptr, scan) << "the script's unserialized field";
        EXPECT_EQ(InstanceIDToObjectIfLoaded(ids[1]) != nullptr, scan) << "the static";
        EXPECT_EQ(InstanceIDToObjectIfLoaded(ids[2]), nullptr) << "reached by nothing managed";
        EXPECT_EQ(InstanceIDToObjectIfLoaded(script->GetInstanceID()), script) << "a run-time component is a root";
        // A wrapper whose object went lets go of it.
        EXPECT_EQ(GetCachedNativePointer(nativeOnly.Get()), nullptr);

        instance->kept = nullptr;
        managed::GetStatics<sctest::KeepingStatics>()->s_Kept = nullptr;
        for (InstanceID id : ids)
            if (Object* left = InstanceIDToObjectIfLoaded(id))
                Object::DeleteInstance(left);
    }
}
} // namespace
