/*
 * Drives the bundle registry through the IAssetBundle interface: scene lookup, preload
 * dependencies, objects by name and the ids of loaded bundles. The fixture installs the interface
 * before each test; a test then fills AssetBundleContents, registers them under a new bundle
 * object's id and queries the interface. The registry is state shared between tests, so TearDown
 * takes out what Register noted. It refers to the caller's contents instead of copying them, so a
 * change made after registering shows in the next lookup.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/PreloadManager/AssetBundleManager.h"
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"

namespace
{
void Fill(dynamic_array<InstanceID>& ids, std::initializer_list<InstanceID> values)
{
    ids.assign(values.begin(), values.end());
}

std::vector<SharedString> Names(std::initializer_list<const char*> texts)
{
    std::vector<SharedString> names(texts.size());
    size_t i = 0;
    for (const char* text : texts)
        names[i++].Assign(text, kMemString);
    return names;
}

class AssetBundleRegistryTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsurePersistentTestClasses();
        InstallAssetBundleInterface();
    }
    void TearDown() override
    {
        // Bundles leave the registry while their objects still exist, so it never holds the id of
        // a deleted object. The interface goes after both, since the tests reach the registry
        // through it.
        for (InstanceID id : m_Registered)
            GetAssetBundleManager().RemoveBundle(id);
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        if (m_Reader != nullptr)
            m_Reader->Release();
        RemoveAssetBundleInterface();
        FileTestFolder::TearDown();
    }
    // A read archive of one file, mounted under the prefix.
    ArchiveStorageReader* MakeStorage(const char* prefix)
    {
        ArchiveWriter writer;
        // The scene test expects BuildPlayer-Cave although this archive holds just
        // BuildPlayer-Forest: scene file names are composed, not looked up among the archive's
        // files.
        writer.AddFile("BuildPlayer-Forest", "scene", 5);
        const std::string path = Path("forest.bundle");
        EXPECT_TRUE(writer.WriteToFile(ArchiveWriter::Options(), path.c_str()));
        // Call this at most once per test: m_Reader holds one reader, and TearDown releases that
        // one. A second call would overwrite the pointer and leak the first.
        m_Reader = NewFileObject<ArchiveStorageReader>(kMemFile, kMemFile);
        EXPECT_EQ(m_Reader->Open(FileEntry(path.c_str()), 0, true, true), kArchiveReadOk);
        m_Reader->SetNamePrefix(prefix);
        return m_Reader;
    }
    // Creates a real bundle object so that the contents are filed under a live instance id, and
    // notes object and id for TearDown. The contents must outlive the queries made on them.
    InstanceID Register(const char* name, AssetBundleContents& bundle)
    {
        Object* object = CreateObjectFromCode<LoadingTestBundle>();
        m_Objects.push_back(object);
        m_Registered.push_back(object->GetInstanceID());
        GetAssetBundleManager().AddBundle(name, object->GetInstanceID(), bundle);
        return object->GetInstanceID();
    }

    ArchiveStorageReader* m_Reader = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<InstanceID> m_Registered;
};

TEST_F(AssetBundleRegistryTest, WithoutTheModuleNoInterfaceIsThere)
{
    ASSERT_NE(GetAssetBundleInterface(), nullptr);
    EXPECT_STREQ(GetAssetBundleInterface()->GetArchivePrefix(), "archive:/");
    // TearDown removes the interface once more after this, so removal has to accept that none is
    // installed.
    RemoveAssetBundleInterface();
    EXPECT_EQ(GetAssetBundleInterface(), nullptr);
}

TEST_F(AssetBundleRegistryTest, ScenesAreFoundByNameOrPathAndNamedInsideTheBundle)
{
    AssetBundleContents bundle;
    bundle.scenePaths = {"Assets/Levels/forest.velto", "Assets/Caves/Cave.velto", "Assets/Town.velto"};
    bundle.sceneFileNames["Assets/Town.velto"] = "CAB-town";
    bundle.storage = MakeStorage("forestbundle");
    bundle.storageRead = true;
    Register("forest", bundle);
    IAssetBundle& bundles = *GetAssetBundleInterface();
    struct Case
    {
        const char* scene;
        bool found;
        const char* scenePath;
        const char* sceneFile;
    };
    // A bare name ignores case, so Forest finds forest.velto; a name with folders must match in
    // case but may leave out leading folders, as Caves/Cave does. The scene path comes back as the
    // bundle stores it. Town has a recorded name, so its file is CAB-town instead of the
    // BuildPlayer- form.
    const Case cases[] = {
        {"Forest", true, "Assets/Levels/forest.velto", "archive:/forestbundle/BuildPlayer-Forest"},
        {"Caves/Cave", true, "Assets/Caves/Cave.velto", "archive:/forestbundle/BuildPlayer-Cave"},
        {"Levels/Forest", false, "", ""}, // the path lookup keeps case
        {"assets/caves/cave.VELTO", false, "", ""},
        {"Assets/Town.velto", true, "Assets/Town.velto", "archive:/forestbundle/CAB-town"},
        {"Cave", true, "Assets/Caves/Cave.velto", "archive:/forestbundle/BuildPlayer-Cave"},
        {"Moss", false, "", ""},
    };
    for (const Case& test : cases)
    {
        core::string scenePath, sceneFile, sharedAssets;
        EXPECT_EQ(bundles.GetScenePaths(test.scene, scenePath, sceneFile, sharedAssets), test.found) << test.scene;
        if (!test.found)
            continue;
        EXPECT_EQ(scenePath, test.scenePath) << test.scene;
        EXPECT_EQ(sceneFile, test.sceneFile) << test.scene;
        EXPECT_EQ(sharedAssets, core::string(test.sceneFile) + ".sharedAssets") << test.scene;
    }
    // A bundle whose archive was not read answers nothing.
    bundle.storageRead = false;
    core::string scenePath, sceneFile, sharedAssets;
    EXPECT_FALSE(bundles.GetScenePaths("Forest", scenePath, sceneFile, sharedAssets));
}

TEST_F(AssetBundleRegistryTest, PreloadClosureFollowsRangesThroughHintsAndNamedBundles)
{
    AssetBundleContents first;
    // A range is a start and a count within the bundle's own preloadTable: {0, 2} covers 20 and
    // 30, and {2, 1} covers 40.
    Fill(first.preloadTable, {20, 30, 40});
    first.preloadRanges[10] = {0, 2};  // 10 needs 20 and 30
    first.preloadRanges[30] = {2, 1};  // 30 needs 40, found through the hint
    AssetBundleContents second;
    Fill(second.preloadTable, {60, 10});
    second.preloadRanges[50] = {0, 2}; // 50 needs 60 and 10 (already seen)
    Register("first", first);
    Register("second", second);
    IAssetBundle& bundles = *GetAssetBundleInterface();

    dynamic_array<InstanceID> ids;
    // The result keeps the ids it started from, lists each id once and is in ascending order. Here
    // 50 brings in 60 and 10, 10 brings in 20 and 30, and 30 brings in 40. That 10 is both given
    // and needed by 50 must not repeat it.
    Fill(ids, {50, 10});
    bundles.CollectPreloadDependencies(Names({"first", "second"}), ids, false);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{10, 20, 30, 40, 50, 60}));
    // Only the named bundles are asked for ids without a hint.
    Fill(ids, {50});
    bundles.CollectPreloadDependencies(Names({"first"}), ids, false);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{50}));
    ids.clear();
    bundles.CollectPreloadDependencies(Names({"first"}), ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(AssetBundleRegistryTest, ObjectsAreFoundByPathFileNameOrNameWithoutExtension)
{
    AssetBundleContents bundle;
    // The name maps point into this table by start and count. {0, 2} yields 100 and 102; the key
    // rock is entered twice, as {2, 1} and {3, 1}, so a lookup has to gather both entries to yield
    // 104 and 106.
    Fill(bundle.preloadTable, {100, 102, 104, 106});
    bundle.byAssetPath.insert({"assets/textures/rock.png", {0, 2}});
    bundle.byFileName.insert({"rock.png", {0, 2}});
    bundle.byFileNameWithoutExtension.insert({"rock", {2, 1}});
    bundle.byFileNameWithoutExtension.insert({"rock", {3, 1}});
    // With this flag the keys above are in lower case, so a query has to be lowered before it is
    // compared.
    bundle.flags = AssetBundleContents::kNamesInLowerCase;
    Fill(bundle.objectIDs, {104, 100});
    const InstanceID bundleID = Register("rocks", bundle);
    AssetBundleContents other;
    Fill(other.objectIDs, {102, 100});
    Register("other", other);
    IAssetBundle& bundles = *GetAssetBundleInterface();
    Object* bundleObject = InstanceIDToObjectIfLoaded(bundleID);
    struct Case
    {
        const char* name;
        std::vector<InstanceID> expected;
    };
    // Backslashes count as slashes. A query with a folder has to be the full asset path with its
    // extension: Assets/rock does not fall back to the bare name rock.
    const Case cases[] = {
        {"Assets\\Textures\\Rock.PNG", {100, 102}},
        {"Rock.png", {100, 102}},
        {"ROCK", {104, 106}},
        {"Assets/rock", {}},
        {"moss", {}},
    };
    for (const Case& test : cases)
    {
        dynamic_array<InstanceID> found;
        EXPECT_EQ(bundles.FindObjectsByName(bundleObject, test.name, found), !test.expected.empty()) << test.name;
        EXPECT_EQ(std::vector<InstanceID>(found.begin(), found.end()), test.expected) << test.name;
    }
    dynamic_array<InstanceID> found;
    EXPECT_FALSE(bundles.FindObjectsByName(nullptr, "rock", found));
    EXPECT_TRUE(bundles.IsAssetBundleType(TypeOf<LoadingTestBundle>()));
    EXPECT_FALSE(bundles.IsAssetBundleType(TypeOf<PersistentTestObject>()));

    // The ids come from objectIDs, not from the preload table, which is why 106 is absent. 100 is
    // in both bundles and appears once, and the merged list is ascending.
    dynamic_array<InstanceID> loaded;
    bundles.CollectLoadedBundleObjects(loaded);
    EXPECT_EQ(std::vector<InstanceID>(loaded.begin(), loaded.end()), (std::vector<InstanceID>{100, 102, 104}));
}
} // namespace
