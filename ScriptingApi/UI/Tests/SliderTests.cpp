/*
 * Drives a slider through its setters and its pointer, move and animation handlers, and checks the
 * value, the anchors of the fill and handle, and the raised events. MakeSlider builds the object
 * tree and attaches a listener that appends to one list shared by the process; SetUp empties that
 * list before each test. Pointer positions are given from the slider's centre, so a 200-wide
 * slider runs from -100 to 100.
 */
#include <string>
#include <vector>

#include "ScriptingApi/UI/Slider.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"

namespace slidertest
{
using namespace uicontroltest;
using SliderDirection = ui::Slider::Direction;

// A 2D point gtest can compare and print.
struct SliderPoint
{
    float x;
    float y;
    SliderPoint(float x_, float y_) : x(x_), y(y_) {}
    SliderPoint(ve::Vector2 v) : x(v.x), y(v.y) {}
    // Compares the floats exactly, so expected anchors need values that come out without rounding,
    // such as 0.25 and 0.75.
    bool operator==(const SliderPoint&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SliderPoint& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

std::vector<float>& SliderRaised()
{
    // A function-local static, because the listener in MakeSlider captures nothing and still has
    // to reach the list.
    static std::vector<float> s_Raised;
    return s_Raised;
}

// A 200 x 20 slider at the origin: a fill area and a handle slide area of
// its size, a fill and a 20-wide handle in them.
class SliderTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        SliderRaised().clear();
    }

    // The direction is set before the fill and handle are assigned, so their anchors are laid out
    // along the right axis from the start. The listener is attached last and so records nothing
    // from the set-up.
    Ref<ui::Slider> MakeSlider(SliderDirection direction = SliderDirection::LeftToRight, float width = 200.0f, float height = 20.0f)
    {
        Ref<ui::Slider> slider = MakeControl<ui::Slider>("Slider", 0.0f, 0.0f, width, height);
        GameObject& object = ObjectOf(*slider);
        GameObject& fillArea = MakeUIObject("Fill Area", &object);
        Rect(fillArea)->set_sizeDelta(ve::Vector2(width, height));
        m_Fill = Shell<ui::Image>(&AddScript(Add<::CanvasRenderer>(MakeUIObject("Fill", &fillArea), "CanvasRenderer").GetGameObject(),
                                             ui::Image::StaticClass()));
        GameObject& slideArea = MakeUIObject("Handle Slide Area", &object);
        Rect(slideArea)->set_sizeDelta(ve::Vector2(width, height));
        GameObject& handle = MakeUIObject("Handle", &slideArea);
        // The handle is 20 units long along the slider's axis and 0 across it; across, its anchors
        // run from 0 to 1 and stretch it to the slide area's full thickness.
        const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
        Rect(handle)->set_sizeDelta(vertical ? ve::Vector2(0.0f, 20.0f) : ve::Vector2(20.0f, 0.0f));
        slider->set_direction(direction);
        slider->set_fillRect(m_Fill->get_rectTransform().Get());
        slider->set_handleRect(Rect(handle).Get());
        slider->get_onValueChanged()->AddListener(ve::Events::EventCallback<float>::Create([](float v) { SliderRaised().push_back(v); }).Get());
        return slider;
    }

