/*
 * Checks the keyboard controller and the Keyboard functions in a window of a simulated screen,
 * without launching the whole shell. The fixture puts a forwarding main view in a key window, and
 * Open creates and shows a keyboard on it. Tests then act through the simulated system keyboard
 * and read the result back through the engine-side functions or the controller's views. Time is
 * virtual, so delayed work such as the hide happens only when a test runs the loop through RunFor
 * or SettleHide. The controller is a single shared instance, so it is destroyed after each test.
 */
#include <string>
#include <vector>

#include "Host/iOS/Clock.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Shell/Keyboard.h"
#include "Shell/ShellPreparation.h"
#include "Shell/Tests/ShellUnitSupport.h"

namespace
{

// Walks the UTF-16 units and accepts a surrogate only as part of a high-low pair. The limit tests
// use it to show that a cut never left half a character in the input.
bool HasLoneSurrogate(const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The mask keeps the top six bits, which tell the halves apart: U+1F642 is D83D DE42, and
        // these mask to D800 (high) and DC00 (low).
        const bool high = (text[i] & 0xFC00) == 0xD800;
        const bool low = (text[i] & 0xFC00) == 0xDC00;
        // A low half seen here is always alone, since the low half of a proper pair is stepped
        // over below. The end-of-text test comes first so that text[i + 1] is read only when it
        // exists.
        if (low || (high && (i + 1 == text.size() || (text[i + 1] & 0xFC00) != 0xDC00)))
            return true;
        // Skips the partner of a valid high half, which would otherwise be reported as a lone low
        // one on the next turn.
        i += high ? 1 : 0;
    }
    return false;
}

// Stands for the engine view: its touches go to the engine's touch slots.
class ForwardingMainView : public ios::View
{
public:
    using ios::View::View;
    void TouchesBegan(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesBegin(t, e->AllTouches()); }
    void TouchesEnded(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesEnded(t, e->AllTouches()); }
};

// The on-screen keyboard in a window of the default screen (375 x 667).
class KeyboardTest : public shell_unit::ShellUnitTest
{
protected:
    // The order matters: the clock is made virtual and the version flags are set before the
    // application launches, and the window and main view are sized from the screen's bounds. The
    // keyboard is given the main view last, once it sits in a visible window.
    void SetUp() override
    {
        ShellUnitTest::SetUp();
        ios::Clock::Main().SetTickRate(60.0);
        ios::Clock::Main().UseVirtualTime();
        SetOSVersionFlags("12.4");
        ResetDeviceInformationForTests();
        LaunchApplication();
        m_Window = ios::MakeRef<ios::Window>(ios::Screen::Main()->Bounds());
        m_MainView = ios::MakeRef<ForwardingMainView>(ios::Screen::Main()->Bounds());
        m_Window->AddSubview(m_MainView);
        m_Window->MakeKeyAndVisible();
        SetKeyboardMainViewForTests(m_MainView.Get());
    }
    // Takes things down in reverse: the controller goes first, then the main view pointer handed
    // out in SetUp is cleared before the references that keep the views alive are dropped.
    void TearDown() override
    {
        KeyboardDelegate::DestroyForTests();
        SetKeyboardMainViewForTests(nullptr);
        m_MainView = nullptr;
        m_Window = nullptr;
        ResetDeviceInformationForTests();
        ShellUnitTest::TearDown();
    }

    // Runs passes until the delayed hide has run.
    void SettleHide() { RunFor(0.1); }
    // Steps the loop from tick to tick until the virtual clock reaches the end time. At 60 ticks a
    // second, 0.1 seconds is about six passes, and the last one may land slightly past the end.
    void RunFor(double seconds)
    {
        ios::Clock& clock = ios::Clock::Main();
        const double end = clock.Now() + seconds;
        while (clock.Now() < end)
            ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, clock.NextTickAfter(clock.Now()));
    }
    // Opens a one-line (or multi-line) keyboard with the text and limit.
    KeyboardDelegate& Open(const char* text, int32_t limit = 0, bool multiline = false, int type = 0)
    {
        KeyboardCreate(type, true, multiline, false, false, text, "", limit);
        KeyboardShow();
        return *KeyboardDelegate::Instance();
    }
    // Dereferences the controller and its input view, so a keyboard must have been created first.
    ios::TextInputView& Input() { return *KeyboardDelegate::Instance()->InputView(); }

    ios::Ref<ios::Window> m_Window;
    ios::Ref<ios::View> m_MainView;
};

