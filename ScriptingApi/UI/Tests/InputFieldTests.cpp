/*
 * Runs the input field against fakes for its surroundings and checks its text, selection, events,
 * layout and caret mesh. The fixture puts test doubles behind the engine's seams (platform,
 * clipboard, event queue) and builds each field on an image with a text child. Input goes in by
 * one of three paths: direct calls such as AppendChar and ProcessEvent, a scripted queue drained
 * by OnUpdateSelected, or pointer events. Editing starts only at the late update after a request,
 * so tests that need focus go through that step first. The doubles and the event recorder are
 * globals that outlive a test, so every SetUp resets the ones it relies on. A derived fixture
 * swaps in a fake on-screen keyboard and repeats the flow with the keyboard as the source of text.
 */
#include <deque>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUI.bindings.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/ImmediateGUI.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Tests/ControlsTestSupport.h"
#include "ScriptingApi/UI/Text.h"

namespace inputfieldtest
{
using namespace uicontroltest;
using managed::Ref;
using ui::InputField;
using ContentType = InputField::ContentType;
using LineType = InputField::LineType;
using Validation = InputField::CharacterValidation;

// What the platform double reports. The base SetUp puts it at 0, where fields edit in place; the
// keyboard fixture changes it to 8 afterwards.
int32_t g_Platform = 0;
// The engine's clipboard, as the platform holds it.
std::string g_Clipboard;
// Decides which modifier makes a shortcut: with 0 it is control, with 1 it is the command key. The
// key table test changes it from case to case.
int32_t g_Family = 0;
int32_t PlatformDouble()
{
    return g_Platform;
}
int32_t FamilyDouble()
{
    return g_Family;
}

std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
// The result is a std::string, so the characters are copied out before the temporary from ToUTF8
// dies. The copy goes through c_str() and ends at the first NUL; a test about NUL characters has
// to compare the UTF-16 text instead.
std::string Utf8(const managed::String* text)
{
    return managed::String::ToUTF8(text).c_str();
}

// What the field's two events raised, in order: "changed:<text>" and
// "end:<text>".
std::vector<std::string>& Raised()
{
    // One list shared by all fields of a test and by all tests of the run. A test clears it right
    // before the step it measures, so events from preparing the field do not count.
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

// Lower-case letters become upper case; 'x' is refused.
char16_t ShoutingValidator(managed::String*, int32_t, char16_t c)
{
    // Returning 0 is how a validator refuses a character; any other value is inserted in place of
    // the typed one.
    if (c == u'x')
        return 0;
    // 32 is the distance between the two ASCII cases: 'a' (97) becomes 'A' (65). Characters
    // outside a to z pass through unchanged.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Real time as the tests advance it.
double g_Realtime = 0.0;
// The clock the drag tests hand to the time manager. It moves only when a test adds to g_Realtime,
// so waits in real time end on an exactly known frame.
double VirtualRealtime()
{
    return g_Realtime;
}

// First-in, first-out source of events for OnUpdateSelected. What is left in it after an update
// tells a test how far the field read.
class ScriptedQueue final : public ui::GUIEventQueue
{
public:
    // An empty queue returns false and leaves outEvent as it was, which ends the field's reading
    // loop.
    bool PopEvent(ui::GUIEvent& outEvent) override
    {
        if (events.empty())
            return false;
        outEvent = events.front();
        events.pop_front();
        return true;
    }
    std::deque<ui::GUIEvent> events;
};

// Builds a key-down event with the raw and the effective type equal. Typed characters are given
// with key code 0 and only a character; editing keys and shortcuts are given with a code and
// mostly no character, so that only the key's meaning can act.
ui::GUIEvent Key(int32_t keyCode, int32_t modifiers = 0, char16_t character = 0)
{
    ui::GUIEvent e;
    e.rawType = e.type = ui::kGUIEventKeyDown;
    e.keyCode = keyCode;
    e.modifiers = modifiers;
    e.character = character;
    return e;
}

// Common ground of all tests here. It owns the scripted queue, the lazily made font and event
// system, and the overrides; gtest builds a fresh fixture for every test, so none of these members
// carry over.
class InputFieldTest : public ControlsTest
{
protected:
    Seam<ui::GUIEventQueue>::ScopedOverride m_GUIEventQueueSeam;

    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        TextRendering::Font::InitializeClass();
        m_TextRenderingServicesSeam.Install(nullptr);
        // The graphics caps are global to the process, so the old value is kept here and put back
        // in TearDown; otherwise the 4096 would leak into other tests.
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        // Edits in place unless a test says otherwise.
        g_Platform = 0;
        // Globals keep the value of the previous test, so the modifier family goes back to the
        // default here.
        g_Family = 0;
        m_InputFieldPlatformServicesSeam->platform = &PlatformDouble;
        m_InputFieldPlatformServicesSeam->operatingSystemFamily = &FamilyDouble;
        m_GUIEventQueueSeam.Install(&m_Queue);
        // Reads and writes end in g_Clipboard, so a test can plant clipboard text before a paste
        // and look at the result of a copy without touching the real clipboard.
        m_ClipboardSeam->get = [] { return core::string(g_Clipboard.c_str()); };
        m_ClipboardSeam->set = [](const core::string& text) { g_Clipboard = text.c_str(); };
        g_Clipboard.clear();
        Raised().clear();
    }
    // The caps are restored after the base has torn down, so the objects are still destroyed under
    // the same texture limit they were created with.
    void TearDown() override
    {
        ControlsTest::TearDown();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    TextRendering::Font& DejaVu()
    {
        // Made at the first call and then reused, so a table test that builds many fields in one
        // test shares a single font.
        if (m_Font == nullptr)
            m_Font = &uitest::MakeDejaVuFont(m_Assets, "DejaVu");
        return *m_Font;
    }

    // A field on an image with a text child on DejaVu Sans, its events
    // recorded.
    Ref<InputField> MakeField(LineType lineType = LineType::SingleLine)
    {
        // The field is 200 by 40 and its text below is 180 by 30. With a centred pivot the text
        // spans -90 to 90 across and -15 to 15 upwards, which is what the pointer positions in the
        // press and drag tests count on.
        Ref<InputField> field = MakeControl<InputField>("Field", 0.0f, 0.0f, 200.0f, 40.0f);
        ::CanvasRenderer& renderer = MakeRenderer("Text", ObjectOf(*field));
        GameObject& object = renderer.GetGameObject();
        Rect(object)->set_sizeDelta(ve::Vector2(180.0f, 30.0f));
        Ref<ui::Text> text = Shell<ui::Text>(&AddScript(object, ui::Text::StaticClass()));
        text->set_font(Shell<ve::Font>(&DejaVu()).Get());
        field->set_textComponent(text.Get());
        field->set_lineType(lineType);
        field->get_onValueChanged()->AddListener(ve::Events::EventCallback<managed::String*>::Create(&OnChanged).Get());
        field->get_onEndEdit()->AddListener(ve::Events::EventCallback<managed::String*>::Create(&OnEnd).Get());
        return field;
    }
    // Puts the field into a state directly: no validation, no character limit, no event.
    // m_CaretPosition is the anchor and m_CaretSelectPosition the moving end (focus), so "abcdef"
    // with 6 and 2 is "cdef" selected backwards.
    static void SetField(InputField& field, const std::string& text, int32_t anchor, int32_t focus)
    {
        field.m_Text = managed::String::Create(text);
        field.m_CaretPosition = anchor;
        field.m_CaretSelectPosition = focus;
    }
    // Feeds one character at a time, so each is validated against the text as the previous one
    // left it. Meant for ASCII; a char above 127 may be negative and would widen to a different
    // UTF-16 value.
    static void Type(InputField& field, const std::string& text)
    {
        for (char c : text)
            field.AppendChar(static_cast<char16_t>(c));
    }
    // Editing begun through the next late update after a request.
    void BeginEdit(InputField& field)
    {
        // Kept if the test already made one, because there should be one event system for the
        // whole test, shared with the data built in Selected().
        if (!m_System)
            m_System = MakeSystem();
        field.RequestActivation();
        field.LateUpdate();
        // A fatal assertion returns from this helper only; the calling test goes on and fails
        // again at its own checks.
        ASSERT_TRUE(field.get_isFocused());
    }
    // Sends one update-selected event, in which a focused field drains the queue. It needs
    // m_System, so a test that has not called BeginEdit() must make the system itself.
    void Selected(InputField& field)
    {
        Ref<ev::BaseEventData> data = managed::New<ev::BaseEventData>(m_System.Get());
        field.OnUpdateSelected(data.Get());
    }

    ScriptedQueue m_Queue;
    // Not owned here: the font is registered in m_Assets when it is made, and this only remembers
    // it.
    TextRendering::Font* m_Font = nullptr;
    Ref<ev::EventSystem> m_System;
    int m_SavedMaxTextureSize = 0;
    Seam<VeltoEngine::UI::InputFieldPlatformServices>::ScopedOverride m_InputFieldPlatformServicesSeam;
    Seam<GUIClipboardServices>::ScopedOverride m_ClipboardSeam;
};

TEST_F(InputFieldTest, ANewFieldHasItsDefaults)
{
    Ref<InputField> field = MakeField();
    EXPECT_EQ(field->get_contentType(), ContentType::Standard);
    EXPECT_EQ(field->get_inputType(), InputField::InputType::Standard);
    EXPECT_EQ(field->get_asteriskChar(), u'*');
    EXPECT_EQ(field->get_characterLimit(), 0);
    EXPECT_EQ(field->m_CaretBlinkRate, 0.85f);
    EXPECT_EQ(field->m_CaretWidth, 1);
    EXPECT_EQ(field->m_SelectionColor.b, 1.0f);
    EXPECT_EQ(field->m_SelectionColor.a, 192.0f / 255.0f);
    EXPECT_EQ(field->m_CaretColor.r, 50.0f / 255.0f);
    EXPECT_EQ(Utf8(field->get_text().Get()), "");
    EXPECT_FALSE(field->get_isFocused());
    // The older name is an alias: both getters return the same event object, so a listener added
    // through one is called through the other.
    EXPECT_EQ(field->get_onValueChange(), field->get_onValueChanged());
}

// Covers the whole path of SetText: same-text check, stripping, validation and limit, then the
// event.
TEST_F(InputFieldTest, SetTextStripsValidatesLimitsAndRaisesUnlessTheTextIsTheSame)
{
    struct Case
    {
        const char* name;
        LineType lineType;
        Validation validation;
        int32_t limit;
        std::u16string before;
        std::u16string value;
        std::u16string expected;
        bool raises;
    };
    // The same-text check is made on the incoming value, before validation. "1x2" over "12"
    // therefore raises although it is reduced to "12" again, while "abc" over "abc" raises
    // nothing. The limit counts characters before validation drops any: with 3, "1x234" is looked
    // at as "1x2" and gives "12", not "123". The strings with a NUL carry an explicit length of 7,
    // since a literal would otherwise end at the NUL.
    const Case cases[] = {
        {"same text", LineType::SingleLine, Validation::None, 0, u"abc", u"abc", u"abc", false},
        {"reduced to the same", LineType::SingleLine, Validation::Integer, 0, u"12", u"1x2", u"12", true},
        {"single line strips breaks and NUL", LineType::SingleLine, Validation::None, 0, u"", std::u16string(u"a\nb\rc\0d", 7), u"abcd", true},
        {"multi-line strips only NUL", LineType::MultiLineNewline, Validation::None, 0, u"", std::u16string(u"a\nb\rc\0d", 7), u"a\nb\rcd",
         true},
        {"limit cuts", LineType::SingleLine, Validation::None, 3, u"", u"abcdef", u"abc", true},
        {"limit bounds what validation examines", LineType::SingleLine, Validation::Integer, 3, u"", u"1x234", u"12", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<InputField> field = MakeField(c.lineType);
        // The validation, limit and old text are written to the members, so no setter changes the
        // content type or raises an event on the way.
        field->m_CharacterValidation = c.validation;
        field->m_CharacterLimit = c.limit;
        field->m_Text = managed::String::CreateFromUTF16(c.before.data(), static_cast<int32_t>(c.before.size()));
        Raised().clear();
        field->SetText(managed::String::CreateFromUTF16(c.value.data(), static_cast<int32_t>(c.value.size())).Get());
        const managed::String* text = field->get_text().Get();
        // Compared with its length as UTF-16, so that a NUL left in the text would show up as a
        // difference.
        EXPECT_EQ(std::u16string(text->GetChars(), static_cast<size_t>(text->GetLength())), c.expected);
        EXPECT_EQ(Raised().size(), c.raises ? 1u : 0u);
    }
}

TEST_F(InputFieldTest, SetTextClampsTheSelectionIntoTheNewText)
{
    Ref<InputField> field = MakeField();
    SetField(*field, "abcdef", 6, 2);
    field->SetText(managed::String::Create("abc").Get());
    // The anchor 6 is past the new end and goes to 3, and it takes the focus along: 2 would still
    // fit into "abc", but the selection collapses at the end.
    EXPECT_EQ(field->m_CaretPosition, 3);
    EXPECT_EQ(field->m_CaretSelectPosition, 3);
    SetField(*field, "abcdef", 1, 5);
    field->SetText(managed::String::Create("abc").Get());
    // Here the anchor 1 still fits and stays, and only the focus is pulled back from 5 to 3.
    EXPECT_EQ(field->m_CaretPosition, 1);
    EXPECT_EQ(field->m_CaretSelectPosition, 3);
    // Null is taken as the empty text, and the caret goes back to 0 with it.
    field->SetText(nullptr);
    EXPECT_EQ(Utf8(field->get_text().Get()), "");
    EXPECT_EQ(field->m_CaretPosition, 0);
}

// Types into a prepared text and selection, and checks which characters each validation lets
// through, refuses or changes.
TEST_F(InputFieldTest, CharacterValidationAcceptsRefusesAndReplaces)
{
    struct Case
    {
        const char* name;
        Validation validation;
        const char* before;
        int32_t anchor, focus;
        const char* typed;
        const char* expected;
    };
    // Each character is judged by its position and the text so far. For Integer, "-4a2-" takes '-'
    // at the start, '4', drops 'a', takes '2' and drops the second '-' as it is no longer at the
    // start: "-42". A sign before an existing sign is refused, but with anchor 3 and focus 0 the
    // old "-12" is replaced, so the sign is accepted. For Name, the space in "jane doe" makes the
    // next letter a capital, and a second space in a row is dropped.
    const Case cases[] = {
        {"integer: sign before a sign refused", Validation::Integer, "-12", 0, 0, "-", "-12"},
        {"integer: sign over the whole text", Validation::Integer, "-12", 3, 0, "-", "-"},
        {"integer: digit before the sign refused", Validation::Integer, "-12", 0, 0, "5", "-12"},
        {"integer: digits and a leading sign", Validation::Integer, "", 0, 0, "-4a2-", "-42"},
        {"integer: no point", Validation::Integer, "", 0, 0, "1.5", "15"},
        {"decimal: one point", Validation::Decimal, "", 0, 0, "1.5.2", "1.52"},
        {"alphanumeric: ASCII letters and digits", Validation::Alphanumeric, "", 0, 0, "aZ9-_ \xe9", "aZ9"},
        {"name: capitalises each word", Validation::Name, "", 0, 0, "jane doe", "Jane Doe"},
        {"name: lower-cases a capital inside a word", Validation::Name, "", 0, 0, "jOHN", "John"},
        {"name: one apostrophe", Validation::Name, "", 0, 0, "o'ne'il", "O'neil"},
        {"name: no second space", Validation::Name, "", 0, 0, "a  b", "A B"},
        {"name: no digits", Validation::Name, "", 0, 0, "a1", "A"},
        {"email: one at", Validation::EmailAddress, "", 0, 0, "a@b@c", "a@bc"},
        {"email: never two dots", Validation::EmailAddress, "", 0, 0, "a..b", "a.b"},
        {"email: special characters", Validation::EmailAddress, "", 0, 0, "a+b~c(", "a+b~c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<InputField> field = MakeField();
        field->m_CharacterValidation = c.validation;
        SetField(*field, c.before, c.anchor, c.focus);
        // Goes through unsigned char so that \xe9 arrives as U+00E9. Where char is signed, a
        // direct cast would give 0xFFE9, and the row would test another character.
        for (const char* p = c.typed; *p != 0; ++p)
            field->AppendChar(static_cast<char16_t>(static_cast<unsigned char>(*p)));
        EXPECT_EQ(Utf8(field->get_text().Get()), c.expected);
    }
}

// A custom validator replaces the built-in validation for typing as well as for SetText.
TEST_F(InputFieldTest, AValidationCallbackRefusesWithZeroAndReplacesOtherwise)
{
    Ref<InputField> field = MakeField();
    field->set_onValidateInput(InputField::ValidateInputCallback::Create(&ShoutingValidator).Get());
    field->m_CharacterValidation = Validation::Integer; // the callback wins
    // 'a' becomes 'A', 'x' is refused and 'b' becomes 'B'. Integer validation would have refused
    // all three.
    Type(*field, "axb");
    EXPECT_EQ(Utf8(field->get_text().Get()), "AB");
    // SetText passes each character through the same callback: "max" loses its 'x' and arrives as
    // "MA".
    field->SetText(managed::String::Create("max").Get());
    EXPECT_EQ(Utf8(field->get_text().Get()), "MA");
}

// Each content type is a preset over four settings. Every case starts from values that are wrong
// for most presets, so a setting that the preset fails to write shows up.
TEST_F(InputFieldTest, PresetsSetTheLineInputKeyboardAndValidation)
{
    using KT = ve::TouchScreenKeyboardType;
    using IT = InputField::InputType;
    struct Case
    {
        ContentType type;
        LineType line;
        IT input;
        KT keyboard;
        Validation validation;
    };
    // Starting from a multi-line custom field: "unchanged" keeps it.
    const Case cases[] = {
        {ContentType::Standard, LineType::MultiLineNewline, IT::Standard, KT::Default, Validation::None},
        {ContentType::Autocorrected, LineType::MultiLineNewline, IT::AutoCorrect, KT::Default, Validation::None},
        {ContentType::IntegerNumber, LineType::SingleLine, IT::Standard, KT::NumberPad, Validation::Integer},
        {ContentType::DecimalNumber, LineType::SingleLine, IT::Standard, KT::NumbersAndPunctuation, Validation::Decimal},
        {ContentType::Alphanumeric, LineType::SingleLine, IT::Standard, KT::ASCIICapable, Validation::Alphanumeric},
        {ContentType::Name, LineType::SingleLine, IT::Standard, KT::NamePhonePad, Validation::Name},
        {ContentType::EmailAddress, LineType::SingleLine, IT::Standard, KT::EmailAddress, Validation::EmailAddress},
        {ContentType::Password, LineType::SingleLine, IT::Password, KT::Default, Validation::None},
        {ContentType::Pin, LineType::SingleLine, IT::Password, KT::NumberPad, Validation::Integer},
        {ContentType::Custom, LineType::MultiLineNewline, IT::Password, KT::URL, Validation::Alphanumeric},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        Ref<InputField> field = MakeField();
        // The four settings are then written to the members directly, which leaves the field on
        // known values without a setter reacting to them.
        field->set_contentType(ContentType::Custom);
        field->m_LineType = LineType::MultiLineNewline;
        field->m_InputType = IT::Password;
        field->m_KeyboardType = KT::URL;
        field->m_CharacterValidation = Validation::Alphanumeric;
        // The starting type is made to differ from the requested one, so the setter never gets the
        // value it already has. For Custom the field starts as Standard, and all four settings
        // must come through untouched.
        field->m_ContentType = c.type == ContentType::Custom ? ContentType::Standard : ContentType::Custom;
        field->set_contentType(c.type);
        EXPECT_EQ(field->get_contentType(), c.type);
        EXPECT_EQ(field->get_lineType(), c.line);
        EXPECT_EQ(field->get_inputType(), c.input);
        EXPECT_EQ(field->get_keyboardType(), c.keyboard);
        EXPECT_EQ(field->get_characterValidation(), c.validation);
        // The text graphic has to agree with the line type: a single line runs on past its box,
        // several lines wrap. Standard, Autocorrected and Custom keep the multi-line type set
        // above and so expect wrapping.
        EXPECT_EQ(field->get_textComponent()->get_horizontalOverflow(),
                  c.line == LineType::SingleLine ? ve::HorizontalOverflowMode::Overflow : ve::HorizontalOverflowMode::Wrap);
    }
}

// Changing a setting that the preset fixes turns the content type into Custom; a change the preset
// allows, or one to the same value, does not.
TEST_F(InputFieldTest, SettingsSwitchToCustomAndTheLimitIsNeverNegative)
{
    Ref<InputField> integer = MakeField();
    integer->set_contentType(ContentType::IntegerNumber);
    // An integer preset implies a single line, so a multi-line type contradicts it and the field
    // becomes Custom.
    integer->set_lineType(LineType::MultiLineNewline);
    EXPECT_EQ(integer->get_contentType(), ContentType::Custom);
    EXPECT_EQ(integer->get_textComponent()->get_horizontalOverflow(), ve::HorizontalOverflowMode::Wrap);

    Ref<InputField> corrected = MakeField();
    corrected->set_contentType(ContentType::Autocorrected);
    // Autocorrected leaves the line type open, so it survives the change in both directions, while
    // the text's overflow mode still follows.
    corrected->set_lineType(LineType::MultiLineNewline);
    EXPECT_EQ(corrected->get_contentType(), ContentType::Autocorrected);
    corrected->set_lineType(LineType::SingleLine);
    EXPECT_EQ(corrected->get_textComponent()->get_horizontalOverflow(), ve::HorizontalOverflowMode::Overflow);

    Ref<InputField> keyed = MakeField();
    keyed->set_contentType(ContentType::Name);
    // NamePhonePad is already the keyboard of the Name preset, so this sets nothing new and must
    // not turn the field into Custom.
    keyed->set_keyboardType(ve::TouchScreenKeyboardType::NamePhonePad);
    EXPECT_EQ(keyed->get_contentType(), ContentType::Name) << "an unchanged value changes nothing";
    keyed->set_characterValidation(Validation::None);
    EXPECT_EQ(keyed->get_contentType(), ContentType::Custom);

    // A negative limit is stored as 0, and 0 means that there is no limit.
    keyed->set_characterLimit(-5);
    EXPECT_EQ(keyed->get_characterLimit(), 0);
    keyed->set_characterLimit(4);
    EXPECT_EQ(keyed->get_characterLimit(), 4);
}

// Three reasons for a typed character to be dropped: the text is full, it is half of a surrogate
// pair, or the font has no glyph for it.
TEST_F(InputFieldTest, TypingStopsAtTheCeilingAndDropsSurrogatesAndCharactersWithoutAGlyph)
{
    Ref<InputField> field = MakeField();
    const std::string nearlyFull(16381, 'a');
    // One short of the ceiling: 'b' goes in at index 16381 and makes the length 16382, after which
    // 'c' is dropped without changing the text.
    SetField(*field, nearlyFull, 16381, 16381);
    field->AppendChar(u'b');
    EXPECT_EQ(field->get_text()->GetLength(), 16382);
    EXPECT_EQ(field->get_text()->GetChars()[16381], u'b');
    field->AppendChar(u'c');
    EXPECT_EQ(field->get_text()->GetLength(), 16382);

    SetField(*field, "", 0, 0);
    // The two halves of one character outside the basic plane arrive as separate calls, and each
    // is refused, so no half pair can get into the text.
    field->AppendChar(0xD83D);
    field->AppendChar(0xDE00);
    EXPECT_EQ(field->get_text()->GetLength(), 0);

    // A font with the one glyph 'A': other characters are dropped, tabs
    // and line feeds (in a multi-line field) never are.
    TextRendering::Font& font = *CreateObjectFromCode<TextRendering::Font>();
    font.Reset();
    font.m_FontSize = 16;
    TextRendering::CharacterInfo info;
    // The font is filled by hand with a single glyph. The lookup has to be rebuilt after the glyph
    // is added, or the font would not find it.
    info.index = 'A';
    info.advance = 20;
    info.vert = Rectf(2, 24, 16, -24);
    font.GetImpl().m_CharacterRects.push_back(info);
    font.GetImpl().RebuildGlyphLookup();
    m_Assets.push_back(&font);
    field->get_textComponent()->set_font(Shell<ve::Font>(&font).Get());
    // A line feed is accepted only where the field may hold several lines, so the type is switched
    // before the characters are sent.
    field->set_lineType(LineType::MultiLineNewline);
    for (char16_t c : {u'A', u'B', u'\t', u'\n', u'\x7f', u'A'})
        field->ProcessEvent(Key(0, 0, c));
    // 'A' has a glyph, 'B' and the delete character do not, and the tab and line feed are exempt
    // from the check: six characters in, four kept.
    EXPECT_EQ(Utf8(field->get_text().Get()), "A\t\nA");
}

TEST_F(InputFieldTest, EditsRespectTheLimitReadOnlyAndTheEnds)
{
    Ref<InputField> field = MakeField();
    field->m_CharacterLimit = 3;
    // Selects "bc". Typing first deletes the selection, which leaves "ade"; that is already 3
    // long, the limit, so the 'x' has no room.
    SetField(*field, "abcde", 1, 3);
    field->AppendChar(u'x');
    EXPECT_EQ(Utf8(field->get_text().Get()), "ade") << "the selection goes, nothing is inserted";

    SetField(*field, "abc", 0, 0);
    Raised().clear();
    // Backspace (8) with the caret at 0 and forward delete (127) with the caret at the end have
    // nothing to remove. They must neither change the text nor raise the changed event.
    field->ProcessEvent(Key(8));
    SetField(*field, "abc", 3, 3);
    field->ProcessEvent(Key(127));
    EXPECT_EQ(Utf8(field->get_text().Get()), "abc");
    EXPECT_TRUE(Raised().empty());

    field->set_readOnly(true);
    // The whole text is selected, so any edit that got through would empty or replace it.
    SetField(*field, "abc", 3, 0);
    field->ProcessEvent(Key(8));
    field->ProcessEvent(Key(127));
    field->AppendChar(u'z');
    EXPECT_EQ(Utf8(field->get_text().Get()), "abc");
}

TEST_F(InputFieldTest, TheKeyTableMovesSelectsEditsAndUsesTheCopyBuffer)
{
    // Modifier bits as the events carry them; they are combined with a bitwise or, as in kCtrl |
    // kShift for 3.
    constexpr int32_t kShift = 1, kCtrl = 2, kCmd = 8;
    struct Case
    {
        const char* name;
        int32_t family;
        int32_t anchor, focus;
        ui::GUIEvent key;
        const char* clipboardBefore;
        const char* text;
        int32_t anchorAfter, focusAfter;
        const char* clipboardAfter;
    };
    // Positions are boundaries in "abc def", 0 before 'a' to 7 after 'f'. Moving by word stops
    // where a word starts, so both control+left from 7 and control+right from 0 end at 4. Select
    // all puts the anchor at 7 and the focus at 0. A paste leaves the caret behind the inserted
    // text: "XY" at 3 gives 5. A cut collapses the selection to its start, while a copy keeps it.
    const Case cases[] = {
        {"home", 0, 7, 7, Key(278), "", "abc def", 0, 0, ""},
        {"end with shift", 0, 0, 0, Key(279, kShift), "", "abc def", 0, 7, ""},
        {"left", 0, 5, 5, Key(276), "", "abc def", 4, 4, ""},
        {"left with shift", 0, 5, 5, Key(276, kShift), "", "abc def", 5, 4, ""},
        {"left by word", 0, 7, 7, Key(276, kCtrl), "", "abc def", 4, 4, ""},
        {"right by word", 0, 0, 0, Key(275, kCtrl), "", "abc def", 4, 4, ""},
        {"left collapses a selection", 0, 7, 0, Key(276), "", "abc def", 0, 0, ""},
        {"right collapses a selection", 0, 7, 0, Key(275), "", "abc def", 7, 7, ""},
        {"up on one line", 0, 5, 5, Key(273), "", "abc def", 0, 0, ""},
        {"down on one line", 0, 2, 2, Key(274), "", "abc def", 7, 7, ""},
        {"select all", 0, 2, 2, Key(97, kCtrl), "", "abc def", 7, 0, ""},
        {"copy", 0, 0, 3, Key(99, kCtrl), "", "abc def", 0, 3, "abc"},
        {"cut", 0, 0, 3, Key(120, kCtrl), "", " def", 0, 0, "abc"},
        {"paste", 0, 3, 3, Key(118, kCtrl), "XY", "abcXY def", 5, 5, "XY"},
        {"paste over a selection", 0, 0, 3, Key(118, kCtrl), "Z", "Z def", 1, 1, "Z"},
        {"command under family 1", 1, 2, 2, Key(97, kCmd), "", "abc def", 7, 0, ""},
        {"control is no command under family 1", 1, 2, 2, Key(97, kCtrl), "", "abc def", 2, 2, ""},
        {"command with shift is no command", 0, 2, 2, Key(97, kCtrl | kShift), "", "abc def", 2, 2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the key is processed, since the family decides whether control or command
        // counts as the shortcut key.
        g_Family = c.family;
        Ref<InputField> field = MakeField();
        SetField(*field, "abc def", c.anchor, c.focus);
        g_Clipboard = c.clipboardBefore;
        field->ProcessEvent(c.key);
        EXPECT_EQ(Utf8(field->get_text().Get()), c.text);
        EXPECT_EQ(field->m_CaretPosition, c.anchorAfter);
        EXPECT_EQ(field->m_CaretSelectPosition, c.focusAfter);
        // Read once through the field's own getter and once from the double, so a copy that stayed
        // on the managed side only would fail the second check.
        EXPECT_EQ(Utf8(InputField::get_clipboard().Get()), c.clipboardAfter);
        EXPECT_EQ(g_Clipboard, c.clipboardAfter) << "the engine's clipboard";
    }
}

TEST_F(InputFieldTest, CopyingFromAPasswordFieldGivesTheEmptyText)
{
    Ref<InputField> field = MakeField();
    field->set_contentType(ContentType::Password);
    SetField(*field, "secret", 6, 0);
    // Planted so that the copy has something to overwrite: the empty text really replaces the old
    // clipboard, the copy is not just skipped.
    g_Clipboard = "before";
    field->ProcessEvent(Key(99, 2));
    EXPECT_EQ(Utf8(InputField::get_clipboard().Get()), "");
    EXPECT_EQ(g_Clipboard, "");
}

// Only MultiLineNewline takes Return as a character; the other two line types end the edit.
TEST_F(InputFieldTest, ReturnEndsOrBreaksTheLineByLineType)
{
    struct Case
    {
        LineType lineType;
        bool ends;
        const char* text;
    };
    const Case cases[] = {
        {LineType::SingleLine, true, "ab"},
        {LineType::MultiLineSubmit, true, "ab"},
        {LineType::MultiLineNewline, false, "ab\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.lineType));
        Ref<InputField> field = MakeField(c.lineType);
        field->SetText(managed::String::Create("ab").Get());
        BeginEdit(*field);
        // Focusing selects the whole text. Without collapsing that selection, the next character
        // would replace "ab" instead of following it.
        field->MoveToTextEnd(false);
        Raised().clear();
        // Return comes with a line feed as its character. The 'c' behind it shows whether the
        // field keeps reading: it is inserted in a multi-line field and stays in the queue once
        // the edit has ended.
        m_Queue.events = {Key(13, 0, u'\n'), Key(0, 0, u'c')};
        Selected(*field);
        EXPECT_EQ(field->get_isFocused(), !c.ends);
        if (c.ends)
        {
            EXPECT_EQ(Raised(), std::vector<std::string>{"end:ab"});
            EXPECT_EQ(m_Queue.events.size(), 1u) << "no further events after the edit ends";
        }
        else
            EXPECT_EQ(Utf8(field->get_text().Get()), "ab\nc");
        // The ending cases leave their 'c' behind, which must not reach the next field.
        m_Queue.events.clear();
    }
}

TEST_F(InputFieldTest, EscapeRestoresTheTextFromBeforeTheEdit)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("old").Get());
    BeginEdit(*field);
    EXPECT_EQ(field->m_CaretPosition, 3) << "focusing selects everything";
    EXPECT_EQ(field->m_CaretSelectPosition, 0);
    Raised().clear();
    // All of "old" is selected after focusing, so 'n' replaces it. The field then reads "ne" and
    // "new", until Escape (27) puts the earlier text back.
    m_Queue.events = {Key(0, 0, u'n'), Key(0, 0, u'e'), Key(0, 0, u'w'), Key(27)};
    Selected(*field);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_EQ(Utf8(field->get_text().Get()), "old");
    // Cancelling is itself a change of text: "changed:old" is raised, and only then the end of the
    // edit with the restored text.
    EXPECT_EQ(Raised(), (std::vector<std::string>{"changed:n", "changed:ne", "changed:new", "changed:old", "end:old"}));
}

TEST_F(InputFieldTest, UpdateSelectedRunsTheSelectAllCommandAndDoesNothingUnfocused)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("abc").Get());
    // Made by hand because BeginEdit() would focus the field, and this part needs it unfocused.
    m_System = MakeSystem();
    m_Queue.events = {Key(0, 0, u'z')};
    Selected(*field);
    EXPECT_EQ(m_Queue.events.size(), 1u) << "an unfocused field pops nothing";
    m_Queue.events.clear();

    BeginEdit(*field);
    field->MoveToTextEnd(false);
    ui::GUIEvent command;
    command.rawType = command.type = ui::kGUIEventExecuteCommand;
    command.commandName = u"SelectAll";
    ui::GUIEvent other = command;
    other.commandName = u"Copy";
    // "Copy" stands in front to show that the field reads on past a command until it reaches
    // "SelectAll".
    m_Queue.events = {other, command};
    Selected(*field);
    EXPECT_EQ(field->m_CaretPosition, 3);
    EXPECT_EQ(field->m_CaretSelectPosition, 0);
}

// The one test that takes the real route: engine events go into the engine's queue and the field
// pops them through the managed queue, not through the scripted one.
TEST_F(InputFieldTest, KeysQueuedInTheEngineEditAFieldThroughTheManagedEventQueue)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("ab").Get());
    BeginEdit(*field);
    field->MoveToTextEnd(false);
    ui::InstallManagedGUIEventQueue();
    GUIEventManager& engine = GetGUIEventManager();
    // The engine's queue is shared by the whole process; events left by something else would be
    // typed into the field.
    engine.Clear();
    // (key code, modifiers, character): c, backspace, d, control+a, x.
    const int32_t keys[][3] = {{99, 0, u'c'}, {8, 0, 0}, {100, 0, u'd'}, {97, 2, 0}, {120, 0, u'x'}};
    std::vector<std::string> texts;
    for (const auto& key : keys)
    {
        InputEventData event(0);
        event.type = InputEventData::kKeyDown;
        event.keyCode = static_cast<uint16_t>(key[0]);
        event.modifiers = key[1];
        event.character = static_cast<char16_t>(key[2]);
        engine.QueueEvent(event);
        // One update per key, so the list holds the text after each. Control+a changes only the
        // selection, which is why "abd" appears twice, and then 'x' replaces everything.
        Selected(*field);
        texts.push_back(Utf8(field->get_text().Get()));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"abc", "ab", "abd", "abd", "x"}));
    EXPECT_EQ(engine.GetEventCount(), 0u);
    EXPECT_TRUE(field->get_isFocused());
}

