/*
 * Edits UI input fields in the launched shell from the tap to the end of editing, and compares the
 * field, the shell's keyboard and the events the field raised. FieldShell launches the shell,
 * builds the canvas and event system, and feeds timed touch, text and keyboard lines through the
 * run loop. States that last only for a while are caught by a callback that runs after each frame;
 * lasting ones are checked once the feed is over. The raised events go to one shared list, which
 * must be emptied between fields.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Host/iOS/SystemKeyboard.h"
#include "Runtime/Mono/MonoManager.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/GraphicRaycaster.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Text.h"
#include "Shell/Keyboard.h"
#include "Shell/ShellState.h"
#include "Shell/Tests/ShellScenarioSupport.h"

// Input fields of the UI toolkit in the launched shell, edited through its
// on-screen keyboard: the feed's tap reaches the field through the engine
// view's touches and the standalone module, the field opens the managed
// keyboard, which asks the shell's keyboard controller, and the feed's typing
// and keys act on the system keyboard's input the controller shows.
namespace
{
namespace ve = VeltoEngine;
using namespace shell_tests;
using managed::Ref;
using ve::UI::InputField;
using ContentType = InputField::ContentType;
using LineType = InputField::LineType;

std::string Utf8(const managed::String* text)
{
    // The converted text is a temporary, so its characters are copied into the returned string
    // before it goes away.
    return managed::String::ToUTF8(text).c_str();
}

// What the field raised, in order: "changed:<text>" and "end:<text>".
std::vector<std::string>& Raised()
{
    // One list for all fields, as the listeners are plain functions that cannot tell which field
    // called them. Remove empties it, so a case in a loop starts with no events.
    static std::vector<std::string> raised;
    return raised;
}
void OnChanged(managed::String* text)
{
    Raised().push_back("changed:" + Utf8(text));
}
void OnEnd(managed::String* text)
{
    Raised().push_back("end:" + Utf8(text));
}

// The shell launched on the data folder with the engine's assemblies, and
// what a script of the app would make in it: an overlay canvas with a
// graphic raycaster, an event system with the standalone module, and input
// fields from the factory, centred on the screen, their texts on the
// built-in font.
class FieldShell
{
public:
    // Returns false when the app does not become ready in time, and then neither the canvas nor
    // the frame observer exists. Callers assert the result before they make a field.
    bool Launch(const std::string& data, const std::string& home)
    {
        // Static, because only a pointer and a count are handed over: the list has to outlive this
        // call.
        static const std::vector<managed::AssemblyRegistration> assemblies = ve::EngineAssembliesWith({});
        // The assemblies are registered before the launch, so that the scripting side starts with
        // them.
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        LaunchShell(m_Shell, data, home, {});
        if (!RunPassesUntil([] { return GetShellState().appReady; }))
            return false;
        m_Canvas = ve::GameObject::Create(managed::String::Create("Canvas").Get());
        m_Canvas->AddComponent<ve::RectTransform>();
        m_Canvas->AddComponent<ve::Canvas>();
        m_Canvas->AddComponent<ve::UI::GraphicRaycaster>();
        Ref<ve::GameObject> events = ve::GameObject::Create(managed::String::Create("EventSystem").Get());
        system = events->AddComponent<ve::UIEvents::EventSystem>();
        events->AddComponent<ve::UIEvents::StandaloneInputModule>();
        // The observer is installed once and looks afterFrame up anew at each frame, so a test can
        // change or clear the step at any time. It holds this object's address, so Shutdown has to
        // take it away before the object goes.
        SetShellFrameObserver(
            [this]
            {
                if (afterFrame)
                    afterFrame();
            });
        return true;
    }
    // Makes a field with its type, line type and text already set. The listeners are added last,
    // so the starting text does not show up as a change among the raised events. The default
    // resources are empty, and the check on the font makes sure that the text can still be drawn.
    Ref<InputField> MakeField(const char* text, ContentType type = ContentType::Standard, LineType line = LineType::SingleLine)
    {
        Ref<ve::GameObject> root = ve::UI::DefaultControls::CreateInputField(ve::UI::DefaultControls::Resources());
        ve::UI::DefaultControls::SetParentAndAlign(root.Get(), m_Canvas.Get());
        Ref<InputField> field = root->GetComponent<InputField>();
        EXPECT_TRUE(ve::Object::op_Implicit(field->get_textComponent()->get_font().Get())) << "the built-in font";
        field->set_contentType(type);
        field->set_lineType(line);
        field->SetText(managed::String::Create(text).Get());
        field->get_onValueChanged()->AddListener(ve::Events::EventCallback<managed::String*>::Create(&OnChanged).Get());
        field->get_onEndEdit()->AddListener(ve::Events::EventCallback<managed::String*>::Create(&OnEnd).Get());
        return field;
    }
    // A tap on the screen's centre, then the lines, their times in seconds
    // after the tap ends; runs until the feed is over and the keyboard has
    // had time to settle.
    void TapThen(std::vector<std::pair<double, std::string>> lines)
    {
        // The factory's fields are centred, so half the width and half the height of the screen
        // hit the field on a screen of any size.
        const ios::Rect bounds = ios::Screen::Main()->Bounds();
        const std::string at = " id=1 x=" + std::to_string(bounds.size.width / 2) + " y=" + std::to_string(bounds.size.height / 2);
        // The tap ends at 0.2, so the caller's times move by that much: a line given at 0.3 is fed
        // at 0.5, after the tap.
        for (auto& line : lines)
            line.first += 0.2;
        // The tap goes to the front, which keeps the lines in the order of their times.
        lines.insert(lines.begin(), {{0.1, "touch began" + at}, {0.2, "touch ended" + at}});
        ios::Ref<ios::EventFeedSource> feed = FeedFromNow(lines);
        // The feed may end on a line whose effect still needs frames, hence the 20 passes after
        // it.
        EXPECT_TRUE(RunPassesUntil([&] { return feed->IsFinished(); }));
        RunPasses(20);
        // The finished source is taken off the run loop, so feeds do not pile up when a test taps
        // several times.
        ios::RunLoop::Main().RemoveInputSource(feed.Get());
    }
    // Runs the step once, after the first frame the field edits with the
    // keyboard shown.
    void OnceEditing(InputField& field, std::function<void()> step)
    {
        // The step is copied, but the field is held by reference and so must live until afterFrame
        // is cleared or replaced. This takes the only afterFrame slot and replaces a step set
        // before. The lambda is mutable because it keeps its own done flag.
        afterFrame = [&field, step, done = false]() mutable
        {
            if (!done && field.get_isFocused() && ios::SystemKeyboard::Main().IsVisible())
            {
                // Set before the step runs, so that a frame run from within the step could not
                // start it again.
                done = true;
                step();
            }
        };
    }
    // The field goes (a field still editing lets its keyboard go), with the
    // frame step and the raised events.
    void Remove(InputField& field)
    {
        // The field is destroyed first and the passes after it let the keyboard close. The raised
        // events are cleared last, so one raised by the destruction cannot reach the next case.
        ve::Object::DestroyImmediate(field.get_gameObject().Get(), false);
        RunPasses(10);
        afterFrame = nullptr;
        Raised().clear();
    }
    void Shutdown()
    {
        // The observer goes first, so that no frame of the shut-down calls back into this object.
        SetShellFrameObserver(nullptr);
        VeltoShutdown();
    }

    // Kept for the tests that ask which object the tap has selected.
    Ref<ve::UIEvents::EventSystem> system;
    // Runs after each shell frame when set; an empty function is skipped.
    std::function<void()> afterFrame;

private:
    LaunchedShell m_Shell;
    Ref<ve::GameObject> m_Canvas;
};

// Each scenario is in parentheses: the commas of its tables would split the
// macro's argument.
TEST_F(ShellScenarioTest, ATapOpensTheShellKeyboardWithTheFieldsSettingsAndTheCaretAtTheEnd)
{
    // Opens one field after another in the same shell, each with another content type, and
    // compares what the tap made of the settings. The feed holds nothing but the tap, so the field
    // is still editing when the keyboard is examined, and only Remove ends it.
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            FieldShell shell;
            ASSERT_TRUE(shell.Launch(m_Data, Home()));
            struct Case
            {
                const char* name;
                ContentType type;
                LineType line;
                int32_t limit;
                int64_t keyboardType;
                int64_t autocorrection;
                bool secure;
                bool multiline;
            };
            // The platform's autocorrection type: 0 corrects, 1 does not.
            const Case cases[] = {
                {"integer", ContentType::IntegerNumber, LineType::SingleLine, 5, 4, 1, false, false},
                {"autocorrected, multi-line", ContentType::Autocorrected, LineType::MultiLineNewline, 0, 0, 0, false, true},
                {"password", ContentType::Password, LineType::SingleLine, 0, 0, 1, true, false},
                {"e-mail", ContentType::EmailAddress, LineType::SingleLine, 12, 7, 1, false, false},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Ref<InputField> field = shell.MakeField("12", c.type, c.line);
                field->set_characterLimit(c.limit);
                // What the shell's keyboard shows when the field first edits.
                std::string shown = "?";
                int32_t caret = -1;
                int32_t focus = -1;
                // Text and caret are read in the first editing frame, before any later frame could
                // move them.
                shell.OnceEditing(*field,
                                  [&]
                                  {
                                      shown = KeyboardGetText();
                                      caret = field->m_CaretPosition;
                                      focus = field->m_CaretSelectPosition;
                                  });
                shell.TapThen({});
                EXPECT_EQ(shown, "12");
                // The caret stands behind the two characters of "12", and both ends of the
                // selection lie there, so nothing is selected.
                EXPECT_EQ(caret, 2);
                EXPECT_EQ(focus, 2);
                KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
                // The view is null when no keyboard was opened, and its traits are read through it
                // next.
                ASSERT_NE(keyboard.InputView(), nullptr);
                const ios::TextInputTraits traits = keyboard.InputView()->Traits();
                EXPECT_EQ(traits.keyboardType, c.keyboardType);
                EXPECT_EQ(traits.autocorrectionType, c.autocorrection);
                EXPECT_EQ(traits.secureTextEntry, c.secure);
                // A multi-line field edits in the keyboard's text view and a one-line field in
                // some other view, so the comparison must be true for exactly the multi-line row.
                EXPECT_EQ(keyboard.EditView() == keyboard.GetTextView(), c.multiline);
                EXPECT_EQ(keyboard.CharacterLimit(), c.limit);
                EXPECT_TRUE(ios::SystemKeyboard::Main().IsVisible());
                EXPECT_EQ(shell.system->get_currentSelectedGameObject().Get(), field->get_gameObject().Get());
                shell.Remove(*field);
                EXPECT_FALSE(ios::SystemKeyboard::Main().IsVisible()) << "a field that goes takes its keyboard away";
            }
            shell.Shutdown();
        }));
}

TEST_F(ShellScenarioTest, FeedTextReachesTheFieldValidatedInTheFrameAfterEachLine)
{
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            FieldShell shell;
            ASSERT_TRUE(shell.Launch(m_Data, Home()));
            // An integer field, so that a typed letter is refused.
            Ref<InputField> field = shell.MakeField("", ContentType::IntegerNumber);
            // The field's and the keyboard's texts after each frame, each
            // change once.
            std::vector<std::string> fieldTexts;
            std::vector<std::string> keyboardTexts;
            shell.afterFrame = [&]
            {
                // Records only while the field edits, so the lists begin with the empty text of
                // the opened field, and frames after the end add nothing.
                if (!field->get_isFocused())
                    return;
                const std::string text = Utf8(field->get_text().Get());
                if (fieldTexts.empty() || fieldTexts.back() != text)
                    fieldTexts.push_back(text);
                const std::string typed = KeyboardGetText();
                if (keyboardTexts.empty() || keyboardTexts.back() != typed)
                    keyboardTexts.push_back(typed);
            };
            // The letter of "1a" is dropped, which leaves "1"; the "2" then makes "12". The
            // recorded lists never show "1a", because the field has corrected the keyboard within
            // the same frame.
            shell.TapThen({{0.3, "text \"1a\""}, {0.5, "text \"2\""}, {0.7, "keyboard done"}});
            EXPECT_EQ(fieldTexts, (std::vector<std::string>{"", "1", "12"}));
            EXPECT_EQ(keyboardTexts, (std::vector<std::string>{"", "1", "12"})) << "the letter is taken back off the keyboard";
            // One change for each accepted text and a single end. The refused letter raises no
            // change of its own.
            EXPECT_EQ(Raised(), (std::vector<std::string>{"changed:1", "changed:12", "end:12"}));
            EXPECT_EQ(Utf8(field->get_text().Get()), "12");
            shell.Shutdown();
        }));
}

// Runs the ways to end an edit, starting from "old" each time. The feed types behind it, so " new"
// gives "old new". Done and return keep that text and cancel puts "old" back. In a submit field a
// line feed inside the text ends the edit at once: " ne", line feed, "w" leaves "old ne", and the
// "w" is lost.
TEST_F(ShellScenarioTest, DoneReturnCancelAndALineFeedOfASubmitFieldEndEditing)
{
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            FieldShell shell;
            ASSERT_TRUE(shell.Launch(m_Data, Home()));
            struct Case
            {
                const char* name;
                LineType line;
                // The times count from the end of the tap, as TapThen takes them.
                std::vector<std::pair<double, std::string>> lines;
                const char* text;
                // Tells a cancelled edit from one that merely ended with its old text.
                bool canceled;
            };
            // The keyboard opens on the field's text with the caret at its end.
            const Case cases[] = {
                {"done", LineType::SingleLine, {{0.3, "text \" new\""}, {0.5, "keyboard done"}}, "old new", false},
                {"return of a one-line field", LineType::SingleLine, {{0.3, "text \" new\""}, {0.5, "keyboard return"}}, "old new", false},
                {"cancel", LineType::SingleLine, {{0.3, "text \" new\""}, {0.5, "keyboard cancel"}}, "old", true},
                {"line feed of a submit field", LineType::MultiLineSubmit, {{0.3, "text \" ne\\nw\""}}, "old ne", false},
                {"return of a submit field", LineType::MultiLineSubmit, {{0.3, "text \" ne\""}, {0.5, "keyboard return"}}, "old ne", false},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Ref<InputField> field = shell.MakeField("old", ContentType::Standard, c.line);
                shell.TapThen(c.lines);
                EXPECT_FALSE(field->get_isFocused());
                EXPECT_EQ(Utf8(field->get_text().Get()), c.text);
                EXPECT_EQ(field->get_wasCanceled(), c.canceled);
                // The last event is read next, which needs a list that is not empty.
                ASSERT_FALSE(Raised().empty());
                // Only the last event is compared, as changes may come before it. A cancelled edit
                // raises its end too, with the old text.
                EXPECT_EQ(Raised().back(), std::string("end:") + c.text);
                EXPECT_EQ(field->get_touchScreenKeyboard(), nullptr);
                EXPECT_FALSE(ios::SystemKeyboard::Main().IsVisible()) << "the shell's keyboard went away";
                EXPECT_FALSE(KeyboardIsActive());
                shell.Remove(*field);
            }
            shell.Shutdown();
        }));
}

// The feed types "X" behind "fixed" and does not end the edit. The keyboard must show "fixed"
// again and the field must go on editing, and as its text never changed it raises no event.
TEST_F(ShellScenarioTest, AReadOnlyFieldPutsItsOwnTextBackOnTheKeyboard)
{
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            FieldShell shell;
            ASSERT_TRUE(shell.Launch(m_Data, Home()));
            Ref<InputField> field = shell.MakeField("fixed");
            field->set_readOnly(true);
            shell.TapThen({{0.3, "text \"X\""}});
            EXPECT_TRUE(ios::SystemKeyboard::Main().IsVisible()) << "still editing";
            EXPECT_EQ(KeyboardGetText(), "fixed");
            EXPECT_EQ(Utf8(field->get_text().Get()), "fixed");
            EXPECT_TRUE(field->get_isFocused());
            EXPECT_TRUE(Raised().empty());
            shell.Shutdown();
        }));
}

TEST_F(ShellScenarioTest, WithHiddenInputASelectAllReachesTheShellKeyboardStartFirst)
{
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            FieldShell shell;
            ASSERT_TRUE(shell.Launch(m_Data, Home()));
            Ref<InputField> field = shell.MakeField("hello");
            field->set_shouldHideMobileInput(true);
            shell.OnceEditing(*field,
                              [&]
                              {
                                  // The managed keyboard never says its
                                  // selection can be written; the field's
                                  // hand-over is what is shown here.
                                  field->get_touchScreenKeyboard()->selectionWritable = true;
                                  // Called from the frame step, because the selection can only be
                                  // handed over while the managed keyboard is open.
                                  field->SelectAll();
                              });
            shell.TapThen({});
            KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
            EXPECT_TRUE(keyboard.InputHidden());
            const ios::TextRange selection = keyboard.QuerySelection();
            // The field selects backwards, with its caret at 5 and the other end at 0. The
            // keyboard is given a start and a length instead, so "hello" becomes location 0 and
            // length 5.
            EXPECT_EQ(selection.location, 0u);
            EXPECT_EQ(selection.length, 5u);
            EXPECT_EQ(field->m_CaretPosition, 5);
            EXPECT_EQ(field->m_CaretSelectPosition, 0);
            EXPECT_TRUE(field->get_isFocused());
            EXPECT_TRUE(ios::SystemKeyboard::Main().IsVisible());
            shell.Shutdown();
        }));
}

TEST_F(ShellScenarioTest, TurningInteractableOffWhileEditingTakesTheShellKeyboardAway)
{
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            FieldShell shell;
            ASSERT_TRUE(shell.Launch(m_Data, Home()));
            Ref<InputField> field = shell.MakeField("abc");
            // Switched off in the first frame that edits, so the keyboard is already open and has
            // to be closed again.
            shell.OnceEditing(*field, [&] { field->set_interactable(false); });
            shell.TapThen({});
            EXPECT_FALSE(field->get_isFocused());
            EXPECT_EQ(field->get_touchScreenKeyboard(), nullptr);
            EXPECT_FALSE(ios::SystemKeyboard::Main().IsVisible());
            EXPECT_FALSE(KeyboardIsActive());
            // The status keeps this end apart from a finished or a cancelled edit: the keyboard
            // lost its focus.
            EXPECT_EQ(KeyboardStatus(), kKeyboardStatusLostFocus);
            EXPECT_TRUE(Raised().empty()) << "a field turned off raises no end of edit";
            shell.Shutdown();
        }));
}
} // namespace
