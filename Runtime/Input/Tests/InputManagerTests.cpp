/*
 * Checks the input manager through its public calls: key bits, axis values, lookups by name, and
 * what each kind of clearing removes. Each test works on the manager that the fixture provides,
 * feeds it raw input as a platform layer would, advances the axes by a chosen time step and
 * compares the results. Many expectations rest on the default axes, where a name can occur twice,
 * once for keys and once for a joystick. Tests that need another kind of axis append their own to
 * the list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace inputtests;

namespace
{
// The arrow keys, which the key-name table calls "right" and "left"; the KeyCode enumeration has
// no constants for them.
constexpr int32_t kRight = 275;
constexpr int32_t kLeft = 276;

// One frame as the player loop runs it: the axes early, the per-frame
// input cleared at the end.
void Frame(InputManager& manager, float deltaTime)
{
    // The order matters: clearing first would wipe the mouse movement and scrolling before the
    // axes had read them.
    manager.UpdateAxes(deltaTime);
    manager.ClearFrameInput();
}

// Keeps the order and the repeated names, so that one comparison covers the whole list.
std::vector<std::string> AxisNames(const InputManager& manager)
{
    std::vector<std::string> names;
    for (const InputAxis& axis : manager.GetAxes())
        names.push_back(axis.GetName().c_str());
    return names;
}

TEST_F(InputManagerFixture, StartsWithTheDefaultAxesInItsSlot)
{
    EXPECT_EQ(GetInputManager(), m_Input);
    EXPECT_EQ(AxisNames(*m_Input),
              (std::vector<std::string>{"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                                        "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit",
                                        "Submit", "Cancel"}));
    const InputAxis& horizontal = Axis(kKeyHorizontal);
    EXPECT_EQ(horizontal.m_PositiveButton, kRight);
    EXPECT_EQ(horizontal.m_NegativeButton, kLeft);
    EXPECT_EQ(horizontal.m_AltPositiveButton, 'd');
    EXPECT_EQ(horizontal.m_AltNegativeButton, 'a');
    EXPECT_TRUE(horizontal.m_Snap);
    EXPECT_EQ(horizontal.m_Gravity, 3.0f);
    EXPECT_EQ(horizontal.m_Sensitivity, 3.0f);
    // By position in the list above, 11 is the second "Fire1", 16 the second "Submit" and 17
    // "Cancel".
    EXPECT_EQ(Axis(11).m_PositiveButton, kKeyJoystickButton0);
    EXPECT_EQ(Axis(17).m_AltPositiveButton, kKeyJoystickButton0 + 1);
    EXPECT_EQ(Axis(16).m_AltPositiveButton, kKeySpace);
    EXPECT_TRUE(Axis(kJoystickVertical).m_Invert);
    EXPECT_EQ(Axis(kJoystickVertical).m_Dead, 0.19f);
    EXPECT_EQ(Axis(8).m_Type, InputAxis::kMouseMovement);
    EXPECT_EQ(Axis(8).m_Axis, 2);
    EXPECT_TRUE(m_Input->GetSimulateMouseWithTouches());
    EXPECT_FALSE(m_Input->GetShouldQuit());
}

TEST_F(InputManagerFixture, KeyBitsFollowPressAndRelease)
{
    m_Input->SetKeyPressed('x', true);
    EXPECT_TRUE(m_Input->GetKey('x'));
    EXPECT_TRUE(m_Input->GetKeyDown('x'));
    // Ends the frame, so that a went-down bit seen after this can only come from the next call.
    m_Input->ClearFrameInput();
    m_Input->SetKeyPressed('x', true); // still held: no second went-down
    EXPECT_FALSE(m_Input->GetKeyDown('x'));
    m_Input->SetKeyPressed('x', false);
    EXPECT_FALSE(m_Input->GetKey('x'));
    EXPECT_TRUE(m_Input->GetKeyUp('x'));
    m_Input->ClearFrameInput();
    m_Input->SetKeyPressed('x', false); // not held: no went-up
    EXPECT_FALSE(m_Input->GetKeyUp('x'));

    // Pressed and released within one frame, the key still counts as held.
    m_Input->SetKeyPressed('y', true);
    m_Input->SetKeyPressed('y', false);
    EXPECT_TRUE(m_Input->GetKey('y'));

    LogCapture capture;
    // kKeyCodeCount (670) is the first code past the end. Each of the two refused writes logs one
    // record; the reads come after the count and are only checked for their result.
    m_Input->SetKeyPressed(kKeyCodeCount, true);
    m_Input->SetKeyPressed(-1, true);
    EXPECT_EQ(capture.Records().size(), 2u);
    EXPECT_FALSE(m_Input->GetKey(kKeyCodeCount));
    EXPECT_FALSE(m_Input->GetKey(-1));
}

TEST_F(InputManagerFixture, KeyAxisRisesSnapsAndFalls)
{
    InputAxis& horizontal = Axis(kKeyHorizontal);
    m_Input->SetKeyPressed(kRight, true);
    // Sensitivity 3 over 0.1 s adds 0.3 a frame; the fourth step would reach 1.2 and is held at 1.
    // The raw value shows the full deflection from the first frame.
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : rising)
    {
        Frame(*m_Input, 0.1f);
        EXPECT_NEAR(horizontal.m_Value, expected, 1e-6f);
        EXPECT_EQ(horizontal.m_RawValue, 1.0f);
    }
    EXPECT_EQ(m_Input->AxisRawValue("Horizontal"), 1.0f);

    // Pressing the other way from a positive value snaps to 0 first.
    m_Input->SetKeyPressed(kRight, false);
    m_Input->SetKeyPressed(kLeft, true);
    // The snap uses up this frame: the value goes from 1 to exactly 0, and only the next frame
    // moves it to -0.3.
    Frame(*m_Input, 0.1f);
    EXPECT_EQ(horizontal.m_Value, 0.0f);
    EXPECT_EQ(horizontal.m_RawValue, -1.0f);
    Frame(*m_Input, 0.1f);
    EXPECT_NEAR(horizontal.m_Value, -0.3f, 1e-6f);

    // Both ways at once: the value stays.
    m_Input->SetKeyPressed(kRight, true);
    Frame(*m_Input, 0.1f);
    EXPECT_NEAR(horizontal.m_Value, -0.3f, 1e-6f);
    EXPECT_EQ(horizontal.m_RawValue, 0.0f);

    // Released: gravity pulls toward 0 by 3 per second and stops exactly there.
    m_Input->SetKeyPressed(kRight, false);
    m_Input->SetKeyPressed(kLeft, false);
    // Half a step: -0.3 + 3 * 0.05 = -0.15. The next full step of 0.3 would overshoot to 0.15, and
    // must end at 0 instead.
    Frame(*m_Input, 0.05f);
    EXPECT_NEAR(horizontal.m_Value, -0.15f, 1e-6f);
    Frame(*m_Input, 0.1f);
    EXPECT_EQ(horizontal.m_Value, 0.0f);
    Frame(*m_Input, 0.1f);
    EXPECT_EQ(horizontal.m_Value, 0.0f);
}

TEST_F(InputManagerFixture, AltKeysDriveTheAxisToo)
{
    m_Input->SetKeyPressed('w', true);
    m_Input->UpdateAxes(0.1f);
    EXPECT_NEAR(Axis(kKeyVertical).m_Value, 0.3f, 1e-6f);
    // Two axes are called "Vertical"; the joystick one is at rest, so the lookup returns the value
    // of the key axis.
    EXPECT_NEAR(m_Input->AxisValue("Vertical"), 0.3f, 1e-6f);
}

TEST_F(InputManagerFixture, JoystickAxesApplyTheDeadZoneAndInversion)
{
    // Past the dead zone of 0.19 the rest of the range is stretched back to 0..1: 0.6 gives (0.6 -
    // 0.19) / (1 - 0.19) = 0.50617284. Deflections beyond 1 are clamped.
    const struct
    {
        float stick;
        float expected;
    } cases[] = {{0.1f, 0.0f}, {-0.18f, 0.0f}, {0.6f, 0.50617284f}, {-0.6f, -0.50617284f}, {1.5f, 1.0f}, {-2.0f, -1.0f}};
    for (const auto& entry : cases)
    {
        m_Input->SetJoystickAxisValue(1, 0, entry.stick);
        m_Input->SetJoystickAxisValue(1, 1, entry.stick);
        m_Input->UpdateAxes(0.1f);
        EXPECT_NEAR(Axis(kJoystickHorizontal).m_Value, entry.expected, 1e-6f) << entry.stick;
        // The raw value skips both dead zone and clamping, so 0.1 and 1.5 come through unchanged;
        // on the vertical axis only the inversion applies to it.
        EXPECT_EQ(Axis(kJoystickHorizontal).m_RawValue, entry.stick);
        EXPECT_NEAR(Axis(kJoystickVertical).m_Value, -entry.expected, 1e-6f) << entry.stick;
        EXPECT_EQ(Axis(kJoystickVertical).m_RawValue, -entry.stick);
    }
}

TEST_F(InputManagerFixture, TheAggregateRowTakesTheLargestDeflection)
{
    // Size decides and the sign is kept: of 0.3, -0.7 and 0.5, row 0 gets -0.7. Joystick 16 is the
    // last row.
    m_Input->SetJoystickAxisValue(2, 5, 0.3f);
    m_Input->SetJoystickAxisValue(7, 5, -0.7f);
    m_Input->SetJoystickAxisValue(16, 5, 0.5f);
    m_Input->SetJoystickAxisValue(0, 6, 0.9f); // rebuilt from the rows: gone
    // A time step of 0 is enough, since rebuilding row 0 does not depend on the time passed.
    m_Input->UpdateAxes(0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 5), -0.7f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 6), 0.0f);

    // Out of range: ignored when written, 0 when read, also through an axis.
    m_Input->SetJoystickAxisValue(17, 0, 1.0f);
    m_Input->SetJoystickAxisValue(0, 28, 1.0f);
    m_Input->SetJoystickAxisValue(-1, 0, 1.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(17, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 28), 0.0f);
    // Set directly on the axes, so the bad row and index are met during the update and not in
    // SetJoystickAxisValue.
    Axis(kJoystickHorizontal).m_JoyNum = 40;
    Axis(kJoystickVertical).m_Axis = -3;
    m_Input->UpdateAxes(0.1f);
    EXPECT_EQ(Axis(kJoystickHorizontal).m_Value, 0.0f);
    EXPECT_EQ(Axis(kJoystickVertical).m_Value, 0.0f);
}

TEST_F(InputManagerFixture, MouseAxesScaleTheMovement)
{
    m_Input->SetMouseDelta(Vector2f(2.0f, -4.0f));
    m_Input->SetScrollDelta(Vector2f(5.0f, 3.0f));
    // Mouse axis 3 reads the sideways scroll and axis 2, used by "Mouse ScrollWheel", the vertical
    // one. With sensitivity 1 the result is 5, not 0.5, which shows that mouse axes are not
    // multiplied by the 0.1 s time step.
    InputAxis horizontalScroll("Scroll Sideways");
    horizontalScroll.m_Type = InputAxis::kMouseMovement;
    horizontalScroll.m_Axis = 3;
    horizontalScroll.m_Sensitivity = 1.0f;
    m_Input->GetAxes().push_back(horizontalScroll);
    m_Input->UpdateAxes(0.1f);
    EXPECT_NEAR(m_Input->AxisValue("Mouse X"), 0.2f, 1e-6f);
    EXPECT_NEAR(m_Input->AxisValue("Mouse Y"), -0.4f, 1e-6f);
    EXPECT_NEAR(m_Input->AxisValue("Mouse ScrollWheel"), 0.3f, 1e-6f);
    EXPECT_EQ(m_Input->AxisValue("Scroll Sideways"), 5.0f);
    // Raw values of axes other than key axes are their values.
    EXPECT_NEAR(m_Input->AxisRawValue("Mouse X"), 0.2f, 1e-6f);
    // The field itself holds the unscaled movement of 2, while the lookup by name above returns
    // the scaled 0.2.
    EXPECT_EQ(Axis(kMouseX).m_RawValue, 2.0f);
}

TEST_F(InputManagerFixture, LookupsByNameTakeTheLargestMagnitude)
{
    // Values are written straight into the axes without an update, so that the lookup alone is
    // tested.
    Axis(kKeyHorizontal).m_Value = 0.5f;
    Axis(kJoystickHorizontal).m_Value = -0.8f;
    EXPECT_EQ(m_Input->AxisValue("Horizontal"), -0.8f);
    Axis(kJoystickHorizontal).m_Value = -0.5f; // a tie: the first wins
    EXPECT_EQ(m_Input->AxisValue("Horizontal"), 0.5f);
    EXPECT_EQ(m_Input->AxisValue("Nothing"), 0.0f);
    // Names are case-sensitive, and an unknown name gives 0 or false.
    EXPECT_EQ(m_Input->AxisValue("horizontal"), 0.0f);
    EXPECT_EQ(m_Input->AxisRawValue("Nothing"), 0.0f);
    EXPECT_FALSE(m_Input->ButtonHeld("Nothing"));
    EXPECT_FALSE(m_Input->ButtonPressedThisFrame("Nothing"));
}

TEST_F(InputManagerFixture, ButtonsByName)
{
    m_Input->SetKeyPressed(kKeyMouse0, true);
    EXPECT_TRUE(m_Input->ButtonHeld("Fire1"));
    EXPECT_TRUE(m_Input->ButtonPressedThisFrame("Fire1"));
    EXPECT_FALSE(m_Input->ButtonHeld("Fire2"));
    m_Input->ClearFrameInput();
    EXPECT_TRUE(m_Input->ButtonHeld("Fire1"));
    EXPECT_FALSE(m_Input->ButtonPressedThisFrame("Fire1"));

    // The joystick's "Fire1" row answers for the same name.
    m_Input->SetKeyPressed(kKeyMouse0, false);
    m_Input->SetKeyPressed(kKeyJoystickButton0, true);
    EXPECT_TRUE(m_Input->ButtonPressedThisFrame("Fire1"));
    EXPECT_TRUE(m_Input->ButtonPressedThisFrame("Submit"));

    // Only key axes count as pressed this frame; any axis counts as held.
    InputAxis mouseButton("Wheel Click");
    mouseButton.m_Type = InputAxis::kMouseMovement;
    mouseButton.m_PositiveButton = kKeyMouse2;
    m_Input->GetAxes().push_back(mouseButton);
    m_Input->SetKeyPressed(kKeyMouse2, true);
    EXPECT_TRUE(m_Input->ButtonHeld("Wheel Click"));
    EXPECT_FALSE(m_Input->ButtonPressedThisFrame("Wheel Click"));
}

TEST_F(InputManagerFixture, FrameAndLiveInputClear)
{
    m_Input->SetKeyPressed('q', true);
    m_Input->SetKeyPressed('r', true);
    m_Input->SetKeyPressed('r', false);
    m_Input->SetJoystickAxisValue(3, 2, 0.5f);
    m_Input->SetMouseDelta(Vector2f(1.0f, 1.0f));
    m_Input->SetScrollDelta(Vector2f(1.0f, 1.0f));
    m_Input->AppendInputCharacter('q');
    m_Input->SetMousePosition(Vector2f(7.0f, 8.0f));
    m_Input->SetKeyPressed(kRight, true);
    m_Input->UpdateAxes(0.1f);

    m_Input->ClearFrameInput();
    // The end of a frame drops went-down and went-up bits, movement and typed text, but keeps what
    // lasts: held keys, stick positions and axis values.
    EXPECT_TRUE(m_Input->GetKey('q'));
    EXPECT_FALSE(m_Input->GetKeyDown('q'));
    EXPECT_FALSE(m_Input->GetKeyUp('r'));
    EXPECT_EQ(m_Input->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(m_Input->GetScrollDelta().y, 0.0f);
    EXPECT_TRUE(m_Input->GetInputString().empty());
    EXPECT_EQ(m_Input->GetJoystickAxisValue(3, 2), 0.5f);
    EXPECT_NE(Axis(kKeyHorizontal).m_Value, 0.0f);

    // Set again because ClearFrameInput has already zeroed it; otherwise the check after
    // CheckConsistency would prove nothing.
    m_Input->SetMouseDelta(Vector2f(1.0f, 1.0f));
    m_Input->CheckConsistency();
    EXPECT_FALSE(m_Input->GetKey('q'));
    EXPECT_EQ(m_Input->GetJoystickAxisValue(3, 2), 0.0f);
    EXPECT_EQ(Axis(kKeyHorizontal).m_Value, 0.0f);
    EXPECT_EQ(Axis(kKeyHorizontal).m_RawValue, 0.0f);
    EXPECT_EQ(m_Input->GetMouseDelta().x, 0.0f);
    // The pointer position is the one thing checked here that survives CheckConsistency.
    EXPECT_EQ(m_Input->GetMousePosition().x, 7.0f);
}

TEST_F(InputManagerFixture, LiveInputClearsWhenATextFieldTakesInputWithinAFrame)
{
    // Remembers that no text field was taking input when the frame began. The reset below clears
    // the keys because the flag has changed since then.
    m_Input->StoreTextFieldInputForFrame();
    m_Input->SetKeyPressed('k', true);
    m_Input->SetTextFieldInput(true);
    m_Input->ResetInputAxisIfTextFieldStarted();
    EXPECT_FALSE(m_Input->GetKey('k'));

    // Already on when the frame began: the input stays.
    m_Input->StoreTextFieldInputForFrame();
    // Pressed anew, since the first half of the test cleared it.
    m_Input->SetKeyPressed('k', true);
    m_Input->ResetInputAxisIfTextFieldStarted();
    EXPECT_TRUE(m_Input->GetKey('k'));
}

TEST_F(InputManagerFixture, ResetRestoresTheDefaultAxes)
{
    m_Input->GetAxes().clear();
    // A foreign axis and a composition string are left behind on purpose: the exact count below
    // shows that the defaults replace the list and are not added to it.
    m_Input->GetAxes().push_back(InputAxis("Only"));
    m_Input->SetCompositionString("composing");
    m_Input->Reset();
    EXPECT_EQ(m_Input->GetAxes().size(), InputManager::kDefaultAxisCount);
    EXPECT_STREQ(m_Input->GetAxes()[0].GetName().c_str(), "Horizontal");
    EXPECT_TRUE(m_Input->GetCompositionString().empty());
}

TEST_F(InputManagerFixture, QuitFlagsAreSetAndClearedTogether)
{
    // One call raises both flags and, with false, lowers both again; the exit code is set on its
    // own.
    m_Input->SetQuitRequested(true);
    m_Input->SetExitCode(3);
    EXPECT_TRUE(m_Input->GetShouldQuit());
    EXPECT_TRUE(m_Input->GetShouldQuitAndTerminate());
    EXPECT_EQ(m_Input->GetExitCode(), 3);
    m_Input->SetQuitRequested(false);
    EXPECT_FALSE(m_Input->GetShouldQuit());
    EXPECT_FALSE(m_Input->GetShouldQuitAndTerminate());
}
} // namespace