TEST_F(InputFieldTest, ValueChangedAndEndEditAddTheirMarkers)
{
    Ref<InputField> field = MakeField();
    // Dropped here so that the count below covers only one SetText and one EndEditing; beginning
    // the edit in between adds no marker.
    uitest::ProfilerMarkers().clear();
    field->SetText(managed::String::Create("a").Get());
    BeginEdit(*field);
    field->EndEditing();
    ASSERT_EQ(uitest::ProfilerMarkers().size(), 2u);
    EXPECT_EQ(uitest::ProfilerMarkers()[0].name, "InputField.onValueChanged");
    EXPECT_EQ(uitest::ProfilerMarkers()[1].name, "InputField.onEndEdit");
}

// A plain field with the same text gives the reference: equal widths mean that the password field
// measures "abc" and not the "***" it shows.
TEST_F(InputFieldTest, APasswordShowsMaskingCharactersWhileTheSizesMeasureTheRealText)
{
    Ref<InputField> password = MakeField();
    password->set_contentType(ContentType::Password);
    password->SetText(managed::String::Create("abc").Get());
    EXPECT_EQ(Utf8(password->get_textComponent()->get_text().Get()), "***");
    Ref<InputField> plain = MakeField();
    plain->SetText(managed::String::Create("abc").Get());
    EXPECT_EQ(Utf8(plain->get_textComponent()->get_text().Get()), "abc");
    EXPECT_GT(password->get_preferredWidth(), 0.0f);
    EXPECT_EQ(password->get_preferredWidth(), plain->get_preferredWidth());
    EXPECT_NE(password->get_preferredWidth(), password->get_textComponent()->get_preferredWidth()) << "the graphic measures \"***\"";
    EXPECT_EQ(password->get_preferredHeight(), plain->get_preferredHeight());
    // A negative value tells the layout system that the element states no flexible width.
    EXPECT_EQ(password->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(password->get_layoutPriority(), 1);
}

TEST_F(InputFieldTest, ThePlaceholderShowsOnlyForAnEmptyText)
{
    Ref<InputField> field = MakeField();
    ::CanvasRenderer& renderer = MakeRenderer("Placeholder", ObjectOf(*field));
    Ref<ui::Text> placeholder = Shell<ui::Text>(&AddScript(renderer.GetGameObject(), ui::Text::StaticClass()));
    field->set_placeholder(placeholder.Get());
    field->SetText(managed::String::Create("a").Get());
    EXPECT_FALSE(placeholder->get_enabled());
    field->SetText(managed::String::Create("").Get());
    EXPECT_TRUE(placeholder->get_enabled());
}

TEST_F(InputFieldTest, ASingleLineFieldScrollsItsShownTextWithTheCaret)
{
    Ref<InputField> field = MakeField();
    // 42 letters, wider than the 180 units of the text, so only a part can be shown at a time.
    const std::string text = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP";
    field->SetText(managed::String::Create(text).Get());
    const std::string unfocused = Utf8(field->get_textComponent()->get_text().Get());
    // Compared with a prefix as long as what is shown, so the test does not depend on how many
    // letters the font's metrics let in.
    EXPECT_EQ(unfocused, text.substr(0, unfocused.size())) << "what fits, from the start";
    BeginEdit(*field);
    field->MoveToTextEnd(false);
    const int32_t length = static_cast<int32_t>(text.size());
    // m_DrawStart and m_DrawEnd bound the shown part; the end is exclusive, so 42 means that the
    // last letter is included.
    EXPECT_EQ(field->m_DrawEnd, length);
    ASSERT_GT(field->m_DrawStart, 0);
    EXPECT_EQ(Utf8(field->get_textComponent()->get_text().Get()), text.substr(static_cast<size_t>(field->m_DrawStart)));
    // The caret's character is the last that fits: one more on the left
    // would not.
    Ref<ve::TextGenerator> generator = field->get_cachedInputTextGenerator();
    float width = 0.0f;
    // Adds the widths of the shown letters. The sum has to fit the text's box, and with the letter
    // before m_DrawStart it has to exceed it; together these prove that the start is as far left
    // as it can be.
    for (int32_t i = field->m_DrawStart; i < length; ++i)
        width += generator->get_characters()->GetItem(i).charWidth;
    const float extents = generator->get_rectExtents().get_width();
    EXPECT_LE(width, extents);
    EXPECT_GT(width + generator->get_characters()->GetItem(field->m_DrawStart - 1).charWidth, extents);

    const int32_t scrolledStart = field->m_DrawStart;
    // Written directly, so nothing has redrawn yet; ForceLabelUpdate() then works out the shown
    // part from the new caret. If the start was 20, the caret at 18 pulls it to 18.
    field->m_CaretPosition = field->m_CaretSelectPosition = scrolledStart - 2;
    field->ForceLabelUpdate();
    EXPECT_EQ(field->m_DrawStart, scrolledStart - 2) << "moving left of the start shows the text from the caret";
    field->MoveToTextStart(false);
    EXPECT_EQ(field->m_DrawStart, 0);
    const std::string shown = Utf8(field->get_textComponent()->get_text().Get());
    EXPECT_EQ(shown, text.substr(0, shown.size()));
    EXPECT_LT(shown.size(), text.size());
}

TEST_F(InputFieldTest, SelectAllRunsBackwardsAndArrowsCollapseItToItsEnds)
{
    Ref<InputField> field = MakeField(LineType::MultiLineNewline);
    field->SetText(managed::String::Create("hello").Get());
    field->SelectAll();
    EXPECT_EQ(field->get_selectionAnchorPosition(), 5);
    EXPECT_EQ(field->get_selectionFocusPosition(), 0);
    // With a selection, an arrow key does not step by a character. Left goes to the lower end,
    // here the focus 0, and right to the upper end, here the anchor 5.
    field->ProcessEvent(Key(276));
    EXPECT_EQ(field->m_CaretPosition, 0);
    EXPECT_EQ(field->m_CaretSelectPosition, 0);
    field->SelectAll();
    field->ProcessEvent(Key(275));
    EXPECT_EQ(field->m_CaretPosition, 5);
    EXPECT_EQ(field->m_CaretSelectPosition, 5);
    // One laid-out line: up goes to the first character, down to the end.
    field->set_caretPosition(3);
    field->ForceLabelUpdate();
    field->ProcessEvent(Key(273));
    EXPECT_EQ(field->m_CaretSelectPosition, 0);
    field->set_caretPosition(2);
    // The modifier 1 is shift: only the focus moves to the end, and the anchor stays at 2.
    field->ProcessEvent(Key(274, 1));
    EXPECT_EQ(field->m_CaretPosition, 2);
    EXPECT_EQ(field->m_CaretSelectPosition, 5);
}

TEST_F(InputFieldTest, TheCaretShowsSteadilyAtRateZeroAndBlinksOnceTheRateRises)
{
    Ref<InputField> field = MakeField();
    field->set_caretBlinkRate(0.0f);
    field->SetText(managed::String::Create("ab").Get());
    BeginEdit(*field);
    // Six frames of 1/16 s. At rate 0 there is no hidden phase, so the caret is still shown after
    // 0.375 s.
    for (int i = 0; i < 6; ++i)
        Tick();
    EXPECT_TRUE(field->m_CaretVisible);

    // Two blinks a second, shown for the first quarter of each half second
    // counted from when editing began, six frames (0.375 s) ago.
    field->set_caretBlinkRate(2.0f);
    std::vector<bool> shown;
    for (int i = 0; i < 9; ++i)
    {
        Tick();
        shown.push_back(field->m_CaretVisible);
    }
    // Half a second per blink, with the first 0.25 s shown. The first of these frames is at 0.4375
    // s, still hidden; 0.5 to 0.6875 s are four shown frames, 0.75 to 0.9375 s four hidden ones.
    // Had the phase started anew with the rate, the first frame would be shown.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, true, true, false, false, false, false}));

    field->EndEditing();
    Tick();
    Tick();
    field->set_caretBlinkRate(3.0f);
    EXPECT_FALSE(field->get_isFocused()) << "an unfocused field starts no blinking";
}

TEST_F(InputFieldTest, TheBlinkMarksTheCaretDirtyOnlyWhenItFlipsAndNeverOverASelection)
{
    Ref<InputField> field = MakeField();
    field->set_caretBlinkRate(2.0f);
    field->SetText(managed::String::Create("abc").Get());
    BeginEdit(*field);
    field->MoveToTextEnd(false);
    // Whether the field asked for a graphic rebuild since the last look; the
    // queue is emptied after each look.
    auto marked = [&]
    {
        // Registering fails if the field is already queued, so a refusal means that it had been
        // marked. Taking it out afterwards makes the next look start from an empty queue.
        const bool queued = !ui::CanvasUpdateRegistry::TryRegisterForGraphicRebuild(field.Get());
        ui::CanvasUpdateRegistry::UnregisterFromRebuild(field.Get());
        return queued;
    };
    // Throws away the mark that beginning the edit and moving the caret have left.
    marked();
    // Frames of 1/16 s against a half-second period: four frames shown, four
    // hidden.
    std::vector<bool> shown;
    int marks = 0;
    for (int i = 0; i < 16; ++i)
    {
        Tick();
        shown.push_back(field->m_CaretVisible);
        marks += marked() ? 1 : 0;
    }
    int flips = 0;
    for (size_t i = 1; i < shown.size(); ++i)
        flips += shown[i] != shown[i - 1] ? 1 : 0;
    // The frames lie at 1/16 to 16/16 s. The first shown run has only three, since time 0 itself
    // is not sampled; the caret hides at 4/16, returns at 8/16, hides at 12/16 and returns at
    // 16/16, which makes four flips.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, false, false, true, true, true, true, false, false, false, false, true}));
    EXPECT_EQ(flips, 4);
    EXPECT_EQ(marks, 4) << "one mark per flip";

    field->SelectAll();
    // Selecting marks the field for a rebuild too; this look removes that mark before the counting
    // begins.
    marked();
    shown.clear();
    marks = 0;
    for (int i = 0; i < 16; ++i)
    {
        Tick();
        shown.push_back(field->m_CaretVisible);
        marks += marked() ? 1 : 0;
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, false, false, true, true, true, true, false, false, false, false, true}))
        << "the caret still blinks under the selection";
    // The 16 frames before lasted exactly two blinks, so the phase is the same and the caret flips
    // as before. With a selection drawn in place of the caret, a flip changes nothing on screen
    // and must not cost a rebuild.
    EXPECT_EQ(marks, 0);
}

