/*
 * Exercises the life of scriptable objects: creation through CreateInstance or plain managed
 * construction, the native host bound to each shell, unloading as an asset and lookup by type.
 * Tests make shells with Create or MadeWithNew and pass them to HostOf, which finds the native
 * MonoBehaviour and notes its instance ID. TearDown destroys the noted hosts while the base
 * fixture's world still stands. The hosts are not on the base fixture's own list of made objects,
 * so a test that makes a shell has to call HostOf for it even when it does not need the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Type.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

class ScriptableObjectTest : public apitest::ScriptingApiTest
{
protected:
    // Hosts go first, the base fixture last, because the base deletes the call manager and ends
    // play. A host that a test has already unloaded gives null here and is skipped. The persistent
    // flag, which two tests set, is taken off before the host is destroyed.
    void TearDown() override
    {
        for (InstanceID id : m_Hosts)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
            {
                object->SetIsPersistent(false);
                DestroyObjectImmediate(object);
            }
        ScriptingApiTest::TearDown();
    }

    // The native host of a shell, kept to be destroyed after the test.
    MonoBehaviour* HostOf(ve::Object* shell)
    {
        Object* native = GetCachedNativePointer(shell);
        // A shell without a native object, or with one of another type, gives null and nothing is
        // noted.
        if (native == nullptr || !native->IsDerivedFrom<MonoBehaviour>())
            return nullptr;
        // The ID is kept instead of the pointer, since the unload test destroys its host before
        // TearDown runs.
        m_Hosts.push_back(native->GetInstanceID());
        return static_cast<MonoBehaviour*>(native);
    }

    // A class derived from Data may be passed too; the result is typed as Data so that tests can
    // read its call counters.
    Ref<apitest::Data> Create(const managed::Class* klass = apitest::Data::StaticClass())
    {
        return managed::As<apitest::Data>(ve::ScriptableObject::CreateInstance(managed::Type::Of(klass).Get()).Get());
    }

    // The managed `new`: the object, then its managed constructor.
    template <class T> static Ref<T> MadeWithNew()
    {
        Ref<T> made = managed::New<T>();
        made->Construct();
        return made;
    }

    // Only the difference between two calls means something: hosts that exist for other reasons
    // are counted as well.
    static size_t ScriptComponentCount()
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindAllObjectsOfType(TypeOf<MonoBehaviour>(), found, true);
        return found.size();
    }

    std::vector<InstanceID> m_Hosts;
};

TEST_F(ScriptableObjectTest, CreateInstanceMakesAnAwokenScriptComponentWithoutGameObject)
{
    // Listening starts before Create, otherwise a warning logged during creation would be missed.
    apitest::LoggedMessages log;
    Ref<apitest::Data> data = Create();
    ASSERT_TRUE(data);
    MonoBehaviour* host = HostOf(data.Get());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(host->GetInstance().Get(), data.Get());
    EXPECT_EQ(host->GetMonoBehaviourReference().GetScriptKind(), kScriptKindScriptableObject);
    EXPECT_EQ(data->m_Awakes, 1);
    EXPECT_EQ(data->m_Enables, 1);
    // The engine bound the shell before its constructor ran: no `new` warning.
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(ScriptableObjectTest, ScriptResetRunsOnlyOutsidePlayMode)
{
    struct Case
    {
        bool playing;
        int32_t resets;
    };
    for (const Case& test : {Case{true, 0}, Case{false, 1}})
    {
        // Has to be set before Create, because the reset happens during creation. SetUp has
        // already turned playing on, so the second case is the one that changes it.
        SetIsWorldPlaying(test.playing);
        Ref<apitest::Data> data = Create();
        ASSERT_TRUE(data);
        // Called only to note the host for TearDown.
        HostOf(data.Get());
        EXPECT_EQ(data->m_Resets, test.resets) << "playing " << test.playing;
        EXPECT_EQ(data->m_Awakes, 1);
    }
}

TEST_F(ScriptableObjectTest, CreateInstanceOfNoScriptableObjectGivesNullAndLeavesNoNativeObject)
{
    const size_t before = ScriptComponentCount();
    apitest::LoggedMessages log;
    EXPECT_FALSE(ve::ScriptableObject::CreateInstance(nullptr));
    EXPECT_FALSE(ve::ScriptableObject::CreateInstance(managed::Type::Of(apitest::PlainRecord::StaticClass()).Get()));
    // One message for two failed calls: the null type is refused silently, and only the class of
    // the wrong ancestry is reported.
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{"The class named 'Game.PlainRecord' is not derived from MonoBehaviour or ScriptableObject!"}));
    EXPECT_EQ(ScriptComponentCount(), before);
}

TEST_F(ScriptableObjectTest, ManagedNewWarnsAndStillBindsTheNativeObject)
{
    struct Case
    {
        // A plain function pointer, so the makers must be templates or lambdas without captures.
        // The GlobalData case needs the lambda because MadeWithNew returns another Ref type there,
        // which is converted to Ref<Data>.
        Ref<apitest::Data> (*make)();
        const char* warning;
    };
    // The warning starts with the full class name and ends with the short one: "Game.Data" but
    // "new Data". GlobalData has no namespace, so both places read the same.
    const Case cases[] = {
        {&MadeWithNew<apitest::Data>,
         "Game.Data must be instantiated using the ScriptableObject.CreateInstance method instead of new Data."},
        {[] { return Ref<apitest::Data>(MadeWithNew<apitest::GlobalData>()); },
         "GlobalData must be instantiated using the ScriptableObject.CreateInstance method instead of new GlobalData."},
    };
    for (const Case& test : cases)
    {
        // A new log for each case, so the exact comparison sees one warning and not those of the
        // case before.
        apitest::LoggedMessages log;
        Ref<apitest::Data> data = test.make();
        EXPECT_EQ(log.messages, (std::vector<std::string>{test.warning}));
        MonoBehaviour* host = HostOf(data.Get());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetInstance().Get(), data.Get());
        // The managed truth test: true while the shell has a living native object. The unload test
        // below shows the opposite.
        EXPECT_TRUE(ve::Object::op_Implicit(data.Get()));
        EXPECT_EQ(data->m_Awakes, 1);
        EXPECT_EQ(data->m_Enables, 1);
        // Constructing again finds the native object: nothing happens.
        data->Construct();
        EXPECT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(GetCachedNativePointer(data.Get()), host);
    }
}

TEST_F(ScriptableObjectTest, UnloadAssetOfAScriptableObjectAssetRunsOnDisableAndUnloadsIt)
{
    Ref<apitest::Data> data = Create();
    ASSERT_TRUE(data);
    MonoBehaviour* host = HostOf(data.Get());
    // Persistent is what makes the object count as an asset here.
    host->SetIsPersistent(true);
    // Read before the unload, since the host may not be touched afterwards.
    const InstanceID id = host->GetInstanceID();
    apitest::LoggedMessages log;
    UnloadAssetFromScript(host);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(data->m_Disables, 1);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    // The managed shell outlives its host: the Ref still holds it and its counters can be read,
    // yet it now tests as false.
    EXPECT_FALSE(ve::Object::op_Implicit(data.Get()));
}

TEST_F(ScriptableObjectTest, FindObjectsOfTypeFindsScriptableObjectsInMemoryButNotAssets)
{
    Ref<apitest::Data> inMemory = Create();
    Ref<apitest::Data> asset = Create();
    Ref<apitest::Data> derived = Create(apitest::GlobalData::StaticClass());
    ASSERT_TRUE(inMemory && asset && derived);
    HostOf(inMemory.Get());
    HostOf(derived.Get());
    // The only one marked persistent, so both searches below have to leave it out.
    HostOf(asset.Get())->SetIsPersistent(true);
    // The engine type comes from an ancestor (script components); the
    // requested class decides which of them are kept.
    const auto found = [](const managed::Class* klass)
    {
        std::vector<managed::Object*> shells;
        Ref<managed::ArrayBase> array = ve::Object::FindObjectsOfType(managed::Type::Of(klass).Get());
        // A null array counts as an empty result.
        for (int32_t i = 0; array && i < array->GetLength(); ++i)
            shells.push_back(static_cast<managed::Object*>(*ScriptingArrayElementPtrAddress(array.Get(), i)));
        // Both sides are sorted by address, so the test does not depend on the order in which
        // objects are found.
        std::sort(shells.begin(), shells.end());
        return shells;
    };
    std::vector<managed::Object*> both{inMemory.Get(), derived.Get()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(found(apitest::Data::StaticClass()), both);
    // Asking for the derived class drops the plain Data object, although both have the same native
    // type.
    EXPECT_EQ(found(apitest::GlobalData::StaticClass()), (std::vector<managed::Object*>{derived.Get()}));
}
} // namespace
