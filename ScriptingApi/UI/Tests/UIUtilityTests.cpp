#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptingApi/Core/ScreenQueries.h"
#include "ScriptingApi/UI/DisplayPointerUtility.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UI/UIDestroyUtility.h"

namespace
{
using managed::Ref;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::UI::DisplayPointerUtility;
using VeltoEngine::UI::UIDestroyUtility;

// Display 0 rendered at its own or a smaller height; the display under a
// point is display 1 right of x 1000, at x - 1000.
class DisplaysDouble : public VeltoEngine::ScreenQueries
{
public:
    int32_t DisplayCount() override { return 2; }
    void DisplaySystemSize(int32_t, int32_t& width, int32_t& height) override
    {
        width = 800;
        height = systemHeight;
    }
    // Fixed at 600 while the system height can be changed, so raising systemHeight alone makes a
    // display rendered lower than its own height.
    void DisplayRenderingSize(int32_t, int32_t& width, int32_t& height) override
    {
        width = 800;
        height = 600;
    }
    Vector3 RelativeMouseAt(Vector3 position) override
    {
        // The z of the answer carries the display index. A point at x 1040 becomes x 40 on display
        // 1, while x 1000 exactly still belongs to display 0.
        return position.x > 1000.0f ? Vector3(position.x - 1000.0f, position.y, 1.0f) : Vector3(position.x, position.y, 0.0f);
    }

    int32_t systemHeight = 600;
};

class UIUtilityTest : public uitest::UIToolkitTest
{
protected:
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride m_ScreenQueriesSeam;
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        m_Calls = CreateObjectFromCode<DelayedCallManager>();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        InputManager::InitializeClass();
        m_Input = CreateObjectFromCode<InputManager>();
    }
    // The input manager goes before its class is cleaned up, and the base teardown runs while the
    // time and delayed call managers still exist.
    void TearDown() override
    {
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        UIToolkitTest::TearDown();
        Object::DeleteInstance(m_Time);
        Object::DeleteInstance(m_Calls);
    }
    // Runs the queued delayed calls, which is when a deferred destroy really happens.
    void EndOfFrame() { m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate); }

    DelayedCallManager* m_Calls = nullptr;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(UIUtilityTest, DestroyingWhilePlayingDetachesAGameObjectAndWaitsForTheFrameEnd)
{
    GameObject& parent = MakeUIObject("Parent");
    GameObject& child = MakeUIObject("Child", &parent);
    // Read the ID now: after the frame end the reference to the child dangles, and only the ID can
    // still be asked about.
    const InstanceID childID = child.GetInstanceID();
    UIDestroyUtility::Destroy(Shell<VeltoEngine::Object>(&child).Get());
    EXPECT_EQ(parent.GetTransform().GetChildrenCount(), 0) << "detached at once";
    EXPECT_NE(PPtrBase::Resolve(childID), nullptr);
    EndOfFrame();
    EXPECT_EQ(PPtrBase::Resolve(childID), nullptr);

    // DestroyImmediate takes the deferred road too, and keeps the parent.
    GameObject& second = MakeUIObject("Second", &parent);
    const InstanceID secondID = second.GetInstanceID();
    UIDestroyUtility::DestroyImmediate(Shell<VeltoEngine::Object>(&second).Get());
    EXPECT_EQ(parent.GetTransform().GetChildrenCount(), 1);
    EXPECT_NE(PPtrBase::Resolve(secondID), nullptr);
    EndOfFrame();
    EXPECT_EQ(PPtrBase::Resolve(secondID), nullptr);
}