TEST_F(InputFieldTest, TheCaretObjectAppearsAtTheFirstRebuildBesideTheText)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("ab").Get());
    BeginEdit(*field);
    field->MoveToTextEnd(false);
    EXPECT_EQ(field->m_CachedInputRenderer, nullptr) << "made lazily";
    field->Rebuild(ui::CanvasUpdate::PreRender);
    EXPECT_EQ(field->m_CachedInputRenderer, nullptr) << "only the late stage draws";
    // PreRender alone has left the renderer null above, so it is this stage that creates the caret
    // object.
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    ASSERT_NE(field->m_CachedInputRenderer, nullptr);
    Ref<ve::GameObject> caret = field->m_CachedInputRenderer->get_gameObject();
    EXPECT_EQ(Utf8(caret->get_name().Get()), "Field Caret");
    ::GameObject& native = *static_cast<::GameObject*>(caret->GetCachedPtr());
    EXPECT_EQ(native.GetHideFlags(), 52u);
    // Index 0 puts the caret object ahead of the text among the field's children.
    EXPECT_EQ(&ObjectOf(*field).GetTransform().GetChild(size_t{0}), &native.GetTransform()) << "first sibling of the text";
    Ref<ui::LayoutElement> element = caret->GetComponent<ui::LayoutElement>();
    ASSERT_NE(element, nullptr);
    // Keeps the caret object from taking up space or being moved when the field's children are
    // arranged by a layout group.
    EXPECT_TRUE(element->get_ignoreLayout());
    EXPECT_EQ(field->m_CursorVerts->GetLength(), 4);

    // Moves only the text. In the in-place mode a late update alone does not copy that position to
    // the caret's transform.
    field->get_textComponent()->get_rectTransform()->set_anchoredPosition(ve::Vector2(3.0f, 4.0f));
    field->LateUpdate();
    EXPECT_NE(field->caretRectTrans->get_anchoredPosition().x, 3.0f) << "only the keyboard platform follows the text each frame";

    // A second reference is held so the mesh can still be asked about after the field has let go
    // of it.
    Ref<ve::Mesh> mesh = field->m_Mesh;
    ASSERT_NE(mesh, nullptr);
    NativeOf(*field).SetEnabled(false);
    EXPECT_EQ(field->m_Mesh, nullptr);
    // The reference itself is not null. The conversion to bool asks whether the native object
    // behind it still exists.
    EXPECT_FALSE(ve::Object::op_Implicit(mesh.Get())) << "destroyed at once";
    NativeOf(*field).SetEnabled(true);
    // A new edit is needed after the field is enabled again, and the next late rebuild has to make
    // a new mesh rather than find the destroyed one.
    BeginEdit(*field);
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    ASSERT_NE(field->m_Mesh, nullptr);
    EXPECT_NE(field->m_Mesh, mesh);
}

