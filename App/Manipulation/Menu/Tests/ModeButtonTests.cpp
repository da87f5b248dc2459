/*
 * Checks the mode button, the desktop cursor calls and the space key script by running them in a
 * small test scene. The button tests send pointer messages, step frames and then compare the scale
 * with the recorded preference writes, which show the modes opened. The cursor tests run once
 * without desktop calls, expecting errors that name the entry, and once with a replacement that
 * records what it is asked. Reading the write log empties it, so the order of those reads matters.
 */
#include <string>
#include <vector>

#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/Menu/ClickOnSpaceKey.h"
#include "App/Manipulation/Menu/DesktopMouse.h"
#include "App/Manipulation/Menu/ModeButton.h"
#include "App/Screens/MainMenu.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::ModeButton;
using Strings = std::vector<std::string>;

// The main camera with its (disabled) main menu and the menu's two loading
// indicators; one finger is down.
class ModeButtonTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        // The tag makes this the main camera, which is where the button's Start looks for the
        // menu; both must exist before a button is made.
        Ref<VeltoEngine::Camera> camera = MakeCamera(Vector3f(0, 0, -8), TagManager::kMainCameraTag);
        GameObject& cameraObject = *static_cast<GameObject*>(camera->get_gameObject()->GetCachedPtr());
        m_Menu = AddScriptOf<Screens::MainMenu>(cameraObject);
        m_Menu->set_enabled(false);
        m_Menu->loadingIndicatorA = GameObjectShell(MakeGameObject("Loading A"));
        m_Menu->loadingIndicatorB = GameObjectShell(MakeGameObject("Loading B"));
        // One touch passes the button's guard, which turns away presses and releases with more
        // than one.
        SetTouches(1);
    }

    // Names the object after the mode, since the name alone decides what the button opens. The
    // object is remembered in `m_Object`, so Scale follows the button made last.
    Ref<ModeButton> MakeButton(int mode)
    {
        m_Object = &MakeGameObject(ContentNames::kModeButtonNames[mode]);
        Ref<ModeButton> button = AddScriptOf<ModeButton>(*m_Object);
        // Lets Start run, which sets the duration and finds the menu, before a test sends
        // messages.
        Frame();
        return button;
    }
    float Scale() { return TransformShell(*m_Object)->get_localScale().x; }
    // Frames until the animation ends (at most a second's worth).
    void Settle(const Ref<ModeButton>& button)
    {
        // The cap keeps an animation that never ends from hanging the test; the check after the
        // loop reports it instead.
        for (int i = 0; i < 60 && button->animating; ++i)
            Frame();
        EXPECT_FALSE(button->animating);
    }
    // The modes opened, from the stored app mode writes.
    static Strings OpenedModes()
    {
        Strings modes;
        // Takes the writes out of the log, including those that do not match, so a second call
        // sees only what came later.
        for (const std::string& write : TakePreferenceWrites())
            if (write.rfind(std::string(ContentNames::kAppModeKey) + "=", 0) == 0)
                modes.push_back(write);
        return modes;
    }

    Ref<Screens::MainMenu> m_Menu;
    GameObject* m_Object = nullptr;
};

