/*
 * Checks how a pointer that holds nothing but an instance id reaches its object. A registered id
 * resolves from memory, an unregistered positive id is passed to the installed loader, and zero or
 * a dead run-time id gives null without asking it. The fixture installs a recording loader before
 * each test, so the tests can verify when a load happens as well as what it returns. The
 * type-string test needs no loader and works with a type registry of its own.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
// Stands in for the persistent manager: "loads" a positive id by making a
// TestAsset under it, and records what it was asked.
class RecordingLoader : public IPersistentObjectLoader
{
public:
    Object* LoadObjectByInstanceID(InstanceID instanceID) override
    {
        // Recorded before the refusal check, so a refused load counts as asked too.
        loads.push_back(instanceID);
        if (instanceID == refusedID)
            return nullptr;
        Object* object = Object::CreateInstanceOfType(TypeOf<Object>(), TypeOf<TestAsset>(), instanceID);
        // Marking the object persistent is what makes a later DeleteInstance report it to
        // MakeObjectUnpersistent.
        object->SetIsPersistent(true);
        return object;
    }
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        // Knows only file index 1 and doubles the id within the file, so {1, 21} becomes 42. Any
        // other file gives 0, the null id.
        return identifier.localSerializedFileIndex == 1 ? static_cast<InstanceID>(identifier.localIdentifierInFile * 2) : 0;
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID) override { return {}; }
    void MakeObjectUnpersistent(InstanceID instanceID, int mode) override { unpersisted.push_back({instanceID, mode}); }

    std::vector<InstanceID> loads;
    std::vector<std::pair<InstanceID, int>> unpersisted;
    InstanceID refusedID = 0;
};

class PPtrTest : public testing::Test
{
protected:
    Seam<IPersistentObjectLoader>::ScopedOverride m_PersistentObjectLoaderSeam;
    void SetUp() override
    {
        EnsureObjectModelForTests();
        m_PersistentObjectLoaderSeam.Install(&m_Loader);
    }

    RecordingLoader m_Loader;
};

TEST_F(PPtrTest, InMemoryFormIsTheInstanceIDAlone)
{
    static_assert(sizeof(PPtr<TestAsset>) == sizeof(InstanceID));
    PPtr<TestAsset> pointer = PPtr<TestAsset>::FromInstanceID(-1234);
    InstanceID stored;
    // Copying the raw bytes, together with the size check above, shows that the pointer holds the
    // id and no cached address.
    memcpy(&stored, &pointer, sizeof(stored));
    EXPECT_EQ(stored, -1234);
    EXPECT_TRUE(PPtr<TestAsset>().IsNull());

    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    PPtr<TestAsset> fromObject(asset);
    EXPECT_EQ(fromObject.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(PPtr<TestAsset>(nullptr).GetInstanceID(), 0);
    Object::DeleteInstance(asset);
}

TEST_F(PPtrTest, ResolvesRegisteredObjectsAndLoadsPositiveIDsThroughTheLoader)
{
    TestAsset* live = CreateObjectFromCode<TestAsset>();
    EXPECT_EQ(PPtr<TestAsset>(live).Get(), live);
    EXPECT_EQ(PPtrBase::Resolve(live->GetInstanceID()), live);
    EXPECT_EQ(PPtrBase::Resolve(0), nullptr);
    EXPECT_EQ(PPtrBase::ResolveNoZeroCheck(0), nullptr);
    EXPECT_EQ(PPtrBase::Resolve(-999998), nullptr) << "a run-time id that is gone";
    // None of the look-ups so far may reach the loader: the live object is in memory, zero is
    // null, and a negative id exists only at run time, so there is nothing stored to load.
    EXPECT_TRUE(m_Loader.loads.empty());

    PPtr<TestAsset> onDisk = PPtr<TestAsset>::FromInstanceID(800);
    EXPECT_FALSE(onDisk.IsLoaded());
    EXPECT_EQ(onDisk.GetIfLoaded(), nullptr);
    EXPECT_TRUE(m_Loader.loads.empty()) << "look-ups never load";
    TestAsset* loaded = onDisk.Get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 800);
    EXPECT_EQ(onDisk->GetInstanceID(), 800);
    // Get and the arrow operator both resolved id 800, but only the first had to load; the second
    // found the object registered.
    EXPECT_EQ(m_Loader.loads, std::vector<InstanceID>{800});
    EXPECT_EQ(PPtrBase::Dereference(800), loaded) << "now in memory";
    EXPECT_EQ(m_Loader.loads.size(), 1u);

    m_Loader.refusedID = 802;
    EXPECT_EQ(PPtrBase::ResolveCopy(802), nullptr);
    // The loader was asked and refused, so the count rises although the result is null.
    EXPECT_EQ(m_Loader.loads.size(), 2u);

    // The object is in memory, but the typed pointer checks its class and gives null on a
    // mismatch. The same id through PPtr<Object> still finds it.
    EXPECT_EQ(PPtr<TestComponentLike>::FromInstanceID(800).Get(), nullptr) << "not a TestComponentLike";
    EXPECT_EQ(PPtr<Object>::FromInstanceID(800).Get(), loaded);

    m_PersistentObjectLoaderSeam.Install(nullptr);
    EXPECT_EQ(PPtrBase::Resolve(804), nullptr);
    Object::DeleteInstance(live);
    Object::DeleteInstance(loaded);
}

TEST_F(PPtrTest, DeletingAPersistentObjectTellsTheLoaderUnloadingDoesNot)
{
    Object* first = PPtrBase::Resolve(810);
    Object* second = PPtrBase::Resolve(812);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    Object::DeleteInstance(first);
    ASSERT_EQ(m_Loader.unpersisted.size(), 1u);
    EXPECT_EQ(m_Loader.unpersisted[0], std::make_pair(InstanceID(810), 1));
    // Unloading removes only the copy in memory, so the loader hears nothing and the count stays
    // at one. The id remains loadable, as the next resolve shows.
    Object::UnloadInstance(second);
    EXPECT_EQ(m_Loader.unpersisted.size(), 1u);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(812), nullptr);
    EXPECT_NE(PPtrBase::Resolve(812), nullptr) << "an unloaded object loads again";
    Object::UnloadInstance(InstanceIDToObjectIfLoaded(812));
}

TEST_F(PPtrTest, PersistentIDToInstanceIDForwardsNonNullReferences)
{
    // Starts at a nonzero value, so the first result shows that a null reference overwrites the
    // output instead of leaving it alone.
    InstanceID id = 77;
    PersistentIDToInstanceID({1, 0}, id);
    EXPECT_EQ(id, 0) << "path id 0 is a null reference";
    PersistentIDToInstanceID({1, 21}, id);
    EXPECT_EQ(id, 42);
    PersistentIDToInstanceID({3, 21}, id);
    EXPECT_EQ(id, 0) << "a file the reader does not reference";
    m_PersistentObjectLoaderSeam.Install(nullptr);
    PersistentIDToInstanceID({1, 21}, id);
    EXPECT_EQ(id, 0);
}
// A class whose record is filled only inside the test, in a registry of
// its own (the engine's registry never sees it).
class LateRegisteredAsset;

TEST(PPtrTypeString, NamesTheClassOnceItIsRegisteredWhateverWasAskedBefore)
{
    // Asked before registration on purpose: if this nameless answer were cached, the checks after
    // registration would fail.
    EXPECT_STREQ(PPtr<LateRegisteredAsset>::GetTypeString(), "PPtr<>") << "no class name yet";

    Type root;
    TypeRegistry registry(&root);
    TypeRegistrationDesc desc;
    // The class's type record is static, while the root and registry are locals of this test. It
    // is blanked at the end so that nothing from them stays in it.
    desc.type = MutableTypeOf<LateRegisteredAsset>();
    desc.init.base = &root;
    desc.init.className = "LateRegisteredAsset";
    desc.init.persistentTypeID = 31;
    registry.RegisterType(desc);
    registry.Initialize();

    EXPECT_STREQ(PPtr<LateRegisteredAsset>::GetTypeString(), "PPtr<LateRegisteredAsset>");
    EXPECT_STREQ(PPtr<LateRegisteredAsset>::GetTypeString(), "PPtr<LateRegisteredAsset>") << "and stays so";
    *MutableTypeOf<LateRegisteredAsset>() = Type{};
}
} // namespace