TEST_F(InputFieldTest, ACaretIsOneQuadAndASelectionOverTwoLinesTwo)
{
    Ref<InputField> field = MakeField(LineType::MultiLineNewline);
    field->SetText(managed::String::Create("ab\ncd").Get());
    BeginEdit(*field);
    // The text graphic lays out what it shows at its own rebuild.
    ve::Canvas::ForceUpdateCanvases();
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    ASSERT_NE(field->m_Mesh, nullptr);
    // Four vertices to a quad: two selected lines give 8, a single caret gives 4.
    EXPECT_EQ(field->m_Mesh->get_vertexCount(), 8) << "everything selected: one quad per line";
    field->MoveToTextEnd(false);
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    EXPECT_EQ(field->m_Mesh->get_vertexCount(), 4);
    // Set directly instead of waiting for the blink, so the rebuild below sees the hidden phase at
    // once.
    field->m_CaretVisible = false;
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    EXPECT_EQ(field->m_Mesh->get_vertexCount(), 0) << "the hidden blink phase draws nothing";
}

TEST_F(InputFieldTest, ThePlaceholderHidesForACompositionString)
{
    InputManager::InitializeClass();
    // This test owns the input manager, through which the composition string reaches the field. It
    // has to be deleted, and its class cleaned up, at the end of the test.
    InputManager* input = CreateObjectFromCode<InputManager>();
    Ref<InputField> field = MakeField();
    ::CanvasRenderer& renderer = MakeRenderer("Placeholder", ObjectOf(*field));
    Ref<ui::Text> placeholder = Shell<ui::Text>(&AddScript(renderer.GetGameObject(), ui::Text::StaticClass()));
    field->set_placeholder(placeholder.Get());
    field->SetText(managed::String::Create("").Get());
    EXPECT_TRUE(placeholder->get_enabled());
    // Text still being composed is not part of the field's own text, which stays empty. The
    // placeholder therefore has to look at the composition as well, and the label is refreshed by
    // hand because setting the string does not touch the field.
    input->SetCompositionString("ka");
    field->ForceLabelUpdate();
    EXPECT_FALSE(placeholder->get_enabled());
    EXPECT_EQ(Utf8(field->get_textComponent()->get_text().Get()), "ka") << "the composition is shown in place";
    input->SetCompositionString("");
    field->ForceLabelUpdate();
    EXPECT_TRUE(placeholder->get_enabled());
    Object::DeleteInstance(input);
    InputManager::CleanupClass();
}