TEST_F(KeyboardTest, EngineValuesMapThroughTheTablesAndABadTypeOpensTheDefaultKeyboardWithOneLog)
{
    const struct
    {
        // The mapping is mostly the identity, and the two exceptions are the point of the table:
        // engine type 8 falls back to 0 and engine type 11 becomes 8.
        int engineType;
        int64_t platformType;
    } types[] = {{0, 0}, {4, 4}, {7, 7}, {8, 0}, {9, 9}, {10, 10}, {11, 8}};
    for (const auto& t : types)
        EXPECT_EQ(KeyboardParamFromEngine(t.engineType, true, false, false, false, nullptr, nullptr, 0).keyboardType, t.platformType) << t.engineType;
    // The second argument asks for autocorrection, and the platform values run the other way from
    // a bool: false gives 1 (off) and true gives 0 (the default).
    EXPECT_EQ(KeyboardParamFromEngine(0, false, false, false, false, nullptr, nullptr, 0).autocorrectionType, 1);
    EXPECT_EQ(KeyboardParamFromEngine(0, true, false, false, false, nullptr, nullptr, 0).autocorrectionType, 0);
    EXPECT_EQ(KeyboardParamFromEngine(0, true, false, false, true, nullptr, nullptr, 0).appearance, 1);
    EXPECT_EQ(KeyboardParamFromEngine(0, true, false, false, false, nullptr, nullptr, 0).appearance, 0);

    // 12 is one past the highest type in the table above and -1 is below the lowest. Both are
    // converted inside a single capture, so the search below proves that two bad values yield one
    // message between them.
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeyboardParamFromEngine(12, true, false, false, false, nullptr, nullptr, 0).keyboardType, 0);
    EXPECT_EQ(KeyboardParamFromEngine(-1, true, false, false, false, nullptr, nullptr, 0).keyboardType, 0);
    const std::string logged = testing::internal::GetCapturedStderr();
    const size_t first = logged.find("keyboard type");
    EXPECT_NE(first, std::string::npos) << logged;
    EXPECT_EQ(logged.find("keyboard type", first + 1), std::string::npos) << "logged once: " << logged;

    const struct
    {
        int engineType;
        int64_t capitalization;
    } capitals[] = {{3, 0}, {7, 0}, {10, 0}, {0, 2}, {4, 2}, {9, 2}, {11, 2}};
    for (const auto& c : capitals)
    {
        // Creating is enough here: the traits are set on the field by KeyboardCreate, with no need
        // to show the keyboard.
        KeyboardCreate(c.engineType, true, false, false, false, "", "", 0);
        EXPECT_EQ(KeyboardDelegate::Instance()->GetTextField()->Traits().autocapitalizationType, c.capitalization) << c.engineType;
    }
}

TEST_F(KeyboardTest, BeforeTheControllerExistsTheFunctionsAnswerDefaults)
{
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusCancelled);
    // Both start at 7 so that the zeros checked below must have been written by the call and were
    // not simply left over.
    int32_t location = 7, length = 7;
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    // None of these four calls may create the controller as a side effect, which the check after
    // them confirms.
    KeyboardShow();
    KeyboardHide();
    KeyboardSetSelection(1, 1);
    KeyboardSetInputHidden(false);
    EXPECT_FALSE(KeyboardDelegate::Exists());
    KeyboardSetCharacterLimit(3);
    EXPECT_TRUE(KeyboardDelegate::Exists()) << "setting the limit makes the controller";
    EXPECT_EQ(KeyboardDelegate::Instance()->CharacterLimit(), 3);
}