    // The fill image of the slider made last; a further MakeSlider call replaces it.
    Ref<ui::Image> m_Fill;
};

TEST_F(SliderTest, WholeNumbersRoundHalvesToEven)
{
    struct Case
    {
        float input;
        float expected;
    };
    // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. The last entry shows the bounds
    // at work too, as 12 is held to the maximum of 10.
    const Case cases[] = {
        {0.5f, 0.0f}, {1.5f, 2.0f}, {2.5f, 2.0f}, {3.5f, 4.0f}, {2.4f, 2.0f}, {2.6f, 3.0f}, {9.5f, 10.0f}, {-0.5f, 0.0f}, {12.0f, 10.0f},
    };
    Ref<ui::Slider> slider = MakeSlider();
    slider->set_maxValue(10.0f);
    slider->set_wholeNumbers(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        // Starts from 7, which no case expects, so a set that did nothing would show.
        slider->set_value(7.0f);
        slider->set_value(c.input);
        EXPECT_EQ(slider->get_value(), c.expected);
        EXPECT_EQ(slider->m_Value, c.expected);
    }
    EXPECT_EQ(slider->get_stepSize(), 1.0f);
}

TEST_F(SliderTest, OnlyAChangedValueRaisesTheEvent)
{
    Ref<ui::Slider> slider = MakeSlider();
    slider->set_value(0.8f);
    slider->set_value(0.8f);
    EXPECT_EQ(SliderRaised(), (std::vector<float>{0.8f}));
    ASSERT_EQ(uitest::ProfilerMarkers().size(), 1u);
    EXPECT_EQ(uitest::ProfilerMarkers()[0].name, "Slider.onValueChanged");
    EXPECT_EQ(uitest::ProfilerMarkers()[0].object, slider.Get());

    // Lowering the maximum below the value clamps it, once.
    SliderRaised().clear();
    slider->set_maxValue(0.5f);
    slider->set_maxValue(0.5f);
    EXPECT_EQ(slider->get_value(), 0.5f);
    EXPECT_EQ(SliderRaised(), (std::vector<float>{0.5f}));
    EXPECT_EQ(slider->get_normalizedValue(), 1.0f);
}

TEST_F(SliderTest, AMinimumAboveTheMaximumIsTestedFirst)
{
    struct Case
    {
        float input;
        float expected;
    };
    // With a minimum of 5 and a maximum of 1 the lower bound is compared first: 3 is below 5 and
    // becomes 5, while 5 is not below it, is above 1 and becomes 1.
    const Case cases[] = {{0.0f, 5.0f}, {3.0f, 5.0f}, {5.0f, 1.0f}, {7.0f, 1.0f}};
    Ref<ui::Slider> slider = MakeSlider();
    slider->set_maxValue(1.0f);
    slider->set_minValue(5.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        slider->set_value(c.input);
        EXPECT_EQ(slider->get_value(), c.expected);
    }
}

TEST_F(SliderTest, EqualBoundsGiveNormalizedValueZero)
{
    Ref<ui::Slider> slider = MakeSlider();
    slider->set_minValue(2.0f);
    slider->set_maxValue(2.0f);
    EXPECT_EQ(slider->get_value(), 2.0f);
    // The range is zero wide, so a plain division would be 0 by 0; the result is defined as 0
    // instead.
    EXPECT_EQ(slider->get_normalizedValue(), 0.0f);
    EXPECT_EQ(slider->get_stepSize(), 0.0f);
    slider->set_normalizedValue(0.7f);
    EXPECT_EQ(slider->get_value(), 2.0f);
}

TEST_F(SliderTest, TheFillAndHandleAnchorsFollowTheValue)
{
    struct Case
    {
        const char* name;
        SliderDirection direction;
        bool filledImage;
        SliderPoint fillMin;
        SliderPoint fillMax;
        float fillAmount;
        SliderPoint handleMin;
        SliderPoint handleMax;
    };
    // At 0.25 the fill spans from the starting end to the value. A reversed direction measures
    // from the far end, so the moving edge sits at 1 - 0.25 = 0.75. The handle's two anchors meet
    // at that edge on the slider's axis.
    const Case cases[] = {
        {"left to right", SliderDirection::LeftToRight, false, {0, 0}, {0.25f, 1}, 1.0f, {0.25f, 0}, {0.25f, 1}},
        {"right to left", SliderDirection::RightToLeft, false, {0.75f, 0}, {1, 1}, 1.0f, {0.75f, 0}, {0.75f, 1}},
        {"bottom to top", SliderDirection::BottomToTop, false, {0, 0}, {1, 0.25f}, 1.0f, {0, 0.25f}, {1, 0.25f}},
        {"top to bottom", SliderDirection::TopToBottom, false, {0, 0.75f}, {1, 1}, 1.0f, {0, 0.75f}, {1, 0.75f}},
        {"filled image keeps full anchors", SliderDirection::LeftToRight, true, {0, 0}, {1, 1}, 0.25f, {0.25f, 0}, {0.25f, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Slider> slider = MakeSlider(c.direction);
        // Set before the value, so that the update it triggers writes the fill amount and returns
        // the anchors to full size.
        if (c.filledImage)
            m_Fill->set_type(ui::Image::ImageType::Filled);
        slider->set_value(0.25f);
        Ref<ve::RectTransform> fill = slider->get_fillRect();
        Ref<ve::RectTransform> handle = slider->get_handleRect();
        EXPECT_EQ(SliderPoint(fill->get_anchorMin()), c.fillMin);
        EXPECT_EQ(SliderPoint(fill->get_anchorMax()), c.fillMax);
        EXPECT_EQ(m_Fill->get_fillAmount(), c.fillAmount);
        EXPECT_EQ(SliderPoint(handle->get_anchorMin()), c.handleMin);
        EXPECT_EQ(SliderPoint(handle->get_anchorMax()), c.handleMax);
        DestroyObjectImmediate(&ObjectOf(*slider));
    }
}

TEST_F(SliderTest, PressingTheHandleKeepsTheValueAndDraggingMovesItByTheTravel)
{
    Ref<ev::EventSystem> system = MakeSystem();
    Ref<ui::Slider> slider = MakeSlider();
    slider->set_value(0.5f);
    // Drops the event from setting 0.5, so the list shows what the press alone raises.
    SliderRaised().clear();
    // 5 right of the handle's centre, which sits at the slider's centre.
    Ref<ev::PointerEventData> pointer = PressAt(system.Get(), At(*slider, 5.0f, 0.0f));
    slider->OnPointerDown(pointer.Get());
    EXPECT_EQ(slider->get_value(), 0.5f);
    EXPECT_EQ(slider->m_Offset.x, 5.0f);
    EXPECT_TRUE(SliderRaised().empty());
    pointer->position = At(*slider, 45.0f, 3.0f);
    slider->OnDrag(pointer.Get());
    // The pointer is 45 right of the centre; less the offset of 5 that is 40, and (100 + 40) / 200
    // = 0.7. The 3 units of vertical movement play no part.
    EXPECT_EQ(slider->get_value(), 0.7f);

    slider->OnInitializePotentialDrag(pointer.Get());
    EXPECT_FALSE(pointer->useDragThreshold);
}

TEST_F(SliderTest, PressingTheTrackJumpsToThePointer)
{
    struct Case
    {
        const char* name;
        SliderDirection direction;
        float x;
        float y;
        float expected;
    };
    // At -70 the pointer is 30 units from the left end: 30 / 200 = 0.15, or 1 - 0.15 = 0.85 when
    // reversed. At 150 the fraction would be 1.25 and is held to 1.
    const Case cases[] = {
        {"left to right", SliderDirection::LeftToRight, -70.0f, 0.0f, 0.15f},
        {"right to left", SliderDirection::RightToLeft, -70.0f, 0.0f, 0.85f},
        {"beyond the end", SliderDirection::LeftToRight, 150.0f, 0.0f, 1.0f},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Slider> slider = MakeSlider(c.direction);
        slider->OnPointerDown(PressAt(system.Get(), At(*slider, c.x, c.y)).Get());
        EXPECT_FLOAT_EQ(slider->get_value(), c.expected);
        EXPECT_EQ(slider->m_Offset.x, 0.0f);
        // Only the left button presses and drags.
        Ref<ev::PointerEventData> right = PressAt(system.Get(), At(*slider, 90.0f, 0.0f));
        right->button = ev::PointerEventData::InputButton::Right;
        // A handled press at 90 would move the value to 0.95, or 0.05 when reversed, so 0.5 shows
        // that it was ignored.
        slider->set_value(0.5f);
        slider->OnPointerDown(right.Get());
        slider->OnDrag(right.Get());
        EXPECT_EQ(slider->get_value(), 0.5f);
        DestroyObjectImmediate(&ObjectOf(*slider));
    }
}

TEST_F(SliderTest, AVerticalSliderTakesUpAndDownAndPassesLeftAndRightOn)
{
    struct Case
    {
        const char* name;
        SliderDirection direction;
        ev::MoveDirection move;
        float value;
        const char* selected;
    };
    // One step is a tenth of the range, so a move along the axis takes 0.5 to 0.6 or 0.4 and the
    // selection stays. A move across the axis leaves the value and goes to the neighbour on that
    // side.
    const Case cases[] = {
        {"up raises", SliderDirection::BottomToTop, ev::MoveDirection::Up, 0.6f, "Slider"},
        {"down lowers", SliderDirection::BottomToTop, ev::MoveDirection::Down, 0.4f, "Slider"},
        {"up on a reversed slider lowers", SliderDirection::TopToBottom, ev::MoveDirection::Up, 0.4f, "Slider"},
        {"left goes to the neighbour", SliderDirection::BottomToTop, ev::MoveDirection::Left, 0.5f, "Left"},
        {"right goes to the neighbour", SliderDirection::BottomToTop, ev::MoveDirection::Right, 0.5f, "Right"},
        {"no direction does nothing", SliderDirection::BottomToTop, ev::MoveDirection::None, 0.5f, "Slider"},
    };
    Ref<ev::EventSystem> system = MakeSystem();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ui::Slider> slider = MakeSlider(c.direction, 20.0f, 200.0f);
        Ref<ui::Selectable> left = MakeControl<ui::Selectable>("Left", -300.0f, 0.0f);
        Ref<ui::Selectable> right = MakeControl<ui::Selectable>("Right", 300.0f, 0.0f);
        // Stands where an upward search would find it, which gives the check of FindSelectableOnUp
        // something to refuse.
        Ref<ui::Selectable> above = MakeControl<ui::Selectable>("Above", 0.0f, 400.0f);
        slider->set_value(0.5f);
        system->SetSelectedGameObject(ManagedObjectOf(*slider).Get());
        Ref<ev::AxisEventData> move = managed::New<ev::AxisEventData>(system.Get());
        move->set_moveDir(c.move);
        slider->OnMove(move.Get());
        EXPECT_FLOAT_EQ(slider->get_value(), c.value);
        EXPECT_EQ(std::string(managed::String::ToUTF8(system->get_currentSelectedGameObject()->get_name().Get()).c_str()), c.selected);
        EXPECT_FALSE(slider->FindSelectableOnUp());
        system->SetSelectedGameObject(nullptr);
        DestroyObjectImmediate(&ObjectOf(*slider));
        DestroyObjectImmediate(&ObjectOf(*left));
        DestroyObjectImmediate(&ObjectOf(*right));
        DestroyObjectImmediate(&ObjectOf(*above));
    }
}

TEST_F(SliderTest, AnAnimatedValueIsShownAndRaisedOnce)
{
    Ref<ui::Slider> slider = MakeSlider();
    // Writes the field directly, as an animation does, so no setter clamps the value or raises the
    // event until the handler runs.
    slider->m_Value = 0.3f;
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(slider->get_fillRect()->get_anchorMax().x, 0.3f);
    EXPECT_EQ(SliderRaised(), (std::vector<float>{0.3f}));
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(SliderRaised().size(), 1u);
    // Clamped as a set value would be.
    slider->m_Value = 4.0f;
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(slider->get_value(), 1.0f);
    EXPECT_EQ(SliderRaised(), (std::vector<float>{0.3f, 1.0f}));
}

TEST_F(SliderTest, SetDirectionFlipsTheLayoutOnlyWhenAsked)
{
    Ref<ui::Slider> slider = MakeSlider();
    Ref<ve::RectTransform> rect = Rect(ObjectOf(*slider));
    slider->SetDirection(SliderDirection::BottomToTop, false);
    EXPECT_EQ(SliderPoint(rect->get_sizeDelta()), SliderPoint(200.0f, 20.0f));
    // Goes back to a horizontal direction first, so that the next call changes the axis and not
    // just the end it starts from.
    slider->SetDirection(SliderDirection::LeftToRight, false);
    slider->SetDirection(SliderDirection::TopToBottom, true);
    EXPECT_EQ(slider->get_direction(), SliderDirection::TopToBottom);
    EXPECT_EQ(SliderPoint(rect->get_sizeDelta()), SliderPoint(20.0f, 200.0f));
}
} // namespace slidertest