TEST_F(ModeButtonTest, StartFindsTheMenuAndAPressShrinksToPointNineOverATenthOfASecond)
{
    Ref<ModeButton> button = MakeButton(1);
    EXPECT_EQ(button->mainMenu.Get(), m_Menu.Get());
    EXPECT_FLOAT_EQ(button->duration, 0.1f);
    SendPointerMessage(*m_Object, "OnCursorPress");
    EXPECT_TRUE(button->pressed);
    EXPECT_FLOAT_EQ(button->toScale, 0.9f);
    Settle(button);
    EXPECT_FLOAT_EQ(Scale(), 0.9f);
    // Halfway from 0.9 to 1.1 the eased scale is 1.0.
    SendPointerMessage(*m_Object, "OnCursorRelease");
    // Stops on the first frame at or past the middle; the exact progress depends on the frame
    // step, so the expected scale is computed from it.
    for (int i = 0; i < 60 && button->progress < 0.5f; ++i)
        Frame();
    const float u = button->progress;
    EXPECT_NEAR(Scale(), 0.9f + 0.2f * (3.0f * u * u - 2.0f * u * u * u), 1e-5f);
    button->fromScale = 0.9f;
    // Sets the clock back half of the 0.1 s duration: progress is 0.05 / 0.1 = 0.5, the eased
    // value 3 * 0.25 - 2 * 0.125 = 0.5, and the scale 0.9 + 0.2 * 0.5 = 1.0.
    button->startTime = VeltoEngine::Time::get_time() - 0.05f;
    button->Update();
    EXPECT_NEAR(button->progress, 0.5f, 1e-4f);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
    Settle(button);
    EXPECT_FLOAT_EQ(Scale(), 1.1f);
}

TEST_F(ModeButtonTest, AnEarlyReleaseStartsFromTheScaleReachedAndEndsAtOnePointOne)
{
    Ref<ModeButton> button = MakeButton(2);
    SendPointerMessage(*m_Object, "OnCursorPress");
    // Two frames leave the press animation under way, as the bounds below confirm, so the release
    // comes early.
    Frame();
    Frame();
    const float reached = Scale();
    EXPECT_LT(reached, 1.0f);
    EXPECT_GT(reached, 0.9f);
    SendPointerMessage(*m_Object, "OnCursorRelease");
    EXPECT_FLOAT_EQ(button->fromScale, reached);
    EXPECT_TRUE(button->releasePending);
    Settle(button);
    EXPECT_FLOAT_EQ(Scale(), 1.1f) << "the mode-2 button stays grown";
    // Exactly one write also shows that the interrupted press animation opened nothing.
    EXPECT_EQ(OpenedModes(), Strings{"AppMode=2"});
}

TEST_F(ModeButtonTest, ATwoFingerReleaseIsIgnoredUntilAOneFingerRelease)
{
    Ref<ModeButton> button = MakeButton(1);
    SendPointerMessage(*m_Object, "OnCursorPress");
    Settle(button);
    // With two fingers down both messages must be dropped: the release leaves `pressed` set and
    // the press starts no new animation.
    SetTouches(2);
    SendPointerMessage(*m_Object, "OnCursorRelease");
    SendPointerMessage(*m_Object, "OnCursorPress");
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(button->pressed);
    EXPECT_FLOAT_EQ(Scale(), 0.9f);
    SetTouches(1);
    SendPointerMessage(*m_Object, "OnCursorRelease");
    Settle(button);
    EXPECT_FLOAT_EQ(Scale(), 1.1f);
    // A release without a press does nothing.
    SendPointerMessage(*m_Object, "OnCursorRelease");
    EXPECT_FALSE(button->animating);
}