TEST_F(KeyboardTest, OneControllerForTheProcess)
{
    KeyboardDelegate::Initialize();
    KeyboardDelegate* first = KeyboardDelegate::Instance();
    try
    {
        KeyboardDelegate::Initialize();
        ADD_FAILURE() << "no assertion";
    }
    catch (const shell_unit::Asserted& failure)
    {
        EXPECT_STREQ(failure.what(), "[KeyboardDelegate Initialize] called after creating keyboard");
    }
    EXPECT_EQ(KeyboardDelegate::Instance(), first) << "the first stays";
    try
    {
        // Making an object directly, past Initialize, has to fail as well, and must leave the
        // registered instance untouched.
        ios::MakeRef<KeyboardDelegate>();
        ADD_FAILURE() << "no assertion";
    }
    catch (const shell_unit::Asserted& failure)
    {
        EXPECT_STREQ(failure.what(), "You can have only one instance of KeyboardDelegate");
    }
    EXPECT_EQ(KeyboardDelegate::Instance(), first);
}

TEST_F(KeyboardTest, TheStatusTellsHowEditingEnded)
{
    KeyboardDelegate& keyboard = Open("start");
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusEditing);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(Input().IsFirstResponder());
    ios::SystemKeyboard::Main().Type("!");
    EXPECT_TRUE(ios::SystemKeyboard::Main().TapDone());
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusDone);
    EXPECT_EQ(KeyboardGetText(), "start!");
    // The status changes at once, but giving up focus and leaving the view tree wait for the
    // delayed hide, so the loop must run before these checks.
    SettleHide();
    EXPECT_FALSE(Input().IsFirstResponder());
    EXPECT_EQ(keyboard.EditView()->Superview(), nullptr);

    Open("again");
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusEditing) << "a new request edits again";
    EXPECT_TRUE(ios::SystemKeyboard::Main().PressReturn());
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusDone);
    SettleHide();

    Open("initial");
    ios::SystemKeyboard::Main().Type("xyz");
    // Cancelling discards the edit: "xyz" is gone and the text is again what the keyboard was
    // opened with.
    EXPECT_TRUE(ios::SystemKeyboard::Main().TapCancel());
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusCancelled);
    EXPECT_EQ(KeyboardGetText(), "initial");
    // Neither a late done nor a hide may overwrite the cancelled status, because the editing has
    // already ended.
    keyboard.TextInputDone();
    KeyboardHide();
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusCancelled) << "done and lost focus come only from editing";
    SettleHide();

    Open("lost");
    ios::SystemKeyboard::Main().Type("!");
    // Hiding during editing counts as lost focus, not as a cancel, so the typed "!" is kept.
    KeyboardHide();
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusLostFocus);
    EXPECT_EQ(KeyboardGetText(), "lost!");
    keyboard.TextInputCancel();
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusCancelled) << "cancel comes from any status";
}

// The room for new text is the limit minus what stays after the selection is replaced. For "abcde"
// with limit 5 and one character selected, four stay and one fits, so typing "xy" over "b" gives
// "axcde". A limit of 0 means no limit.
TEST_F(KeyboardTest, TheCharacterLimitCutsWhatDoesNotFit)
{
    const struct
    {
        const char* text;
        int32_t limit;
        // Location and length in UTF-16 units; a length of 0 is a plain caret. The units matter
        // for the emoji rows: "a" with limit 3 leaves room for two, so in "c" plus an emoji the
        // cut would fall inside the pair and only "c" goes in. An accent is likewise kept with its
        // letter.
        ios::TextRange selection;
        bool paste;
        const char* input;
        const char* expected;
    } cases[] = {
        {"wx", 4, {2, 0}, false, "yz!", "wxyz"},
        {"ab", 4, {2, 0}, true, "12345", "ab12"},
        {"wxyz", 4, {1, 1}, false, "pq", "wpyz"},
        {"abc", 5, {3, 0}, false, "defg", "abcde"},
        {"abcde", 5, {1, 1}, false, "xy", "axcde"},
        {"abcdef", 4, {0, 0}, true, "", "abcdef"},
        {"ab", 0, {2, 0}, true, "12345", "ab12345"},
        // A cut never splits a character, and a cut holding an emoji goes in nowhere.
        {"ab", 3, {2, 0}, true, "\xF0\x9F\x99\x82", "ab"},
        {"a", 3, {1, 0}, true, "c\xF0\x9F\x99\x82", "ac"},
        {"a", 3, {1, 0}, true, "\xF0\x9F\x99\x82" "bc", "a"},
        {"a", 3, {1, 0}, true, "be\xCC\x81x", "ab"},
        {"a", 4, {1, 0}, true, "be\xCC\x81x", "abe\xCC\x81"},
    };
    for (const auto& c : cases)
    {
        Open(c.text, c.limit);
        Input().SetSelectedRange(c.selection);
        if (c.paste)
            ios::SystemKeyboard::Main().Paste(c.input);
        else
            ios::SystemKeyboard::Main().Type(c.input);
        EXPECT_EQ(KeyboardGetText(), c.expected) << c.text << " + " << c.input;
        EXPECT_FALSE(HasLoneSurrogate(Input().Text16())) << c.text << " + " << c.input;
    }

    // The initial text may be longer than the limit. Removing one character leaves five, still
    // above four, and that must be allowed or the user could never shorten the text.
    Open("abcdef", 4);
    EXPECT_TRUE(ios::SystemKeyboard::Main().Backspace());
    EXPECT_EQ(KeyboardGetText(), "abcde") << "deleting from a text past the limit passes";
    KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
    // The text is now "abcde", five units long. The first range ends at 6, and the second is empty
    // but starts at 6, so both lie outside and are refused, even though neither inserts anything.
    EXPECT_FALSE(keyboard.ShouldChangeCharacters(*keyboard.GetTextField(), {5, 1}, u"")) << "a range past the end";
    EXPECT_FALSE(keyboard.ShouldChangeCharacters(*keyboard.GetTextField(), {6, 0}, u""));
}

