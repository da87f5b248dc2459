/*
 * Tests a two-handled selector for a range of whole numbers, 1 to 24 at the start, by building its
 * bar from named rectangles and reading back anchors and texts. Drags go in through the handle
 * behaviours, and typed bounds through the input fields or the selector's setters. Value n stands
 * n - 1 steps right of the left limit. The labels are a source as well as a result: Refresh and
 * the decrement read their text, so some tests write a label to set up a state.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Screens/RangeSelector.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Text.h"

namespace rangeselectortest
{
using managed::Ref;
using Screens::RangeSelector;
using screenstest::RaisedClass;
namespace Texts = Screens::SceneScriptsTexts;

// SetUp registers the low handle's tag name under this number, and the handle object has to carry
// the same number.
constexpr int kLowHandleTag = 40;
constexpr float kLeft = 0.1f;
constexpr float kRight = 0.8f;

// Gives null a text of its own, so a missing string fails a comparison readably. The converted
// temporary lives until the returned std::string has copied its characters.
std::string Utf8(managed::String* text)
{
    return text != nullptr ? managed::String::ToUTF8(text).c_str() : "(null)";
}

// The bar across the 1024-pixel screen: the low handle's centre at anchor
// 0.1, the high handle's at 0.8, the fills between them, the labels and
// companions over the handles, the two inputs, and the selector with a drag
// behaviour on each handle.
class RangeSelectorTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        m_Tags->SetTag(0, ContentNames::kUntaggedTag);
        m_Tags->SetTag(kLowHandleTag, ContentNames::kRangeLowHandleTag);
        // Handles, labels and companions are 0.02 wide around the limit, so their centre, not an
        // edge, marks the value. The fills instead reach from centre to centre.
        for (const char* name : {Texts::kRangeLowCompanionName, Texts::kRangeLowLabelName, Texts::kRangeLowHandleName})
            MakeRect(name, kLeft - 0.01f, kLeft + 0.01f);
        for (const char* name : {Texts::kRangeHighCompanionName, Texts::kRangeHighLabelName, Texts::kRangeHighHandleName})
            MakeRect(name, kRight - 0.01f, kRight + 0.01f);
        MakeRect(Texts::kRangeFillAName, kLeft, kRight);
        MakeRect(Texts::kRangeFillBName, kLeft, kRight);
        m_LowLabel = AddComponent<VeltoEngine::UI::Text>(*Find(Texts::kRangeLowLabelName));
        m_HighLabel = AddComponent<VeltoEngine::UI::Text>(*Find(Texts::kRangeHighLabelName));
        m_UpperInput = AddComponent<VeltoEngine::UI::InputField>(MakeRect(Texts::kRangeUpperInputName, 0.9f, 1.0f));
        m_LowerInput = AddComponent<VeltoEngine::UI::InputField>(MakeRect(Texts::kRangeLowerInputName, 0.0f, 0.05f));
        GameObject& selectorObject = MakeGameObject(Texts::kRangeSelectorObjectName);
        m_Selector = AddComponent<RangeSelector>(selectorObject);
        // Only the low handle gets a tag; the high one stays as it was made. This comes before the
        // drag behaviours start.
        Find(Texts::kRangeLowHandleName)->SetTag(kLowHandleTag);
        m_LowDrag = AddComponent<Screens::RangeHandleDrag>(*Find(Texts::kRangeLowHandleName));
        m_HighDrag = AddComponent<Screens::RangeHandleDrag>(*Find(Texts::kRangeHighHandleName));
        m_Selector->Start();
        m_LowDrag->Start();
        m_HighDrag->Start();
    }
    // Makes an active object with a RectTransform and lists it in m_Objects. Find and Anchors see
    // only objects made here, which is what makes their casts to RectTransform valid; the
    // selector's own object comes from MakeGameObject and is not in the list.
    GameObject& MakeRect(const char* name, float anchorMinX, float anchorMaxX)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->SetName(name);
        m_Made.push_back(gameObject->GetInstanceID());
        RectTransform* rect = CreateObjectFromCode<RectTransform>();
        gameObject->AddComponentInternal(rect);
        rect->SetAnchorMin(Vector2f(anchorMinX, 0.4f));
        rect->SetAnchorMax(Vector2f(anchorMaxX, 0.6f));
        gameObject->Activate();
        m_Objects.push_back(gameObject);
        return *gameObject;
    }
    GameObject* Find(const char* name)
    {
        for (GameObject* gameObject : m_Objects)
            if (gameObject->GetName() == core::string(name))
                return gameObject;
        return nullptr;
    }
    // The name must belong to an object made by MakeRect, because the result of Find is used
    // directly.
    RectTransform& Rect(const char* name) { return static_cast<RectTransform&>(Find(name)->GetTransform()); }
    float Centre(const char* name) { return (Rect(name).GetAnchorMin().x + Rect(name).GetAnchorMax().x) / 2.0f; }
    // There are 24 values and so 23 gaps: 0.7 / 23 is about 0.0304 of the screen, or 31.2 pixels.
    // This holds for the starting bounds only; after a change of bounds, use the selector's own
    // step.
    float Step() const { return (kRight - kLeft) / 23.0f; }
    std::string Low() { return Utf8(m_LowLabel->get_text().Get()); }
    std::string High() { return Utf8(m_HighLabel->get_text().Get()); }
    // Every anchor x of the bar's objects, in a fixed order.
    std::vector<float> Anchors()
    {
        // Two floats for each object in the order of creation, so comparing two snapshots exactly
        // shows whether anything on the bar moved sideways.
        std::vector<float> anchors;
        for (GameObject* gameObject : m_Objects)
        {
            RectTransform& rect = static_cast<RectTransform&>(gameObject->GetTransform());
            anchors.push_back(rect.GetAnchorMin().x);
            anchors.push_back(rect.GetAnchorMax().x);
        }
        return anchors;
    }
    Ref<VeltoEngine::UIEvents::PointerEventData> Pointer(float x)
    {
        Ref<VeltoEngine::UIEvents::PointerEventData> data = managed::New<VeltoEngine::UIEvents::PointerEventData>();
        // The height of 384 lies within the bar, whose anchors run from 0.4 to 0.6 of the screen's
        // 768 pixels.
        data->position = VeltoEngine::Vector2(x, 384.0f);
        return data;
    }
    // A drag of the handle from x to x + dx pixels, lifted at the end.
    void DragHandle(Screens::RangeHandleDrag& handle, float x, float dx, bool lift = true)
    {
        // Only the distance between the two pointers counts. The tests start at round pixel values
        // that need not lie on the handle.
        handle.OnBeginDrag(Pointer(x).Get());
        handle.OnDrag(Pointer(x + dx).Get());
        if (lift)
            handle.OnEndDrag(Pointer(x + dx).Get());
    }

    std::vector<GameObject*> m_Objects;
    Ref<VeltoEngine::UI::Text> m_LowLabel;
    Ref<VeltoEngine::UI::Text> m_HighLabel;
    Ref<VeltoEngine::UI::InputField> m_UpperInput;
    Ref<VeltoEngine::UI::InputField> m_LowerInput;
    Ref<RangeSelector> m_Selector;
    Ref<Screens::RangeHandleDrag> m_LowDrag;
    Ref<Screens::RangeHandleDrag> m_HighDrag;
};

TEST_F(RangeSelectorTest, StartReadsTheBoundsOneAndTwentyFourWithTheHandlesAtTheLimits)
{
    EXPECT_EQ(Low(), "1");
    EXPECT_EQ(High(), "24");
    EXPECT_EQ(Utf8(m_LowerInput->get_text().Get()), "1");
    EXPECT_EQ(Utf8(m_UpperInput->get_text().Get()), "24");
    EXPECT_FLOAT_EQ(m_Selector->leftLimit, kLeft);
    EXPECT_FLOAT_EQ(m_Selector->rightLimit, kRight);
    EXPECT_FLOAT_EQ(m_Selector->step, Step());
}

// The label counts whole steps while the handle follows the pointer: 2.5 steps, about 78 pixels,
// put the centre at 0.176 and read 1 + 2 = 3. The lift then pulls the handle back to 0.161, the
// exact place of 3.
TEST_F(RangeSelectorTest, TwoAndAHalfStepsReadThreeAndTheLiftSnapsTheHandleToTwoSteps)
{
    const float pixels = 2.5f * Step() * 1024.0f;
    DragHandle(*m_LowDrag, 100.0f, pixels, false);
    EXPECT_EQ(Low(), "3");
    EXPECT_NEAR(Centre(Texts::kRangeLowHandleName), kLeft + 2.5f * Step(), 1e-5f);
    m_LowDrag->OnEndDrag(Pointer(100.0f + pixels).Get());
    EXPECT_EQ(Low(), "3");
    for (const char* name : {Texts::kRangeLowHandleName, Texts::kRangeLowLabelName, Texts::kRangeLowCompanionName})
        EXPECT_NEAR(Centre(name), kLeft + 2.0f * Step(), 1e-5f) << name;
    EXPECT_NEAR(Rect(Texts::kRangeFillAName).GetAnchorMin().x, kLeft + 2.0f * Step(), 1e-5f);
    EXPECT_NEAR(Rect(Texts::kRangeFillBName).GetAnchorMin().x, kLeft + 2.0f * Step(), 1e-5f);
    EXPECT_FLOAT_EQ(Rect(Texts::kRangeFillAName).GetAnchorMax().x, kRight);

    // The high handle moves leftwards the same way and reads from the top.
    DragHandle(*m_HighDrag, 800.0f, -3.2f * Step() * 1024.0f);
    EXPECT_EQ(High(), "21");
    EXPECT_NEAR(Centre(Texts::kRangeHighHandleName), kLeft + 20.0f * Step(), 1e-5f);
}

TEST_F(RangeSelectorTest, AMoveThatWouldBringTheLowHandleWithinAThousandthOfItsLimitIsSkippedWhole)
{
    DragHandle(*m_LowDrag, 100.0f, 2.5f * Step() * 1024.0f);
    ASSERT_EQ(Low(), "3");
    const std::vector<float> before = Anchors();
    // From two steps, this move would end 0.0005 right of the limit. It is dropped, not shortened
    // to fit. The handle is not lifted, so no snap can hide a movement.
    DragHandle(*m_LowDrag, 200.0f, -(2.0f * Step() - 0.0005f) * 1024.0f, false);
    EXPECT_EQ(Anchors(), before);
    EXPECT_EQ(Low(), "3");
    // Past the limit, likewise.
    DragHandle(*m_LowDrag, 200.0f, -500.0f, false);
    EXPECT_EQ(Anchors(), before);
}

// The two bounds stay at least one apart: with the upper at 24 the lower stops at 23, and with the
// lower at 1 the upper stops at 2. The input field is rewritten with the corrected number.
TEST_F(RangeSelectorTest, TypedBoundsOutsideTheRangeAreCorrected)
{
    m_Selector->SetLowerBound(0);
    EXPECT_EQ(m_Selector->lowerBound, 1);
    EXPECT_EQ(Utf8(m_LowerInput->get_text().Get()), "1");
    m_Selector->SetLowerBound(-7);
    EXPECT_EQ(m_Selector->lowerBound, 1);
    m_Selector->SetLowerBound(24);
    EXPECT_EQ(m_Selector->lowerBound, 23);
    EXPECT_EQ(Utf8(m_LowerInput->get_text().Get()), "23");
    m_Selector->SetLowerBound(30);
    EXPECT_EQ(m_Selector->lowerBound, 23);
    m_Selector->SetLowerBound(1);
    m_Selector->SetUpperBound(1);
    EXPECT_EQ(m_Selector->upperBound, 2);
    EXPECT_EQ(Utf8(m_UpperInput->get_text().Get()), "2");
}

// Refresh takes the handle's value from the label. A low label of 30 is above the upper bound and
// falls back to 1. A high label equal to the lower bound counts as outside too and falls back to
// 24.
TEST_F(RangeSelectorTest, RefreshPutsALabelOutsideTheBoundsBackToTheBoundsText)
{
    m_LowLabel->set_text(managed::String::Create("30").Get());
    m_Selector->Refresh();
    EXPECT_EQ(Low(), "1");
    EXPECT_NEAR(Centre(Texts::kRangeLowHandleName), kLeft, 1e-5f);
    m_HighLabel->set_text(managed::String::Create("1").Get());
    m_Selector->Refresh();
    EXPECT_EQ(High(), "24");
}

// With bounds 1 and 2, another decrement would make them equal, so it has to leave the bound, the
// input, the labels and the anchors untouched.
TEST_F(RangeSelectorTest, DecrementingBoundsOneAndTwoDoesNothing)
{
    m_Selector->SetUpperBound(2);
    ASSERT_EQ(m_Selector->upperBound, 2);
    const std::vector<float> before = Anchors();
    const std::string low = Low();
    const std::string high = High();
    m_Selector->DecrementUpperBound();
    EXPECT_EQ(m_Selector->upperBound, 2);
    EXPECT_EQ(Utf8(m_UpperInput->get_text().Get()), "2");
    EXPECT_EQ(Anchors(), before);
    EXPECT_EQ(Low(), low);
    EXPECT_EQ(High(), high);
}

TEST_F(RangeSelectorTest, DecrementingWithAdjacentHandlesAtTheTopMovesBothDown)
{
    m_Selector->SetUpperBound(5);
    // The labels are written without a Refresh, so the decrement itself has to read 4 and 5 from
    // them. The high value must drop to the new bound 4, and the low one makes room by going to 3.
    m_LowLabel->set_text(managed::String::Create("4").Get());
    m_HighLabel->set_text(managed::String::Create("5").Get());
    m_Selector->DecrementUpperBound();
    EXPECT_EQ(m_Selector->upperBound, 4);
    EXPECT_EQ(Low(), "3");
    EXPECT_EQ(High(), "4");
    // Value 4 stands three steps from the left limit. The step is read from the selector because
    // Step() is fixed at 23 gaps.
    EXPECT_NEAR(Centre(Texts::kRangeHighHandleName), kLeft + 3.0f * m_Selector->step, 1e-5f);
}

TEST_F(RangeSelectorTest, ABoundThatIsNoIntegerIsRefusedAndNothingElseChanges)
{
    // Moves the low handle off its starting value, so that a refusal which also reset the handles
    // would show up. The lift leaves it at four steps, reading 5.
    DragHandle(*m_LowDrag, 100.0f, 4.5f * Step() * 1024.0f);
    ASSERT_EQ(Low(), "5");
    const std::vector<float> before = Anchors();
    // The last text is all digits but too large for a 32-bit integer, and it has to be refused
    // like the ones with letters.
    for (const char* typed : {"abc", "", "12x", "99999999999"})
    {
        SCOPED_TRACE(typed);
        m_LowerInput->SetText(managed::String::Create(typed).Get());
        EXPECT_EQ(RaisedClass([&] { m_Selector->OnLowerInputChanged(); }), "");
        // A refused text is replaced by the bound still in force, so the field and the selector
        // agree again before the next text is tried.
        EXPECT_EQ(Utf8(m_LowerInput->get_text().Get()), "1");
        EXPECT_EQ(m_Selector->lowerBound, 1);
        m_UpperInput->SetText(managed::String::Create(typed).Get());
        EXPECT_EQ(RaisedClass([&] { m_Selector->OnUpperInputChanged(); }), "");
        EXPECT_EQ(Utf8(m_UpperInput->get_text().Get()), "24");
        EXPECT_EQ(m_Selector->upperBound, 24);
        EXPECT_EQ(Anchors(), before);
        EXPECT_EQ(Low(), "5");
        EXPECT_EQ(High(), "24");
    }
    // A label that is no integer still ends the snap with the format error.
    m_LowLabel->set_text(managed::String::Create("x").Get());
    EXPECT_EQ(RaisedClass([&] { m_Selector->MoveHandles(2, 0.0f); }), "System.FormatException");
}
} // namespace rangeselectortest
