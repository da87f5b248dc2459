/*
 * Checks that FindMethodCached gives the same method as an uncached lookup, on the first request
 * and on repeats. The script class registers two methods under names with equal hashes, so a cache
 * that trusted the hash alone would return the wrong one. The fixture creates the cache before
 * each test and destroys it afterwards.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptMethodNameCache.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// Two names of one XXH32 hash under the cache's seed, found by brute force.
constexpr const char* kCollidingName = "Msg938";
// The pair collides only for this hash function and seed; changing either calls for a new pair.
constexpr const char* kOtherCollidingName = "Msg77507";

class NameCacheBase : public managed::Object
{
    MANAGED_CLASS(NameCacheBase, managed::Object)
public:
    void Inherited() {}
};

class NameCacheScript : public NameCacheBase
{
    MANAGED_CLASS(NameCacheScript, NameCacheBase)
public:
    // The bodies stay empty because the tests compare method handles and never call them.
    void First() {}
    void Second() {}
    static void Shared() {}
};

void NameCacheBase::Describe(managed::ClassBuilder<NameCacheBase>& d)
{
    d.Name("Game", "NameCacheBase", "ScriptMethodNameCacheTests.dll");
    d.Method<&NameCacheBase::Inherited>("Inherited");
}
MANAGED_CLASS_DEFINE(NameCacheBase)

void NameCacheScript::Describe(managed::ClassBuilder<NameCacheScript>& d)
{
    d.Name("Game", "NameCacheScript", "ScriptMethodNameCacheTests.dll");
    // Registered under the colliding name, not the C++ name, so lookups must use the constant.
    d.Method<&NameCacheScript::First>(kCollidingName);
    d.Method<&NameCacheScript::Second>(kOtherCollidingName);
    d.Method<&NameCacheScript::Shared>("Shared");
}
MANAGED_CLASS_DEFINE(NameCacheScript)

void RegisterNameCacheAssembly(managed::Image& image)
{
    image.Register<NameCacheBase>();
    image.Register<NameCacheScript>();
}

class ScriptMethodNameCacheTest : public scriptingtest::ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // Loaded once per process, though SetUp runs for each test.
        static const bool loaded = managed::LoadAssembly({"ScriptMethodNameCacheTests.dll", &RegisterNameCacheAssembly});
        ASSERT_TRUE(loaded);
        CreateScriptMethodNameCache();
    }
    // Also runs after a test that has already destroyed the cache, so destroying it twice must
    // work.
    void TearDown() override { DestroyScriptMethodNameCache(); }

    static ScriptingMethod Declared(const char* name) { return FindScriptingMethodByArgCount(NameCacheScript::StaticClass(), name, -1); }
};

TEST_F(ScriptMethodNameCacheTest, NamesOfOneHashFindTheirOwnMethods)
{
    // Guards the premise: with different hashes, or with one method behind both names, the checks
    // below would pass without testing a collision.
    ASSERT_EQ(ComputeXXHash32(kCollidingName, std::strlen(kCollidingName), kXXHashDefaultSeed),
              ComputeXXHash32(kOtherCollidingName, std::strlen(kOtherCollidingName), kXXHashDefaultSeed));
    ScriptingClass klass = NameCacheScript::StaticClass();
    ASSERT_NE(Declared(kCollidingName), Declared(kOtherCollidingName));
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from the cache
    {
        EXPECT_EQ(FindMethodCached(klass, kCollidingName), Declared(kCollidingName));
        EXPECT_EQ(FindMethodCached(klass, kOtherCollidingName), Declared(kOtherCollidingName));
    }
    // In the other order, after the callbacks emptied the cache.
    GetGlobalCallbacks().clearScriptMethodNameCache.Invoke();
    EXPECT_EQ(FindMethodCached(klass, kOtherCollidingName), Declared(kOtherCollidingName));
    EXPECT_EQ(FindMethodCached(klass, kCollidingName), Declared(kCollidingName));
}

TEST_F(ScriptMethodNameCacheTest, InstanceMethodsOfTheClassAndItsBasesOnly)
{
    ScriptingClass klass = NameCacheScript::StaticClass();
    // Asking twice makes sure that a repeated request gives the same answer for misses and static
    // methods too, not only for methods found.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(FindMethodCached(klass, "Inherited"), FindScriptingMethodByArgCount(NameCacheBase::StaticClass(), "Inherited", -1));
        EXPECT_EQ(FindMethodCached(klass, "Shared"), nullptr) << "static methods do not receive messages";
        EXPECT_EQ(FindMethodCached(klass, "Missing"), nullptr);
        EXPECT_EQ(FindMethodCached(klass, "first"), nullptr) << "names match with their letter case";
    }
    // A null class or a null name is a valid request that finds nothing.
    EXPECT_EQ(FindMethodCached(nullptr, "Inherited"), nullptr);
    EXPECT_EQ(FindMethodCached(klass, nullptr), nullptr);
    DestroyScriptMethodNameCache();
    EXPECT_EQ(FindMethodCached(klass, kCollidingName), Declared(kCollidingName)) << "without the cache every find looks up";
}
} // namespace