TEST_F(KeyboardTest, EmojiAreRefusedWholeAndOtherTextPasses)
{
    const struct
    {
        std::u16string text;
        bool emoji;
    } cases[] = {
        {u"\U0001F680", true},           {u"go \U0001F680 now", true}, {u"\U0001F1EB\U0001F1F7", true}, {u"x1\u20E3", true},
        {u"\u00AE", true},               {u"sun \u2600", true},        {u"\u00A9", true},              {u"\u00E9", false},
        {u"e\u0301", false},             {u"\u20AC", false},           {u"\u2605", false},             {u"\U0001FA70", false},
        {std::u16string(1, 0xD83D), false}, {u"plain", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainsKeyboardEmoji(c.text), c.emoji) << ios::Utf16ToUtf8(c.text);

    Open("ab");
    // The rocket makes the whole paste fail, including the harmless "x" and "y" around it. The
    // second paste then lands directly after "ab".
    ios::SystemKeyboard::Main().Paste("x \xF0\x9F\x9A\x80 y");
    ios::SystemKeyboard::Main().Paste("caf\xC3\xA9");
    EXPECT_EQ(KeyboardGetText(), "abcaf\xC3\xA9");
}

TEST_F(KeyboardTest, TheOneLineFieldSitsInItsToolbarAboveTheKeyboard)
{
    KeyboardDelegate& keyboard = Open("hello");
    EXPECT_EQ(keyboard.EditView(), keyboard.FieldToolbar());
    EXPECT_EQ(keyboard.FieldToolbar()->Superview(), m_MainView.Get());
    // The screen is 667 high and the keyboard takes the lowest 216, so its top is at 451. The 40
    // high toolbar rests on that edge and starts at 411.
    EXPECT_EQ(keyboard.FieldToolbar()->Frame(), ios::Rect(0, 411, 375, 40));
    EXPECT_EQ(keyboard.GetTextField()->Frame().size.width, 201);
    EXPECT_EQ(keyboard.WidthConstraint()->Constant(), 201);
    // Covers toolbar and keyboard together, 40 + 216 = 256. Hiding the toolbar below shrinks the
    // area to the keyboard alone.
    EXPECT_EQ(keyboard.QueryArea(), ios::Rect(0, 411, 375, 256));
    EXPECT_FALSE(keyboard.FieldToolbar()->IsHidden());
    keyboard.FieldToolbar()->SetHidden(true);
    EXPECT_EQ(keyboard.QueryArea(), ios::Rect(0, 451, 375, 216)) << "the keyboard's own area";
}

TEST_F(KeyboardTest, TheMultiLineViewIsShorterOnDenseScreens)
{
    KeyboardDelegate& keyboard = Open("lines", 0, true);
    EXPECT_EQ(keyboard.EditView(), keyboard.GetTextView());
    EXPECT_EQ(keyboard.GetTextView()->InputAccessoryView(), keyboard.ViewToolbar());
    // This screen's density selects the 75 high view, whose bottom edge meets the keyboard: 376 +
    // 75 = 451. The direct calls below show that 300 still gives 100, so the step lies above 300.
    EXPECT_EQ(GetScreenDpi(), 326.0f);
    EXPECT_EQ(keyboard.EditView()->Frame(), ios::Rect(0, 376, 375, 75));
    EXPECT_EQ(KeyboardEditViewHeight(264.0f), 100.0);
    EXPECT_EQ(KeyboardEditViewHeight(300.0f), 100.0);
    EXPECT_EQ(KeyboardEditViewHeight(401.0f), 75.0);
}

// In landscape the bounds are 812 by 375. The side insets of 44 leave 812 - 88 = 724 for the view,
// and the keyboard and view together take 162 + 75 = 237, which puts the top at 375 - 237 = 138.
TEST_F(KeyboardTest, LandscapeKeepsTheInputInsideTheSafeArea)
{
    SetOSVersionFlags("11.0");
    ios::ScreenSpec spec;
    spec.width = 375;
    spec.height = 812;
    ios::Screen::Main()->SetSpec(spec);
    m_Application->SetStatusBarOrientation(ios::kOrientationLandscapeRight);
    m_MainView->SetFrame(ios::Screen::Main()->Bounds());
    m_MainView->SetSafeAreaInsets({0, 44, 21, 44});
    KeyboardDelegate& keyboard = Open("wide", 0, true);
    EXPECT_EQ(keyboard.QueryArea().size.height, 162 + 75);
    EXPECT_EQ(keyboard.EditView()->Frame(), ios::Rect(44, 138, 724, 75));
}

TEST_F(KeyboardTest, HidingTheInputDependsOnTheKeyboardType)
{
    // Set while no controller exists; the wish is remembered and takes effect when the keyboard is
    // opened.
    KeyboardSetInputHidden(true);
    KeyboardDelegate& keyboard = Open("hidden");
    EXPECT_TRUE(keyboard.GetTextField()->IsHidden());
    EXPECT_TRUE(keyboard.FieldToolbar()->IsHidden());
    EXPECT_EQ(keyboard.GetTextField()->Traits().returnKeyType, ios::kReturnKeyDone);
    Open("digits", 0, false, 4);
    EXPECT_FALSE(keyboard.GetTextField()->IsHidden()) << "a number pad keeps its field";
    EXPECT_FALSE(keyboard.FieldToolbar()->IsHidden());
    EXPECT_EQ(keyboard.GetTextField()->Traits().returnKeyType, ios::kReturnKeyDefault);

    // The request to hide outlived the number pad, so going back to a text type hides the field
    // again without another call.
    Open("text");
    EXPECT_TRUE(keyboard.GetTextField()->IsHidden());
    KeyboardSetInputHidden(false);
    EXPECT_FALSE(keyboard.GetTextField()->IsHidden()) << "applied at once while active";
    ios::SystemKeyboard::Main().TapDone();
    SettleHide();
    EXPECT_FALSE(KeyboardIsActive());
    KeyboardSetInputHidden(true);
    EXPECT_FALSE(keyboard.InputHidden()) << "inactive: waits for the next update";
    keyboard.UpdateInputHidden();
    EXPECT_TRUE(keyboard.InputHidden());
}

TEST_F(KeyboardTest, SystemKeyboardNotificationsMoveAndHideTheInput)
{
    KeyboardDelegate& keyboard = Open("note");
    ASSERT_EQ(keyboard.QueryArea(), ios::Rect(0, 411, 375, 256));
    // Dismissing through the system hides the view at once and empties the query area, before the
    // delayed hide has run.
    EXPECT_TRUE(ios::SystemKeyboard::Main().Dismiss());
    EXPECT_TRUE(keyboard.EditView()->IsHidden());
    EXPECT_EQ(keyboard.QueryArea(), ios::Rect());
    EXPECT_FALSE(KeyboardIsActive());
    SettleHide();

    Open("turning");
    // Turning the interface can announce a hide that is not meant as one. Between start and finish
    // the notification is ignored; the identical call after the finish takes effect.
    KeyboardDelegate::StartReorientation();
    keyboard.KeyboardWillHide(ios::Notification());
    EXPECT_FALSE(keyboard.EditView()->IsHidden()) << "ignored while the interface turns";
    EXPECT_TRUE(KeyboardIsActive());
    KeyboardDelegate::FinishReorientation();
    keyboard.KeyboardWillHide(ios::Notification());
    EXPECT_TRUE(keyboard.EditView()->IsHidden());
}

TEST_F(KeyboardTest, ADifferentRequestRebuildsTheKeyboardAtOnceAndTheSameOneKeepsIt)
{
    KeyboardDelegate& keyboard = Open("plain");
    // The request arrives while the keyboard is open and differs only in its text, so focus must
    // not be lost even for a moment.
    KeyboardCreate(0, true, false, false, false, "again", "", 0);
    EXPECT_TRUE(keyboard.GetTextField()->IsFirstResponder()) << "same traits: the keyboard stays";
    KeyboardShow();
    // Waits as long as a delayed hide would take, to prove that none is pending that would close
    // the reused keyboard.
    SettleHide();
    EXPECT_TRUE(keyboard.GetTextField()->IsFirstResponder());
    EXPECT_EQ(KeyboardGetText(), "again");

    // Only the secure flag differs. That forces a rebuild, and the old view must leave
    // immediately, without the usual delay, so that the next show starts afresh.
    KeyboardCreate(0, true, false, true, false, "secret", "", 0);
    EXPECT_FALSE(keyboard.GetTextField()->IsFirstResponder()) << "secure: hidden at once to be rebuilt";
    EXPECT_EQ(keyboard.FieldToolbar()->Superview(), nullptr);
    KeyboardShow();
    EXPECT_TRUE(keyboard.GetTextField()->IsFirstResponder());
    EXPECT_TRUE(keyboard.GetTextField()->Traits().secureTextEntry);
}

TEST_F(KeyboardTest, SelectionReadsAndWritesWithinTheText)
{
    Open("hello");
    KeyboardSetSelection(1, 3);
    int32_t location = 0, length = 0;
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 3);
    // Starting at 4 with length 5 would end at 9, past the five characters of "hello". The request
    // is dropped whole and not clipped, so the earlier selection stays.
    KeyboardSetSelection(4, 5);
    KeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 1) << "outside the text: nothing changes";
    EXPECT_EQ(length, 3);
    EXPECT_FALSE(KeyboardDelegate::Instance()->CanGetSelection());
    KeyboardSetText(nullptr);
    EXPECT_EQ(KeyboardGetText(), "");
}

