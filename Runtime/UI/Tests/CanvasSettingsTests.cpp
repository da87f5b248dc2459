#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasSettingsTest = CanvasTest;

// Which canvas of the three a row acts on.
enum SettingsSubject
{
    kRoot,
    kNested,
    kOverriding,
};

TEST_F(CanvasSettingsTest, SettingsFollowTheCanvasThatHoldsThem)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    Canvas& overriding = MakeCanvas("Overriding", &root.GetGameObject());
    overriding.SetOverrideSorting(true);
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    ASSERT_EQ(overriding.GetParentCanvas(), &root);
    root.SetSortingOrder(5);

    struct Row
    {
        SettingsSubject subject;
        int32_t order;
        int16_t expected;
    };
    const Row rows[] = {
        {kNested, 9, 5},        // a nested canvas reports its parent's order and ignores its own
        {kOverriding, 9, 9},    // an overriding canvas keeps its own
        {kRoot, 40000, -25536}, // truncated to 16 bits
        {kRoot, 32767, 32767},
    };
    Canvas* subjects[] = {&root, &nested, &overriding};
    for (const Row& row : rows)
    {
        subjects[row.subject]->SetSortingOrder(row.order);
        EXPECT_EQ(subjects[row.subject]->GetSortingOrder(), row.expected) << row.subject << " " << row.order;
    }
    EXPECT_EQ(nested.GetSortingOrder(), root.GetSortingOrder());

    // Override sorting is only stored on a canvas that has a parent.
    root.SetOverrideSorting(true);
    EXPECT_FALSE(root.GetOverrideSorting());
    EXPECT_TRUE(overriding.GetOverrideSorting());
    EXPECT_TRUE(nested.IsRootCanvas() == false && root.IsRootCanvas());
    EXPECT_EQ(&nested.GetRootCanvas(), &root);
}

TEST_F(CanvasSettingsTest, ScaleFactorClampsIgnoresNaNAndTellsTheHierarchy)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &root.GetGameObject());
    CanvasSeamJournal::Entries().clear();

    nested.SetScaleFactor(0);
    EXPECT_FLOAT_EQ(root.GetOwnScaleFactor(), 0.0001f);
    EXPECT_FLOAT_EQ(nested.GetScaleFactor(), 0.0001f);
    EXPECT_EQ(CanvasSeamJournal::With("rect"), (std::vector<std::string>{"rect Root 1"}));

    CanvasSeamJournal::Entries().clear();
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

    GameObject* eye = &camera.GetGameObject();
    std::erase(m_GameObjects, eye);
    DestroyObjectChecked(eye);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas.GetCamera(), nullptr);
}

TEST_F(CanvasSettingsTest, SortingLayersAreRefusedOnOverlayCanvasesAndUnknownIdsBecomeZero)
{
    Canvas& overlay = MakeCanvas("Overlay");
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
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
    shader->GetParsedForm()->m_SubShaders.emplace_back();
    shader->EnsureBuilt();
    mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = "UI/Default";
    mapper->GetShaders().RebuildNameIndex();

    Material* material = UI::GetDefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    m_Assets.push_back(material);
    EXPECT_EQ(UI::GetDefaultUIMaterial(), material);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), kHideFlagsHiddenObject);
    EXPECT_EQ(material->GetShader(), shader);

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
    static int* s_Heard = nullptr;
    s_Heard = &heard;
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnRectTransformDimensionsChange,
                                                [](void*, Object&, int32_t, MessageData&) { ++*s_Heard; });
    root.SetScaleFactor(3);
    EXPECT_EQ(heard, 1);
    root.SetScaleFactor(3);
    EXPECT_EQ(heard, 1);
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnRectTransformDimensionsChange,
                                                [](void*, Object&, int32_t, MessageData&) {});
}
} // namespace