TEST_F(InputFieldTest, AMultiLineFieldShowsTheLinesUpToTheCaretsAndAsManyAboveAsFit)
{
    Ref<InputField> field = MakeField(LineType::MultiLineNewline);
    // Six one-letter lines with five line breaks, 11 characters, which are more lines than the 30
    // units of height can show.
    const std::string text = "a\nb\nc\nd\ne\nf";
    field->SetText(managed::String::Create(text).Get());
    BeginEdit(*field);
    field->MoveToTextEnd(false);
    const int32_t length = static_cast<int32_t>(text.size());
    EXPECT_EQ(field->m_DrawEnd, length);
    ASSERT_GT(field->m_DrawStart, 0);
    // The character before the shown part is a line break, so the part begins exactly at the start
    // of a line.
    EXPECT_EQ(text[static_cast<size_t>(field->m_DrawStart - 1)], '\n') << "whole lines";
    EXPECT_EQ(Utf8(field->get_textComponent()->get_text().Get()), text.substr(static_cast<size_t>(field->m_DrawStart)));
    // The shown lines fit the text's height; one more above would not.
    Ref<ve::TextGenerator> generator = field->get_cachedInputTextGenerator();
    const int32_t lines = generator->get_lineCount();
    ASSERT_EQ(lines, 6);
    const ve::UILineInfo last = generator->get_lines()->GetItem(lines - 1);
    // Y grows upwards, so the bottom lies below topY. The leading is added back because the gap
    // under the last line needs no room.
    const float bottom = last.topY - static_cast<float>(last.height) + last.leading;
    const int32_t first = field->m_DrawStart / 2;
    const float height = generator->get_rectExtents().get_height();
    EXPECT_LE(generator->get_lines()->GetItem(first).topY - bottom, height);
    EXPECT_GT(generator->get_lines()->GetItem(first - 1).topY - bottom, height);

    field->MoveToTextStart(false);
    EXPECT_EQ(field->m_DrawStart, 0);
    const std::string shown = Utf8(field->get_textComponent()->get_text().Get());
    EXPECT_EQ(shown, text.substr(0, shown.size()));
    EXPECT_LT(shown.size(), text.size());
}

