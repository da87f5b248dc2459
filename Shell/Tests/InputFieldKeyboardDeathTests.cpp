#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/SystemKeyboard.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformSeams.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"
#include "ScriptingApi/UI/DefaultControls.h"
#include "ScriptingApi/UI/Events/Tests/TouchFeedTestSupport.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Text.h"
#include "Shell/Keyboard.h"

// Input fields on this device, edited through the shell's on-screen keyboard:
// the feed's tap reaches the field through the touch slots and the
// standalone module, the field opens the managed keyboard, which asks the
// shell's keyboard controller, and the feed's typing and keys act on the
// system keyboard's input the controller shows.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using ve::UI::InputField;
using ContentType = InputField::ContentType;
using LineType = InputField::LineType;

std::string Utf8(const managed::String* text)
{
    return managed::String::ToUTF8(text).c_str();
}

// What the field raised, in order: "changed:<text>" and "end:<text>".
std::vector<std::string>& Raised()
{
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

// The tap on the field's centre, the screen's (points 160, 240).
constexpr const char kTapOnField[] = "0.500 touch began id=1 x=160 y=240\n"
                                     "0.600 touch ended id=1 x=160 y=240\n";

// The toolkit's environment registers engine classes for the rest of its
// process, which the shell's other tests must not share, so each scene runs
// in a child of its own (EXPECT_SCENARIO_PASSES): the fixture is set up,
// played and torn down there.
class KeyboardFieldScene : public uitest::TouchFeedTest
{
public:
    void Play()
    {
        SetUp();
        if (!HasFatalFailure())
            Body();
        TearDown();
    }

protected:
    virtual void Body() = 0;
    void TestBody() override {}

    void SetUp() override
    {
        TouchFeedTest::SetUp();
        TextRendering::Font::InitializeClass();
        TextRendering::SetTextRenderingServices(nullptr);
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        m_SavedShellKeyboard = GetShellKeyboard();
        InstallShellKeyboard();
        InstallTouchScreenKeyboardServices();
        // As the app controller makes it at launch, over the engine view.
        uitest::FeedDelegate::LaunchFunction() = [](ios::View& view)
        {
            KeyboardDelegate::Initialize();
            SetKeyboardMainViewForTests(&view);
        };
        m_Font = &uitest::MakeDejaVuFont(m_Assets, "DejaVu");
        AddStandaloneModule();
        Raised().clear();
    }
    void TearDown() override
    {
        // The fields go first: a field still editing lets its keyboard go,
        // whose record the keyboard services free.
        TouchFeedTest::TearDown();
        SetTouchScreenKeyboardServices(nullptr);
        GetShellKeyboard() = m_SavedShellKeyboard;
        ForgetKeyboard();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    // As the shell repaints: the keyboard request the engine deferred, then
    // the frame's behaviours, late behaviours and canvases.
    void FeedFrame() override
    {
        RunDeferredShellRequests();
        Frame();
        GetLateBehaviourManager().Update();
        ve::Canvas::SendWillRenderCanvases();
        UpdateCanvases();
        if (m_AfterFrame)
            m_AfterFrame();
        // Quitting takes the keyboard away too, so what the field left is
        // read at the last frame.
        m_KeyboardShownAtLastFrame = ios::SystemKeyboard::Main().IsVisible();
        m_KeyboardActiveAtLastFrame = KeyboardIsActive();
    }

    // The factory's field centred on the screen, its texts on DejaVu Sans,
    // its events recorded.
    Ref<InputField> MakeField(const char* text, ContentType type = ContentType::Standard, LineType line = LineType::SingleLine)
    {
        Ref<InputField> field = Factory<InputField>(&ve::UI::DefaultControls::CreateInputField, 320.0f, 480.0f);
        field->get_textComponent()->set_font(Shell<ve::Font>(m_Font).Get());
        managed::As<ve::UI::Text>(field->get_placeholder().Get())->set_font(Shell<ve::Font>(m_Font).Get());
        field->set_contentType(type);
        field->set_lineType(line);
        field->SetText(managed::String::Create(text).Get());
        field->get_onValueChanged()->AddListener(ve::Events::EventCallback<managed::String*>::Create(&OnChanged).Get());
        field->get_onEndEdit()->AddListener(ve::Events::EventCallback<managed::String*>::Create(&OnEnd).Get());
        return field;
    }
    // The tap on the field, then the lines.
    void Run(const std::string& lines, const char* quitAt = "2.000") { EXPECT_EQ(RunFeedToEnd(kTapOnField + lines, quitAt), 0); }
    // Runs the step once, at the end of the first frame the field edits
    // with the keyboard shown.
    void OnceEditing(InputField& field, std::function<void()> step)
    {
        m_AfterFrame = [&field, step, done = false]() mutable
        {
            if (!done && field.get_isFocused() && ios::SystemKeyboard::Main().IsVisible())
            {
                done = true;
                step();
            }
        };
    }
    // Another launch in the same test, with a new keyboard controller.
    void Relaunch(InputField& previous)
    {
        ios::Application::Shutdown();
        ForgetKeyboard();
        ResetInputTouches();
        ios::RunLoop::Main().Reset();
        ve::Object::DestroyImmediate(previous.get_gameObject().Get(), false);
        m_AfterFrame = nullptr;
        Raised().clear();
    }
    static void ForgetKeyboard()
    {
        KeyboardDelegate::DestroyForTests();
        SetKeyboardMainViewForTests(nullptr);
        ios::SystemKeyboard::Main().Reset();
    }

    TextRendering::Font* m_Font = nullptr;
    std::function<void()> m_AfterFrame;
    bool m_KeyboardShownAtLastFrame = false;
    bool m_KeyboardActiveAtLastFrame = false;
    ShellKeyboard m_SavedShellKeyboard;
    int m_SavedMaxTextureSize = 0;
};

// A test whose body is a scene's, played in a child process.
#define KEYBOARD_FIELD_SCENE(name)                                                                                                         \
    class name##Scene final : public KeyboardFieldScene                                                                                    \
    {                                                                                                                                      \
        void Body() override;                                                                                                              \
    };                                                                                                                                     \
    TEST(InputFieldKeyboardDeathTest, name)                                                                                                \
    {                                                                                                                                      \
        EXPECT_SCENARIO_PASSES([] { name##Scene().Play(); });                                                                              \
    }                                                                                                                                      \
    void name##Scene::Body()

KEYBOARD_FIELD_SCENE(ATapOpensTheShellKeyboardWithTheFieldsSettingsAndTheCaretAtTheEnd)
{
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
    Ref<InputField> field;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (field)
            Relaunch(*field);
        field = MakeField("12", c.type, c.line);
        field->set_characterLimit(c.limit);
        // What the shell's keyboard shows when the field first edits.
        std::string shown = "?";
        int32_t caret = -1, focus = -1;
        OnceEditing(*field,
                    [&]
                    {
                        shown = KeyboardGetText();
                        caret = field->m_CaretPosition;
                        focus = field->m_CaretSelectPosition;
                    });
        Run("", "1.000");
        EXPECT_EQ(shown, "12");
        EXPECT_EQ(caret, 2);
        EXPECT_EQ(focus, 2);
        KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
        ASSERT_NE(keyboard.InputView(), nullptr);
        const ios::TextInputTraits traits = keyboard.InputView()->Traits();
        EXPECT_EQ(traits.keyboardType, c.keyboardType);
        EXPECT_EQ(traits.autocorrectionType, c.autocorrection);
        EXPECT_EQ(traits.secureTextEntry, c.secure);
        EXPECT_EQ(keyboard.EditView() == keyboard.GetTextView(), c.multiline);
        EXPECT_EQ(keyboard.CharacterLimit(), c.limit);
        EXPECT_EQ(system->get_currentSelectedGameObject().Get(), field->get_gameObject().Get());
    }
}

KEYBOARD_FIELD_SCENE(FeedTextReachesTheFieldValidatedInTheFrameAfterEachLine)
{
    Ref<InputField> field = MakeField("", ContentType::IntegerNumber);
    // The field's and the keyboard's texts at the end of each frame, each
    // change once.
    std::vector<std::string> fieldTexts, keyboardTexts;
    m_AfterFrame = [&]
    {
        if (!field->get_isFocused())
            return;
        const std::string text = Utf8(field->get_text().Get());
        if (fieldTexts.empty() || fieldTexts.back() != text)
            fieldTexts.push_back(text);
        const std::string typed = KeyboardGetText();
        if (keyboardTexts.empty() || keyboardTexts.back() != typed)
            keyboardTexts.push_back(typed);
    };
    Run("1.000 text \"1a\"\n"
        "1.200 text \"2\"\n"
        "1.400 keyboard done\n");
    EXPECT_EQ(fieldTexts, (std::vector<std::string>{"", "1", "12"}));
    EXPECT_EQ(keyboardTexts, (std::vector<std::string>{"", "1", "12"})) << "the letter is taken back off the keyboard";
    EXPECT_EQ(Raised(), (std::vector<std::string>{"changed:1", "changed:12", "end:12"}));
    EXPECT_EQ(Utf8(field->get_text().Get()), "12");
}

KEYBOARD_FIELD_SCENE(DoneReturnCancelAndALineFeedOfASubmitFieldEndEditing)
{
    struct Case
    {
        const char* name;
        LineType line;
        const char* lines;
        const char* text;
        bool canceled;
    };
    const Case cases[] = {
        {"done", LineType::SingleLine, "1.000 text \" new\"\n1.200 keyboard done\n", "old new", false},
        {"return of a one-line field", LineType::SingleLine, "1.000 text \" new\"\n1.200 keyboard return\n", "old new", false},
        {"cancel", LineType::SingleLine, "1.000 text \" new\"\n1.200 keyboard cancel\n", "old", true},
        {"line feed of a submit field", LineType::MultiLineSubmit, "1.000 text \" ne\\nw\"\n", "old ne", false},
        {"return of a submit field", LineType::MultiLineSubmit, "1.000 text \" ne\"\n1.200 keyboard return\n", "old ne", false},
    };
    Ref<InputField> field;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (field)
            Relaunch(*field);
        field = MakeField("old", ContentType::Standard, c.line);
        Run(c.lines);
        EXPECT_FALSE(field->get_isFocused());
        EXPECT_EQ(Utf8(field->get_text().Get()), c.text);
        EXPECT_EQ(field->get_wasCanceled(), c.canceled);
        ASSERT_FALSE(Raised().empty());
        EXPECT_EQ(Raised().back(), std::string("end:") + c.text);
        EXPECT_EQ(field->get_touchScreenKeyboard(), nullptr);
        EXPECT_FALSE(m_KeyboardShownAtLastFrame) << "the shell's keyboard went away";
        EXPECT_FALSE(m_KeyboardActiveAtLastFrame);
    }
}

KEYBOARD_FIELD_SCENE(AReadOnlyFieldPutsItsOwnTextBackOnTheKeyboard)
{
    Ref<InputField> field = MakeField("fixed");
    field->set_readOnly(true);
    Run("1.000 text \"X\"\n", "1.500");
    EXPECT_TRUE(m_KeyboardShownAtLastFrame) << "still editing";
    EXPECT_EQ(KeyboardGetText(), "fixed");
    EXPECT_EQ(Utf8(field->get_text().Get()), "fixed");
    EXPECT_TRUE(field->get_isFocused());
    EXPECT_TRUE(Raised().empty());
}

KEYBOARD_FIELD_SCENE(WithHiddenInputASelectAllReachesTheShellKeyboardStartFirst)
{
    Ref<InputField> field = MakeField("hello");
    field->set_shouldHideMobileInput(true);
    uitest::ApiLogWatch log;
    OnceEditing(*field,
                [&]
                {
                    // The managed keyboard never says its selection can be
                    // written; the field's hand-over is what is shown here.
                    field->get_touchScreenKeyboard()->selectionWritable = true;
                    field->SelectAll();
                });
    Run("", "1.500");
    KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
    EXPECT_TRUE(keyboard.InputHidden());
    const ios::TextRange selection = keyboard.QuerySelection();
    EXPECT_EQ(selection.location, 0u);
    EXPECT_EQ(selection.length, 5u);
    EXPECT_EQ(field->m_CaretPosition, 5);
    EXPECT_EQ(field->m_CaretSelectPosition, 0);
    EXPECT_TRUE(field->get_isFocused());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

KEYBOARD_FIELD_SCENE(TurningInteractableOffWhileEditingTakesTheShellKeyboardAway)
{
    Ref<InputField> field = MakeField("abc");
    OnceEditing(*field, [&] { field->set_interactable(false); });
    Run("", "1.500");
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(field->get_touchScreenKeyboard(), nullptr);
    EXPECT_FALSE(m_KeyboardShownAtLastFrame);
    EXPECT_FALSE(m_KeyboardActiveAtLastFrame);
    EXPECT_EQ(KeyboardStatus(), kKeyboardStatusLostFocus);
    EXPECT_TRUE(Raised().empty()) << "a field turned off raises no end of edit";
}
} // namespace
