/*
 * Checks how native objects and their managed shells, the script-side objects that stand for them,
 * fare under destruction, type search and asset unloading. The tests build native objects, call
 * the engine either through a shell or directly, and judge the outcome by instance ID lookup,
 * enabled flags or the text that LoggedMessages captured. Persistence is a flag set by hand, so an
 * ordinary game object can pose as an asset, and the tests that mark game objects this way clear
 * the flag before they end. Destruction without delay has two stages, and the second needs a pass
 * of the delayed-call manager.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

class ObjectLifetimeTest : public apitest::ScriptingApiTest
{
protected:
    // The native objects of the array FindObjectsOfType answered.
    static std::vector<Object*> NativesOf(const Ref<managed::ArrayBase>& array)
    {
        std::vector<Object*> natives;
        // The null test on the array comes first in the condition, so a refused search, which
        // answers a null array, gives an empty list instead of a dereference.
        for (int32_t i = 0; array && i < array->GetLength(); ++i)
            natives.push_back(GetCachedNativePointer(static_cast<ScriptingObjectPtr>(*ScriptingArrayElementPtrAddress(array.Get(), i))));
        return natives;
    }
};

TEST_F(ObjectLifetimeTest, DestroyInEditModeLogsAndDestroysNothing)
{
    GameObject& native = MakeGameObject("Cube");
    Ref<ve::Object> shell = ShellOf(&native);
    // The refusal depends on this flag at the time of the call, so it has to go down before
    // Destroy runs.
    SetIsWorldPlaying(false);
    apitest::LoggedMessages log;
    ve::Object::Destroy(shell.Get(), 0.0f);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want "
                               "to destroy something in edit mode. Since this will destroy objects permanently.");
    // The conversion to bool answers whether the native object still lives, so true shows that the
    // refused call left it intact.
    EXPECT_TRUE(ve::Object::op_Implicit(shell.Get()));
}

TEST_F(ObjectLifetimeTest, DestroyWithoutDelayStopsTheBehavioursOfTheObjectAndItsChildrenOnly)
{
    // Three levels are needed to see the limit of the stop: it reaches the root and its direct
    // child, while the grandchild's behaviour is still enabled after the call.
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Child", &root);
    GameObject& grandchild = MakeGameObject("Grandchild", &child);
    TestBehaviour& rootBehaviour = AddTestComponent<TestBehaviour>(root);
    TestBehaviour& childBehaviour = AddTestComponent<TestBehaviour>(child);
    TestBehaviour& grandchildBehaviour = AddTestComponent<TestBehaviour>(grandchild);
    ve::Object::DestroyWithoutDelay(ShellOf(&root).Get());
    EXPECT_FALSE(rootBehaviour.GetEnabled());
    EXPECT_FALSE(childBehaviour.GetEnabled());
    EXPECT_TRUE(grandchildBehaviour.GetEnabled());
    // The destruction itself waits for the delayed-call pass.
    const InstanceID rootID = root.GetInstanceID();
    EXPECT_NE(InstanceIDToObjectIfLoaded(rootID), nullptr);
    // This pass carries out the queued destruction. The root reference dangles afterwards, which
    // is why its ID was copied beforehand and the lookup goes by ID.
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(rootID), nullptr);
}

TEST_F(ObjectLifetimeTest, DestroyOfNullOrADestroyedShellRaisesNothing)
{
    GameObject& native = MakeGameObject("Cube");
    Ref<ve::Object> shell = ShellOf(&native);
    DestroyObjectImmediate(&native);
    // An empty string from CallAndCatch means that nothing was raised. Both kinds of absence count
    // here: a null pointer and a shell whose native object is gone.
    EXPECT_EQ(CallAndCatch([] { ve::Object::Destroy(nullptr, 0.0f); }), "");
    EXPECT_EQ(CallAndCatch([&] { ve::Object::Destroy(shell.Get(), 1.0f); }), "");
    EXPECT_EQ(CallAndCatch([&] { ve::Object::DestroyImmediateNoAssets(shell.Get()); }), "");
    EXPECT_EQ(CallAndCatch([] { ve::Object::DestroyImmediate(nullptr, true); }), "");
}

TEST_F(ObjectLifetimeTest, FindObjectsOfTypeRefusesTypesThatAreNoEngineObjects)
{
    apitest::LoggedMessages log;
    // A refused type gives a null array and one log line. A null type and a type outside the
    // object hierarchy get different messages, checked below in the order of the calls.
    EXPECT_FALSE(ve::Object::FindObjectsOfType(nullptr));
    EXPECT_FALSE(ve::Object::FindObjectsOfType(managed::Type::Of(apitest::IHoverable::StaticClass()).Get()));
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0], "FindAllObjectsOfType: Invalid Type");
    EXPECT_EQ(log.messages[1], "FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is IHoverable.");
}

TEST_F(ObjectLifetimeTest, FindObjectsOfTypeSeesOnlyActiveSceneObjectsAsArraysOfTheType)
{
    GameObject& active = MakeGameObject("Active");
    GameObject& inactive = MakeGameObject("Inactive");
    TestBehaviour& onActive = AddTestComponent<TestBehaviour>(active);
    AddTestComponent<TestBehaviour>(inactive);
    inactive.SetActive(false);
    GameObject& asset = MakeGameObject("Asset");
    TestBehaviour& onAsset = AddTestComponent<TestBehaviour>(asset);
    // The component and its game object each carry their own persistent flag, so both are marked.
    onAsset.SetIsPersistent(true);
    asset.SetIsPersistent(true);

    Ref<managed::ArrayBase> found = ve::Object::FindObjectsOfType(managed::Type::Of(apitest::TestBehaviourShell::StaticClass()).Get());
    ASSERT_TRUE(found);
    // The element class is the requested shell class, not the common base, so a caller may treat
    // the result as an array of that type.
    EXPECT_EQ(found->GetClass()->GetElementClass(), apitest::TestBehaviourShell::StaticClass());
    // Three behaviours exist, but the one on the inactive object and the persistent one are left
    // out, so one remains.
    EXPECT_EQ(NativesOf(found), (std::vector<Object*>{&onActive}));
    onAsset.SetIsPersistent(false);
    asset.SetIsPersistent(false);
}
} // namespace

namespace
{
class UnloadAssetTest : public apitest::ScriptingApiTest
{
};

TEST_F(UnloadAssetTest, OnlyIndividualAssetsUnload)
{
    GameObject& sceneObject = MakeGameObject("Scene");
    GameObject& prefab = MakeGameObject("Prefab");
    prefab.SetIsPersistent(true);
    TestBehaviour& prefabBehaviour = AddTestComponent<TestBehaviour>(prefab);
    prefabBehaviour.SetIsPersistent(true);
    // A script object is neither a game object nor a component, so once persistent it is the kind
    // of asset that may be unloaded.
    MonoScript* asset = CreateObjectFromCode<MonoScript>();
    asset->SetIsPersistent(true);
    const InstanceID assetID = asset->GetInstanceID();

    apitest::LoggedMessages log;
    UnloadAssetFromScript(nullptr);
    UnloadAssetFromScript(&sceneObject);
    UnloadAssetFromScript(&prefab);
    UnloadAssetFromScript(&prefabBehaviour);
    const std::string refused =
        "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles";
    // Four calls leave three messages: null passes silently, the scene object fails for not being
    // an asset, and the prefab and its component are assets of a kind that is refused.
    EXPECT_EQ(log.messages, (std::vector<std::string>{"UnloadAsset can only be used on assets;", refused, refused}));
    UnloadAssetFromScript(asset);
    // The asset pointer dangles after the unload, so the check uses the ID read earlier.
    EXPECT_EQ(InstanceIDToObjectIfLoaded(assetID), nullptr);
    EXPECT_EQ(log.messages.size(), 3u);
    prefabBehaviour.SetIsPersistent(false);
    prefab.SetIsPersistent(false);
}
} // namespace