TEST_F(KeyboardTest, ATouchOnTheToolbarTakesNoTouchSlot)
{
    // The frame's touches are published to the input manager.
    inputtests::EnsureInputClassesForTests();
    SavedManagerSlots savedSlots;
    InitializeManagerContext();
    InputManager::InitializeClass();
    InputManager* input = CreateObjectFromCode<InputManager>();
    Open("touch");
    ResetInputTouches();
    // Delivers one new touch at x = 300, publishes the frame's touches and returns how many the
    // engine now sees.
    auto touchAt = [&](int id, double y)
    {
        ios::TouchReport report;
        report.id = id;
        report.phase = ios::TouchPhase::kBegan;
        report.location = {300, y};
        m_Application->DeliverTouch(report);
        UpdateInputTouches();
        return GetTouchCount();
    };
    // A height of 420 lies within the toolbar's band from 411 to 451. The toolbar keeps the touch,
    // so the forwarding main view must not pass it on.
    EXPECT_EQ(touchAt(1, 420), 0u) << "on the toolbar, beside the field";
    // Still one and not two, which also shows that the toolbar touch did not take a slot later.
    EXPECT_EQ(touchAt(2, 100), 1u) << "on the engine view";
    ResetInputTouches();
    // The manager has to be deleted while its class is still initialized, so the class cleanup
    // comes after it.
    Object::DeleteInstance(input);
    InputManager::CleanupClass();
    GetGUIEventManager().Clear();
}

} // namespace