// Each name opens its mode once, at the end of the release animation; the
// locked ones snap back to full size.
TEST_F(ModeButtonTest, EachButtonOpensItsModeAtTheEndOfItsReleaseAndLockedOnesSnapBack)
{
    struct Case
    {
        int mode;
        int gate;
        float endScale;
    };
    // Modes 1 and 2 stay grown with the gate at 0, while 3 to 7 snap back to 1.0. Gate 1 unlocks 5
    // and 7; gate 2 shows that other non-zero values do not.
    const Case cases[] = {{1, 0, 1.1f}, {2, 0, 1.1f}, {3, 0, 1.0f}, {4, 0, 1.0f}, {5, 0, 1.0f}, {6, 0, 1.0f},
                          {7, 0, 1.0f}, {5, 1, 1.1f}, {7, 1, 1.1f}, {5, 2, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " gate " << c.gate);
        SetPreference(ContentNames::kModeGateKey, c.gate);
        Ref<ModeButton> button = MakeButton(c.mode);
        SendPointerMessage(*m_Object, "OnCursorPress");
        // No frame runs between press and release, so the release animation starts from the scale
        // the object already had.
        SendPointerMessage(*m_Object, "OnCursorRelease");
        // Progress reaches 1 in the same frame that opens the mode. The time limit ends the loop
        // if the animation never finishes.
        while (button->progress < 1.0f && VeltoEngine::Time::get_time() < 100.0f)
        {
            // Nothing may open early. The check also empties the log, so the writes counted after
            // the loop come from the last frame.
            EXPECT_EQ(OpenedModes(), Strings{});
            Frame();
        }
        const Strings writes = TakePreferenceWrites();
        // Stops the test here on a wrong count, because the lines below index into the list.
        ASSERT_EQ(writes.size(), 4u);
        EXPECT_EQ(writes[1], "AppMode=" + std::to_string(c.mode));
        EXPECT_EQ(writes[3], std::string("scene ") + ContentNames::ModeSceneName(c.mode));
        EXPECT_FLOAT_EQ(Scale(), c.endScale);
        // One more frame shows that the finished animation does not open the mode again.
        Frame();
        EXPECT_EQ(OpenedModes(), Strings{});
        // The object stays in the scene, so its script is switched off before the next case makes
        // another button; mode 5 appears three times under the same name.
        button->set_enabled(false);
    }
}

TEST_F(ModeButtonTest, AnUnnamedButtonOpensNothingAndAMissingMenuFailsOnlyWhenAModeOpens)
{
    m_Object = &MakeGameObject("SomeButton");
    Ref<ModeButton> button = AddScriptOf<ModeButton>(*m_Object);
    Frame();
    SendPointerMessage(*m_Object, "OnCursorPress");
    SendPointerMessage(*m_Object, "OnCursorRelease");
    Settle(button);
    EXPECT_EQ(OpenedModes(), Strings{});
    // The gate is not set in this test, so it reads as locked, and a name outside the first two
    // modes snaps back from 1.1.
    EXPECT_FLOAT_EQ(Scale(), 1.0f) << "not a mode-1 or mode-2 button";

    Ref<ModeButton> second = MakeButton(5);
    // Start had found the menu; clearing it afterwards shows that pressing and releasing do not
    // need it.
    second->mainMenu = nullptr;
    second->PressBegan();
    second->PressEnded();
    // Puts the start far in the past, so a single Update takes progress beyond 1 and reaches the
    // opening step.
    second->startTime = -10.0f;
    EXPECT_EQ(RaisedClass([&] { second->Update(); }), "System.NullReferenceException");
}

// Gives the text of the managed error the call raises, or an empty string when it raises none. It
// takes a plain function pointer, so only lambdas without captures fit.
std::string RaisedMessage(void (*call)())
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return managed::String::ToUTF8(e.GetException()->GetMessage().Get()).c_str();
    }
    return "";
}

