/*
 * Checks how hardware keys become engine key events: which commands the view offers, which key
 * name each command reports, and when a key counts as released. A key enters through the
 * application's DeliverKey or straight through VeltoView::HandleCommand, and comes out in the GUI
 * event queue and in the input manager's key state. There is no release command in these tests: a
 * key goes up when ProcessKeyboard finds its last command too old. Frame therefore moves the
 * virtual clock and then lets the view check its keys.
 */
#include <string>
#include <vector>

#include "Host/iOS/Clock.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Shell/Keyboard.h"
#include "Shell/Tests/ShellUnitSupport.h"
#include "Shell/VeltoView.h"

namespace
{

// One key event reduced to what the tests compare. The equality operator lets whole lists be
// compared in order, and the stream operator makes a failed comparison readable.
struct ReportedKey
{
    std::string name;
    bool down;
    friend bool operator==(const ReportedKey& a, const ReportedKey& b) { return a.name == b.name && a.down == b.down; }
    friend std::ostream& operator<<(std::ostream& out, const ReportedKey& key) { return out << key.name << (key.down ? " down" : " up"); }
};

// The engine view as the key window's root view, an input manager in its
// slot, and the on-screen keyboard after its first request ended (so key
// commands are offered); the clock is virtual at 60 Hz.
class HardwareKeyboardTest : public shell_unit::ShellUnitTest
{
protected:
    void SetUp() override
    {
        ShellUnitTest::SetUp();
        // The input classes, the manager context and the class itself are set up before the
        // InputManager object is created. The event queue is emptied too, so that a test reads
        // only its own events.
        inputtests::EnsureInputClassesForTests();
        InitializeManagerContext();
        InputManager::InitializeClass();
        GetGUIEventManager().Clear();
        m_Input = CreateObjectFromCode<InputManager>();
        ios::Clock::Main().SetTickRate(60.0);
        ios::Clock::Main().UseVirtualTime();
        LaunchApplication();
        m_Window = ios::MakeRef<ios::Window>(ios::Screen::Main()->Bounds());
        ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
        m_View = ios::MakeRef<VeltoView>(ios::Screen::Main()->Bounds());
        controller->SetView(m_View);
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        SetKeyboardMainViewForTests(m_View.Get());
        KeyboardDelegate::Instance()->TextInputCancel();
        // The pressed keys are reset through a static function, not through this view, so keys
        // held by an earlier test could otherwise swallow a key down here.
        VeltoView::ResetPressedKeysForTests();
    }
    void TearDown() override
    {
        VeltoView::ResetPressedKeysForTests();
        KeyboardDelegate::DestroyForTests();
        // The keyboard's main view is cleared before the view and the window are let go, and the
        // input manager is deleted before its class is cleaned up.
        SetKeyboardMainViewForTests(nullptr);
        m_View = nullptr;
        m_Window = nullptr;
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        GetGUIEventManager().Clear();
        ShellUnitTest::TearDown();
    }

    // The key events reported since the last call.
    std::vector<ReportedKey> Reported()
    {
        // Reading empties the queue, so asking twice in a row gives an empty list the second time
        // unless a key changed in between. An event of another type than key down is listed as up.
        std::vector<ReportedKey> keys;
        InputEventData event;
        while (GetGUIEventManager().PopEvent(event))
            keys.push_back({KeyNameFromCode(event.keyCode), event.type == InputEventData::kKeyDown});
        return keys;
    }
    // One 60 Hz frame later: the clock moves a tick and the view checks its keys.
    void Frame()
    {
        // The clock has to move first: the view measures a key's age against the new time.
        ios::Clock::Main().AdvanceTo(ios::Clock::Main().NextTickAfter(ios::Clock::Main().Now()));
        m_View->ProcessKeyboard();
    }
    ios::Application& App() { return LaunchApplication(); }

