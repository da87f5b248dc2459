#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceManager/Tests/ResourceManagerTestSupport.h"
#include "Runtime/Shaders/ShaderAssetServices.h"

namespace
{
using resourcetest::StandInFont;
using resourcetest::StandInMaterial;
using resourcetest::StandInTexture;
using resourcetest::StandInTexture2D;

const char* const kCouldNotLoadSoft = "The resource Soft.psd could not be loaded from the resource file!";

class BuiltinResourceManagerTest : public ResourceTestFolder
{
protected:
    // The built-in file with "Arial.ttf" as material, font and texture and
    // "Soft.psd", at their table ids, mapped where the player maps it.
    void WriteBuiltinFile()
    {
        const std::string path = WriteObjects("velto default resources", {{10100, CreateObjectFromCode<StandInMaterial>()},
                                                                          {10102, CreateObjectFromCode<StandInFont>()},
                                                                          {10103, CreateObjectFromCode<StandInTexture2D>()},
                                                                          {10001, CreateObjectFromCode<StandInTexture2D>()}});
        GetPersistentManager().SetPathRemap("library/velto default resources", path.c_str());
    }
};

TEST_F(BuiltinResourceManagerTest, TheTableHoldsEveryRowSortedByNameThenTypeID)
{
    std::set<int64_t> localIDs;
    for (const BuiltinResourceRow& row : kBuiltinResourceTable)
        localIDs.insert(row.localIdentifierInFile);
    EXPECT_EQ(localIDs.size(), kBuiltinResourceCount);
    EXPECT_EQ(kBuiltinResourceTable[40].localIdentifierInFile, 11012);
    EXPECT_STREQ(kBuiltinResourceTable[40].name, "GameSkin/slidert humb hover.png");

    BuiltinResourceManager manager;
    manager.InitializeResources();
    EXPECT_TRUE(manager.IsReady());
    EXPECT_EQ(manager.GetResourceFilePath(), "Library/velto default resources");
    const dynamic_array<BuiltinResourceManager::Entry>& entries = manager.GetEntries();
    ASSERT_EQ(entries.size(), 62u);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const int order = std::strcmp(entries[i - 1].name, entries[i].name);
        const int32_t before = entries[i - 1].type != nullptr ? entries[i - 1].type->persistentTypeID : -1;
        const int32_t after = entries[i].type != nullptr ? entries[i].type->persistentTypeID : -1;
        EXPECT_TRUE(order < 0 || (order == 0 && before < after)) << entries[i - 1].name << " / " << entries[i].name;
    }
    // Registered at the table's local ids in the built-in file.
    EXPECT_EQ(manager.GetInstanceID(TypeOf<StandInFont>(), "Arial.ttf"), IDOf("Library/velto default resources", 10102));
    EXPECT_EQ(manager.GetInstanceID(TypeOf<StandInTexture>(), "Soft.psd"), kInstanceIDNone) << "a base class matches no entry";
    EXPECT_EQ(manager.GetInstanceID(TypeOf<StandInTexture2D>(), "soft.psd"), kInstanceIDNone) << "names compare bytewise";
}

TEST_F(BuiltinResourceManagerTest, LookupsGoByExactTypeAndLogWhatTheyCannotLoad)
{
    WriteBuiltinFile();
    BuiltinResourceManager manager;
    manager.InitializeResources();
    LogCapture log;
    Object* material = manager.GetResource(TypeOf<StandInMaterial>(), "Arial.ttf");
    Object* font = manager.GetResource(TypeOf<StandInFont>(), "Arial.ttf");
    Object* texture = manager.GetResource(TypeOf<StandInTexture2D>(), "Arial.ttf");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(material != font && font != texture && material != texture);
    EXPECT_EQ(texture->GetType(), TypeOf<StandInTexture2D>());
    EXPECT_NE(manager.GetResource(TypeOf<StandInTexture2D>(), "Soft.psd"), nullptr);
    EXPECT_TRUE(log.Messages().empty());

    EXPECT_EQ(manager.GetResource(TypeOf<StandInTexture>(), "Soft.psd"), nullptr);
    // A row whose object the file lacks (a class without objects yet).
    EXPECT_EQ(manager.GetResource(TypeOf<StandInTexture2D>(), "WarningSign.psd"), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{kCouldNotLoadSoft,
                                                        "The resource WarningSign.psd could not be loaded from the resource file!"}));
}

TEST_F(BuiltinResourceManagerTest, BeforeTheTableIsReadyOnlyTheTwoEarlyNamesAreLookedUp)
{
    WriteBuiltinFile();
    BuiltinResourceManager manager;
    LogCapture log;
    EXPECT_EQ(manager.GetResource(TypeOf<StandInMaterial>(), "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(manager.GetResource(TypeOf<StandInTexture2D>(), "Soft.psd"), nullptr);
    EXPECT_EQ(manager.GetResource(TypeOf<StandInMaterial>(), "Default-Material.mat"), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{kCouldNotLoadSoft,
                                                        "The resource Default-Material.mat could not be loaded from the resource file!"}));
}

TEST_F(BuiltinResourceManagerTest, UnloadedResourcesLoadAgainAndUnloadAllEmptiesTheTable)
{
    WriteBuiltinFile();
    BuiltinResourceManager manager;
    manager.InitializeResources();
    const InstanceID fontID = manager.GetInstanceID(TypeOf<StandInFont>(), "Arial.ttf");
    ASSERT_NE(manager.GetResource(TypeOf<StandInFont>(), "Arial.ttf"), nullptr);
    manager.UnloadResource(TypeOf<StandInFont>(), "Arial.ttf");
    EXPECT_EQ(InstanceIDToObjectIfLoaded(fontID), nullptr);
    Object* again = manager.GetResource(TypeOf<StandInFont>(), "Arial.ttf");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), fontID);

    manager.UnloadAll();
    EXPECT_EQ(InstanceIDToObjectIfLoaded(fontID), nullptr);
    EXPECT_TRUE(manager.GetEntries().empty());
    EXPECT_FALSE(manager.IsReady());
}

TEST_F(BuiltinResourceManagerTest, TheGlobalTableLendsItsShadersUnlessAnotherLoaderIsInstalled)
{
    EXPECT_FALSE(AreBuiltinResourcesInitialized());
    InitializeBuiltinResources();
    EXPECT_TRUE(AreBuiltinResourcesInitialized());
    EXPECT_EQ(GetBuiltinResourceManager().GetEntries().size(), 62u);
    BuiltinShaderLoader installed = GetBuiltinShaderServices().load;
    EXPECT_NE(installed, nullptr);
    CleanupBuiltinResources();
    EXPECT_FALSE(AreBuiltinResourcesInitialized());
    EXPECT_EQ(GetBuiltinShaderServices().load, nullptr);
    EXPECT_TRUE(GetBuiltinResourceManager().GetEntries().empty());

    BuiltinShaderLoader other = [](const char*) -> Shader* { return nullptr; };
    Seam<BuiltinShaderServices>::ScopedOverride builtinShaderServicesSeam;
    builtinShaderServicesSeam->load = other;
    InitializeBuiltinResources();
    EXPECT_EQ(GetBuiltinShaderServices().load, other);
    CleanupBuiltinResources();
    EXPECT_EQ(GetBuiltinShaderServices().load, other);
}
} // namespace