// No replacement is installed here, so each pointer is null and the first entry reached raises.
// The expected name shows which one that is.
TEST_F(PartDragTest, EachDesktopCursorEntryRaisesTheMissingEntryErrorNamingIt)
{
    using Manipulation::DesktopMouse;
    struct Case
    {
        void (*call)();
        const char* entry;
    };
    const Case cases[] = {
        {[] { DesktopMouse::SetCursorPosition(1, 2); }, "SetCursorPos"},
        {[] { DesktopMouse::SetCursorPositionAt(Manipulation::CursorPoint{3, 4}); }, "SetCursorPos"},
        {[] { DesktopMouse::GetCursorPosition(); }, "GetCursorPos"},
        {[] { DesktopMouse::mouse_event(6, 0, 0, 0, 0); }, "mouse_event"},
        // The event reads the cursor first.
        {[] { DesktopMouse::SendMouseEvent(6); }, "GetCursorPos"},
        {[] { DesktopMouse::ClickAtCursor(6); }, "GetCursorPos"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // Each call runs twice, once for the error's class and once for its message; the raise
        // leaves no state behind that could change the second run.
        EXPECT_EQ(RaisedClass(c.call), "System.EntryPointNotFoundException");
        EXPECT_EQ(RaisedMessage(c.call), std::string("Unable to find an entry point named '") + c.entry + "' in DLL 'user32.dll'.");
    }
}

TEST_F(PartDragTest, SpaceUnderClickOnSpaceKeyLogsTheMissingEntryAndNothingElse)
{
    GameObject& object = MakeGameObject("Clicker");
    AddScriptOf<Manipulation::ClickOnSpaceKey>(object);
    {
        // This capture closes before the next one opens, which keeps the idle frames apart from
        // the count taken after the space key.
        LogCapture quiet;
        Frame();
        EXPECT_EQ(quiet.Count(), 0u);
        SetKey(33, true, true);
        Frame();
        EXPECT_EQ(quiet.Count(), 0u) << "another key";
    }
    LogCapture log;
    SetKey(32, true, true);
    Frame();
    // One entry that names GetCursorPos shows the click stopped at the position read and never got
    // to the event.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("EntryPointNotFoundException")) << log.Messages()[0];
    EXPECT_TRUE(log.Contains("GetCursorPos"));
    EXPECT_TRUE(object.IsActive());
    // Key still held but not newly down: a script that tested for held keys would log again here.
    SetKey(32, false, true);
    Frame();
    EXPECT_EQ(log.Count(), 1u) << "held, not pressed again";
}

// Where the desktop provides its cursor, the entries are its answers: Space
// reads the cursor and sends the click (down 2 and up 4) at it.
struct DesktopCursorRecord
{
    int32_t x = 0;
    int32_t y = 0;
    std::vector<int32_t> events;
};
// The replacement calls are plain function pointers and cannot capture, so they reach their record
// through this function's static object.
DesktopCursorRecord& CursorRecord()
{
    static DesktopCursorRecord record;
    return record;
}

TEST_F(PartDragTest, OnADesktopSpaceClicksAtTheCursorThroughTheDesktopsCalls)
{
    using Manipulation::DesktopMouse;
    // The static record outlives a test, so it is set anew, with an empty event list, before use.
    CursorRecord() = DesktopCursorRecord{120, 45, {}};
    // The lambdas follow the order of the struct's fields: read, move, event. The override is a
    // local object and so covers the rest of the test.
    Seam<Manipulation::DesktopCursorServices>::ScopedOverride desktop(Manipulation::DesktopCursorServices{
        [](int32_t* x, int32_t* y)
        {
            *x = CursorRecord().x;
            *y = CursorRecord().y;
            return true;
        },
        [](int32_t x, int32_t y)
        {
            CursorRecord().x = x;
            CursorRecord().y = y;
            return true;
        },
        [](int32_t flags) { CursorRecord().events.push_back(flags); }});
    const Manipulation::CursorPoint point = DesktopMouse::GetCursorPosition();
    EXPECT_EQ(point.x, 120);
    EXPECT_EQ(point.y, 45);
    EXPECT_TRUE(DesktopMouse::SetCursorPosition(7, 8));
    // Reads back the position just set, which shows that move and read reach the same desktop
    // record.
    EXPECT_EQ(DesktopMouse::GetCursorPosition().x, 7);

    GameObject& object = MakeGameObject("Clicker");
    AddScriptOf<Manipulation::ClickOnSpaceKey>(object);
    LogCapture log;
    SetKey(32, true, true);
    Frame();
    EXPECT_EQ(log.Count(), 0u) << "no missing entry";
    // One event with 6, not separate events for down (2) and up (4).
    EXPECT_EQ(CursorRecord().events, (std::vector<int32_t>{6}));
    SetKey(32, false, true);
    Frame();
    EXPECT_EQ(CursorRecord().events.size(), 1u);
}
} // namespace
} // namespace partdragtest