    InputManager* m_Input = nullptr;
    ios::Ref<ios::Window> m_Window;
    ios::Ref<VeltoView> m_View;
};

TEST_F(HardwareKeyboardTest, TheCommandListIsBuiltOnceInItsOrder)
{
    const std::vector<ios::Ref<ios::KeyCommand>> commands = m_View->KeyCommands();
    // The total is the sum of the groups checked below: 73 plain keys, 17 with flag 0x200000, 26
    // capitals, 5 special keys and 5 lone modifiers make 126. The index runs on through all the
    // loops, so the order of the groups is checked as well.
    ASSERT_EQ(commands.size(), 126u);
    // The first part holds 68 characters and the second 5, which gives 73. The backslash stands in
    // both parts and so has two commands.
    const std::string first = std::string("1234567890-=qwertyuiop[]asdfghjkl;'\\`zxcvbnm,./!@#$%^&*()_+{}:\"|<>?~") + " \t\r\b\\";
    ASSERT_EQ(first.size(), 73u);
    size_t i = 0;
    for (char c : first)
    {
        EXPECT_EQ(commands[i]->Input(), std::string(1, c)) << i;
        EXPECT_EQ(commands[i++]->ModifierFlags(), 0) << i;
    }
    for (char c : std::string("1234567890-=*+/.\r"))
    {
        EXPECT_EQ(commands[i]->Input(), std::string(1, c)) << i;
        EXPECT_EQ(commands[i++]->ModifierFlags(), 0x200000) << i;
    }
    for (char c : std::string("QWERTYUIOPASDFGHJKLZXCVBNM"))
    {
        EXPECT_EQ(commands[i]->Input(), std::string(1, c)) << i;
        EXPECT_EQ(commands[i++]->ModifierFlags(), 0x20000) << i;
    }
    // Special keys are compared with InputIs and not by their text, because a string of equal text
    // is not the same key; the lookalike case further down depends on this.
    for (const std::string* special : {&ios::kKeyInputUpArrow, &ios::kKeyInputDownArrow, &ios::kKeyInputLeftArrow, &ios::kKeyInputRightArrow, &ios::kKeyInputEscape})
        EXPECT_TRUE(commands[i++]->InputIs(*special)) << i;
    // The last five have an empty input and a single flag bit each, doubling from 0x10000 to
    // 0x100000, so a modifier pressed alone is a command too.
    for (int64_t flags : {0x10000, 0x20000, 0x40000, 0x80000, 0x100000})
    {
        EXPECT_EQ(commands[i]->Input(), "");
        EXPECT_EQ(commands[i++]->ModifierFlags(), flags);
    }
    // The same pointer must come back, not an equal command made anew.
    EXPECT_EQ(m_View->KeyCommands()[5].Get(), commands[5].Get()) << "built once";
    EXPECT_EQ(&VeltoView::CreateKeyboard(), &VeltoView::CreateKeyboard());
}

TEST_F(HardwareKeyboardTest, NoCommandIsOfferedWhileTheOnScreenKeyboardEdits)
{
    KeyboardCreate(0, true, false, false, false, "", "", 0);
    EXPECT_TRUE(m_View->KeyCommands().empty());
    // Delivery fails because no command is offered, so the key is left to the text being edited.
    EXPECT_FALSE(App().DeliverKey("a", 0));
    EXPECT_TRUE(Reported().empty()) << "no key reaches the engine";
    KeyboardDelegate::Instance()->TextInputDone();
    EXPECT_EQ(m_View->KeyCommands().size(), 126u);
}

// A keyboard controller never asked to show edits nothing: the desktop's
// keys reach the engine from the launch on (Escape for the menu and the
// editors, Space for the click at the cursor).
TEST_F(HardwareKeyboardTest, KeysReachTheEngineBeforeAnyTextWasEdited)
{
    // Replaces the controller that SetUp has already cancelled. The new one reports the editing
    // status although nothing was asked of it, so that status alone must not hold the commands
    // back.
    KeyboardDelegate::DestroyForTests();
    ASSERT_EQ(KeyboardDelegate::Instance()->Status(), kKeyboardStatusEditing) << "a new controller's status";
    EXPECT_EQ(m_View->KeyCommands().size(), 126u);
    EXPECT_TRUE(App().DeliverKey(ios::kKeyInputEscape, 0));
    EXPECT_TRUE(App().DeliverKey(" ", 0));
    const std::vector<ReportedKey> keys = Reported();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].name, "escape");
    EXPECT_EQ(keys[1].name, "space");
}