TEST_F(InputFieldTest, APressMovesTheCaretToTheNearestBoundaryOnlyOnAFocusedField)
{
    Ref<InputField> field = MakeField();
    m_System = MakeSystem();
    field->SetText(managed::String::Create("abcd").Get());
    // Lays out the text first; without it the generator would have no character positions to aim
    // at.
    ve::Canvas::ForceUpdateCanvases();
    Ref<ui::Text> text = field->get_textComponent();
    Ref<ve::TextGenerator> generator = text->get_cachedTextGenerator();
    ASSERT_GE(generator->get_characterCount(), 4);
    const float pixelsPerUnit = text->get_pixelsPerUnit();
    // (x, y) in the text's local space at a fraction of the character's width.
    auto over = [&](int32_t index, float fraction) {
        const ve::UICharInfo info = generator->get_characters()->GetItem(index);
        // The generator works in pixels, while the text's local space is in units, hence the
        // division. A fraction of 0.25 aims at the left half of the character, 0.75 at the right
        // half.
        return At(*text, (info.cursorPos.x + fraction * info.charWidth) / pixelsPerUnit, 0.0f);
    };

    // The first press only selects the field and asks for editing, so its position does not
    // matter; focus and the selection of everything come with the late update.
    field->OnPointerDown(PressAt(m_System.Get(), over(2, 0.25f)).Get());
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), ManagedObjectOf(*field).Get());
    field->LateUpdate();
    ASSERT_TRUE(field->get_isFocused());
    EXPECT_EQ(field->m_CaretPosition, 4) << "focusing selected everything; the press moved nothing";
    EXPECT_EQ(field->m_CaretSelectPosition, 0);

    struct Case
    {
        int32_t character;
        float fraction;
        int32_t expected;
    };
    // The half of the character that is hit decides: on 'c' (index 2), 0.25 is nearer to boundary
    // 2 and 0.75 nearer to 3. On the last letter the right half gives 4, the end of the text.
    const Case cases[] = {{2, 0.25f, 2}, {2, 0.75f, 3}, {0, 0.1f, 0}, {0, 0.6f, 1}, {3, 0.75f, 4}};
    for (const Case& c : cases)
    {
        Ref<ev::PointerEventData> press = PressAt(m_System.Get(), over(c.character, c.fraction));
        field->OnPointerDown(press.Get());
        EXPECT_EQ(field->m_CaretPosition, c.expected) << c.character << " at " << c.fraction;
        EXPECT_EQ(field->m_CaretSelectPosition, c.expected) << c.character << " at " << c.fraction;
        EXPECT_TRUE(press->get_used());
    }
    // 80 is still inside the text's box, which ends at 90, but right of the four letters.
    field->OnPointerDown(PressAt(m_System.Get(), At(*text, 80.0f, 0.0f)).Get());
    EXPECT_EQ(field->m_CaretSelectPosition, 4) << "past the text: its end";

    // Aimed at boundary 1, so a caret still at 4 shows that the press was ignored. It is left
    // unused as well, so something else may handle it.
    Ref<ev::PointerEventData> right = PressAt(m_System.Get(), over(1, 0.25f));
    right->button = ev::PointerEventData::InputButton::Right;
    field->OnPointerDown(right.Get());
    EXPECT_EQ(field->m_CaretSelectPosition, 4) << "only the left button selects";
    EXPECT_FALSE(right->get_used());
}

