/*
 * Checks the tie between a native object and its managed wrapper: which class the wrapper gets,
 * which of two candidates is bound, what is read after the native object is deleted, and how
 * strong and weak handles affect its lifetime. The tests run on the ScriptingManagerTest fixture
 * and delete the native objects they create. A wrapper may outlive its native object, and several
 * tests rely on holding one past that point.
 */
#include "Host/ManagedRuntime/Collector.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"

namespace scriptingtest
{
namespace
{
using ScriptingWrappersTest = ScriptingManagerTest;

TEST_F(ScriptingWrappersTest, AnObjectGetsOneWrapperOfItsOwnOrNearestClass)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    TestDerivedAsset* derived = CreateObjectFromCode<TestDerivedAsset>();

    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(asset);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(GetScriptingObjectClass(wrapper.Get()), EngineTestAsset::StaticClass());
    EXPECT_EQ(GetCachedNativePointer(wrapper.Get()), asset);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(wrapper.Get()), asset->GetInstanceID());
    // A second request must return the bound wrapper, not a new one of the same class.
    EXPECT_EQ(GetOrCreateScriptingWrapper(asset).Get(), wrapper.Get());

    ScriptingObjectRef derivedWrapper = GetOrCreateScriptingWrapper(derived);
    ASSERT_TRUE(derivedWrapper);
    // The test assemblies hold no managed class for TestDerivedAsset, so the wrapper takes the
    // class of its nearest ancestor that has one.
    EXPECT_EQ(GetScriptingObjectClass(derivedWrapper.Get()), EngineTestAsset::StaticClass());

    EXPECT_FALSE(GetOrCreateScriptingWrapper(nullptr));
    EXPECT_EQ(GetInstanceIDFromScriptingObject(nullptr), 0);

    Object::DeleteInstance(asset);
    // Deleting the native object clears the pointer inside the wrapper, which is still held here,
    // so it reads as null and instance ID 0.
    EXPECT_EQ(GetCachedNativePointer(wrapper.Get()), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(wrapper.Get()), 0);
    Object::DeleteInstance(derived);
}

// Answers true to ManagesOwnScriptingObject, which makes GetOrCreateScriptingWrapper return an
// empty reference where a plain TestAsset would get a wrapper.
class OwnScriptObject : public TestAsset
{
public:
    using TestAsset::TestAsset;
    bool ManagesOwnScriptingObject() const override { return true; }
};

TEST_F(ScriptingWrappersTest, AnObjectThatMakesItsOwnManagedObjectGetsNoGenericWrapper)
{
    // Produced directly, not through CreateObjectFromCode, so the instance ID is assigned by a
    // separate call.
    OwnScriptObject* script = static_cast<OwnScriptObject*>(ProduceObject<OwnScriptObject>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(script);
    EXPECT_FALSE(GetOrCreateScriptingWrapper(script));
    Object::DeleteInstance(script);
}

TEST_F(ScriptingWrappersTest, TheFirstBinderWins)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    ScriptingObjectRef first = NewScriptingObject(EngineTestAsset::StaticClass());
    ScriptingObjectRef second = NewScriptingObject(EngineTestAsset::StaticClass());
    EXPECT_EQ(BindScriptingWrapper(first.Get(), asset).Get(), first.Get());
    // Binding returns the wrapper that holds the object, not the one passed in, so a caller must
    // go on with the result.
    EXPECT_EQ(BindScriptingWrapper(second.Get(), asset).Get(), first.Get());
    // The losing object never receives the native pointer, so two wrappers cannot both lead to the
    // asset.
    EXPECT_EQ(ReadCachedPtr(second.Get()), nullptr);
    Object::DeleteInstance(asset);
}

TEST_F(ScriptingWrappersTest, ToNativeOrThrowRaisesAnEmptyNullReferenceForAGoneObject)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(asset);
    ScriptingObjectPtr reference = wrapper.Get();
    EXPECT_EQ(ScriptingObjectToNativeOrThrow(&reference), asset);
    Object::DeleteInstance(asset);
    // Covers both ways a reference can be gone: a wrapper whose native object was deleted, and a
    // plain null. Both must raise the same exception.
    for (ScriptingObjectPtr gone : {reference, static_cast<ScriptingObjectPtr>(nullptr)})
    {
        try
        {
            ScriptingObjectToNativeOrThrow(&gone);
            // Reached only if the call returns, so a missing exception fails the test.
            ADD_FAILURE() << "no exception";
        }
        catch (const managed::ManagedException& e)
        {
            EXPECT_STREQ(GetScriptingClassName(e.GetException()->GetClass()), "NullReferenceException");
            EXPECT_EQ(Utf8(e.GetException()->GetMessage().Get()), "");
        }
    }
}

TEST_F(ScriptingWrappersTest, HoldersReleaseTwiceHarmlesslyAndWeakOnesReadNullAfterCollection)
{
    ScriptingObjectHandle strong;
    ScriptingObjectHandle weak;
    {
        // This local reference ends with the block, after which only the strong handle keeps the
        // object alive.
        ScriptingObjectRef object = NewScriptingObject(Walker::StaticClass());
        strong.AcquireStrong(object.Get());
        weak.AcquireWeak(object.Get());
        EXPECT_EQ(GetScriptingObjectFromHandle(weak).Get(), object.Get());
    }
    EXPECT_TRUE(GetScriptingObjectFromHandle(weak));
    strong.Release();
    // The first release leaves the handle invalid, and releasing an invalid handle does nothing.
    strong.Release();
    EXPECT_EQ(strong.handle, kScriptingHandleInvalid);
    // No strong handle or reference is left, so the collection reclaims the object and the weak
    // handle reads null.
    managed::CollectGarbage();
    EXPECT_FALSE(GetScriptingObjectFromHandle(weak));
    weak.Release();
    EXPECT_FALSE(GetScriptingObjectFromHandle(weak));
}
} // namespace
} // namespace scriptingtest
