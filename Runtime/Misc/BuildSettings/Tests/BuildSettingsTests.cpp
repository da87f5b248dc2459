/*
 * Checks the stored form of the build settings and the scene lookups built on them. The storage
 * tests put bytes together by hand in the order of BuildSettings::Transfer and compare them with
 * what the object writes, or read them and look at each field. The lookup tests set a scene list
 * and ask for indices, paths and names, at the end through the scene loader itself. The fixture's
 * first object holds the manager slot throughout; further ones come from MakeSettings, which gives
 * the slot back to the first.
 */
#include <string>
#include <vector>

#include "Runtime/Misc/BuildSettings/Tests/BuildSettingsTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"

using namespace buildsettingstests;

namespace
{
// Builds the type the getters return, so that a whole list is compared in one EXPECT_EQ. Plug-ins,
// tags and level names use it as well as paths.
std::vector<core::string> Paths(std::initializer_list<const char*> paths)
{
    std::vector<core::string> result;
    for (const char* path : paths)
        result.push_back(core::string(path));
    return result;
}

// A list is a 32-bit count followed by its texts, so an empty list is a single zero count, which
// the tests write directly as Put<int32_t>(0). The writer is returned for chaining.
ByteWriter& PutTexts(ByteWriter& writer, std::initializer_list<const char*> texts)
{
    writer.Put<int32_t>(static_cast<int32_t>(texts.size()));
    for (const char* text : texts)
        writer.Text(text);
    return writer;
}

// Sixteen bytes, the half at index 0 first. After a 4-byte type id this makes the 20 bytes of one
// stored class hash.
ByteWriter& PutHash(ByteWriter& writer, Hash128 hash)
{
    return writer.Put<uint64_t>(hash.u64[0]).Put<uint64_t>(hash.u64[1]);
}

// Every field away from its default; the class hashes in the order given.
std::vector<uint8_t> RichStoredSettings(const std::vector<std::pair<int32_t, Hash128>>& classHashes)
{
    // The binary form carries no field names, so the order and width of each Put here must follow
    // BuildSettings::Transfer exactly; a field added there needs its bytes here at the same place.
    ByteWriter writer;
    PutTexts(writer, {"Assets/Scenes/Main.velto", "Assets/Other.velto"});
    PutTexts(writer, {"libFast"});
    PutTexts(writer, {"none", "cardboard"});
    PutTexts(writer, {"release"});
    // The build GUID, as four 32-bit words with different values so that swapped words would show.
    writer.Put<uint32_t>(1).Put<uint32_t>(2).Put<uint32_t>(3).Put<uint32_t>(4);
    // The seven switches in transfer order. The first six are true by default and the last is
    // false, so each value here is the opposite of its default.
    for (uint8_t flag : {0, 0, 0, 0, 0, 0, 1})
        writer.Put<uint8_t>(flag);
    // The switches start on a multiple of four and take seven bytes, so one byte of padding
    // follows before the version's length.
    writer.Align();
    writer.Text("2017.1.0f3");
    writer.Put<int32_t>(static_cast<int32_t>(classHashes.size()));
    for (const auto& entry : classHashes)
        PutHash(writer.Put<int32_t>(entry.first), entry.second);
    writer.Put<int32_t>(2);
    // The inner call writes the key and the outer one its value, so this entry maps (9, 9) to (1,
    // 2). The larger key is stored first on purpose: script hashes keep the order read, and
    // sorting them would change the bytes.
    PutHash(PutHash(writer, Hash128(9, 9)), Hash128(1, 2));
    PutHash(PutHash(writer, Hash128(1, 1)), Hash128(3, 4));
    // The count, then the two graphics APIs in order of preference.
    writer.Put<int32_t>(2).Put<int32_t>(16).Put<int32_t>(11);
    return writer.Bytes();
}

// Must belong to no registered class, and must be above 141 because the tests expect it behind the
// BuildSettings entries once sorted.
constexpr int32_t kUnregisteredClassID = 987654;

// An alignment point follows the field: marked on the field, or on the
// "Array" of a container or string, which aligns after its elements.
bool AlignedAfter(TypeTreeIterator field)
{
    if ((field.MetaFlags() & kAlignBytesFlag) != 0)
        return true;
    // A switch has no child, so the null test has to come before the array is asked for its flags.
    TypeTreeIterator array = field.FirstChild();
    return !array.IsNull() && array.IsArray() && (array.MetaFlags() & kAlignBytesFlag) != 0;
}

TEST_F(BuildSettingsTest, DefaultsAndTheBinaryFormOfAOneSceneBuild)
{
    EXPECT_TRUE(m_Settings->GetScenes().empty());
    EXPECT_STREQ(m_Settings->GetVersion().c_str(), "1.6.0");
    EXPECT_TRUE(m_Settings->GetHasShadows() && m_Settings->GetHasSoftShadows() && m_Settings->GetHasLocalLightShadows());
    EXPECT_TRUE(m_Settings->GetEnableDynamicBatching() && m_Settings->GetIsDebugBuild() && m_Settings->GetUsesOnMouseEvents());
    EXPECT_FALSE(m_Settings->GetHasClusterRendering());
    EXPECT_EQ(m_Settings->GetBuildGUID(), GUID());
    // Creating the object already put it in the manager slot, so both lookups find it without
    // further set-up.
    EXPECT_EQ(GetBuildSettings(), m_Settings);
    EXPECT_EQ(GetBuildSettingsPtr(), m_Settings);

    m_Settings->SetScenes(Paths({"Assets/A.velto"}));
    m_Settings->SetVersion("5.0.0f1");
    dynamic_array<int32_t> apis(kMemDynamicArray);
    apis.push_back(11);
    apis.push_back(8);
    m_Settings->SetGraphicsAPIs(apis);

    ByteWriter expected;
    // After the one scene come three empty lists: plug-ins, VR devices and build tags. The four
    // zero words on the next line are the default GUID.
    PutTexts(expected, {"Assets/A.velto"}).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
    expected.Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0);
    for (uint8_t flag : {1, 1, 1, 1, 1, 1, 0})
        expected.Put<uint8_t>(flag);
    // Behind the version, the two zeros are the empty class hash and script hash maps; 2, 11, 8 is
    // the graphics API list with its count.
    expected.Align().Text("5.0.0f1").Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(2).Put<int32_t>(11).Put<int32_t>(8);
    EXPECT_EQ(WriteSettings(*m_Settings), expected.Bytes());
}