TEST_F(UIUtilityTest, DestroyingWhileNotPlayingIsImmediateAndNullIsNothing)
{
    uitest::ApiLogWatch log;
    EXPECT_EQ(uitest::CallAndCatch([] {
                  UIDestroyUtility::Destroy(nullptr);
                  UIDestroyUtility::DestroyImmediate(nullptr);
              }),
              "");
    // Children of a root the fixture destroys, which must not find them again.
    GameObject& holder = MakeUIObject("Holder");
    GameObject& gone = MakeUIObject("Gone", &holder);
    // The shell is made before the native object goes, so Destroy receives a handle to something
    // already destroyed and must do nothing with it.
    Ref<VeltoEngine::Object> goneShell = Shell<VeltoEngine::Object>(&gone);
    DestroyObjectImmediate(&gone);
    EXPECT_EQ(uitest::CallAndCatch([&] { UIDestroyUtility::Destroy(goneShell.Get()); }), "");

    // From here destruction is expected at once, so the ID resolves to null without a call to
    // EndOfFrame.
    SetIsWorldPlaying(false);
    GameObject& element = MakeUIObject("Element", &holder);
    const InstanceID elementID = element.GetInstanceID();
    UIDestroyUtility::Destroy(Shell<VeltoEngine::Object>(&element).Get());
    EXPECT_EQ(PPtrBase::Resolve(elementID), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UIUtilityTest, OnOneDisplayBothHelpersAnswerThePlainPositions)
{
    ASSERT_EQ(GetInputManager(), m_Input);
    m_Input->SetMousePosition(Vector2f(30.0f, -5.0f));
    const Vector2 mouse = DisplayPointerUtility::GetMousePositionOnMainDisplay();
    EXPECT_EQ(mouse.x, 30.0f);
    EXPECT_EQ(mouse.y, -5.0f);

    Vector2 position(1.0f, 2.0f);
    EXPECT_TRUE(DisplayPointerUtility::GetRelativePointerPositionForDrag(0, Vector2(40.0f, 50.0f), position));
    EXPECT_EQ(position.x, 40.0f);
    EXPECT_EQ(position.y, 50.0f);
    // Reset to known values, so that a refused call can be seen to leave the position untouched.
    position = Vector2(1.0f, 2.0f);
    EXPECT_FALSE(DisplayPointerUtility::GetRelativePointerPositionForDrag(1, Vector2(40.0f, 50.0f), position))
        << "every point lies on display 0";
    EXPECT_EQ(position.x, 1.0f);
}

TEST_F(UIUtilityTest, ADragStaysOnItsDisplayAndReadsRelativeToIt)
{
    DisplaysDouble displays;
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride screenQueriesSeam(&displays);
    // The answer is true only when the point lies on the display where the press began. A press on
    // display 1 at x 1040 reads 40; the refused rows keep the 7, 8 set before the call.
    const struct
    {
        int32_t pressDisplay;
        Vector2 screen;
        bool answer;
        Vector2 position;
    } cases[] = {
        {1, {1040.0f, 50.0f}, true, {40.0f, 50.0f}},
        {1, {40.0f, 50.0f}, false, {7.0f, 8.0f}},
        {0, {1040.0f, 50.0f}, false, {7.0f, 8.0f}},
        {0, {40.0f, 50.0f}, true, {40.0f, 50.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pressDisplay << " at " << c.screen.x);
        Vector2 position(7.0f, 8.0f);
        EXPECT_EQ(DisplayPointerUtility::GetRelativePointerPositionForDrag(c.pressDisplay, c.screen, position), c.answer);
        EXPECT_EQ(position.x, c.position.x);
        EXPECT_EQ(position.y, c.position.y);
    }
}

TEST_F(UIUtilityTest, AMouseOutsideAMainDisplayRenderedLowIsRaisedByTheDifference)
{
    DisplaysDouble displays;
    displays.systemHeight = 700;
    Seam<VeltoEngine::ScreenQueries>::ScopedOverride screenQueriesSeam(&displays);
    const struct
    {
        Vector2 mouse;
        // The system height is 700 and the rendered height 600, a difference of 100. A mouse at y
        // 650 is above the rendered area and reads 750; one at x 900 is past the width of 800, so
        // its y of 300 reads 400. A y of exactly 600 still counts as inside and stays.
        float y;
    } cases[] = {{{10.0f, 650.0f}, 750.0f}, {{10.0f, 300.0f}, 300.0f}, {{900.0f, 300.0f}, 400.0f}, {{10.0f, 600.0f}, 600.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mouse.x << ", " << c.mouse.y);
        m_Input->SetMousePosition(Vector2f(c.mouse.x, c.mouse.y));
        const Vector2 mouse = DisplayPointerUtility::GetMousePositionOnMainDisplay();
        EXPECT_EQ(mouse.x, c.mouse.x);
        EXPECT_EQ(mouse.y, c.y);
    }
}
} // namespace
