/*
 * Checks that text assets and the tag and layer tables survive the trip from a description to a
 * made folder and back. Two tests make a folder through the fixture, load the manager objects from
 * globalgamemanagers and compare what they hold with the description. The refusal test stays in
 * memory: it asks for the files directly and looks at the error text.
 */
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/TextAssetKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// The one object the resource manager lists under the path, else null.
template <class T> T* ListedResource(ResourceManager& manager, const char* path)
{
    // The path maps to a range of entries, of which the first is taken. Null comes back for an
    // unlisted path, for an entry that resolves to no object and for an object of another class.
    auto range = manager.GetPathRange(path);
    if (range.first == range.second)
        return nullptr;
    return dynamic_cast<T*>(range.first->second.Get());
}

TEST_F(BundleMakerTest, TextAssetsLoadBackWithTheirTextUnderTheirResourcePaths)
{
    // Line breaks, quotes and characters beyond ASCII go through unchanged.
    const std::string table = "NextFrame=Next frame\nNewFrame=Frame \"added\"\nPreviousFrame=Zur\xC3\xBC" "ck\n";
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "assets": [
        {"kind": "TextAsset", "name": "FrameEditorTexts", "resource": "Texts/FrameEditorTexts",
         "text": "NextFrame=Next frame\nNewFrame=Frame \"added\"\nPreviousFrame=Zur\u00fcck\n"},
        {"kind": "TextAsset", "name": "Empty", "text": ""}]})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "texts.json", description, error)) << error;
    // Also makes the new folder the current directory, which is why the file below can be named
    // bare.
    Make(description);
    // Slots count from zero and local ids from one, hence the added 1.
    ResourceManager* manager = LoadAt<ResourceManager>("globalgamemanagers", kResourceManagerSlot + 1);
    ASSERT_NE(manager, nullptr);

    // The JSON spells the path out while the lookup uses the shared constant, so the test fails if
    // the two stop leading to the same entry.
    TextAsset* texts = ListedResource<TextAsset>(*manager, ContentNames::kFrameEditorTextsResource);
    ASSERT_NE(texts, nullptr);
    EXPECT_STREQ(texts->GetName(), "FrameEditorTexts");
    EXPECT_EQ(std::string(texts->GetText().c_str(), texts->GetText().size()), table);
    // Without a resource path the entry is listed under its name.
    TextAsset* empty = ListedResource<TextAsset>(*manager, "Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetText().empty());
}

TEST_F(BundleMakerTest, TextAssetEntriesWithoutAStringTextAreRefused)
{
    struct Case
    {
        const char* parameters;
        // A fragment to be found somewhere in the error, not the whole message.
        const char* reason;
    };
    const Case cases[] = {
        {"{}", "\"text\" is required"},
        {"{\"text\": 3}", "\"text\": a string"},
        {"{\"text\": [\"a\"]}", "\"text\": a string"},
        {"{\"text\": \"a\", \"file\": \"a.txt\"}", "unknown parameter \"file\""},
    };
    for (const Case& entry : cases)
    {
        // Built anew for each case so that a refused entry does not carry over into the next one.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        description.assets.push_back({kTextAssetKind, "Texts", 0, entry.parameters, "Texts/Table"});
        std::vector<MadeFile> files;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << entry.parameters;
        EXPECT_TRUE(files.empty());
        // rfind with position 0 matches only at the start, making this a prefix test. The index
        // after the bracket is left open because it depends on how many assets the cube
        // description already has.
        EXPECT_EQ(error.rfind("test: assets[", 0), 0u) << error;
        EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
    }
}

// Every tag and layer the app's scenes give their objects or look objects up
// by is in the made tables, numbered as the shared names table numbers them.
TEST_F(BundleMakerTest, MadeTagAndLayerTablesHoldEveryAppTagAndLayer)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    GameObjectDescription editor;
    editor.name = "Editor";
    editor.tag = ContentNames::kFrameEditorTag;
    editor.layer = 8;
    // Added as another root beside the cube scene's own, with its tag given by name and its layer
    // by number.
    description.scenes[0].roots.push_back(editor);
    Make(description);
    TagManager* tags = LoadAt<TagManager>("globalgamemanagers", kTagManagerSlot + 1);
    ASSERT_NE(tags, nullptr);

    // The literal numbers here and for the layers below pin the values themselves; the loops alone
    // would still pass if the shared table were renumbered.
    EXPECT_EQ(tags->StringToTag("FrameEditor"), 20000);
    for (const ContentNames::NumberedName& tag : ContentNames::kTags)
        EXPECT_STREQ(tags->TagToName(tag.number).c_str(), tag.name) << tag.number;
    EXPECT_EQ(tags->StringToLayer("FigureEditing"), 8);
    EXPECT_EQ(tags->StringToLayer("FigurePlayback"), 9);
    for (const ContentNames::NumberedName& layer : ContentNames::kLayers)
        EXPECT_STREQ(tags->LayerToString(layer.number).c_str(), layer.name) << layer.number;

    // A described object's tag name becomes the table's number.
    for (const char* file : {"globalgamemanagers.assets", "sharedassets0.assets", "velto default resources", "level0"})
        EXPECT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
    // Searches only objects already in memory, so it depends on the files, level0 among them,
    // having been loaded completely just above.
    GameObject* loaded = FindLoadedRoot("Editor");
    ASSERT_NE(loaded, nullptr);
    // The description held only the tag's name, so 20000 shows that the maker looked it up in the
    // same table that StringToTag reads.
    EXPECT_EQ(loaded->GetTag(), 20000u);
    EXPECT_EQ(loaded->GetLayer(), 8);
}
} // namespace
