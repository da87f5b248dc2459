/*
 * Checks text input from single characters up to keys played from a file. The first tests cover
 * plain functions: splitting text into composed characters, converting between UTF-8 and UTF-16,
 * and parsing feed lines. The keyboard tests launch an application with a key window, make a text
 * field or text view the first responder, act through the system keyboard or the application, and
 * read the outcome from the input, the posted notifications and the recorded toolbar taps.
 * Keyboard, application and notification center are shared by the process, so the fixture sets
 * them up and takes them down in a fixed order. The last test runs the application's own main
 * function on a feed file.
 */
#include <fstream>

#include "Host/iOS/Application.h"
#include "Host/iOS/EventFeed.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/TextField.h"
#include "Host/iOS/TextView.h"
#include "Host/iOS/Toolbar.h"
#include "Host/iOS/Window.h"

namespace ios::test
{
namespace
{

// The ranges count UTF-16 units. Each piece is turned into UTF-8 so that the expected values can
// be written as plain byte strings.
std::vector<std::string> ComposedPieces(const std::u16string& text)
{
    std::vector<std::string> pieces;
    for (const TextRange& range : ComposedCharacterRanges(text))
        pieces.push_back(Utf16ToUtf8(text.substr(range.location, range.length)));
    return pieces;
}

TEST(ComposedCharacterTest, MarksSelectorsModifiersAndJoinersStayWithTheirCharacter)
{
    EXPECT_EQ(ComposedPieces(u"ab"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ComposedPieces(u"e\u0301x"), (std::vector<std::string>{"e\xCC\x81", "x"})) << "combining acute";
    EXPECT_EQ(ComposedPieces(u"1\u20E3"), (std::vector<std::string>{"1\xE2\x83\xA3"})) << "keycap";
    EXPECT_EQ(ComposedPieces(u"\u2764\uFE0F!"), (std::vector<std::string>{"\xE2\x9D\xA4\xEF\xB8\x8F", "!"})) << "variation selector";
    // Four UTF-16 units, two surrogate pairs, form one character. Splitting by code point would
    // give two pieces here.
    EXPECT_EQ(ComposedPieces(u"\U0001F44D\U0001F3FD"), (std::vector<std::string>{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"})) << "skin tone";
    // Two pairs and the joiner make five units in one piece; the letter after them starts the
    // second.
    EXPECT_EQ(ComposedPieces(u"\U0001F468\u200D\U0001F469a").size(), 2u) << "joined sequence, then a";
    const std::u16string lone = {0xD83D, u'a'};
    EXPECT_EQ(ComposedCharacterRanges(lone), (std::vector<TextRange>{{0, 1}, {1, 1}})) << "a lone surrogate is a character of its own";
    EXPECT_TRUE(ComposedCharacterRanges(u"").empty());
}

// A text field's text crosses between UTF-8 and UTF-16 with the core's
// conversions: ill-formed input is never dropped, each maximal ill-formed
// UTF-8 sequence and each unpaired surrogate becomes one U+FFFD.
TEST(TextConversionTest, IllFormedBytesAndUnpairedSurrogatesBecomeOneReplacementCharacterEach)
{
    struct Utf8Case
    {
        std::string utf8;
        std::u16string utf16;
        const char* what;
    };
    // How many U+FFFD come out depends on how far the bytes could still begin a valid sequence. E2
    // 82 could, so both bytes become one. C0 can start nothing, ED cannot be followed by A0 nor F4
    // by 90, so in those cases each byte is replaced by itself.
    const Utf8Case toUtf16[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8D", u"a\u00E9\u20AC\U0001F44D", "one to four bytes"},
        {"\xC3", u"\uFFFD", "a sequence cut at the end"},
        {"\xE2\x82x", u"\uFFFDx", "a sequence cut before a plain byte"},
        {"\xC0\xAF", u"\uFFFD\uFFFD", "an overlong lead and its continuation"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "a surrogate written as UTF-8"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "above U+10FFFF"},
        {"\x80z", u"\uFFFDz", "a lone continuation byte"},
    };
    for (const Utf8Case& entry : toUtf16)
        EXPECT_EQ(Utf8ToUtf16(entry.utf8), entry.utf16) << entry.what;

    struct Utf16Case
    {
        std::u16string utf16;
        std::string utf8;
        const char* what;
    };
    // The literal before "a" is split in two because a hex escape takes in every hex digit that
    // follows, and a is one. The unpaired surrogates are again given as unit values.
    const Utf16Case toUtf8[] = {
        {u"a\u00E9\u20AC\U0001F44D", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x91\x8D", "one to four bytes"},
        {{0xD83D, u'a'}, "\xEF\xBF\xBD" "a", "a high surrogate without its low one"},
        {{u'a', 0xDC4D}, "a\xEF\xBF\xBD", "a low surrogate alone"},
        {{0xDC4D, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", "the pair's halves swapped"},
        {{0xD83D}, "\xEF\xBF\xBD", "a high surrogate at the end"},
    };
    for (const Utf16Case& entry : toUtf8)
        EXPECT_EQ(Utf16ToUtf8(entry.utf16), entry.utf8) << entry.what;
}

// An arrow is recognized by the constant itself and not by its text. The copy in sameText has
// equal characters at another address, so Input compares equal while InputIs does not.
TEST(KeyCommandTest, OnlyTheConstantItselfIsAnArrow)
{
    const std::string sameText = kKeyInputLeftArrow;
    EXPECT_TRUE(MakeRef<KeyCommand>(kKeyInputLeftArrow, 0, nullptr)->InputIs(kKeyInputLeftArrow));
    Ref<KeyCommand> lookalike = MakeRef<KeyCommand>(sameText, 0, nullptr);
    EXPECT_FALSE(lookalike->InputIs(kKeyInputLeftArrow));
    EXPECT_EQ(lookalike->Input(), kKeyInputLeftArrow);
}

// Notes the keyboard and end-of-editing notifications in the order they are posted. Both lists
// grow together, so frames[i] belongs to posts[i].
class KeyboardRecorder
{
public:
    KeyboardRecorder()
    {
        for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                                 kKeyboardDidChangeFrameNotification, kTextFieldTextDidEndEditingNotification})
        {
            NotificationCenter::Default().AddObserver(this, name, nullptr,
                                                      [this](const Notification& n)
                                                      {
                                                          Rect frame;
                                                          posts.push_back(n.name);
                                                          // A notification without a keyboard frame gets an
                                                          // entry as well, a rectangle of -1 values, which
                                                          // keeps the two lists in step.
                                                          frames.push_back(KeyboardEndFrame(n, &frame) ? frame : Rect(-1, -1, -1, -1));
                                                      });
        }
    }
    // The callbacks hold a plain pointer to this object, so they must be gone from the center
    // before it is.
    ~KeyboardRecorder() { NotificationCenter::Default().RemoveObserver(this); }
    std::vector<std::string> posts;
    std::vector<Rect> frames;
};

class SystemKeyboardTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it resets the screen, from which the window takes its size, and
        // clears the notification center, which would drop observers added by a launch before it.
        PlatformTest::SetUp();
        m_Application = Application::Launch(MakeRef<ApplicationDelegate>());
        m_Window = MakeRef<Window>(Screen::Main()->Bounds());
        m_Window->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window goes while the application still runs, and the shared
        // run loop and notification center are reset last.
        m_Window = nullptr;
        Application::Shutdown();
        PlatformTest::TearDown();
    }

    // A field inside a toolbar with Done and Cancel, as the on-screen keyboard's controller lays it out.
    Ref<TextField> FieldInToolbar()
    {
        Ref<TextField> field = MakeRef<TextField>(Rect(0, 0, 120, 30));
        // The toolbar covers y 411 to 451, so its lower edge meets the top of the portrait
        // keyboard on the 375 by 667 screen.
        m_Toolbar = MakeRef<Toolbar>(Rect(0, 411, 375, 40));
        // The buttons only note their tap. They do not end the editing, so a test can tap several
        // in a row.
        m_Toolbar->SetItems({BarButtonItem::WithCustomView(field),
                             BarButtonItem::WithSystemItem(kBarButtonSystemItemDone, [this](BarButtonItem&) { taps.push_back("done"); }),
                             BarButtonItem::WithSystemItem(kBarButtonSystemItemCancel, [this](BarButtonItem&) { taps.push_back("cancel"); })});
        m_Window->AddSubview(m_Toolbar);
        return field;
    }

    Ref<Application> m_Application;
    Ref<Window> m_Window;
    Ref<Toolbar> m_Toolbar;
    std::vector<std::string> taps;
};

// On a screen 667 high the shown keyboard, 216 high, starts at 667 - 216 = 451. Hidden, it keeps
// its size and moves to y 667, just under the lower edge.
TEST_F(SystemKeyboardTest, EditingShowsTheKeyboardAtTheBottomAndResigningHidesItBelowTheScreen)
{
    KeyboardRecorder recorder;
    Ref<TextField> field = FieldInToolbar();
    EXPECT_EQ(field->Superview(), m_Toolbar.Get()) << "a custom item's view sits in the toolbar";
    ASSERT_TRUE(field->BecomeFirstResponder());
    EXPECT_TRUE(SystemKeyboard::Main().IsVisible());
    ASSERT_TRUE(field->ResignFirstResponder());
    EXPECT_FALSE(SystemKeyboard::Main().IsVisible());
    EXPECT_EQ(recorder.posts, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardDidChangeFrameNotification,
                                                        kKeyboardWillHideNotification, kKeyboardDidChangeFrameNotification,
                                                        kTextFieldTextDidEndEditingNotification}));
    // Entries 0 and 2 are the will-show and the first frame change, entry 4 the frame change after
    // will-hide. The end of editing comes last, once the keyboard has gone.
    EXPECT_EQ(recorder.frames[0], Rect(0, 451, 375, 216));
    EXPECT_EQ(recorder.frames[2], Rect(0, 451, 375, 216));
    EXPECT_EQ(recorder.frames[4], Rect(0, 667, 375, 216));

    // Turned, the screen is 667 wide and 375 high, and the keyboard is 162 high: 375 - 162 = 213.
    // ShownFrame gives this place although the keyboard is hidden at this point.
    m_Application->SetStatusBarOrientation(kOrientationLandscapeRight);
    EXPECT_EQ(SystemKeyboard::ShownFrame(), Rect(0, 213, 667, 162));
}

TEST_F(SystemKeyboardTest, TheEditViewIsTheInputsToolbarWhileShownInAWindow)
{
    Rect band;
    EXPECT_FALSE(SystemKeyboard::Main().EditViewFrame(&band)) << "nothing is edited";
    Ref<TextField> field = FieldInToolbar();
    ASSERT_TRUE(field->BecomeFirstResponder());
    ASSERT_TRUE(SystemKeyboard::Main().EditViewFrame(&band));
    EXPECT_EQ(band, Rect(0, 411, 375, 40));
    // Hiding the toolbar is enough to lose the edit view, even though the field in it was not told
    // to resign.
    m_Toolbar->SetHidden(true);
    EXPECT_FALSE(SystemKeyboard::Main().EditViewFrame(&band));
    m_Toolbar->SetHidden(false);
    m_Toolbar->RemoveFromSuperview();
    EXPECT_FALSE(SystemKeyboard::Main().EditViewFrame(&band)) << "removing the toolbar ended the editing";

    // This view sits in no toolbar, so the edit view is the view's own frame.
    Ref<TextView> view = MakeRef<TextView>(Rect(10, 300, 200, 75));
    m_Window->AddSubview(view);
    ASSERT_TRUE(view->BecomeFirstResponder());
    ASSERT_TRUE(SystemKeyboard::Main().EditViewFrame(&band));
    EXPECT_EQ(band, Rect(10, 300, 200, 75));
}

TEST_F(SystemKeyboardTest, ATextViewAsksBeforeEditingAndShowsItsAccessoryToolbar)
{
    class Refusing : public TextViewDelegate
    {
    public:
        // Starts out refusing, so the first attempt to edit has to fail; the test then allows it
        // on the same view.
        bool allow = false;
        bool ShouldBeginEditing(TextView&) override { return allow; }
        // Refuses a replacement that is exactly "!"; a longer text with "!" in it would pass.
        bool ShouldChangeText(TextView&, TextRange, const std::u16string& replacement) override { return replacement != u"!"; }
    } delegate;
    Ref<TextView> view = MakeRef<TextView>(Rect(0, 0, 200, 75));
    m_Window->AddSubview(view);
    view->SetDelegate(&delegate);
    EXPECT_FALSE(view->BecomeFirstResponder());
    delegate.allow = true;
    Ref<Toolbar> accessory = MakeRef<Toolbar>();
    accessory->SetItems({BarButtonItem::WithSystemItem(kBarButtonSystemItemDone, [this](BarButtonItem&) { taps.push_back("done"); })});
    view->SetInputAccessoryView(accessory);
    ASSERT_TRUE(view->BecomeFirstResponder());
    EXPECT_EQ(SystemKeyboard::Main().EditingToolbar(), accessory.Get());
    // The delegate is asked for each character on its own. Offered as one piece, "a!b" would
    // differ from "!" and go in whole; here just the middle character is held back, and the
    // delivery still counts as handled.
    EXPECT_TRUE(m_Application->DeliverText("a!b"));
    EXPECT_TRUE(SystemKeyboard::Main().PressReturn());
    EXPECT_EQ(view->Text(), "ab\n") << "return types a line break through the filter";
    EXPECT_TRUE(SystemKeyboard::Main().TapDone());
    EXPECT_FALSE(SystemKeyboard::Main().TapCancel()) << "the accessory has no Cancel";
    EXPECT_EQ(taps, (std::vector<std::string>{"done"}));
}

TEST_F(SystemKeyboardTest, PasteSelectBackspaceAndEscapeActOnTheInputBeingEdited)
{
    Ref<TextField> field = FieldInToolbar();
    ASSERT_TRUE(field->BecomeFirstResponder());
    // Five letters, a space and an emoji: 5 + 1 + 2 = 8 UTF-16 units, as the emoji takes a
    // surrogate pair. Backspace must remove both halves, or a lone surrogate would stay behind.
    EXPECT_TRUE(SystemKeyboard::Main().Paste("h\xC3\xA9llo \xF0\x9F\x99\x82"));
    EXPECT_EQ(field->Text16().size(), 8u);
    EXPECT_TRUE(SystemKeyboard::Main().Backspace());
    EXPECT_EQ(field->Text(), "h\xC3\xA9llo ") << "the emoji goes whole";
    // Location and length in UTF-16 units: from unit 1, three units cover the accented e and both
    // l's. The description puts a selection in brackets.
    EXPECT_TRUE(SystemKeyboard::Main().Select(1, 3));
    EXPECT_EQ(SystemKeyboard::Main().EditingDescription(), "h[\xC3\xA9ll]o ");
    EXPECT_EQ(field->SelectionStart().offset, 1u);
    EXPECT_EQ(TextInputView::OffsetFromPosition(field->SelectionStart(), field->SelectionEnd()), 3);
    // A step of 99 goes far beyond the six units left and stops at the end of the text.
    EXPECT_EQ(field->PositionFromPosition(field->BeginningOfDocument(), 99).offset, field->EndOfDocument().offset);
    // With a selection, backspace deletes just the selected text and leaves the caret at unit 1.
    EXPECT_TRUE(SystemKeyboard::Main().Backspace());
    EXPECT_EQ(field->Text(), "ho ");
    TextInputTraits traits;
    traits.secureTextEntry = true;
    field->SetTraits(traits);
    // Secure entry shows a bullet for each of the three characters of "ho ", with the caret as a
    // bar after the first, so the description does not give the text away.
    EXPECT_EQ(SystemKeyboard::Main().EditingDescription(), "\xE2\x80\xA2|\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_TRUE(m_Application->DeliverKey(kKeyInputEscape, 0)) << "escape is the toolbar's Cancel";
    EXPECT_TRUE(SystemKeyboard::Main().TapDone());
    EXPECT_EQ(taps, (std::vector<std::string>{"cancel", "done"}));
    // Ends the editing that Cancel and Done had left running. After it there is no input to paste
    // into and the description is empty.
    EXPECT_TRUE(SystemKeyboard::Main().Dismiss());
    EXPECT_FALSE(field->IsEditing());
    EXPECT_FALSE(SystemKeyboard::Main().Paste("x"));
    EXPECT_EQ(SystemKeyboard::Main().EditingDescription(), "");
}

// The search has two steps: same input with the same flags, then same input with no flags.
// Ctrl+alt+x has no exact match and falls back to the plain x command, not to the ctrl one that
// shares a flag.
TEST_F(SystemKeyboardTest, AKeyMatchesTheSameFlagsFirstThenTheSameInputWithoutFlags)
{
    class KeysView : public View
    {
    public:
        using View::View;
        std::vector<std::string> seen;
        std::vector<Ref<KeyCommand>> KeyCommands() override
        {
            // The plain x is listed ahead of ctrl x, so taking the first command with the right
            // input would give the wrong one for ctrl+x.
            return {MakeRef<KeyCommand>("x", 0, [this](KeyCommand&) { seen.push_back("x"); }),
                    MakeRef<KeyCommand>("", kKeyModifierShift, [this](KeyCommand&) { seen.push_back("shift"); }),
                    MakeRef<KeyCommand>("x", kKeyModifierControl, [this](KeyCommand&) { seen.push_back("ctrl x"); })};
        }
    };
    Ref<ViewController> controller = MakeRef<ViewController>();
    Ref<KeysView> view = MakeRef<KeysView>(Screen::Main()->Bounds());
    controller->SetView(view);
    m_Window->SetRootViewController(controller);
    EXPECT_TRUE(m_Application->DeliverKey("x", kKeyModifierControl));
    EXPECT_TRUE(m_Application->DeliverKey("x", kKeyModifierControl | kKeyModifierAlternate));
    EXPECT_TRUE(m_Application->DeliverKey("", kKeyModifierShift));
    // No command has an empty input with the command flag, and none has an empty input without
    // flags to fall back on, so the key goes unhandled.
    EXPECT_FALSE(m_Application->DeliverKey("", kKeyModifierCommand));
    EXPECT_FALSE(m_Application->DeliverKey("y", kKeyModifierShift));
    EXPECT_EQ(view->seen, (std::vector<std::string>{"ctrl x", "x", "shift"}));
}

TEST_F(SystemKeyboardTest, AConstraintSetsItsItemsWidthWhenInstalled)
{
    Ref<TextField> field = MakeRef<TextField>(Rect(10, 5, 120, 30));
    Ref<LayoutConstraint> width = MakeRef<LayoutConstraint>(field.Get(), kLayoutAttributeWidth, 1.0, 120.0);
    field->AddConstraint(width);
    field->RemoveConstraint(width.Get());
    // The constant changes while the constraint is not installed, so the frame stays as it is.
    // Installing it again applies 201 to the width and leaves origin and height alone.
    width->SetConstant(201.0);
    EXPECT_EQ(field->Frame(), Rect(10, 5, 120, 30)) << "an uninstalled constraint does nothing";
    field->AddConstraint(width);
    EXPECT_EQ(field->Frame(), Rect(10, 5, 201, 30));
    EXPECT_EQ(field->Constraints().size(), 1u);
}

TEST(EventFeedKeyboardParseTest, ReadsTheKeyboardEventsAndModifierKeys)
{
    std::vector<FeedEvent> events;
    std::string error;
    ASSERT_TRUE(ParseEventFeed("0 paste \"12\"\n0 select 1 3\n0 backspace\n0 keyboard done\n0 keyboard dismiss\n"
                               "0 key keypad+5\n0 key shift\n0 key ctrl+alt+x\n0 key escape\n0 keyup shift\n",
                               "f", &events, &error))
        << error;
    // Stops the test on a wrong count, because the checks below index up to entry 9.
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].kind, FeedEvent::Kind::kPaste);
    EXPECT_EQ(events[0].text, "12");
    EXPECT_EQ(events[1].number, 1);
    EXPECT_EQ(events[1].length, 3);
    EXPECT_EQ(events[2].kind, FeedEvent::Kind::kBackspace);
    EXPECT_EQ(events[3].number, kFeedKeyboardDone);
    EXPECT_EQ(events[4].number, kFeedKeyboardDismiss);
    EXPECT_EQ(events[5].keyInput, "5");
    EXPECT_EQ(events[5].keyModifierFlags, kKeyModifierNumericPad);
    // A modifier pressed alone has an empty input and its flag, the same form a key command for a
    // bare shift uses.
    EXPECT_EQ(events[6].keyInput, "");
    EXPECT_EQ(events[6].keyModifierFlags, kKeyModifierShift);
    EXPECT_EQ(events[7].keyInput, "x");
    EXPECT_EQ(events[7].keyModifierFlags, kKeyModifierControl | kKeyModifierAlternate);
    EXPECT_EQ(events[8].keyInput, kKeyInputEscape);
    EXPECT_EQ(events[9].kind, FeedEvent::Kind::kKeyUp);

    // The first entry spells out its pair type, since a list made only of braces gives the
    // compiler no type to deduce. Each message starts with the feed name passed in and the line
    // number.
    for (const auto& bad : {std::pair<const char*, const char*>{"0 keyboard close", "f:1: keyboard wants done, cancel, return or dismiss"},
                            {"0 select 1", "f:1: select wants a location and a length (UTF-16 units)"},
                            {"0 paste x", "f:1: paste wants one double-quoted text"},
                            {"0 backspace 2", "f:1: backspace takes no arguments"},
                            {"0 key keypad", "f:1: unknown key \"keypad\""}})
    {
        EXPECT_FALSE(ParseEventFeed(bad.first, "f", &events, &error)) << bad.first;
        EXPECT_EQ(error, bad.second);
    }
}

// Records each key press with its virtual time.
class HeldKeyView : public View
{
public:
    using View::View;
    // Static because the view is created inside the application the test runs, which gives the
    // test no pointer to it. The list also outlives that application, and so has to be cleared
    // before a run.
    static std::vector<double>& Presses()
    {
        static std::vector<double> presses;
        return presses;
    }
    std::vector<Ref<KeyCommand>> KeyCommands() override
    {
        return {MakeRef<KeyCommand>("a", 0, [](KeyCommand&) { Presses().push_back(Clock::Main().Now()); })};
    }
};

// Created by its registered name when the application starts. It keeps the window in a member,
// because a local reference would end with DidFinishLaunching.
class HeldKeyApp : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(Application&, Dictionary*) override
    {
        m_Window = MakeRef<Window>(Screen::Main()->Bounds());
        Ref<ViewController> controller = MakeRef<ViewController>();
        controller->SetView(MakeRef<HeldKeyView>(Screen::Main()->Bounds()));
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        return true;
    }

private:
    Ref<Window> m_Window;
};

TEST_F(PlatformTest, AHeldFeedKeyRepeatsAfterTheDelayUntilItsKeyUp)
{
    HeldKeyView::Presses().clear();
    RegisterClass("HeldKeyApp", [] { return Ref<Object>(new HeldKeyApp()); });
    const std::string path = m_Home.Path() + "/feed.txt";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the application reads it.
    std::ofstream(path) << "0.1 key a\n0.95 keyup a\n1.5 quit\n";
    // The pointers come from path and m_Home, which both outlive the call. The count passed below
    // has to match the six entries.
    const char* argv[] = {"player", "--headless", "--events", path.c_str(), "--home", m_Home.Path().c_str()};
    ASSERT_EQ(Application::Main(6, argv, "HeldKeyApp"), 0);
    const std::vector<double>& presses = HeldKeyView::Presses();
    ASSERT_EQ(presses.size(), 6u) << "the press, then repeats at 0.5, 0.6, 0.7, 0.8 and 0.9";
    EXPECT_NEAR(presses[0], 0.1, 1e-9);
    EXPECT_NEAR(presses[1], 0.5, 1e-9);
    EXPECT_NEAR(presses[5], 0.9, 1e-9);
}

} // namespace
} // namespace ios::test
