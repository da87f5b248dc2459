/*
 * Exercises the lookup tables of a ScriptingManager and the caches built on managed classes:
 * native type to class and back, assembly names, shared script caches and required components. The
 * tests share one fixture, whose m_Manager they query directly. The answers depend on state that
 * outlives a single call, such as a remembered lookup, a reference count or a cached result, so
 * the order of the calls within a test is part of what it checks. Tests that touch global state
 * put it back at their end.
 */
#include "Host/ManagedRuntime/Array.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/ManagedAttributeCaches.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"

namespace scriptingtest
{
namespace
{
using ScriptingManagerTablesTest = ScriptingManagerTest;

// Several native types may share one class, so the way back cannot be a plain inverse: Transform
// and Component both give EngineComponent, while EngineComponent gives Component.
TEST_F(ScriptingManagerTablesTest, TypesMapToTheirOwnOrNearestClassAndClassesToTheFirstType)
{
    EXPECT_EQ(GetScriptingManager(), m_Manager);
    const struct
    {
        const Type* type;
        ScriptingClass klass;
    } cases[] = {
        {TypeOf<GameObject>(), EngineGameObject::StaticClass()},      {TypeOf<Component>(), EngineComponent::StaticClass()},
        {TypeOf<Transform>(), EngineComponent::StaticClass()},        {TypeOf<TestAsset>(), EngineTestAsset::StaticClass()},
        {TypeOf<TestDerivedAsset>(), EngineTestAsset::StaticClass()}, {TypeOf<NamedObject>(), nullptr},
    };
    // The type's name is streamed so that a failing row of the table can be told from the others.
    for (const auto& c : cases)
        EXPECT_EQ(m_Manager->GetClassForNativeType(c.type->GetRuntimeTypeIndex()), c.klass) << c.type->GetName();

    // Behaviour's lookup answers Component's class too: the first pair stays.
    EXPECT_EQ(m_Manager->GetClassForNativeType(TypeOf<Behaviour>()->GetRuntimeTypeIndex()), EngineComponent::StaticClass());
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(EngineComponent::StaticClass()), TypeOf<Component>());
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(EngineTestAsset::StaticClass()), TypeOf<TestAsset>());
    // Primitive classes have native types too, found under the names the type registry uses for
    // them.
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(managed::ClassOf<int32_t>::Get()), FindTypeByName("int"));
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(managed::ClassOf<bool>::Get()), FindTypeByName("bool"));
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(managed::ClassOf<float>::Get()), FindTypeByName("float"));
    // A class that no native type is paired with gives null.
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(Walker::StaticClass()), nullptr);
}

// The class-to-type answer is remembered per thread: it must still be the
// asked manager's, and follow a rebuild of its tables.
TEST_F(ScriptingManagerTablesTest, NativeTypeForClassIsTheAskedManagersAfterItsTablesAreBuilt)
{
    // This first lookup fills the remembered answer, so that the next one, on another manager,
    // would show it leaking.
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(EngineComponent::StaticClass()), TypeOf<Component>());
    ScriptingManager* unbuilt = CreateObjectFromCode<ScriptingManager>(kMemManager);
    // Null is right here because this manager has no tables yet, although the same class was just
    // resolved through m_Manager.
    EXPECT_EQ(unbuilt->GetNativeTypeForClass(EngineComponent::StaticClass()), nullptr);
    EXPECT_EQ(m_Manager->GetNativeTypeForClass(EngineComponent::StaticClass()), TypeOf<Component>());
    EXPECT_EQ(unbuilt->GetNativeTypeForClass(EngineComponent::StaticClass()), nullptr);
    unbuilt->BuildScriptingTypeTables();
    // The last answer for this manager was null; building the tables must make that answer stale.
    EXPECT_EQ(unbuilt->GetNativeTypeForClass(EngineComponent::StaticClass()), TypeOf<Component>());
    Object::DeleteInstance(unbuilt);
    // The slot is set again after the second manager is gone, so that the global lookup answers
    // the fixture's manager.
    SetManagerInSlot(kMonoManagerSlot, m_Manager);
    EXPECT_EQ(GetScriptingManager(), m_Manager);
}

TEST_F(ScriptingManagerTablesTest, AssemblyNamesPastTheEndAreEmpty)
{
    EXPECT_EQ(m_Manager->GetAssemblyName(0), "");
    EXPECT_EQ(m_Manager->GetAssemblyName(1000), "");
}

TEST_F(ScriptingManagerTablesTest, ScriptCachesRegisterOnceAndLeaveWithTheirLastHolder)
{
    MonoScriptCache* cache = new MonoScriptCache(Walker::StaticClass());
    m_Manager->RegisterScriptCache(cache);
    EXPECT_EQ(m_Manager->FindScriptCache(MonoScriptCache::KeyOf(Walker::StaticClass())), cache);

    // A second cache for the same class does not replace the first. The test still holds its own
    // reference to it and gives that up itself.
    MonoScriptCache* duplicate = new MonoScriptCache(Walker::StaticClass());
    m_Manager->RegisterScriptCache(duplicate);
    EXPECT_EQ(m_Manager->FindScriptCache(cache->GetKey()), cache);
    duplicate->Release();

    // The extra reference plays a second holder: the first release of the entry leaves the cache
    // findable, and the one after the holder has let go removes it.
    cache->Retain();
    m_Manager->ReleaseScriptCacheEntry(cache->GetKey());
    EXPECT_EQ(m_Manager->FindScriptCache(cache->GetKey()), cache);
    cache->Release();
    m_Manager->ReleaseScriptCacheEntry(cache->GetKey());
    EXPECT_EQ(m_Manager->FindScriptCache(MonoScriptCache::KeyOf(Walker::StaticClass())), nullptr);
}

TEST_F(ScriptingManagerTablesTest, RequiredComponentsAreAskedOnceAndCachedEvenWhenEmpty)
{
    CreateManagedAttributeCaches();
    dynamic_array<ScriptingClass> required;
    GetRequiredComponents(Walker::StaticClass(), required);
    EXPECT_TRUE(required.empty());
    EXPECT_EQ(GetDefaultExecutionOrder(Walker::StaticClass()), 0);

    // The empty answer given before this method was set is not kept: the count of 1 below shows
    // that the next query asks again.
    CoreRecordForTests().getRequiredComponents = FindScriptingMethodByArgCount(Calls::StaticClass(), "NoRequiredComponents", 1);
    Calls::s_HelperCalls = 0;
    // A leftover element shows that the query empties the list it is given instead of appending to
    // it.
    required.push_back(Runner::StaticClass());
    GetRequiredComponents(Walker::StaticClass(), required);
    EXPECT_TRUE(required.empty());
    GetRequiredComponents(Walker::StaticClass(), required);
    EXPECT_EQ(Calls::s_HelperCalls, 1);

    GetGlobalCallbacks().clearManagedAttributeCaches.Invoke();
    GetRequiredComponents(Walker::StaticClass(), required);
    // Clearing the caches drops the remembered empty answer, so the third query calls the helper
    // again and the count goes from 1 to 2.
    EXPECT_EQ(Calls::s_HelperCalls, 2);

    ClearCoreScriptingClasses();
    DestroyManagedAttributeCaches();
}
} // namespace
} // namespace scriptingtest
