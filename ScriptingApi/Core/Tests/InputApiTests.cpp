/*
 * The static asserts pin the managed touch record to the native one byte for byte, and the tests
 * then drive a real InputManager and read it back through the static ve::Input calls. Input goes
 * in through m_Input as the platform would feed it, and comes out through the managed side as
 * booleans, vectors, arrays or exception text. Nothing is passed between the two explicitly: the
 * managed calls find the manager that the fixture has just created. ClearFrameInput marks the end
 * of a frame, so its place between a key change and a read decides what the down and up queries
 * answer.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Touch.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

// The managed record is the engine's, field for field.
#define INPUT_TEST_SAME_OFFSET(managedField, nativeField) \
    static_assert(offsetof(ve::Touch, managedField) == offsetof(::Touch, nativeField), #managedField " sits where the engine writes it");
// A managed vector is paired with the first of the separate native floats, so m_Position is
// matched against positionX. The byte comparisons in the touch test depend on these offsets.
INPUT_TEST_SAME_OFFSET(m_FingerId, fingerId)
INPUT_TEST_SAME_OFFSET(m_Position, positionX)
INPUT_TEST_SAME_OFFSET(m_RawPosition, rawPositionX)
INPUT_TEST_SAME_OFFSET(m_PositionDelta, deltaPositionX)
INPUT_TEST_SAME_OFFSET(m_TimeDelta, deltaTime)
INPUT_TEST_SAME_OFFSET(m_TapCount, tapCount)
INPUT_TEST_SAME_OFFSET(m_Phase, phase)
INPUT_TEST_SAME_OFFSET(m_Type, type)
INPUT_TEST_SAME_OFFSET(m_Pressure, pressure)
INPUT_TEST_SAME_OFFSET(m_MaximumPossiblePressure, maximumPossiblePressure)
INPUT_TEST_SAME_OFFSET(m_Radius, radius)
INPUT_TEST_SAME_OFFSET(m_RadiusVariance, radiusVariance)
INPUT_TEST_SAME_OFFSET(m_AltitudeAngle, altitudeAngle)
INPUT_TEST_SAME_OFFSET(m_AzimuthAngle, azimuthAngle)
#undef INPUT_TEST_SAME_OFFSET
static_assert(sizeof(ve::Touch) == 68 && sizeof(::Touch) == 68);

// Gives each test its own InputManager, so keys, axes and touches left by one test cannot reach
// the next.
class InputApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        // The scripting environment comes first, then the class hook, then the instance; TearDown
        // undoes them in the opposite order.
        ScriptingApiTest::SetUp();
        InputManager::InitializeClass();
        m_Input = CreateObjectFromCode<InputManager>();
    }
    void TearDown() override
    {
        // The instance goes before CleanupClass, while the state its class set up still exists.
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        ScriptingApiTest::TearDown();
    }

    static Ref<managed::String> Text(const char* text) { return managed::String::Create(text); }
    // Lets a test pass numbers that have no enumerator, such as 670 or -1.
    static ve::KeyCode Key(int32_t code) { return static_cast<ve::KeyCode>(code); }

    InputManager* m_Input = nullptr;
};

// Key codes are accepted from 0 to 669 and mouse buttons from 0 to 6, and a value just past either
// end raises. Key names raise when unknown, but an unknown axis or button name quietly reads as 0
// or false.
TEST_F(InputApiTest, KeyCodesNamesAndMouseButtonsOutsideTheirRangesRaise)
{
    const std::string invalidKey = "System.ArgumentException: Invalid KeyCode enum.";
    const std::string invalidButton = "System.ArgumentException: Invalid mouse button index.";
    // Names are case sensitive: "Space" is refused here, while "space" works in the next test. A
    // null key name is reported like an empty one, which leaves two spaces in the message.
    const struct
    {
        const char* call;
        std::function<void()> run;
        // Empty when the call must return normally; those rows check the returned value inside
        // their own lambda.
        std::string raised;
    } cases[] = {
        {"GetKey(0)", [] { EXPECT_FALSE(ve::Input::GetKey(ve::KeyCode::None)); }, ""},
        {"GetKey(669)", [] { EXPECT_FALSE(ve::Input::GetKey(ve::KeyCode::Joystick16Button19)); }, ""},
        {"GetKey(670)", [] { ve::Input::GetKey(Key(670)); }, invalidKey},
        {"GetKey(-1)", [] { ve::Input::GetKey(Key(-1)); }, invalidKey},
        {"GetKeyDown(670)", [] { ve::Input::GetKeyDown(Key(670)); }, invalidKey},
        {"GetKeyUp(-5)", [] { ve::Input::GetKeyUp(Key(-5)); }, invalidKey},
        {"GetKey(\"nokey\")", [] { ve::Input::GetKey(Text("nokey").Get()); }, "System.ArgumentException: Input Key named: nokey is unknown"},
        {"GetKeyDown(\"Space\")", [] { ve::Input::GetKeyDown(Text("Space").Get()); },
         "System.ArgumentException: Input Key named: Space is unknown"},
        {"GetKey(null)", [] { ve::Input::GetKey(static_cast<managed::String*>(nullptr)); }, "System.ArgumentException: Input Key named:  is unknown"},
        {"GetMouseButton(-1)", [] { ve::Input::GetMouseButton(-1); }, invalidButton},
        {"GetMouseButtonDown(7)", [] { ve::Input::GetMouseButtonDown(7); }, invalidButton},
        {"GetMouseButtonUp(INT32_MIN)", [] { ve::Input::GetMouseButtonUp(INT32_MIN); }, invalidButton},
        {"GetAxis(\"Nope\")", [] { EXPECT_EQ(ve::Input::GetAxis(Text("Nope").Get()), 0.0f); }, ""},
        {"GetAxisRaw(null)", [] { EXPECT_EQ(ve::Input::GetAxisRaw(nullptr), 0.0f); }, ""},
        {"GetButton(\"Nope\")", [] { EXPECT_FALSE(ve::Input::GetButton(Text("Nope").Get())); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallAndCatch(c.run), c.raised) << c.call;
}

// Down and up are edges that last until ClearFrameInput, whereas held is a state that survives it.
TEST_F(InputApiTest, AKeyHeldOverThreeFramesIsDownInTheFirstHeldInAllAndUpInTheFourth)
{
    struct Frame
    {
        bool down;
        bool held;
        bool up;
    };
    std::vector<Frame> frames;
    for (int frame = 0; frame < 4; ++frame)
    {
        // Pressed once only; frames 1 and 2 report nothing new, so the held answer there must come
        // from kept state.
        if (frame == 0)
            m_Input->SetKeyPressed(kKeySpace, true);
        // Released before the reads, so frame 3 already shows the key as up and no longer held.
        if (frame == 3)
            m_Input->SetKeyPressed(kKeySpace, false);
        // All three answers are sampled before ClearFrameInput, which would erase the down and up
        // edges.
        frames.push_back({ve::Input::GetKeyDown(ve::KeyCode::Space), ve::Input::GetKey(ve::KeyCode::Space), ve::Input::GetKeyUp(ve::KeyCode::Space)});
        // The overload that takes a name must agree with the one that takes a key code in every
        // frame.
        EXPECT_EQ(ve::Input::GetKey(Text("space").Get()), frames.back().held) << frame;
        EXPECT_EQ(ve::Input::GetKeyDown(Text("space").Get()), frames.back().down) << frame;
        m_Input->ClearFrameInput();
    }
    // One row per frame, with the columns in the order down, held, up.
    const bool expected[4][3] = {{true, true, false}, {false, true, false}, {false, true, false}, {false, false, true}};
    for (int frame = 0; frame < 4; ++frame)
    {
        EXPECT_EQ(frames[frame].down, expected[frame][0]) << frame;
        EXPECT_EQ(frames[frame].held, expected[frame][1]) << frame;
        EXPECT_EQ(frames[frame].up, expected[frame][2]) << frame;
    }
}

TEST_F(InputApiTest, MouseButtonsAreKeyCodesFrom323AndThePointerHasNoDepth)
{
    // Code 329 is 323 + 6, so it must answer as mouse button 6 and as KeyCode::Mouse6, and leave
    // button 5 alone.
    m_Input->SetKeyPressed(329, true);
    EXPECT_TRUE(ve::Input::GetMouseButton(6));
    EXPECT_TRUE(ve::Input::GetMouseButtonDown(6));
    EXPECT_FALSE(ve::Input::GetMouseButton(5));
    EXPECT_TRUE(ve::Input::GetKey(ve::KeyCode::Mouse6));
    // Ends the frame of the press, so that the release below is seen as an event of its own.
    m_Input->ClearFrameInput();
    m_Input->SetKeyPressed(329, false);
    EXPECT_TRUE(ve::Input::GetMouseButtonUp(6));
    EXPECT_FALSE(ve::Input::GetMouseButton(6));

    m_Input->SetMousePosition(Vector2f(12.5f, 40.0f));
    m_Input->SetScrollDelta(Vector2f(0.0f, -3.0f));
    const ve::Vector3 pointer = ve::Input::get_mousePosition();
    EXPECT_EQ(pointer.x, 12.5f);
    EXPECT_EQ(pointer.y, 40.0f);
    EXPECT_EQ(pointer.z, 0.0f);
    EXPECT_EQ(ve::Input::get_mouseScrollDelta().y, -3.0f);
    // Feeding a pointer position and a scroll delta does not make a mouse count as present.
    EXPECT_FALSE(ve::Input::get_mousePresent());
    EXPECT_TRUE(ve::Input::get_touchSupported());
}

TEST_F(InputApiTest, AxesAndButtonsReadTheNamedAxesOfTheInputManager)
{
    // No axis is defined by the test, so Fire1 and Horizontal come from the axes a new manager
    // starts with.
    m_Input->SetKeyPressed(kKeyLeftControl, true);
    EXPECT_TRUE(ve::Input::GetButton(Text("Fire1").Get()));
    EXPECT_TRUE(ve::Input::GetButtonDown(Text("Fire1").Get()));
    m_Input->ClearFrameInput();
    EXPECT_TRUE(ve::Input::GetButton(Text("Fire1").Get())) << "still held";
    EXPECT_FALSE(ve::Input::GetButtonDown(Text("Fire1").Get()));

    m_Input->SetKeyPressed(275, true); // right arrow
    // The key press alone is not enough for the axis: the update turns key state into axis values,
    // here with a step of one second.
    m_Input->UpdateAxes(1.0f);
    // GetAxis only has to be positive, because its value depends on how fast the axis moves; the
    // raw value must be exactly 1.
    EXPECT_GT(ve::Input::GetAxis(Text("Horizontal").Get()), 0.0f);
    EXPECT_EQ(ve::Input::GetAxisRaw(Text("Horizontal").Get()), 1.0f);
}

TEST_F(InputApiTest, CompositionStateIsStoredAndReadWithoutChecks)
{
    ve::Input::set_imeCompositionMode(ve::IMECompositionMode::On);
    EXPECT_EQ(ve::Input::get_imeCompositionMode(), ve::IMECompositionMode::On);
    // The native side holds the mode as a plain integer, and On must arrive there as 1.
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 1);
    ve::Input::set_compositionCursorPos({4.0f, 5.0f});
    EXPECT_EQ(ve::Input::get_compositionCursorPos().y, 5.0f);
    m_Input->SetCompositionString("kana");
    EXPECT_EQ(managed::String::ToUTF8(ve::Input::get_compositionString().Get()), "kana");
}

// The platform layer publishes the frame's touches to the input manager;
// the managed calls read them there, record for record.
TEST_F(InputApiTest, TouchesAreTheFramesPublicationReadThroughTheRecord)
{
    // Before anything is published the count is 0 and the array is empty rather than null, yet
    // asking for touch 0 raises.
    EXPECT_EQ(ve::Input::get_touchCount(), 0);
    EXPECT_EQ(CallAndCatch([] { ve::Input::GetTouch(0); }), "System.ArgumentException: Index out of bounds.");
    EXPECT_EQ(ve::Input::get_touches()->GetLength(), 0);

    std::vector<::Touch> published;
    for (int32_t finger = 0; finger < 3; ++finger)
    {
        ::Touch touch;
        // Finger ids run 4, 5, 6 while indexes run 0, 1, 2, so a lookup by finger id instead of by
        // index would be caught.
        touch.fingerId = finger + 4;
        touch.positionX = 10.0f * finger;
        touch.positionY = 200.0f;
        touch.deltaPositionX = 1.5f;
        touch.tapCount = finger;
        // Phases 0, 1 and 2 let the loop below compare each one with its index.
        touch.phase = finger;
        touch.type = ::Touch::kTypeStylus;
        touch.azimuthAngle = 0.25f;
        published.push_back(touch);
    }
    m_Input->SetTouches(published.data(), published.size());
    // Asserted rather than expected, since the loop below indexes three entries.
    ASSERT_EQ(ve::Input::get_touchCount(), 3);
    Ref<managed::Array<ve::Touch>> touches = ve::Input::get_touches();
    ASSERT_EQ(touches->GetLength(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const ve::Touch one = ve::Input::GetTouch(i);
        // Comparing whole records also covers the fields that no getter here reads, such as
        // azimuthAngle.
        EXPECT_EQ(std::memcmp(&one, &(*touches)[i], sizeof(ve::Touch)), 0) << i;
        EXPECT_EQ(std::memcmp(&one, &published[i], sizeof(ve::Touch)), 0) << i;
        EXPECT_EQ(one.get_position().x, 10.0f * i);
        EXPECT_EQ(one.get_deltaPosition().x, 1.5f);
        EXPECT_EQ(one.get_phase(), static_cast<ve::TouchPhase>(i));
        EXPECT_EQ(one.get_touchType(), ve::TouchType::Stylus);
    }
    // With three touches the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(CallAndCatch([] { ve::Input::GetTouch(3); }), "System.ArgumentException: Index out of bounds.");
    EXPECT_EQ(CallAndCatch([] { ve::Input::GetTouch(-1); }), "System.ArgumentException: Index out of bounds.");

    // The next publication replaces the frame's touches; a frame with more
    // than the store holds keeps the first ones.
    m_Input->SetTouches(published.data(), 1);
    EXPECT_EQ(ve::Input::get_touchCount(), 1);
    // The entries are all copies of one touch, so this part can check only the count, not which
    // touches were kept.
    std::vector<::Touch> many(InputManager::kMaxPublishedTouches + 5, published[0]);
    m_Input->SetTouches(many.data(), many.size());
    EXPECT_EQ(ve::Input::get_touchCount(), static_cast<int32_t>(InputManager::kMaxPublishedTouches));
}
} // namespace