TEST_F(HardwareKeyboardTest, EachCommandReportsItsKeyName)
{
    using ios::KeyCommand;
    // A copy with the arrow constant's text but its own identity. It must not be taken for the
    // arrow, while the constant itself gives "left" after the loop.
    const std::string lookalike = ios::kKeyInputLeftArrow;
    const struct
    {
        std::string input;
        int64_t flags;
        // The name the command must report. A shift, control, alternate, command or caps flag wins
        // over the text: "Q" with shift reports "left shift". The numeric pad flag instead picks
        // another name for the same text: "\r" gives "enter" with it and "return" without.
        const char* name;
    } cases[] = {
        {"a", 0, "a"},
        {"Q", ios::kKeyModifierShift, "left shift"},
        {"x", ios::kKeyModifierControl | ios::kKeyModifierAlternate, "left alt"},
        {"", ios::kKeyModifierAlphaShift | ios::kKeyModifierCommand, "left cmd"},
        {"7", ios::kKeyModifierNumericPad, "[7]"},
        {"=", ios::kKeyModifierNumericPad, "equals"},
        {"*", ios::kKeyModifierNumericPad, "[*]"},
        {"\r", ios::kKeyModifierNumericPad, "enter"},
        {"\r", 0, "return"},
        {"\t", 0, "tab"},
        {lookalike, 0, "u"},
        {"\xC3\xA9", 0, ""},
    };
    for (const auto& c : cases)
    {
        // Made directly instead of taken from the offered list, so that combinations the list does
        // not hold, such as "x" with two modifiers, can be tried as well.
        ios::Ref<KeyCommand> command = ios::MakeRef<KeyCommand>(c.input, c.flags, nullptr);
        VeltoView::HandleCommand(*command);
        const std::vector<ReportedKey> reported = Reported();
        ASSERT_EQ(reported.size(), 1u) << c.name;
        if (c.input == lookalike)
            EXPECT_NE(reported[0].name, "left") << "the same text, another object: not an arrow";
        else
            EXPECT_EQ(reported[0], (ReportedKey{c.name, true}));
        // A key still held reports no second key down, so the keys are released before the next
        // row.
        VeltoView::ResetPressedKeysForTests();
    }
    VeltoView::HandleCommand(*ios::MakeRef<KeyCommand>(ios::kKeyInputLeftArrow, 0, nullptr));
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"left", true}}));
    VeltoView::HandleCommand(*ios::MakeRef<KeyCommand>("\xC3\xA9", 0, nullptr));
    // An empty input with only the numeric pad flag maps to the same code 0 as the letter before
    // it, so it counts as a repeat of a held key and adds no event.
    VeltoView::HandleCommand(*ios::MakeRef<KeyCommand>("", ios::kKeyModifierNumericPad, nullptr));
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"", true}})) << "code 0 is reported once and tracked like any key";
}

TEST_F(HardwareKeyboardTest, AKeyGoesUpInTheFirstFrameMoreThanHalfASecondAfterItsLastCommand)
{
    // Starts the test away from time zero: after 6 frames the clock stands at 0.1 seconds.
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_TRUE(App().DeliverKey("b", 0));
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"b", true}}));
    // 30 frames at 60 Hz are exactly half a second, which is not yet more than half a second. The
    // 31st frame passes the limit and releases the key.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(Reported().empty()) << "exactly half a second later it is still down";
    Frame();
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"b", false}}));

    // Held for two seconds, repeating every tenth of a second.
    ASSERT_TRUE(App().DeliverKey("b", 0));
    // 120 ticks are the two seconds, and a repeat comes at every sixth. Each repeat renews the
    // key's time without a new event, the last one at tick 120, so the release again needs 31
    // frames.
    for (int tick = 1; tick <= 120; ++tick)
    {
        Frame();
        if (tick % 6 == 0)
            App().DeliverKey("b", 0);
    }
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"b", true}}));
    for (int i = 0; i < 31; ++i)
        Frame();
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"b", false}}));

    App().DeliverKey("z", 0);
    App().DeliverKey("a", 0);
    for (int i = 0; i < 31; ++i)
        Frame();
    EXPECT_EQ(Reported(), (std::vector<ReportedKey>{{"z", true}, {"a", true}, {"a", false}, {"z", false}})) << "released in key order";
}

TEST_F(HardwareKeyboardTest, AHeldKeySetsItsBitAndTypesItsCharacterOnce)
{
    App().DeliverKey("a", 0);
    Frame();
    // This repeat comes while the key is held, so the input string must stay "a" and not become
    // "aa".
    App().DeliverKey("a", 0);
    const int32_t a = KeyCodeFromName("a");
    EXPECT_TRUE(m_Input->GetKey(a));
    EXPECT_EQ(m_Input->GetInputString(), "a");
    InputEventData down;
    ASSERT_TRUE(GetGUIEventManager().PopEvent(down));
    EXPECT_EQ(down.character, u'a');
    // Ends the input frame by hand: the typed text goes, while the held state stays until the key
    // is released.
    m_Input->ClearFrameInput();
    EXPECT_TRUE(m_Input->GetKey(a)) << "held past its frame";
    EXPECT_EQ(m_Input->GetInputString(), "");
    for (int i = 0; i < 31; ++i)
        Frame();
    EXPECT_FALSE(m_Input->GetKey(a));
    EXPECT_TRUE(m_Input->GetKeyUp(a));
    EXPECT_EQ(m_Input->GetInputString(), "") << "typed once, at the key down";
}

} // namespace