TEST_F(BuildSettingsTest, StoredFieldsReadBackAndWriteUnchanged)
{
    // Stored out of order on purpose. The two entries with id 141 have the larger hash first, the
    // entry without a type comes second, and the unregistered id has the smallest hash, so that
    // only a sort by id before hash puts it last.
    const std::vector<std::pair<int32_t, Hash128>> stored = {
        {141, Hash128(5, 0)}, {-1, Hash128(1, 1)}, {kUnregisteredClassID, Hash128(0, 0)}, {141, Hash128(2, 0)}};
    const std::vector<uint8_t> bytes = RichStoredSettings(stored);
    BuildSettings& settings = MakeSettings();
    // The reader has to stop exactly at the last byte; a skipped field or a missed alignment point
    // would leave the count short or over.
    EXPECT_EQ(ReadSettings(bytes, settings), bytes.size());

    EXPECT_EQ(settings.GetScenes(), Paths({"Assets/Scenes/Main.velto", "Assets/Other.velto"}));
    EXPECT_EQ(settings.GetPreloadedPlugins(), Paths({"libFast"}));
    EXPECT_EQ(settings.GetEnabledVRDevices(), Paths({"none", "cardboard"}));
    EXPECT_EQ(settings.GetBuildTags(), Paths({"release"}));
    EXPECT_EQ(settings.GetBuildGUID(), (GUID{{1, 2, 3, 4}}));
    EXPECT_FALSE(settings.GetHasShadows() || settings.GetHasSoftShadows() || settings.GetHasLocalLightShadows());
    EXPECT_FALSE(settings.GetEnableDynamicBatching() || settings.GetIsDebugBuild() || settings.GetUsesOnMouseEvents());
    EXPECT_TRUE(settings.GetHasClusterRendering());
    EXPECT_STREQ(settings.GetVersion().c_str(), "2017.1.0f3");
    ASSERT_EQ(settings.GetGraphicsAPIs().size(), 2u);
    EXPECT_EQ(settings.GetGraphicsAPIs()[0], 16);
    EXPECT_EQ(settings.GetGraphicsAPIs()[1], 11);

    // Class hashes in map order: no type first, then by id and hash; an id
    // that is not registered gets the registry's placeholder.
    const auto& classHashes = settings.GetRuntimeClassHashes();
    ASSERT_EQ(classHashes.size(), 4u);
    // The stored id -1 comes back as a null type rather than as a placeholder.
    EXPECT_EQ(classHashes[0].first, nullptr);
    EXPECT_EQ(classHashes[1].first, TypeOf<BuildSettings>());
    EXPECT_EQ(classHashes[1].second, Hash128(2, 0));
    EXPECT_EQ(classHashes[2].second, Hash128(5, 0));
    ASSERT_NE(classHashes[3].first, nullptr);
    EXPECT_EQ(classHashes[3].first->persistentTypeID, kUnregisteredClassID);
    // Script hashes as read.
    ASSERT_EQ(settings.GetScriptHashes().size(), 2u);
    EXPECT_EQ(settings.GetScriptHashes()[0].first, Hash128(9, 9));
    EXPECT_EQ(settings.GetScriptHashes()[1].second, Hash128(3, 4));

    // The same entries in the order the read leaves them: (1, 1) without a type, then 141 with 2
    // and with 5, then the unregistered id. Writing turns null back into -1 and takes the
    // placeholder's own id, so no entry is lost, though its class is unknown here.
    const std::vector<std::pair<int32_t, Hash128>> sorted = {
        {-1, Hash128(1, 1)}, {141, Hash128(2, 0)}, {141, Hash128(5, 0)}, {kUnregisteredClassID, Hash128(0, 0)}};
    EXPECT_EQ(WriteSettings(settings), RichStoredSettings(sorted));
}