TEST_F(InputFieldTest, DraggingPastTheRightEdgeExtendsACharacterPerTwentiethOfASecond)
{
    // The clock is set to zero before it is installed, since another test may have moved it.
    g_Realtime = 0.0;
    m_Time->SetRealtimeClock(&VirtualRealtime);
    Ref<InputField> field = MakeField();
    m_System = MakeSystem();
    field->SetText(managed::String::Create("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP").Get());
    BeginEdit(*field);
    field->MoveToTextStart(false);
    ve::Canvas::ForceUpdateCanvases();
    Ref<ui::Text> text = field->get_textComponent();
    Ref<ve::TextGenerator> generator = text->get_cachedTextGenerator();
    const float pixelsPerUnit = text->get_pixelsPerUnit();
    auto over = [&](int32_t index, float fraction) {
        const ve::UICharInfo info = generator->get_characters()->GetItem(index);
        return At(*text, (info.cursorPos.x + fraction * info.charWidth) / pixelsPerUnit, 0.0f);
    };
    Ref<ev::PointerEventData> pointer = PressAt(m_System.Get(), over(1, 0.25f));
    field->OnPointerDown(pointer.Get());
    ASSERT_EQ(field->m_CaretPosition, 1);
    // Taken before the drag scrolls the text, because all later positions are counted from this
    // end.
    const int32_t shown = generator->get_characterCountVisible();
    field->OnBeginDrag(pointer.Get());
    EXPECT_TRUE(field->m_UpdateDrag);

    // The right half of character 3 gives boundary 4. The position is inside the box, so no
    // repeating scroll is started.
    pointer->position = over(3, 0.75f);
    field->OnDrag(pointer.Get());
    EXPECT_EQ(field->m_CaretPosition, 1);
    EXPECT_EQ(field->m_CaretSelectPosition, 4) << "inside the text the drag extends to the boundary";
    EXPECT_FALSE(field->m_DragPositionOutOfBounds);
    EXPECT_EQ(field->m_DragCoroutine, nullptr);

    // Past the edge: to the end of what is shown, one character more at
    // once, then one per 0.05 s of real time, frames of 0.03 s.
    pointer->position = At(*text, 120.0f, 0.0f);
    field->OnDrag(pointer.Get());
    EXPECT_TRUE(field->m_DragPositionOutOfBounds);
    ASSERT_NE(field->m_DragCoroutine, nullptr);
    // Two steps in one call: the drag moves the focus to the end of what is shown, and the
    // scrolling coroutine takes its first character without waiting.
    EXPECT_EQ(field->m_CaretSelectPosition, shown + 1);
    Ref<ve::WaitForRealtimeSeconds> wait = field->m_WaitForSecondsRealtime;
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->get_waitTime(), 0.05f);
    std::vector<int32_t> focus;
    for (int i = 0; i < 6; ++i)
    {
        g_Realtime += 0.03;
        Tick();
        focus.push_back(field->m_CaretSelectPosition - shown);
    }
    // Time runs 0.03, 0.06, 0.09 and so on. The first wait ends at 0.05 and is noticed at 0.06,
    // the next wait runs from there to 0.11 and is noticed at 0.12, the third at 0.18. Each wait
    // counts from the frame that ended the last, so steps fall on every second frame.
    EXPECT_EQ(focus, (std::vector<int32_t>{1, 2, 2, 3, 3, 4}));
    EXPECT_EQ(field->m_CaretPosition, 1) << "the anchor stays";
    EXPECT_EQ(field->m_WaitForSecondsRealtime, wait) << "one wait, reused";
    EXPECT_GT(field->m_DrawStart, 0) << "the shown text scrolled with the focus";

    field->OnEndDrag(pointer.Get());
    EXPECT_FALSE(field->m_UpdateDrag);
    // 0.09 s more, enough for at least one more step if the coroutine were still running.
    for (int i = 0; i < 3; ++i)
    {
        g_Realtime += 0.03;
        Tick();
    }
    EXPECT_EQ(field->m_CaretSelectPosition, shown + 4) << "the drag's end stops the scrolling";
    EXPECT_EQ(field->m_DragCoroutine, nullptr);
}

TEST_F(InputFieldTest, DraggingBelowAMultiLineFieldExtendsALinePerTenthOfASecond)
{
    g_Realtime = 0.0;
    m_Time->SetRealtimeClock(&VirtualRealtime);
    Ref<InputField> field = MakeField(LineType::MultiLineNewline);
    m_System = MakeSystem();
    field->SetText(managed::String::Create("a\nb\nc\nd\ne\nf\ng\nh").Get());
    BeginEdit(*field);
    field->MoveToTextStart(false);
    ve::Canvas::ForceUpdateCanvases();
    Ref<ui::Text> text = field->get_textComponent();
    // One unit inside the top left corner of the 180 by 30 text, which gives the boundary before
    // the first letter.
    Ref<ev::PointerEventData> pointer = PressAt(m_System.Get(), At(*text, -89.0f, 14.0f));
    field->OnPointerDown(pointer.Get());
    ASSERT_EQ(field->m_CaretPosition, 0);
    const int32_t shownEnd = field->m_DrawEnd;
    field->OnBeginDrag(pointer.Get());
    // The bottom edge is at -15, so -40 is clearly below. In a multi-line field, leaving at the
    // bottom scrolls by lines, with a longer wait than scrolling by characters.
    pointer->position = At(*text, 0.0f, -40.0f);
    field->OnDrag(pointer.Get());
    ASSERT_NE(field->m_DragCoroutine, nullptr);
    EXPECT_EQ(field->m_WaitForSecondsRealtime->get_waitTime(), 0.1f);
    // Each line is a letter and its line break: a line down is two on.
    EXPECT_EQ(field->m_CaretSelectPosition, shownEnd + 2);
    std::vector<int32_t> focus;
    for (int i = 0; i < 8; ++i)
    {
        g_Realtime += 0.03;
        Tick();
        focus.push_back(field->m_CaretSelectPosition - shownEnd);
    }
    // The wait of 0.1 s ends on the fourth frame (0.12), and the next one, up to 0.22, on the
    // eighth (0.24). Each step adds a line of two characters.
    EXPECT_EQ(focus, (std::vector<int32_t>{2, 2, 2, 4, 4, 4, 4, 6}));
    EXPECT_EQ(field->m_CaretPosition, 0);
    EXPECT_GT(field->m_DrawStart, 0) << "the shown lines scrolled down";
    field->OnEndDrag(pointer.Get());
}

// The platform keyboard below the managed one: what it is asked, and the
// text and status the user leaves on it.
struct KeyboardDouble
{
    // The requests in the order they came, written as short text, so one comparison checks both
    // what was asked and that nothing else was.
    std::vector<std::string> calls;
    // Only its address is used, as a handle that is not null for the keyboard that was created.
    int record = 1;
    std::string text;
    // Set by the tests to end the edit: 0 while typing goes on, 1 for done, 2 for cancelled, 3 for
    // lost focus.
    int32_t status = 0;
    int32_t selectionStart = 0, selectionLength = 0;
};
KeyboardDouble g_Keyboard;

// Records text, keyboard type, flags and limit: "open '12' 0 a m 0" is type 0 with autocorrection
// and several lines, without a limit. The unnamed arguments are not recorded, so no test here
// depends on them.
void* KeyboardCreate(const char* text, int32_t type, bool autocorrection, bool multiline, bool secure, bool, const char*, int32_t limit)
{
    g_Keyboard.text = text;
    g_Keyboard.calls.push_back("open '" + std::string(text) + "' " + std::to_string(type) + (autocorrection ? " a" : "") + (multiline ? " m" : "") +
                               (secure ? " s" : "") + " " + std::to_string(limit));
    return &g_Keyboard.record;
}
// Nothing to free, as the handle points into the global double.
void KeyboardDestroy(void*) {}
core::string KeyboardGetText()
{
    return core::string(g_Keyboard.text.c_str());
}
// Stores the text as well as recording the call, so a later read by the field gets back what it
// pushed, as from a real keyboard.
void KeyboardSetText(const char* text)
{
    g_Keyboard.text = text;
    g_Keyboard.calls.push_back("text '" + g_Keyboard.text + "'");
}
bool KeyboardIsActive()
{
    return true;
}
void KeyboardSetActive(bool active)
{
    g_Keyboard.calls.push_back(active ? "show" : "hide");
}
int32_t KeyboardStatus()
{
    return g_Keyboard.status;
}
void KeyboardGetSelection(int32_t* start, int32_t* length)
{
    *start = g_Keyboard.selectionStart;
    *length = g_Keyboard.selectionLength;
}
void KeyboardSetSelection(int32_t start, int32_t length)
{
    g_Keyboard.calls.push_back("select " + std::to_string(start) + " " + std::to_string(length));
}

// This device: the on-screen keyboard edits every field.
class InputFieldKeyboardTest : public InputFieldTest
{
    Seam<TouchScreenKeyboardServices>::ScopedOverride m_TouchScreenKeyboardServicesSeam;

protected:
    void SetUp() override
    {
        InputFieldTest::SetUp();
        // Has to follow the base SetUp, which sets the platform to 0. With this value a click
        // opens the keyboard instead of editing in place.
        g_Platform = 8;
        // Replaced as a whole, so no text, status or recorded call of the previous test remains.
        g_Keyboard = KeyboardDouble();
        TouchScreenKeyboardServices services;
        services.create = &KeyboardCreate;
        services.destroy = &KeyboardDestroy;
        services.getText = &KeyboardGetText;
        services.setText = &KeyboardSetText;
        services.isActive = &KeyboardIsActive;
        services.setActive = &KeyboardSetActive;
        services.status = &KeyboardStatus;
        services.getSelection = &KeyboardGetSelection;
        services.setSelection = &KeyboardSetSelection;
        m_TouchScreenKeyboardServicesSeam.Install(&services);
    }
    void TearDown() override
    {
        m_TouchScreenKeyboardServicesSeam.Install(nullptr);
        InputFieldTest::TearDown();
    }
    // A click and the next late update.
    void Open(InputField& field)
    {
        if (!m_System)
            m_System = MakeSystem();
        // The click only requests the edit; the late update after it opens the keyboard.
        field.OnPointerClick(PressAt(m_System.Get(), At(field, 0.0f, 0.0f)).Get());
        field.LateUpdate();
        ASSERT_TRUE(field.get_isFocused());
        // Forgets the calls and events of the opening, so a test can compare the complete list of
        // what its own steps caused.
        g_Keyboard.calls.clear();
        Raised().clear();
    }
};

