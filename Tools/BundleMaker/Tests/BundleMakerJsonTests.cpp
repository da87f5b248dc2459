/*
 * Covers the JSON form of a description from text to loaded objects. Parsing fills a
 * DataFolderDescription, making turns that into files, and the tests check both stages: some read
 * the description's members directly, others load the made scenes and look at the game objects.
 * Refusals can come from either stage. The parser rejects wrong shapes and unknown names, while a
 * reference to a component that is not there, or a boot key that cannot be written, is found when
 * the files are made. Expected errors are mostly compared in full, so rewording a message means
 * changing it here.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// Layers are given by name and by number, and boot values as a string, a boolean and an integer,
// so that each spelling is read. The asset's "scene" counts from zero: 1 means Second.velto.
const char* const kJsonDescription = R"({
  "scenes": [
    {"path": "Assets/Scenes/First.velto", "objects": [
      {"name": "Root", "layer": "UI", "position": [1, 2, 3], "rotation": [0, 0, 0, 1], "scale": [2, 2, 2],
       "children": [{"name": "A", "tag": "MainCamera", "active": false}, {"name": "B", "layer": 4}]}
    ]},
    {"path": "Assets/Scenes/Second.velto", "objects": [{"name": "Alone"}]}
  ],
  "boot": {"preload-manager-thread-stack-size": "0", "gfx-enable-gfx-jobs": true, "max-num-loops-no-job-before-going-idle": 3},
  "assets": [{"kind": "test-shared", "name": "Second's asset", "scene": 1, "size": [1, 2]}]
})";

// Members that the entry itself understands, such as "kind", "name" and "resource", are taken out,
// and what remains is passed on as the kind's parameters. Here "size" alone is left.
TEST_F(BundleMakerTest, AResourcePathIsTheEntrysOwnMember)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(
        R"({"scenes": [{"path": "A", "objects": [{}]}], "assets": [{"kind": "test-shared", "name": "R", "resource": "Rs/R", "size": 2}]})",
        "r.json", description, error))
        << error;
    ASSERT_EQ(description.assets.size(), 1u);
    EXPECT_EQ(description.assets[0].resourcePath, "Rs/R");
    // The parameters are written out again as compact JSON, so the spacing of the source text is
    // lost.
    EXPECT_EQ(description.assets[0].parameters, "{\"size\":2}");
}

TEST_F(BundleMakerTest, JsonDescriptionMakesTheFolderItDescribes)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(kJsonDescription, "scenes.json", description, error)) << error;
    ASSERT_EQ(description.scenes.size(), 2u);
    // The scene number is the entry's own member as well and does not appear among the parameters.
    EXPECT_EQ(description.assets[0].parameters, "{\"size\":[1,2]}");
    Make(description);

    FILE* boot = fopen((DataFolder() + "/boot.config").c_str(), "rb");
    ASSERT_NE(boot, nullptr);
    char text[256] = {};
    // One byte less than the buffer is read. The array starts out zeroed, so the text stays
    // terminated for the comparison below.
    fread(text, 1, sizeof(text) - 1, boot);
    fclose(boot);
    // The options keep the order of the JSON, one per line. The string "0" is written without its
    // quotes, true becomes 1, and the integer is written as it is.
    EXPECT_STREQ(text, "preload-manager-thread-stack-size=0\ngfx-enable-gfx-jobs=1\nmax-num-loops-no-job-before-going-idle=3\n");

    {
        // The capture lives in its own block, so the count covers the two loads alone. The scenes
        // become level0 and level1 in the order they are described.
        LogCapture capture;
        EXPECT_FALSE(m_Manager->LoadFileCompletely("level0"));
        EXPECT_FALSE(m_Manager->LoadFileCompletely("level1"));
        EXPECT_EQ(capture.Count(kLogTypeError), 0u);
    }
    GameObject* root = FindLoadedRoot("Root");
    ASSERT_NE(root, nullptr);
    // The layer name "UI" has been resolved to its number, 5. The child B below gave its layer as
    // the number 4 and keeps it.
    EXPECT_EQ(root->GetLayer(), 5);
    EXPECT_EQ(root->GetTransform().GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(root->GetTransform().GetLocalScale(), Vector3f(2, 2, 2));
    ASSERT_EQ(root->GetTransform().GetChildrenCount(), 2u);
    GameObject& a = root->GetTransform().GetChild(0).GetGameObject();
    EXPECT_STREQ(a.GetName(), "A");
    EXPECT_EQ(a.GetTag(), TagManager::kMainCameraTag);
    // The object is described as inactive, but it is still loaded and still counts among its
    // parent's children.
    EXPECT_FALSE(a.IsSelfActive());
    EXPECT_EQ(root->GetTransform().GetChild(1).GetGameObject().GetLayer(), 4);
    EXPECT_NE(FindLoadedRoot("Alone"), nullptr);

    // Each scene has a shared assets file of its own, with its preload list at id 1. The asset was
    // given to scene 1 and so is listed in sharedassets1.assets, while the list of the first scene
    // exists but is empty.
    PreloadData* second = LoadAt<PreloadData>("sharedassets1.assets", 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->m_Assets.size(), 1u);
    EXPECT_STREQ(second->m_Assets[0]->GetName(), "Second's asset");
    PreloadData* first = LoadAt<PreloadData>("sharedassets0.assets", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_Assets.empty());
}

// A canvas object's rect transform and its reference to the camera component
// of another object, from JSON, read back through the persistent manager; a
// reference to a component the object lacks is refused naming both.
TEST_F(BundleMakerTest, AJsonRectTransformAndAComponentReferenceReadBack)
{
    // The text stops just before the value of "m_Camera". Each half of the test adds its own
    // reference and the closing brackets, so the two descriptions differ in that value alone.
    const std::string head = R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [
      {"name": "Eye", "components": [{"class": "Camera"}]},
      {"name": "Screen", "layer": "UI", "rectTransform": {"anchorMin": [0, 0.25], "anchorMax": [1, 0.75], "anchoredPosition": [4, -8],
                                                          "sizeDelta": [-20, 30], "pivot": [0, 1]},
       "components": [{"class": "Canvas", "fields": {"m_RenderMode": 1, "m_SortingOrder": 2, "m_Camera": )";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(head + R"({"gameObject": "Eye", "component": "Camera"}}}]}]}]})", "ui.json", description,
                                               error))
        << error;
    Make(description);
    ASSERT_FALSE(m_Manager->LoadFileCompletely("level0"));
    GameObject* screen = FindLoadedRoot("Screen");
    ASSERT_NE(screen, nullptr);
    // The cast succeeds only if the object was made with a rect transform in place of a plain one;
    // otherwise it gives null.
    RectTransform* rect = dynamic_cast<RectTransform*>(&screen->GetTransform());
    ASSERT_NE(rect, nullptr);
    // Exact comparison works because the chosen values, such as 0.25 and 0.75, have exact floating
    // point forms.
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.0f, 0.25f));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(1.0f, 0.75f));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(4.0f, -8.0f));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(-20.0f, 30.0f));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.0f, 1.0f));
    Canvas* canvas = screen->QueryComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetSortingOrder(), 2);
    ASSERT_NE(FindLoadedRoot("Eye"), nullptr);
    // The same pointer on both sides: the reference leads to the camera component of the loaded
    // object, not to the object itself or to a copy.
    EXPECT_EQ(canvas->GetCamera(), FindLoadedRoot("Eye")->QueryComponent<Camera>());

    DataFolderDescription wrong;
    // Parsing accepts this one, since the form of the reference is right. That "Screen" has a
    // canvas but no camera comes out when the files are made.
    ASSERT_TRUE(ParseDataFolderDescriptionJson(head + R"({"gameObject": "Screen", "component": "Camera"}}}]}]}]})", "ui.json", wrong, error))
        << error;
    std::vector<MadeFile> files;
    EXPECT_FALSE(MakeDataFolderFiles(wrong, "ui.json", ArchiveMode::kNone, files, error));
    // The name passed to MakeDataFolderFiles opens the message, and objects[1] is "Screen", the
    // second object. The path points at the field holding the reference, not at the object it
    // names.
    EXPECT_EQ(error, "ui.json: scenes[0].objects[1].components[0].fields.m_Camera: the game object \"Screen\" has no component \"Camera\"");
}

// An object with "figure" is the mannequin: its renderer first, then the
// described components; its bones below it, one turned as described.
TEST_F(BundleMakerTest, JsonFormDescribesTheFigureWithItsBonesAndComponents)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(R"({"scenes": [{"path": "A", "objects": [{"name": "Stage", "children": [
        {"name": "Figure", "position": [1, 0, 0], "figure": {"bones": {"Head": {"rotation": [0, 0.6, 0, 0.8]}}},
         "components": [{"class": "Animator"}]}]}]}]})",
                                               "f.json", description, error))
        << error;
    // The figure is examined as parsed, before anything is made, so its bones and its renderer
    // must already be in the description at this stage.
    const GameObjectDescription& figure = description.scenes[0].roots[0].children[0];
    EXPECT_EQ(figure.name, "Figure");
    EXPECT_EQ(figure.localPosition, Vector3f(1.0f, 0.0f, 0.0f));
    // The JSON lists the Animator alone. The renderer comes from "figure" and is put in front of
    // it.
    ASSERT_EQ(figure.components.size(), 2u);
    EXPECT_EQ(figure.components[0].className, "SkinnedMeshRenderer");
    EXPECT_EQ(figure.components[1].className, "Animator");
    ASSERT_FALSE(figure.children.empty());
    const GameObjectDescription* head = nullptr;
    // Walks the tree with a stack of pointers until "Head" turns up, so the test does not depend
    // on how deep the bone lies. The pointers stay valid because the description is not changed
    // during the walk.
    std::vector<const GameObjectDescription*> pending = {&figure};
    while (!pending.empty() && head == nullptr)
    {
        const GameObjectDescription* object = pending.back();
        pending.pop_back();
        if (object->name == "Head")
            head = object;
        for (const GameObjectDescription& child : object->children)
            pending.push_back(&child);
    }
    ASSERT_NE(head, nullptr);
    // The rotation has length one, as 0.36 + 0.64 = 1, and is expected back unchanged with its
    // components in x, y, z, w order.
    EXPECT_EQ(head->localRotation, Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
}

TEST_F(BundleMakerTest, JsonFormRefusesWhatItDoesNotHave)
{
    struct Case
    {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"[]", "f.json: (top): an object is expected here"},
        {"{\"scene\": []}", "f.json: (top).scene: unknown member; the members here are \"scenes\", \"managers\", \"boot\", \"assets\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"name\": \"A\", \"name\": \"B\"}]}]}",
         "f.json: scenes[0].objects[0].name: the member appears twice"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"position\": [1, 2]}]}]}",
         "f.json: scenes[0].objects[0].position: an array of 3 numbers is expected here"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"layer\": \"Nope\"}]}]}",
         "f.json: scenes[0].objects[0].layer: no layer is named \"Nope\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"components\": [{\"fields\": {}}]}]}]}",
         "f.json: scenes[0].objects[0].components[0]: a component needs its \"class\" (or a script component its \"script\")"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"rectTransform\": {\"anchor\": [0, 0]}}]}]}",
         "f.json: scenes[0].objects[0].rectTransform.anchor: unknown member; the members here are \"anchorMin\", \"anchorMax\", "
         "\"anchoredPosition\", \"sizeDelta\", \"pivot\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"rectTransform\": {\"pivot\": [0, 0, 0]}}]}]}",
         "f.json: scenes[0].objects[0].rectTransform.pivot: an array of 2 numbers is expected here"},
        {"{\"scenes\": [{\"objects\": [{}]}]}", "f.json: scenes[0]: a scene needs its \"path\""},
        {"{\"scenes\": [], \"boot\": {\"a\": [1]}}", "f.json: boot.a: a string, an integer or a boolean is expected here"},
        {"{\"scenes\": [], \"assets\": [{\"name\": \"A\"}]}", "f.json: assets[0].kind: an asset needs its \"kind\" (a string)"},
        {"{\"scenes\": [], \"assets\": [{\"kind\": \"k\", \"name\": \"A\", \"resource\": \"\"}]}",
         "f.json: assets[0].resource: a resource path (a non-empty string) is expected here"},
        {"{\n  \"scenes\": [1,]\n}", "f.json: line 2, column 16: Invalid value."},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"name\": \"F\", \"figure\": 1}]}]}",
         "f.json: scenes[0].objects[0].figure: true or an object of the figure's bones is expected here"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"name\": \"F\", \"figure\": true, \"children\": []}]}]}",
         "f.json: scenes[0].objects[0].figure: a figure's children are its bones"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"name\": \"F\", \"figure\": {\"bones\": {\"Tail\": {}}}}]}]}",
         "f.json: scenes[0].objects[0].figure.bones.Tail: the figure has no bone \"Tail\""},
    };
    for (const Case& entry : cases)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_FALSE(ParseDataFolderDescriptionJson(entry.json, "f.json", description, error)) << entry.json;
        EXPECT_EQ(error, entry.message);
        // Some of the mistakes lie deep inside a scene that began well, and still no part of that
        // scene may be left in the description.
        EXPECT_TRUE(description.scenes.empty());
    }

    // Each turn opens an object and an array, so 1200 turns go well past the limit of 1000 levels.
    // The closing loop matches the opening one, which leaves the depth as the one thing to refuse.
    std::string deep = "{\"scenes\": [{\"path\": \"A\", \"objects\": [";
    for (int i = 0; i < 1200; ++i)
        deep += "{\"children\": [";
    for (int i = 0; i < 1200; ++i)
        deep += "]}";
    deep += "]}]}";
    DataFolderDescription description;
    std::string error;
    // The key is a valid JSON member name and the parser lets it through. Making refuses it,
    // because a line "a=b=c" would not show where the key ends.
    ASSERT_TRUE(ParseDataFolderDescriptionJson("{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"boot\": {\"a=b\": \"c\"}}", "f.json",
                                               description, error));
    std::vector<MadeFile> files;
    EXPECT_FALSE(MakeDataFolderFiles(description, "f.json", ArchiveMode::kNone, files, error));
    EXPECT_EQ(error, "f.json: boot.a=b: a boot option is one \"key=value\" line with a non-empty key");

    EXPECT_FALSE(ParseDataFolderDescriptionJson(deep, "f.json", description, error));
    // A message about a place this deep could be very long, so a failing test prints its first 200
    // characters.
    EXPECT_NE(error.find("deeper than 1000 levels"), std::string::npos) << error.substr(0, 200);
}
} // namespace