TEST_F(BuildSettingsTest, TypeTreeNamesTheFieldsInOrderWithTheirAlignment)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree, kNoTransferFlags);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "BuildSettings");
    EXPECT_EQ(root.Version(), 2);
    struct Field
    {
        const char* name;
        const char* type;
        bool aligned;
    };
    // Of the switches only the last is aligned, because Transfer calls Align once after all seven.
    // The level names are absent, being made after load and not stored.
    const Field expected[] = {
        {"scenes", "vector", true},
        {"preloadedPlugins", "vector", true},
        {"enabledVRDevices", "vector", true},
        {"buildTags", "vector", true},
        {"buildGUID", "GUID", false},
        {"hasShadows", "bool", false},
        {"hasSoftShadows", "bool", false},
        {"hasLocalLightShadows", "bool", false},
        {"enableDynamicBatching", "bool", false},
        {"isDebugBuild", "bool", false},
        {"usesOnMouseEvents", "bool", false},
        {"hasClusterRendering", "bool", true},
        {"m_Version", "string", true},
        {"runtimeClassHashes", "map", true},
        {"scriptHashes", "map", true},
        {"m_GraphicsAPIs", "vector", true},
    };
    TypeTreeIterator field = root.FirstChild();
    for (const Field& entry : expected)
    {
        ASSERT_FALSE(field.IsNull()) << entry.name;
        EXPECT_STREQ(field.Name(), entry.name);
        EXPECT_STREQ(field.Type(), entry.type) << entry.name;
        EXPECT_EQ(AlignedAfter(field), entry.aligned) << entry.name;
        field = field.Next();
    }
    // No field may be left over, so a newly transferred field fails here until it is added to the
    // table above.
    EXPECT_TRUE(field.IsNull());

    // "Array.data" leads to the element of a container; the tree describes it even though the map
    // is empty here.
    TypeTreeIterator pair = root.FindByPath("runtimeClassHashes.Array.data");
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(pair.FirstChild().Name(), "first");
    EXPECT_STREQ(pair.FirstChild().Type(), "Type*");
    // The type is stored as its 32-bit id, so "Type*" takes four bytes whatever the size of a
    // pointer.
    EXPECT_EQ(pair.FirstChild().ByteSize(), 4);
    EXPECT_STREQ(pair.FirstChild().Next().Type(), "Hash128");
    EXPECT_STREQ(root.FindByPath("scriptHashes.Array.data.first").Type(), "Hash128");
    // The GUID's words are separate fields numbered from 0, so index 3 is the last of the four.
    TypeTreeIterator lastWord = root.FindByPath("buildGUID.data[3]");
    ASSERT_FALSE(lastWord.IsNull());
    EXPECT_STREQ(lastWord.Type(), "unsigned int");
}

