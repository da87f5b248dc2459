/*
 * Checks how SafeAreaPanel::UpdateSafeAreaLayout turns a screen size and safe area into rectangle
 * anchors, a cover's visibility and a canvas sorting order. The fixture puts transform, canvas and
 * panel on one object; a test writes the screen into the shared EngineDoubles, calls the layout
 * with a base order and reads the result back from the native objects. The screen has to be
 * written before the call.
 */
#include <string>

#include "App/Screens/SafeAreaPanel.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"

namespace
{
using managed::Ref;
using Screens::SafeAreaPanel;
using screenstest::EngineDoubles;
using screenstest::RaisedClass;
using VeltoEngine::Rect;

// A canvas object with its rectangle transform and the panel, and an
// inactive cover object.
class SafeAreaPanelTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_PanelObject = CreateObjectFromCode<GameObject>();
        m_PanelObject->SetName("Panel");
        m_Made.push_back(m_PanelObject->GetInstanceID());
        m_Rect = CreateObjectFromCode<RectTransform>();
        m_PanelObject->AddComponentInternal(m_Rect);
        m_PanelObject->Activate();
        core::string error;
        m_Canvas = static_cast<::Canvas*>(AddComponentByName(*m_PanelObject, "Canvas", &error));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null canvas.
        ASSERT_NE(m_Canvas, nullptr) << error.c_str();
        m_Panel = AddComponent<SafeAreaPanel>(*m_PanelObject);
        m_Cover = &MakeGameObject("Cover");
        m_Cover->Deactivate();
        m_Panel->coverObject = managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(m_Cover).Get());
    }
    void SetScreen(int32_t width, int32_t height, Rect safeArea)
    {
        EngineDoubles().screenWidth = width;
        EngineDoubles().screenHeight = height;
        EngineDoubles().safeArea = safeArea;
    }

    GameObject* m_PanelObject = nullptr;
    RectTransform* m_Rect = nullptr;
    ::Canvas* m_Canvas = nullptr;
    Ref<SafeAreaPanel> m_Panel;
    GameObject* m_Cover = nullptr;
};

// The expected anchors are fractions of the screen: the minimum is (x / width, y / height), the
// maximum ((x + w) / width, (y + h) / height). In the landscape case 132 + 2172 = 2304 of 2436,
// and 63 + 1062 reaches the full 1125.
struct PanelCase
{
    const char* what;
    int32_t width;
    int32_t height;
    Rect safeArea;
    Vector2f anchorMin;
    Vector2f anchorMax;
    bool coverShown;
};

TEST_F(SafeAreaPanelTest, TheCanvasIsAnchoredToTheSafeAreaAndTheCoverShowsOnlyWhenItIsSmaller)
{
    const PanelCase cases[] = {
        {"no insets", 1024, 768, {0, 0, 1024, 768}, {0, 0}, {1, 1}, false},
        {"portrait, top inset 44", 1125, 2436, {0, 0, 1125, 2392}, {0, 0}, {1, 2392.0f / 2436.0f}, true},
        {"landscape, sides 132 and home bar 63", 2436, 1125, {132, 63, 2172, 1062}, {132.0f / 2436.0f, 63.0f / 1125.0f},
         {2304.0f / 2436.0f, 1125.0f / 1125.0f}, true},
    };
    for (const PanelCase& c : cases)
    {
        // The layout shows the cover but does not hide it again, so without this a case would
        // inherit the cover from the case before it.
        m_Cover->Deactivate();
        SetScreen(c.width, c.height, c.safeArea);
        m_Panel->UpdateSafeAreaLayout(10);
        EXPECT_FLOAT_EQ(m_Rect->GetAnchorMin().x, c.anchorMin.x) << c.what;
        EXPECT_FLOAT_EQ(m_Rect->GetAnchorMin().y, c.anchorMin.y) << c.what;
        EXPECT_FLOAT_EQ(m_Rect->GetAnchorMax().x, c.anchorMax.x) << c.what;
        EXPECT_FLOAT_EQ(m_Rect->GetAnchorMax().y, c.anchorMax.y) << c.what;
        EXPECT_EQ(m_Cover->IsActive(), c.coverShown) << c.what;
        EXPECT_EQ(m_Canvas->GetSortingOrder(), 10) << c.what;
    }
    // The cover is never hidden here.
    SetScreen(1024, 768, Rect(0, 0, 1024, 768));
    m_Panel->UpdateSafeAreaLayout(0);
    EXPECT_TRUE(m_Cover->IsActive());
}

TEST_F(SafeAreaPanelTest, TheSortingOrderIsTheBasePlusTheOffsetAlsoWithoutTheSafeArea)
{
    // This safe area is smaller than the screen (34 + 2358 = 2392 of 2436), so an applied layout
    // would move the anchors and show the cover. The untouched quarters and the hidden cover prove
    // that applySafeArea = false skips both.
    SetScreen(1125, 2436, Rect(0, 34, 1125, 2358));
    m_Rect->SetAnchorMin(Vector2f(0.25f, 0.25f));
    m_Rect->SetAnchorMax(Vector2f(0.75f, 0.75f));
    m_Panel->applySafeArea = false;
    m_Panel->sortingOffset = -3;
    m_Panel->UpdateSafeAreaLayout(7);
    // Base 7 plus offset -3 gives 4.
    EXPECT_EQ(m_Canvas->GetSortingOrder(), 4);
    EXPECT_EQ(m_Rect->GetAnchorMin(), Vector2f(0.25f, 0.25f));
    EXPECT_EQ(m_Rect->GetAnchorMax(), Vector2f(0.75f, 0.75f));
    EXPECT_FALSE(m_Cover->IsActive());
}

TEST_F(SafeAreaPanelTest, WithoutACanvasTheLayoutStopsWithANullReference)
{
    GameObject& bare = MakeGameObject("Bare");
    Ref<SafeAreaPanel> panel = AddComponent<SafeAreaPanel>(bare);
    // RaisedClass gives the class name of the managed exception the call raised, and an empty
    // string when it raised none.
    EXPECT_EQ(RaisedClass([&] { panel->UpdateSafeAreaLayout(1); }), "System.NullReferenceException");
}
} // namespace
