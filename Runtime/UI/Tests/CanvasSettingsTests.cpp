/*
 * Checks where canvas settings are stored and which canvas answers when they are read. Sorting,
 * render mode and scale are set and read on a root canvas, on a nested one that defers to it and
 * on one that overrides sorting, largely through a table whose rows build on each other. The
 * journal of CanvasSeamJournal and a message callback then show when a scale change is passed on
 * and when it is dropped. Other tests cover the fallback to overlay mode after the camera is
 * destroyed, and the shared default UI materials, which are looked up by shader name.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasSettingsTest = CanvasTest;

// Which canvas of the three a row acts on.
enum SettingsSubject
{
    // These values index the subjects array in the test below, so both must keep the same order.
    kRoot,
    kNested,
    kOverriding,
};

TEST_F(CanvasSettingsTest, SettingsFollowTheCanvasThatHoldsThem)
{
    // The tag manager slot is shared state: the current one is kept here and put back at the end,
    // before teardown destroys the one made for this test.
    Object* savedTags = GetManagerFromSlot(kTagManagerSlot);
    TagManager* tags = CreateObjectFromCode<TagManager>();
    m_Assets.push_back(tags);
    SetManagerInSlot(kTagManagerSlot, tags);
    dynamic_array<TagManager::SortingLayerEntry> layers(kMemTempAlloc);
    // Each entry pairs a name with an id, and the ids differ from the positions. Front has id 22
    // at position 2 and Default is at position 1, which fits the layer value of 1 expected below:
    // 2 - 1.
    layers.push_back({"Back", 11});
    layers.push_back({"Default", 0});
    layers.push_back({"Front", 22});
    tags->SetSortingLayers(layers);

    Camera& camera = MakeCamera("Eye");
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kWorldSpace);
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    Canvas& overriding = MakeCanvas("Overriding", &root.GetGameObject());
    overriding.SetOverrideSorting(true);
    // The rows rest on these parent links, so the test stops here if nesting was not picked up.
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    ASSERT_EQ(overriding.GetParentCanvas(), &root);
    // The nested canvas is expected to report this 5 even after being given 9 itself.
    root.SetSortingOrder(5);

    // Each row applies change and then read to the same canvas. Results are widened to double so
    // that orders, layer ids, modes and scales fit one column; 0.0001f widens to the same double
    // on both sides, so exact comparison holds.
    struct Row
    {
        const char* name;
        SettingsSubject subject;
        std::function<void(Canvas&)> change;
        std::function<double(Canvas&)> read;
        double expected;
    };
    // The order is kept in 16 signed bits: 40000 wraps to 40000 - 65536 = -25536, while 32767
    // still fits.
    auto order = [](Canvas& c) { return double(c.GetSortingOrder()); };
    // An id that is not in the layer list reads back as 0, as the row with 12345 shows.
    auto layer = [](Canvas& c) { return double(c.GetSortingLayerID()); };
    auto scale = [](Canvas& c) { return double(c.GetScaleFactor()); };
    // Rows run from top to bottom on the same three canvases and are not independent. For
    // instance, "nested reads the root's order" expects the 32767 set one row earlier, and the
    // later scale rows keep the 0.0001 set through the nested canvas.
    const Row rows[] = {
        // A nested canvas reports its parent's order and ignores its own.
        {"nested order", kNested, [](Canvas& c) { c.SetSortingOrder(9); }, order, 5},
        {"nested order not stored", kNested, [](Canvas&) {}, [](Canvas& c) { return double(c.GetOwnSortingOrder()); }, 0},
        {"overriding order", kOverriding, [](Canvas& c) { c.SetSortingOrder(9); }, order, 9},
        {"order past 16 bits", kRoot, [](Canvas& c) { c.SetSortingOrder(40000); }, order, -25536},
        {"largest order", kRoot, [](Canvas& c) { c.SetSortingOrder(32767); }, order, 32767},
        {"nested reads the root's order", kNested, [](Canvas&) {}, order, 32767},
        // Override sorting is only stored on a canvas that has a parent.
        {"override on the root", kRoot, [](Canvas& c) { c.SetOverrideSorting(true); },
         [](Canvas& c) { return double(c.GetOverrideSorting()); }, 0},
        {"known layer", kRoot, [](Canvas& c) { c.SetSortingLayerID(22); }, layer, 22},
        {"its layer value", kRoot, [](Canvas&) {}, [](Canvas& c) { return double(c.GetSortingLayerValue()); }, 1},
        {"unknown layer", kRoot, [](Canvas& c) { c.SetSortingLayerID(12345); }, layer, 0},
        {"nested layer", kNested, [](Canvas& c) { c.SetSortingLayerID(11); }, layer, 0},
        {"nested layer not stored", kNested, [](Canvas&) {}, [](Canvas& c) { return double(c.GetOwnSortingLayerID()); }, 0},
        {"overriding layer", kOverriding, [](Canvas& c) { c.SetSortingLayerID(11); }, layer, 11},
        {"overlay layer", kRoot,
         [](Canvas& c)
         {
             // The mode has to change first: layer 22 was accepted while the root was in world
             // space, and is refused once it is an overlay.
             c.SetRenderMode(Canvas::kScreenSpaceOverlay);
             c.SetSortingLayerID(22);
         },
         layer, 0},
        // The scale factor lives on the top-most canvas.
        {"nested scale 0", kNested, [](Canvas& c) { c.SetScaleFactor(0); }, scale, 0.0001f},
        {"root reads it", kRoot, [](Canvas&) {}, [](Canvas& c) { return double(c.GetOwnScaleFactor()); }, 0.0001f},
        {"overriding scale NaN", kOverriding, [](Canvas& c) { c.SetScaleFactor(std::numeric_limits<float>::quiet_NaN()); }, scale, 0.0001f},
        {"camera canvas", kNested,
         [&](Canvas&)
         {
             // The changes go to the root although the row reads the nested canvas, which shows
             // that a nested canvas reports its root's mode.
             root.SetRenderMode(Canvas::kScreenSpaceCamera);
             root.SetCamera(&camera);
         },
         [](Canvas& c) { return double(c.GetRenderMode()); }, Canvas::kScreenSpaceCamera},
        {"its camera destroyed", kOverriding,
         [&](Canvas&)
         {
             // The object is taken out of the fixture's list before it is destroyed, so that the
             // list keeps no dangling pointer.
             GameObject* eye = &camera.GetGameObject();
             std::erase(m_GameObjects, eye);
             DestroyObjectChecked(eye);
         },
         [](Canvas& c) { return double(c.GetRenderMode()); }, Canvas::kScreenSpaceOverlay},
    };
    // The order follows SettingsSubject.
    Canvas* subjects[] = {&root, &nested, &overriding};
    for (const Row& row : rows)
    {
        Canvas& subject = *subjects[row.subject];
        row.change(subject);
        EXPECT_EQ(row.read(subject), row.expected) << row.name;
    }
    // The override flag outlived all the changes made to the root.
    EXPECT_TRUE(overriding.GetOverrideSorting());
    EXPECT_TRUE(nested.IsRootCanvas() == false && root.IsRootCanvas());
    EXPECT_EQ(&nested.GetRootCanvas(), &root);
    SetManagerInSlot(kTagManagerSlot, savedTags);
}

TEST_F(CanvasSettingsTest, ScaleFactorClampsIgnoresNaNAndTellsTheHierarchy)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    // Entries from making the canvases are dropped, so the comparison sees what the scale change
    // adds.
    CanvasSeamJournal::Entries().clear();

    // The request goes through the nested canvas but lands on the root, raised from 0 to the
    // minimum of 0.0001. A single "rect" entry follows, for the root and not for the nested
    // canvas.
    nested.SetScaleFactor(0);
    EXPECT_FLOAT_EQ(root.GetOwnScaleFactor(), 0.0001f);
    EXPECT_FLOAT_EQ(nested.GetScaleFactor(), 0.0001f);
    EXPECT_EQ(CanvasSeamJournal::With("rect"), (std::vector<std::string>{"rect Root 1"}));

    CanvasSeamJournal::Entries().clear();
    // Neither call changes the stored value: NaN is ignored and 0.0001 is what the root already
    // holds. Hence no rect update is expected.
    root.SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    root.SetScaleFactor(0.0001f);
    EXPECT_FLOAT_EQ(root.GetScaleFactor(), 0.0001f);
    EXPECT_TRUE(CanvasSeamJournal::With("rect").empty());

    root.SetScaleFactor(2);
    EXPECT_FLOAT_EQ(root.GetScaleFactor(), 2.0f);
    EXPECT_EQ(CanvasSeamJournal::With("rect"), (std::vector<std::string>{"rect Root 1"}));
}

TEST_F(CanvasSettingsTest, ACameraCanvasWithoutItsCameraIsAnOverlayCanvas)
{
    Camera& camera = MakeCamera("Eye");
    Canvas& canvas = MakeCanvas("Screen", nullptr, Canvas::kScreenSpaceCamera);
    canvas.SetCamera(&camera);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceCamera);
    EXPECT_EQ(canvas.GetCamera(), &camera);

    // Erased from the list first, as the list would otherwise still point at the destroyed object.
    GameObject* eye = &camera.GetGameObject();
    std::erase(m_GameObjects, eye);
    DestroyObjectChecked(eye);
    // Nothing was set on the canvas in between; the mode it reports follows from whether its
    // camera still exists.
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas.GetCamera(), nullptr);
}

TEST_F(CanvasSettingsTest, SortingLayersAreRefusedOnOverlayCanvasesAndUnknownIdsBecomeZero)
{
    Canvas& overlay = MakeCanvas("Overlay");
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    // The two zeros have different causes: the overlay canvas refuses any layer, while the world
    // canvas takes the call but does not know the id 12345.
    overlay.SetSortingLayerID(7);
    EXPECT_EQ(overlay.GetSortingLayerID(), 0);
    world.SetSortingLayerID(12345);
    EXPECT_EQ(world.GetSortingLayerID(), 0);
}
} // namespace

namespace
{
TEST_F(CanvasSettingsTest, TheDefaultUIMaterialsAreMadeOnceOnTheirShadersOrTheErrorShader)
{
    ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
    m_Assets.push_back(mapper);
    Shader* shader = CreateObjectFromCode<Shader>();
    m_Assets.push_back(shader);
    shader->SetName("UI/Default");
    // The shader gets one sub-shader before EnsureBuilt, so that there is something to build.
    shader->GetParsedForm()->m_SubShaders.emplace_back();
    shader->EnsureBuilt();
    // The mapper finds shaders by name through an index, which is rebuilt after the entry is added
    // so that the lookup can see it.
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = "UI/Default";
    mapper->GetShaders().RebuildNameIndex();

    Material* material = UI::GetDefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    m_Assets.push_back(material);
    // A second call returns the same pointer, so the material is created once and shared.
    EXPECT_EQ(UI::GetDefaultUIMaterial(), material);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), kHideFlagsHiddenObject);
    EXPECT_EQ(material->GetShader(), shader);

    // No shader was registered for this material, so it falls back to the error shader, where the
    // first one found "UI/Default".
    Material* etc1 = UI::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1, nullptr);
    m_Assets.push_back(etc1);
    EXPECT_NE(etc1, material);
    EXPECT_EQ(UI::GetETC1SupportedCanvasMaterial(), etc1);
    EXPECT_STREQ(etc1->GetName(), "ETC1 Supported UI Material");
    EXPECT_EQ(etc1->GetHideFlags(), kHideFlagsHiddenObject);
    EXPECT_EQ(etc1->GetShader(), Shader::GetErrorShader());
}

TEST_F(CanvasSettingsTest, ChangingTheScaleFactorTellsTheHierarchyItsNewDimensions)
{
    Canvas& root = MakeCanvas("Root");
    CanvasRenderer& image = MakeRenderer("Image", root.GetGameObject());
    GameObject& holder = image.GetGameObject();
    TestBehaviour& listener = AddTestComponent<TestBehaviour>(holder);
    (void)listener;
    int heard = 0;
    // A lambda that captures nothing can still reach a static, and the callback is given without
    // captures. The pointer is set again on each run because heard is a local.
    static int* s_Heard = nullptr;
    s_Heard = &heard;
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnRectTransformDimensionsChange,
                                                [](void*, Object&, int32_t, MessageData&) { ++*s_Heard; });
    // The listener sits on a child of the canvas, so hearing the message shows that it travels
    // down the hierarchy. Setting 3 a second time is no change and sends nothing.
    root.SetScaleFactor(3);
    EXPECT_EQ(heard, 1);
    root.SetScaleFactor(3);
    EXPECT_EQ(heard, 1);
    // The handler outlives the test, so an empty callback replaces the one that would write to
    // heard after it is gone.
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnRectTransformDimensionsChange,
                                                [](void*, Object&, int32_t, MessageData&) {});
}
} // namespace