TEST_F(BuildSettingsTest, TypeConvertingReadMatchesTheBinaryRead)
{
    BuildSettings& source = MakeSettings();
    const std::vector<uint8_t> bytes = RichStoredSettings({{141, Hash128(3, 3)}});
    ReadSettings(bytes, source);
    TypeTree tree;
    // The tree has to describe the layout of the bytes, and both follow the current Transfer, so
    // the type-converting reader finds each field under its own name and type.
    GenerateTypeTree(source, tree, kNoTransferFlags);

    BuildSettings& copy = MakeSettings();
    SafeReadSettings(bytes, tree, copy);
    // With a single class hash there is nothing to reorder, so the bytes must come out exactly as
    // they went in.
    EXPECT_EQ(WriteSettings(copy), bytes);
    EXPECT_EQ(copy.GetRuntimeClassHashes()[0].first, TypeOf<BuildSettings>());
}

TEST_F(BuildSettingsTest, LevelNamesFollowTheScenesAfterLoad)
{
    m_Settings->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    EXPECT_TRUE(m_Settings->GetLevelNames().empty());
    m_Settings->SetScenes(Paths({"Assets/A.velto", "Assets/B.velto", "Assets/C.velto"}));
    // Setting the scenes does not name their levels; only this second call does, giving "level0"
    // to "level2" for the three scenes.
    m_Settings->AwakeAfterLoad(kAwakeLoadedByPersistentManager);
    EXPECT_EQ(m_Settings->GetLevelNames(), Paths({"level0", "level1", "level2"}));
}

TEST_F(BuildSettingsTest, VersionsFromTheOldestCompatibleOnLoad)
{
    // Starts with the limit itself, which is accepted because only versions below it are refused.
    // A version refused by mistake would end the whole test process here, not just fail this test.
    for (const char* version : {"5.0.0a1", "5.0.0b1", "5.0.0f1", "5.0.1a1", "5.6.3p1", "2017.1.0f3"})
    {
        BuildSettings& stored = MakeSettings();
        stored.SetVersion(version);
        BuildSettings& loaded = MakeSettings();
        ReadSettings(WriteSettings(stored), loaded);
        EXPECT_STREQ(loaded.GetVersion().c_str(), version);
    }
}

