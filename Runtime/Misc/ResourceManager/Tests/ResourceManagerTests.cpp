#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/Misc/ResourceManager/Tests/ResourceManagerTestSupport.h"

namespace
{
std::vector<InstanceID> IDsOf(ResourceManager::Range range)
{
    std::vector<InstanceID> ids;
    for (auto entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second.GetInstanceID());
    return ids;
}

class ResourceManagerTest : public ResourceTestFolder
{
};

TEST_F(ResourceManagerTest, PathLookupsLowerCaseTheRequestedPathOnly)
{
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>(kMemManager);
    EXPECT_EQ(GetResourceManager(), manager);
    manager->AddResource("Textures/Foo", PPtr<Object>::FromInstanceID(10));
    manager->AddResource("textures/foo", PPtr<Object>::FromInstanceID(12));
    manager->AddResource("textures/foobar", PPtr<Object>::FromInstanceID(14));

    EXPECT_EQ(IDsOf(manager->GetPathRange("Textures/Foo")), (std::vector<InstanceID>{10, 12}));
    EXPECT_EQ(IDsOf(manager->GetPathRange("TEXTURES/FOO")), (std::vector<InstanceID>{10, 12}));
    EXPECT_TRUE(IDsOf(manager->GetPathRange("textures\\foo")).empty()) << "backslashes are the caller's to turn";
    EXPECT_TRUE(IDsOf(manager->GetPathRange("textures")).empty());
    EXPECT_EQ(IDsOf(manager->GetContainer()), (std::vector<InstanceID>{10, 12, 14}));
    EXPECT_TRUE(manager->BoolClassQuery());
    EXPECT_TRUE(g_NotFollowedByUnusedAssetCollectorTypes.Contains(TypeOf<ResourceManager>()));
    Object::DeleteInstance(manager);
    EXPECT_EQ(GetResourceManager(), nullptr);
}

// The manager at path id 20 of a file with the assets it lists.
TEST_F(ResourceManagerTest, ReadBackKeepsTheFilesOrderOfOnePathAndSortsDependencies)
{
    std::vector<std::pair<int64_t, Object*>> objects;
    for (int64_t pathID : {1, 2, 3})
        objects.push_back({pathID, CreateObjectFromCode<PersistentTestObject>()});
    ResourceManager* stored = CreateObjectFromCode<ResourceManager>(kMemManager);
    stored->AddResource("Textures/Foo", objects[1].second);
    stored->AddResource("textures/foo", objects[0].second);
    stored->AddResource("a/b", objects[2].second);
    stored->AddDependencies(objects[2].second, {PPtr<Object>(objects[0].second)});
    stored->AddDependencies(objects[0].second, {PPtr<Object>(objects[1].second)});
    objects.push_back({20, stored});
    const std::string path = WriteObjects("globalgamemanagers", objects);

    ResourceManager* loaded = PPtr<ResourceManager>::FromInstanceID(IDOf(path, 20)).Get();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetResourceManager(), loaded);
    EXPECT_EQ(IDsOf(loaded->GetPathRange("textures/FOO")), (std::vector<InstanceID>{IDOf(path, 2), IDOf(path, 1)}));
    EXPECT_EQ(IDsOf(loaded->GetPathRange("A/B")), (std::vector<InstanceID>{IDOf(path, 3)}));
    const dynamic_array<ResourceManager::Dependency>& dependencies = loaded->GetDependentAssets();
    ASSERT_EQ(dependencies.size(), 2u);
    EXPECT_LT(dependencies[0].m_Object.GetInstanceID(), dependencies[1].m_Object.GetInstanceID());
    for (const ResourceManager::Dependency& entry : dependencies)
    {
        ASSERT_EQ(entry.m_Dependencies.size(), 1u);
        const InstanceID expected = entry.m_Object.GetInstanceID() == IDOf(path, 3) ? IDOf(path, 1) : IDOf(path, 2);
        EXPECT_EQ(entry.m_Dependencies[0].GetInstanceID(), expected);
    }
    EXPECT_FALSE(PPtr<Object>::FromInstanceID(IDOf(path, 1)).IsLoaded()) << "reading the manager loads none of its assets";
}

// A needs B and script S; B needs script S2 and A (a cycle); C has no entry.
TEST_F(ResourceManagerTest, PreloadingLoadsScriptsFirstThenEverythingOncePerPass)
{
    ResourceManager* stored = CreateObjectFromCode<ResourceManager>(kMemManager);
    Object* a = CreateObjectFromCode<PersistentTestObject>();
    Object* b = CreateObjectFromCode<PersistentTestObject>();
    Object* c = CreateObjectFromCode<PersistentTestObject>();
    MonoScript* s = CreateObjectFromCode<MonoScript>();
    MonoScript* s2 = CreateObjectFromCode<MonoScript>();
    stored->AddResource("a", a);
    stored->AddDependencies(a, {PPtr<Object>(b), PPtr<Object>(s)});
    stored->AddDependencies(b, {PPtr<Object>(s2), PPtr<Object>(a)});
    const std::string path = WriteObjects("resources", {{1, a}, {2, b}, {3, c}, {4, s}, {5, s2}, {20, stored}});
    auto loaded = [&](int64_t pathID) { return PPtr<Object>::FromInstanceID(IDOf(path, pathID)).IsLoaded(); };

    ResourceManager* manager = PPtr<ResourceManager>::FromInstanceID(IDOf(path, 20)).Get();
    ASSERT_NE(manager, nullptr);
    manager->PreloadDependencyPass(IDOf(path, 1), true);
    EXPECT_TRUE(loaded(4));
    EXPECT_TRUE(loaded(5)) << "reached through B, whose type comes from its file";
    EXPECT_FALSE(loaded(1));
    EXPECT_FALSE(loaded(2));

    manager->PreloadDependencies(IDOf(path, 1));
    EXPECT_TRUE(loaded(2));
    EXPECT_TRUE(loaded(1)) << "A is B's dependency";
    EXPECT_FALSE(loaded(3));

    manager->PreloadDependencies(IDOf(path, 3));
    EXPECT_FALSE(loaded(3)) << "an asset without an entry loads nothing";
}
} // namespace