TEST_F(InputFieldKeyboardTest, AClickOpensAKeyboardWithTheFieldsSettingsAndTheCaretAtTheEnd)
{
    struct Case
    {
        ContentType type;
        LineType line;
        int32_t limit;
        const char* opened;
    };
    // The limit is handed to the keyboard as it is, with 0 for none. Only the password row asks
    // for secure input, and the line type alone decides about 'm'.
    const Case cases[] = {
        {ContentType::IntegerNumber, LineType::SingleLine, 5, "open '12' 4 5"},
        {ContentType::Autocorrected, LineType::MultiLineNewline, 0, "open '12' 0 a m 0"},
        {ContentType::Password, LineType::SingleLine, 0, "open '12' 0 s 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opened);
        Ref<InputField> field = MakeField();
        field->set_contentType(c.type);
        field->set_lineType(c.line);
        field->set_characterLimit(c.limit);
        field->SetText(managed::String::Create("12").Get());
        g_Keyboard.calls.clear();
        if (!m_System)
            m_System = MakeSystem();
        field->OnPointerClick(PressAt(m_System.Get(), At(*field, 0.0f, 0.0f)).Get());
        EXPECT_TRUE(g_Keyboard.calls.empty()) << "nothing opens before the late update";
        field->LateUpdate();
        ASSERT_FALSE(g_Keyboard.calls.empty());
        EXPECT_EQ(g_Keyboard.calls[0], c.opened);
        // Unlike in-place editing, which selects everything, the keyboard starts with the caret
        // collapsed behind "12".
        EXPECT_EQ(field->m_CaretPosition, 2);
        EXPECT_EQ(field->m_CaretSelectPosition, 2);
        EXPECT_EQ(m_System->get_currentSelectedGameObject(), ManagedObjectOf(*field));
        // Closes this case's keyboard before the next field opens its own.
        field->EndEditing();
    }
}

TEST_F(InputFieldKeyboardTest, TypedTextReachesTheFieldValidatedEachFrame)
{
    Ref<InputField> field = MakeField();
    field->set_contentType(ContentType::IntegerNumber);
    Open(*field);
    // Stands for the user typing. The 'a' is refused by the integer validation, so the field ends
    // up with "12" and has to correct the keyboard, or the two would differ from then on.
    g_Keyboard.text = "1a2";
    field->LateUpdate();
    EXPECT_EQ(Utf8(field->get_text().Get()), "12");
    EXPECT_EQ(g_Keyboard.text, "12") << "the keyboard gets the validated text back";
    EXPECT_EQ(field->m_CaretPosition, 2);
    // An update without new typing; the list of events below shows that it raised nothing.
    field->LateUpdate();
    g_Keyboard.text = "123";
    field->LateUpdate();
    EXPECT_EQ(Raised(), (std::vector<std::string>{"changed:12", "changed:123"}));
}

TEST_F(InputFieldKeyboardTest, DoneCancelAndALineFeedOfASubmitFieldEndTheEdit)
{
    struct Case
    {
        const char* name;
        LineType line;
        std::string typed;
        int32_t status;
        const char* text;
        bool canceled;
    };
    // The text and the status arrive in the same update. "done" and "lost focus" therefore still
    // take over "new", while "cancel" goes back to "old". In a submit field the line feed ends the
    // edit by itself with status 0: "ne" is kept and the 'w' behind it is dropped.
    const Case cases[] = {
        {"done", LineType::SingleLine, "new", 1, "new", false},
        {"cancel", LineType::SingleLine, "new", 2, "old", true},
        {"lost focus keeps the text", LineType::SingleLine, "new", 3, "new", false},
        {"line feed of a submit field", LineType::MultiLineSubmit, "ne\nw", 0, "ne", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<InputField> field = MakeField(c.line);
        field->SetText(managed::String::Create("old").Get());
        Open(*field);
        g_Keyboard.text = c.typed;
        g_Keyboard.status = c.status;
        field->LateUpdate();
        EXPECT_FALSE(field->get_isFocused());
        EXPECT_EQ(Utf8(field->get_text().Get()), c.text);
        EXPECT_EQ(field->get_wasCanceled(), c.canceled);
        ASSERT_FALSE(Raised().empty());
        // Only the last event is checked, since a change of text may raise its own event first.
        EXPECT_EQ(Raised().back(), std::string("end:") + c.text);
        EXPECT_EQ(field->get_touchScreenKeyboard(), nullptr);
        // Back to typing, otherwise the next case's edit would end as soon as it opened.
        g_Keyboard.status = 0;
    }
}

TEST_F(InputFieldKeyboardTest, AReadOnlyFieldPushesItsTextBackToTheKeyboard)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("fixed").Get());
    field->set_readOnly(true);
    Open(*field);
    // The keyboard does not know that the field is read-only and accepts the 'X'; the field must
    // undo it there and raise nothing.
    g_Keyboard.text = "fixedX";
    field->LateUpdate();
    EXPECT_EQ(g_Keyboard.text, "fixed");
    EXPECT_EQ(Utf8(field->get_text().Get()), "fixed");
    EXPECT_TRUE(Raised().empty());
}

TEST_F(InputFieldKeyboardTest, ABackwardSelectionReachesAHiddenInputKeyboardStartFirst)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("hello").Get());
    // With the keyboard's own input box hidden, the selection is made in the field and has to be
    // sent on.
    field->set_shouldHideMobileInput(true);
    Open(*field);
    // Set by hand, since the double has no means of saying that its selection can be written.
    field->get_touchScreenKeyboard()->selectionWritable = true;
    field->SelectAll();
    uitest::ApiLogWatch log;
    field->LateUpdate();
    // The anchor is 5 and the focus 0, but the keyboard wants a start and a length, so the lower
    // end goes first: 0 and 5. It is the only call, so the unchanged text is not sent again.
    EXPECT_EQ(g_Keyboard.calls, std::vector<std::string>{"select 0 5"});
    EXPECT_TRUE(field->get_isFocused());
}

TEST_F(InputFieldKeyboardTest, TurningInteractableOffWhileEditingClosesTheKeyboard)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("abc").Get());
    Open(*field);
    // Takes effect at once, without a late update: focus is gone, the keyboard is dropped, and the
    // platform gets a single "hide".
    field->set_interactable(false);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_EQ(field->get_touchScreenKeyboard(), nullptr);
    EXPECT_EQ(g_Keyboard.calls, std::vector<std::string>{"hide"});
}
TEST_F(InputFieldKeyboardTest, OnThisDeviceTheCaretIsDrawnOnlyForHiddenInput)
{
    Ref<InputField> field = MakeField();
    field->SetText(managed::String::Create("ab").Get());
    Open(*field);
    // The keyboard shows its own input box here, so the field must not even create a caret object;
    // hiding that box makes the field responsible for the caret.
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    EXPECT_EQ(field->m_CachedInputRenderer, nullptr);
    field->set_shouldHideMobileInput(true);
    field->Rebuild(ui::CanvasUpdate::LatePreRender);
    EXPECT_NE(field->m_CachedInputRenderer, nullptr);
}

TEST_F(InputFieldKeyboardTest, WithHiddenInputTheDrawnCaretSitsAtTheGeneratorsBoundaryAfterTyping)
{
    Ref<InputField> field = MakeField();
    field->set_shouldHideMobileInput(true);
    Open(*field);
    // The carets are the lengths of the typed texts. Wide, narrow and blank characters are mixed,
    // so a caret placed by an average width would miss.
    const struct
    {
        const char* typed;
        int32_t caret;
    } steps[] = {{"W", 1}, {"Wi", 2}, {"Wi W", 4}};
    // Each boundary lies right of the one before, the first right of the
    // text's left edge.
    float previous = field->get_textComponent()->get_rectTransform()->get_rect().get_xMin();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.typed);
        g_Keyboard.text = step.typed;
        // Takes the typed text over and puts the caret behind it; the layout and the mesh below
        // are built from that.
        field->LateUpdate();
        ASSERT_EQ(field->m_CaretPosition, step.caret);
        // The text lays out what it shows at its own rebuild, the caret at
        // the late stage after it.
        ve::Canvas::ForceUpdateCanvases();
        field->Rebuild(ui::CanvasUpdate::LatePreRender);
        Ref<ve::TextGenerator> generator = field->get_textComponent()->get_cachedTextGenerator();
        // The boundary after the last letter is read from the entry at the caret's index, so the
        // generator must hold one entry more than there are letters.
        ASSERT_GT(generator->get_characterCount(), step.caret);
        // Pixels turned into the text's units, the same space as the mesh's vertices, so the
        // values can be compared exactly.
        const float boundary =
            generator->get_characters()->GetItem(step.caret).cursorPos.x / field->get_textComponent()->get_pixelsPerUnit();
        ASSERT_NE(field->m_Mesh, nullptr);
        Ref<managed::Array<ve::Vector3>> corners = field->m_Mesh->get_vertices();
        ASSERT_EQ(corners->GetLength(), 4);
        // Corners 0 and 3 are the left side of the quad and sit on the boundary; corner 1 is on
        // the right side, away from it by the default caret width of 1.
        EXPECT_EQ(corners->Data()[0].x, boundary);
        EXPECT_EQ(corners->Data()[3].x, boundary);
        EXPECT_EQ(corners->Data()[1].x, boundary + 1.0f) << "one unit wide";
        EXPECT_GT(boundary, previous);
        previous = boundary;
    }
}
} // namespace inputfieldtest