TEST_F(BuildSettingsTest, SceneIndexByNameOrPathIgnoringCase)
{
    // The last scene repeats the first, so finding 0 for "file" and for the full path shows that
    // the lowest index wins.
    m_Settings->SetScenes(Paths({"Assets/Folder/File.velto", "Other/Thing.velto", "Assets/Second.velto", "Assets/Folder/File.velto"}));
    struct Case
    {
        const char* name;
        int32_t index;
    };
    // "Fil" shows that names must match whole. "File.velto" fails for want of a slash, since it is
    // then compared with "File". "other/thing" succeeds only in the last pass, against the path
    // without its extension.
    const Case cases[] = {
        {"file", 0},
        {"FILE", 0},
        {"Assets/Folder/File.velto", 0},
        {"assets/folder/file.VELTO", 0},
        {"Folder/File", -1},
        {"Fil", -1},
        {"File.velto", -1},
        {"thing", 1},
        {"other/thing", 1},
        {"Second", 2},
        {"Missing", -1},
        {"", -1},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(m_Settings->GetSceneIndex(entry.name), entry.index) << entry.name;
    EXPECT_EQ(m_Settings->GetSceneIndex(nullptr), -1);

    EXPECT_STREQ(m_Settings->GetScenePathAt(1).c_str(), "Other/Thing.velto");
    EXPECT_TRUE(m_Settings->GetScenePathAt(-1).empty());
    // With four scenes, 4 is the first index past the end.
    EXPECT_TRUE(m_Settings->GetScenePathAt(4).empty());
}

TEST(BuildSettingsNames, SceneNamesAndPaths)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // The folder is recognised in either case, and the dot in "Dotted.dir" is not taken for the
    // start of an extension, because it lies before the last slash.
    const Case names[] = {
        {"Assets/Folder/File.velto", "File"},
        {"assets/File.velto", "File"},
        {"Other/Folder/File.velto", "Other/Folder/File"},
        {"Assets/Dotted.dir/File", "File"},
        {"Plain", "Plain"},
    };
    for (const Case& entry : names)
        EXPECT_STREQ(SceneNameFromPath(core::string(entry.input)).c_str(), entry.expected) << entry.input;

    // Each part is added only when it is lacking, so a complete path comes back unchanged and a
    // second pass would add nothing.
    const Case paths[] = {
        {"Foo", "Assets/Foo.velto"},       {"Assets/Foo.velto", "Assets/Foo.velto"}, {"assets/Foo", "assets/Foo.velto"},
        {"Foo.velto", "Assets/Foo.velto"}, {"Sub/Foo", "Assets/Sub/Foo.velto"},
    };
    for (const Case& entry : paths)
        EXPECT_STREQ(ScenePathFromName(core::string(entry.input)).c_str(), entry.expected) << entry.input;
}

TEST_F(BuildSettingsTest, TheSceneLoaderFindsBuildScenesWhileTheClassIsInitialised)
{
    m_Settings->SetScenes(Paths({"Assets/Scenes/Main.velto", "Assets/Scenes/Menu.velto"}));
    BuildSceneFiles files;
    // The settings already hold this scene, but no lookups are installed yet, so the loader cannot
    // find it.
    EXPECT_FALSE(GetSceneFileNames("Menu", -1, files));

    BuildSettings::InitializeClass();
    // Goes through the installed table to GetSceneIndex, which ignores case and gives 1; the level
    // and shared asset file names carry that index. AwakeAfterLoad has not run, so the loader does
    // not depend on the stored level names.
    ASSERT_TRUE(GetSceneFileNames("menu", -1, files));
    EXPECT_STREQ(files.path.c_str(), "Assets/Scenes/Menu.velto");
    EXPECT_STREQ(files.sceneFile.c_str(), "level1");
    EXPECT_STREQ(files.sharedAssetsFile.c_str(), "sharedassets1.assets");
    EXPECT_EQ(files.buildIndex, 1);
    // With a null name the loader goes by the build index: 0 gives the first path, while 2 equals
    // the scene count and fails.
    ASSERT_TRUE(GetSceneFileNames(nullptr, 0, files));
    EXPECT_STREQ(files.path.c_str(), "Assets/Scenes/Main.velto");
    EXPECT_FALSE(GetSceneFileNames(nullptr, 2, files));

    // The table is shared by the whole process, so it has to be removed here or later tests would
    // still find build scenes through it.
    BuildSettings::CleanupClass();
    EXPECT_FALSE(GetSceneFileNames(nullptr, 0, files));
}
} // namespace
