/*
 * Checks the native helpers that lead from engine data to managed objects: recognising the
 * dictionary class, turning an instance ID into its wrapper and finding a component by type name.
 * Results are compared with the native pointer cached in the wrapper, or with the script's own
 * managed instance.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BindingSupport/ScriptingObjectLookup.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;

class ScriptingObjectLookupTest : public apitest::ScriptingApiTest
{
};

TEST_F(ScriptingObjectLookupTest, OnlyTheClassLibrarysDictionaryIsADictionaryClass)
{
    using managed::Collections::Generic::Dictionary;
    using managed::Collections::Generic::List;
    EXPECT_TRUE(IsDictionaryClass(managed::ClassOf<Dictionary<int32_t, int32_t>>::Get()));
    EXPECT_FALSE(IsDictionaryClass(managed::ClassOf<List<int32_t>>::Get()));
    // Null is a valid question here and simply means no.
    EXPECT_FALSE(IsDictionaryClass(nullptr));
}

TEST_F(ScriptingObjectLookupTest, InstanceIdsGiveTheirWrappersAndZeroGivesNull)
{
    GameObject& cube = MakeGameObject("Cube");
    // The loading thread option must not change the answers, so each check runs with and without
    // it.
    for (uint32_t options : {0u, kInstanceIDToScriptingObjectFromLoadingThread})
    {
        // The "no object" ID gives null instead of an empty wrapper.
        EXPECT_FALSE(InstanceIDToScriptingObject(kInstanceIDNone, options));
        ScriptingObjectRef wrapper = InstanceIDToScriptingObject(cube.GetInstanceID(), options);
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(GetCachedNativePointer(wrapper.Get()), &cube);
        EXPECT_EQ(GetScriptingObjectClass(wrapper.Get()), GetClassForNativeType(cube.GetType()));
    }
    EXPECT_EQ(GetClassForNativeType(cube.GetType()), VeltoEngine::GameObject::StaticClass());
}

TEST_F(ScriptingObjectLookupTest, ComponentsAreFoundByEngineTypeOrScriptClassName)
{
    GameObject& root = MakeGameObject("Root");
    // One component of each kind on the same object: the engine's is found by its bare type name,
    // the script by its class name with namespace, "Game.HoverScript".
    TestBehaviour& engine = AddTestComponent<TestBehaviour>(root);
    MonoBehaviour* script = &AddScriptComponentForTests(root, apitest::HoverScript::StaticClass());

    EXPECT_EQ(GetCachedNativePointer(GetComponentByTypeName(root, "TestBehaviour").Get()), &engine);
    EXPECT_EQ(GetComponentByTypeName(root, "Game.HoverScript").Get(), script->GetInstance().Get());
    // Neither an unknown name nor an empty one falls back to some other component.
    EXPECT_FALSE(GetComponentByTypeName(root, "Game.Missing"));
    EXPECT_FALSE(GetComponentByTypeName(root, ""));
}
} // namespace
