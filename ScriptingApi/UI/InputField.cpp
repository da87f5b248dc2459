/*
 * Runs a text entry control: focus, keys, validation, selection edits, the on-screen keyboard and
 * registration with the managed runtime. A click, select or submit raises a flag that LateUpdate
 * turns into BeginEditing; after that OnUpdateSelected feeds key events to HandleKeyDown, or
 * KeyboardExchange copies text from the on-screen keyboard. Typed characters pass through
 * AppendChar, Validate and InsertChar, whole strings through SetText. They share m_Text and two
 * indexes into it, m_CaretPosition (anchor) and m_CaretSelectPosition (focus), which need clamping
 * whenever the text shrinks. EndEditing closes the session and puts back m_OriginalText if it was
 * canceled.
 */
#include "ScriptingApi/UI/InputField.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Command (8) under the family that uses it (1), Control (2) elsewhere.
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kCommand = 8;

// What SetText always removes, and what a single-line field also loses.
constexpr char16_t kAlwaysStripped = u'\0';
constexpr char16_t kSingleLineStripped[] = {u'\n', u'\r'};
constexpr char16_t kDecimalPoint = u'.';
constexpr char16_t kApostrophe = u'\'';
constexpr std::u16string_view kEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";
constexpr std::u16string_view kSelectAllCommand = u"SelectAll";

Ref<managed::String> MakeString(std::u16string_view text)
{
    return managed::String::CreateFromUTF16(text.data(), static_cast<int32_t>(text.size()));
}

// Borrows the string's own characters, so the view must not outlive the string. Code that edits
// the text therefore copies it into a std::u16string before StoreText replaces m_Text. Null gives
// an empty view.
std::u16string_view ViewOf(const managed::String* text)
{
    if (text == nullptr)
        return {};
    return std::u16string_view(text->GetChars(), static_cast<size_t>(text->GetLength()));
}

// Goes through the engine's own conversion instead of a pointer test, because a reference can
// still be non-null after the object behind it was destroyed.
bool InputFieldIsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}
} // namespace

void InputFieldEndEditEvent::Describe(managed::ClassBuilder<InputFieldEndEditEvent>& d)
{
    d.Name(kUINamespace, "EndEditEvent", kUIAssembly).NestedIn<InputField>().Serializable();
}
MANAGED_CLASS_DEFINE(InputFieldEndEditEvent)

void InputFieldValueChangedEvent::Describe(managed::ClassBuilder<InputFieldValueChangedEvent>& d)
{
    d.Name(kUINamespace, "ValueChangedEvent", kUIAssembly).NestedIn<InputField>().Serializable();
}
MANAGED_CLASS_DEFINE(InputFieldValueChangedEvent)

int32_t InputField::Platform()
{
    return GetInputFieldPlatformServices().platform ? GetInputFieldPlatformServices().platform()
                                                    : static_cast<int32_t>(Application::get_platform());
}

bool InputField::HasOnScreenKeyboard()
{
    return TouchScreenKeyboard::HasOnScreenKeyboard(Platform());
}

// The text starts as an empty string, not null, because later code reads m_Text->GetLength()
// without a test.
InputField::InputField()
    : m_OnEndEdit(managed::New<EndEditEvent>()), m_OnValueChanged(managed::New<ValueChangedEvent>()), m_Text(managed::String::Create("")),
      m_OriginalText(managed::String::Create(""))
{
    ApplyTextOverflow();
}

Ref<Transform> InputField::get_transform()
{
    return managed::As<Transform>(Component::get_transform().Get());
}

// ---- Text helpers ----

std::u16string_view InputField::TextView() const
{
    return ViewOf(m_Text.Get());
}

void InputField::StoreText(std::u16string_view text)
{
    m_Text = MakeString(text);
}

// The upper bound is the length itself, since a caret sits between characters: for "abc" the valid
// positions are 0 to 3, and 7 becomes 3.
void InputField::ClampIndex(int32_t& index) const
{
    const int32_t length = static_cast<int32_t>(TextView().size());
    index = std::clamp(index, 0, length);
}

int32_t InputField::CompositionLength() const
{
    Ref<managed::String> composition = get_compositionString();
    return composition ? composition->GetLength() : 0;
}

// ---- Properties ----

void InputField::set_textComponent(Text* value)
{
    if (m_TextComponent.Get() == value)
        return;
    DetachTextCallbacks();
    m_TextComponent = Ref<Text>(value);
    ApplyTextOverflow();
    AttachTextCallbacks();
}

void InputField::set_placeholder(Graphic* value)
{
    SetPropertyUtility::SetClass(m_Placeholder, value);
}

void InputField::set_contentType(ContentType value)
{
    if (SetPropertyUtility::SetStruct(m_ContentType, value))
        ApplyContentType();
}

// A change of line type keeps the Standard and Autocorrected presets, because neither of them
// dictates a line type. With another preset the field turns Custom.
void InputField::set_lineType(LineType value)
{
    if (!SetPropertyUtility::SetStruct(m_LineType, value))
        return;
    SetToCustomIfContentTypeIsNot({ContentType::Standard, ContentType::Autocorrected});
    // Needed even though set_contentType also applies the overflow: when the preset is kept, that
    // path is not taken.
    ApplyTextOverflow();
}

void InputField::set_inputType(InputType value)
{
    if (SetPropertyUtility::SetStruct(m_InputType, value))
        SetToCustomIfContentTypeIsNot({});
}

void InputField::set_keyboardType(TouchScreenKeyboardType value)
{
    if (SetPropertyUtility::SetStruct(m_KeyboardType, value))
        SetToCustomIfContentTypeIsNot({});
}

void InputField::set_characterValidation(CharacterValidation value)
{
    if (SetPropertyUtility::SetStruct(m_CharacterValidation, value))
        SetToCustomIfContentTypeIsNot({});
}

// Marks the field as Custom after a setting was changed by hand, unless the current preset is in
// the allowed list. An empty list means that no preset survives the change.
void InputField::SetToCustomIfContentTypeIsNot(std::initializer_list<ContentType> allowed)
{
    if (m_ContentType == ContentType::Custom)
        return;
    for (ContentType type : allowed)
        if (m_ContentType == type)
            return;
    // This comes back through ApplyContentType, which has no table entry for Custom, so the
    // setting that was just changed by hand is left alone.
    set_contentType(ContentType::Custom);
}

// Negative values are stored as 0, and 0 means no limit because the checks test for a value above
// 0. Text that is already too long is not cut here; the limit takes effect when text is next set
// or typed.
void InputField::set_characterLimit(int32_t value)
{
    if (!SetPropertyUtility::SetStruct(m_CharacterLimit, std::max(0, value)))
        return;
    UpdateLabel();
    if (m_Keyboard)
        m_Keyboard->set_characterLimit(m_CharacterLimit);
}

void InputField::set_asteriskChar(char16_t value)
{
    if (SetPropertyUtility::SetStruct(m_AsteriskChar, value))
        UpdateLabel();
}

bool InputField::get_shouldHideMobileInput() const
{
    const int32_t platform = Platform();
    // The stored flag counts on these three platform values; elsewhere the answer is true whatever
    // was stored. KeyboardExchange reads m_HideMobileInput directly and so does not see this
    // override.
    return platform == 8 || platform == 11 || platform == 31 ? m_HideMobileInput : true;
}

// On platform 31 selecting the field does not start editing by itself; a click or a submit is
// still needed.
bool InputField::get_shouldActivateOnSelect() const
{
    return Platform() != 31;
}

// Walks from the current event system to its input module to the module's input, and gives null
// when the system or the module is missing. Callers must test the result.
Ref<UIEvents::BaseInput> InputField::get_inputSource() const
{
    Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current();
    if (!InputFieldIsLive(system.Get()))
        return {};
    Ref<UIEvents::BaseInputModule> module = system->get_currentInputModule();
    if (!InputFieldIsLive(module.Get()))
        return {};
    return module->get_input();
}

// Prefers the input module's source, so a replaced input also supplies the composition, and falls
// back to the global Input when there is no source.
Ref<managed::String> InputField::get_compositionString() const
{
    if (Ref<UIEvents::BaseInput> source = get_inputSource())
        return source->get_compositionString();
    return Input::get_compositionString();
}

// The engine's system copy buffer (the platform's clipboard where the shell
// installs one).
Ref<managed::String> InputField::get_clipboard()
{
    return GUIUtility::get_systemCopyBuffer();
}

void InputField::set_clipboard(managed::String* value)
{
    GUIUtility::set_systemCopyBuffer(value);
}

// ---- Text and validation ----

void InputField::SetText(managed::String* value)
{
    if (managed::String::Equals(m_Text.Get(), value))
        return;
    std::u16string text(ViewOf(value));
    std::erase(text, kAlwaysStripped);
    if (m_LineType == LineType::SingleLine)
        for (char16_t stripped : kSingleLineStripped)
            std::erase(text, stripped);

    const int32_t length = static_cast<int32_t>(text.size());
    if (m_OnValidateInput || m_CharacterValidation != CharacterValidation::None)
    {
        // m_Text restarts empty and grows with the accepted characters, because a validator must
        // see the text as it stands before the character it judges.
        m_Text = managed::String::Create("");
        // Moved before validating because ValidateChar looks at the selection: a caret left at 0
        // would let a minus sign through in mid-text. With Integer and "1-2" the caret is 3, so
        // the '-' at position 1 is refused and "12" remains.
        m_CaretPosition = m_CaretSelectPosition = length;
        // The limit counts characters read, not characters kept. With limit 3 and Integer, "a1234"
        // is read as "a12" and stored as "12".
        const int32_t count = m_CharacterLimit > 0 ? std::min(m_CharacterLimit, length) : length;
        std::u16string built;
        for (int32_t i = 0; i < count; ++i)
        {
            // The position passed is the length built so far, not i, since earlier characters may
            // have been refused.
            const char16_t c = Validate(m_Text.Get(), static_cast<int32_t>(built.size()), text[static_cast<size_t>(i)]);
            if (c != 0)
            {
                built.push_back(c);
                StoreText(built);
            }
        }
    }
    else
    {
        if (m_CharacterLimit > 0 && length > m_CharacterLimit)
            text.resize(static_cast<size_t>(m_CharacterLimit));
        StoreText(text);
    }

    // The keyboard gets the stored text and not the value passed in, so characters dropped above
    // vanish from it as well.
    if (m_Keyboard)
        m_Keyboard->set_text(m_Text.Get());
    const int32_t newLength = m_Text->GetLength();
    // Validation or the limit may have left the text shorter than the caret. If the anchor is out
    // of range both ends go to the text's end; if just the focus is, the anchor keeps its place.
    if (m_CaretPosition > newLength)
        m_CaretPosition = m_CaretSelectPosition = newLength;
    else if (m_CaretSelectPosition > newLength)
        m_CaretSelectPosition = newLength;
    SendValueChanged();
    UpdateLabel();
}

// Decides what a character becomes: itself, a replacement, or 0 to drop it. A custom validator
// takes the place of the built-in rules; ValidateChar is not run on its result.
char16_t InputField::Validate(managed::String* text, int32_t pos, char16_t ch)
{
    if (m_OnValidateInput)
        return m_OnValidateInput->Invoke(text, pos, ch);
    if (m_CharacterValidation != CharacterValidation::None)
        return ValidateChar(ViewOf(text), pos, ch);
    return ch;
}

// Writes the preset's fields directly and not through the setters, because those call
// SetToCustomIfContentTypeIsNot and would turn the preset into Custom at once.
void InputField::ApplyContentType()
{
    // What each content type sets, in the type's order: Standard and
    // Autocorrected keep the line type; Custom, and any other value, sets
    // nothing.
    struct ContentTypeSettings
    {
        // False leaves m_LineType as it is; it does not switch the field to multi-line.
        bool singleLine;
        InputType input;
        TouchScreenKeyboardType keyboard;
        CharacterValidation validation;
    };
    using Keyboard = TouchScreenKeyboardType;
    // Indexed by the enum's numeric value, so the rows must stay in the enum's order. A new preset
    // needs its row at its own index.
    static constexpr ContentTypeSettings kSettings[] = {
        {false, InputType::Standard, Keyboard::Default, CharacterValidation::None},                 // Standard
        {false, InputType::AutoCorrect, Keyboard::Default, CharacterValidation::None},              // Autocorrected
        {true, InputType::Standard, Keyboard::NumberPad, CharacterValidation::Integer},             // IntegerNumber
        {true, InputType::Standard, Keyboard::NumbersAndPunctuation, CharacterValidation::Decimal}, // DecimalNumber
        {true, InputType::Standard, Keyboard::ASCIICapable, CharacterValidation::Alphanumeric},     // Alphanumeric
        {true, InputType::Standard, Keyboard::NamePhonePad, CharacterValidation::Name},             // Name
        {true, InputType::Standard, Keyboard::EmailAddress, CharacterValidation::EmailAddress},     // EmailAddress
        {true, InputType::Password, Keyboard::Default, CharacterValidation::None},                  // Password
        {true, InputType::Password, Keyboard::NumberPad, CharacterValidation::Integer},             // Pin
    };
    const int32_t type = static_cast<int32_t>(m_ContentType);
    // The range test keeps values past the table, Custom among them, from reading beyond the last
    // row.
    if (type >= 0 && type < static_cast<int32_t>(std::size(kSettings)))
    {
        const ContentTypeSettings& settings = kSettings[type];
        if (settings.singleLine)
            m_LineType = LineType::SingleLine;
        m_InputType = settings.input;
        m_KeyboardType = settings.keyboard;
        m_CharacterValidation = settings.validation;
    }
    ApplyTextOverflow();
}

// A single-line field lets its text run past the edge instead of wrapping into a second line. This
// has to run again whenever the line type or the text component changes.
void InputField::ApplyTextOverflow()
{
    if (!InputFieldIsLive(m_TextComponent.Get()))
        return;
    m_TextComponent->set_horizontalOverflow(get_multiLine() ? HorizontalOverflowMode::Wrap : HorizontalOverflowMode::Overflow);
}

// Applies the built-in rule to one character that would land at pos in text, which does not
// contain it yet. The answer is the character, a recased one, or 0 for refused. A disabled
// component applies no rule and lets the character through.
char16_t InputField::ValidateChar(std::u16string_view text, int32_t pos, char16_t ch)
{
    if (m_CharacterValidation == CharacterValidation::None || !get_enabled())
        return ch;
    const int32_t length = static_cast<int32_t>(text.size());
    switch (m_CharacterValidation)
    {
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal:
    {
        // Nothing may go in front of an existing minus sign: with "-12" and the caret at 0, a '5'
        // is refused. The exception is a selection that starts at index 0, because the sign lies
        // inside it and is about to be replaced.
        const bool startsWithSign = !text.empty() && text[0] == u'-';
        const int32_t anchor = get_selectionAnchorPosition();
        const int32_t focus = get_selectionFocusPosition();
        bool allowed = !(pos == 0 && startsWithSign);
        if (startsWithSign && ((anchor == 0 && focus > 0) || (focus == 0 && anchor > 0)))
            allowed = true;
        if (!allowed)
            return 0;
        if (ch >= u'0' && ch <= u'9')
            return ch;
        // A minus sign fits at the very start, or when one end of the selection is at 0 so that
        // the typed character becomes the first one.
        if (ch == u'-')
            return pos == 0 || anchor == 0 || focus == 0 ? ch : 0;
        // One decimal point per text, and Integer refuses it outright: "1.5" takes no second
        // point.
        if (ch == u'.' && m_CharacterValidation == CharacterValidation::Decimal && text.find(kDecimalPoint) == std::u16string_view::npos)
            return ch;
        return 0;
    }
    case CharacterValidation::Alphanumeric:
        return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case CharacterValidation::Name:
    {
        // Both neighbours are looked up with a range test because pos may equal the length, as
        // when typing at the end; a missing neighbour reads as 0.
        const bool hasBefore = pos > 0 && pos - 1 < length;
        const char16_t before = hasBefore ? text[static_cast<size_t>(pos - 1)] : 0;
        const bool hasAt = pos >= 0 && pos < length;
        const char16_t at = hasAt ? text[static_cast<size_t>(pos)] : 0;
        if (std::iswalpha(static_cast<wint_t>(ch)))
        {
            // The first letter of a word is raised and capitals inside a word are lowered:
            // "mcDONALD" typed from the start becomes "Mcdonald". A letter after an apostrophe
            // keeps the case it was typed in, so "O'Neil" stays as it is.
            if (std::iswlower(static_cast<wint_t>(ch)) && (pos == 0 || before == u' '))
                return static_cast<char16_t>(std::towupper(static_cast<wint_t>(ch)));
            if (std::iswupper(static_cast<wint_t>(ch)) && pos > 0 && before != u' ' && before != kApostrophe)
                return static_cast<char16_t>(std::towlower(static_cast<wint_t>(ch)));
            return ch;
        }
        // A text holds at most one apostrophe; with "O'Neil" in the field a second one is refused
        // wherever it is typed.
        if (ch == kApostrophe && text.find(kApostrophe) != std::u16string_view::npos)
            return 0;
        // A space or an apostrophe may not touch another one on either side, so a second space
        // typed after "Ann " is refused.
        if (ch == u' ' || ch == kApostrophe)
        {
            if (pos > 0 && (before == u' ' || before == kApostrophe))
                return 0;
            if (pos < length && (at == u' ' || at == kApostrophe))
                return 0;
            return ch;
        }
        return 0;
    }
    case CharacterValidation::EmailAddress:
    {
        if (IsAsciiLetterOrDigit(ch))
            return ch;
        if (ch == u'@' && text.find(u'@') == std::u16string_view::npos)
            return ch;
        if (kEmailSpecialCharacters.find(ch) != std::u16string_view::npos)
            return ch;
        if (ch == u'.')
        {
            // Besides having nothing to compare, an empty text would give std::clamp an upper
            // bound of -1 below its lower bound of 0, which is undefined. A dot is therefore
            // accepted in an empty text.
            if (length > 0)
            {
                // Clamping makes a dot typed at the end compare with the last character: for "a."
                // and pos 2 both indexes become 1, which holds a dot, and the new one is refused.
                const int32_t here = std::clamp(pos, 0, length - 1);
                const int32_t next = std::clamp(pos + 1, 0, length - 1);
                if (text[static_cast<size_t>(here)] == u'.' || text[static_cast<size_t>(next)] == u'.')
                    return 0;
            }
            return ch;
        }
        return 0;
    }
    case CharacterValidation::None:
        break;
    }
    return ch;
}

// Feeds the input, a paste for example, through the same path as typing, so validation and the
// limit apply character by character. Control characters below the space are skipped, except tab,
// carriage return and newline.
void InputField::AppendText(managed::String* input)
{
    if (m_ReadOnly || !EditsInPlace())
        return;
    // Copied first: each character may replace the field's text.
    const std::u16string characters(ViewOf(input));
    for (char16_t c : characters)
        if (c >= u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            AppendChar(c);
}

// Surrogate halves are refused because characters are validated and inserted one UTF-16 unit at a
// time, so a pair could be split. The label is not refreshed here; OnUpdateSelected does that once
// after its loop.
void InputField::AppendChar(char16_t input)
{
    if ((input >= 0xD800 && input <= 0xDFFF) || m_ReadOnly || m_Text->GetLength() >= kMaxTypedLength || !EditsInPlace())
        return;
    // The lower end of the selection is where the character will land once the selected text is
    // gone. Validation still sees the text with the selection in it.
    const int32_t pos = std::min(get_selectionFocusPosition(), get_selectionAnchorPosition());
    const char16_t c = Validate(m_Text.Get(), pos, input);
    if (c == 0)
        return;
    InsertChar(c);
}

// Expects an already validated character. It replaces the selection, inserts at the anchor and
// sends one change event for both steps.
void InputField::InsertChar(char16_t c)
{
    if (m_ReadOnly)
        return;
    // Done before the limit test so that a full field can still have a selection overtyped: with
    // limit 3, "abc" and 'b' selected, the text shrinks to "ac" and the new character fits.
    DeleteSelection();
    if (m_CharacterLimit > 0 && m_Text->GetLength() >= m_CharacterLimit)
        return;
    std::u16string text(TextView());
    const int32_t at = std::clamp(m_CaretPosition, 0, static_cast<int32_t>(text.size()));
    const int32_t composedAnchor = get_selectionAnchorPosition();
    text.insert(text.begin() + at, c);
    StoreText(text);
    // Both ends move behind the new character, which leaves no selection: 'x' typed into "ac" at 1
    // gives "axc" with the caret at 2. The position comes from the getter, not from the clamped
    // index, hence the clamps that follow.
    m_CaretPosition = m_CaretSelectPosition = composedAnchor + 1;
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
    SendValueChanged();
}

// Removes the selected range and collapses the selection onto its lower end. It sends no event and
// leaves the label alone, so callers have to do both; that lets InsertChar and cutting report a
// single change.
void InputField::DeleteSelection()
{
    if (m_ReadOnly)
        return;
    const int32_t anchor = get_selectionAnchorPosition();
    const int32_t focus = get_selectionFocusPosition();
    if (anchor == focus)
        return;
    std::u16string text(TextView());
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t from = std::clamp(std::min(anchor, focus), 0, length);
    const int32_t to = std::clamp(std::max(anchor, focus), 0, length);
    text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    StoreText(text);
    // The end that lay further right moves to the other one. For "abcdef" with anchor 1 and focus
    // 4 the text becomes "aef" and the focus drops to 1; with the ends swapped the anchor drops to
    // 1.
    if (anchor < focus)
        m_CaretSelectPosition = anchor;
    else
        m_CaretPosition = focus;
    // Clamped into the shortened text.
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
}

// Deletes the selection, or else the character before the caret: in "abc" with the caret at 2, 'b'
// goes and the caret moves to 1. At the start of the text it returns before any event is sent.
void InputField::DeleteBackward()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
        DeleteSelection();
    else
    {
        const int32_t anchor = get_selectionAnchorPosition();
        if (anchor <= 0)
            return;
        std::u16string text(TextView());
        // The anchor comes from a getter and may lie past the stored text, so the index is tested
        // before erasing.
        if (anchor - 1 >= static_cast<int32_t>(text.size()))
            return;
        text.erase(static_cast<size_t>(anchor - 1), 1);
        StoreText(text);
        m_CaretPosition = m_CaretSelectPosition = anchor - 1;
        ClampIndex(m_CaretPosition);
        ClampIndex(m_CaretSelectPosition);
    }
    SendValueChanged();
    UpdateLabel();
}

// Counterpart of DeleteBackward for the character after the caret. The caret keeps its index,
// since the following text moves up to it; at the end of the text nothing happens and no event is
// sent.
void InputField::DeleteForward()
{
    if (m_ReadOnly)
        return;
    if (get_hasSelection())
        DeleteSelection();
    else
    {
        const int32_t anchor = get_selectionAnchorPosition();
        std::u16string text(TextView());
        if (anchor < 0 || anchor >= static_cast<int32_t>(text.size()))
            return;
        text.erase(static_cast<size_t>(anchor), 1);
        StoreText(text);
    }
    SendValueChanged();
    UpdateLabel();
}

// Returns a copy, because the caller may delete the selection right afterwards. The ends are
// ordered and clamped first, so a selection made backwards gives the same text.
std::u16string InputField::GetSelectedText() const
{
    if (!get_hasSelection())
        return {};
    const std::u16string_view text = TextView();
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t from = std::clamp(std::min(get_selectionAnchorPosition(), get_selectionFocusPosition()), 0, length);
    const int32_t to = std::clamp(std::max(get_selectionAnchorPosition(), get_selectionFocusPosition()), 0, length);
    return std::u16string(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

// ---- Keys ----

bool InputField::IsDisplayableChar(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    if (!InputFieldIsLive(m_TextComponent.Get()))
        return false;
    Ref<Font> font = m_TextComponent->get_font();
    return InputFieldIsLive(font.Get()) && font->HasCharacter(c);
}

// Handles editing keys and shortcuts first; what is left falls through to the character code below
// the switch. Finish tells OnUpdateSelected to end the editing, Continue to go on with the next
// event.
InputField::EditState InputField::HandleKeyDown(const GUIEvent& e)
{
    const int32_t family = GetInputFieldPlatformServices().operatingSystemFamily
                               ? GetInputFieldPlatformServices().operatingSystemFamily()
                               : static_cast<int32_t>(SystemInfo::get_operatingSystemFamily());
    const bool ctrl = (e.modifiers & (family == 1 ? kCommand : kControl)) != 0;
    const bool shift = (e.modifiers & kShift) != 0;
    const bool alt = (e.modifiers & kAlt) != 0;
    const bool ctrlOnly = ctrl && !alt && !shift;

    switch (e.keyCode)
    {
    case 8:
        DeleteBackward();
        return EditState::Continue;
    case 127:
        DeleteForward();
        return EditState::Continue;
    case 278:
        MoveToTextStart(shift);
        return EditState::Continue;
    case 279:
        MoveToTextEnd(shift);
        return EditState::Continue;
    // Without the plain shortcut modifier this breaks out of the switch instead of returning, so
    // the key still types its character. The same holds for the copy, cut and paste cases.
    case 97:
        if (ctrlOnly)
        {
            SelectAll();
            return EditState::Continue;
        }
        break;
    case 99:
    case 120:
        if (ctrlOnly)
        {
            // A password field hands over an empty string in place of its text, so the hidden
            // characters do not reach the clipboard. Cutting still deletes them below.
            set_clipboard(MakeString(m_InputType != InputType::Password ? GetSelectedText() : std::u16string()).Get());
            if (e.keyCode == 120)
            {
                // DeleteSelection does not notify, so the event and the label refresh follow here.
                DeleteSelection();
                SendValueChanged();
                UpdateLabel();
            }
            return EditState::Continue;
        }
        break;
    case 118:
        if (ctrlOnly)
        {
            // Pasting goes through AppendText, which drops what the validator refuses and stops
            // adding once the limit is reached.
            AppendText(get_clipboard().Get());
            return EditState::Continue;
        }
        break;
    case 276:
        MoveLeft(shift, ctrl);
        return EditState::Continue;
    case 275:
        MoveRight(shift, ctrl);
        return EditState::Continue;
    case 273:
        MoveUp(shift, true);
        return EditState::Continue;
    case 274:
        MoveDown(shift, true);
        return EditState::Continue;
    case 13:
    case 271:
        // Ends the editing unless the field takes newlines, in which case the key goes on to the
        // character code and inserts one.
        if (m_LineType != LineType::MultiLineNewline)
            return EditState::Finish;
        break;
    case 27:
        // Set before Finish is returned, because EndEditing reads it to decide whether the
        // original text comes back.
        m_WasCanceled = true;
        return EditState::Finish;
    default:
        break;
    }

    char16_t c = e.character;
    if (!get_multiLine())
    {
        // Tab and line ends are dropped here for single-line fields, since IsDisplayableChar would
        // accept them. Code 3 is treated as a line end too.
        if (c == 3)
            c = u'\n';
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return EditState::Continue;
    }
    else if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsDisplayableChar(c))
        AppendChar(c);
    // An event without a character can still mean that the composition has changed, so the label
    // is redrawn to show it.
    if (c == 0)
    {
        Ref<managed::String> composition = get_compositionString();
        if (composition && composition->GetLength() > 0)
            UpdateLabel();
    }
    return EditState::Continue;
}

// Drains the event queue while the field has focus. The label is refreshed once after the loop
// rather than per key, and the event data is marked as used even if nothing was consumed.
void InputField::OnUpdateSelected(UIEvents::BaseEventData* eventData)
{
    if (!get_isFocused())
        return;
    bool consumed = false;
    while (PopGUIEvent(m_ProcessingEvent))
    {
        if (m_ProcessingEvent.rawType == kGUIEventKeyDown)
        {
            consumed = true;
            if (HandleKeyDown(m_ProcessingEvent) == EditState::Finish)
            {
                // The break leaves later events in the queue, so keys pressed after the finishing
                // one are not typed into this field.
                EndEditing();
                break;
            }
        }
        else if ((m_ProcessingEvent.type == kGUIEventValidateCommand || m_ProcessingEvent.type == kGUIEventExecuteCommand) &&
                 m_ProcessingEvent.commandName == kSelectAllCommand)
        {
            // Both the validate and the execute event select the text; doing it twice gives the
            // same selection.
            SelectAll();
            consumed = true;
        }
    }
    if (consumed)
        UpdateLabel();
    eventData->Use();
}

void InputField::SendValueChanged()
{
    UISystemProfilerApi::AddMarker(managed::String::Create("InputField.onValueChanged").Get(), this);
    if (m_OnValueChanged)
        m_OnValueChanged->Invoke(m_Text.Get());
}

void InputField::SendEndEdit()
{
    UISystemProfilerApi::AddMarker(managed::String::Create("InputField.onEndEdit").Get(), this);
    if (m_OnEndEdit)
        m_OnEndEdit->Invoke(m_Text.Get());
}

// ---- Focus and editing ----

void InputField::OnSelect(UIEvents::BaseEventData* eventData)
{
    Selectable::OnSelect(eventData);
    if (get_shouldActivateOnSelect())
        RequestActivation();
}

void InputField::OnPointerClick(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != UIEvents::PointerEventData::InputButton::Left)
        return;
    RequestActivation();
}

// Raises the flag directly instead of calling RequestActivation, so the text component and its
// font are not tested here. A submit on a focused field does nothing.
void InputField::OnSubmit(UIEvents::BaseEventData*)
{
    if (!IsActive() || !IsInteractable())
        return;
    if (!get_isFocused())
        m_ShouldActivateNextUpdate = true;
}

// Editing ends before the base class handles the deselection. KeyboardExchange also calls this
// with null event data to leave the field.
void InputField::OnDeselect(UIEvents::BaseEventData* eventData)
{
    EndEditing();
    Selectable::OnDeselect(eventData);
}

// The first press is shown as Pressed and sets the flag; from then on the field is drawn as
// Highlighted whatever state is asked for, until EndEditing clears the flag.
void InputField::DoStateTransition(SelectionState state, bool instant)
{
    if (m_HasDoneFocusTransition)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_HasDoneFocusTransition = true;
    Selectable::DoStateTransition(state, instant);
}

// Needs a live text component with a font on an active, interactable field. It just raises the
// flag; LateUpdate does the real start.
void InputField::RequestActivation()
{
    if (!InputFieldIsLive(m_TextComponent.Get()) || !InputFieldIsLive(m_TextComponent->get_font().Get()) || !IsActive() || !IsInteractable())
        return;
    // The field is still being edited but its keyboard was put away, so the same keyboard is shown
    // again with the current text and no new session begins.
    if (get_isFocused() && m_Keyboard && !m_Keyboard->get_active())
    {
        m_Keyboard->set_active(true);
        m_Keyboard->set_text(m_Text.Get());
    }
    m_ShouldActivateNextUpdate = true;
}

// Selects the object, opens the on-screen keyboard or turns on composition, then records the state
// that a cancel returns to. Without an event system it returns before changing anything.
void InputField::BeginEditing()
{
    Ref<UIEvents::EventSystem> system = UIEvents::EventSystem::get_current();
    if (!InputFieldIsLive(system.Get()))
        return;
    Ref<GameObject> self = get_gameObject();
    if (system->get_currentSelectedGameObject().Get() != self.Get())
        system->SetSelectedGameObject(self.Get());

    if (HasOnScreenKeyboard())
    {
        Ref<UIEvents::BaseInput> source = get_inputSource();
        if (source && source->get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        m_Keyboard = TouchScreenKeyboard::Open(m_Text.Get(), m_KeyboardType, m_InputType == InputType::AutoCorrect, get_multiLine(),
                                               m_InputType == InputType::Password, false, managed::String::Create("").Get(), m_CharacterLimit);
        MoveToTextEnd(false);
    }
    else
    {
        if (Ref<UIEvents::BaseInput> source = get_inputSource())
            source->set_imeCompositionMode(IMECompositionMode::On);
        OnFocus();
    }
    m_AllowInput = true;
    // The text to restore on cancel. It is taken anew for each session, so a cancel undoes the
    // current session and not earlier ones.
    m_OriginalText = m_Text;
    m_WasCanceled = false;
    RestartCaretBlink();
    UpdateLabel();
}

// Returns at once when the field is not focused, so OnDeselect and OnDisable can both call it.
// m_AllowInput falls before SetText and SendEndEdit run listeners, which therefore find the field
// no longer taking input.
void InputField::EndEditing()
{
    if (!get_isFocused())
        return;
    m_HasDoneFocusTransition = false;
    m_AllowInput = false;
    if (InputFieldIsLive(m_Placeholder.Get()))
        m_Placeholder->set_enabled(m_Text->GetLength() == 0);
    if (InputFieldIsLive(m_TextComponent.Get()) && IsInteractable())
    {
        // Restored before SendEndEdit so that listeners receive the original text. m_WasCanceled
        // stays set until the next BeginEditing, which lets them ask whether the edit was
        // canceled.
        if (m_WasCanceled)
            SetText(m_OriginalText.Get());
        SendEndEdit();
        m_CaretPosition = m_CaretSelectPosition = 0;
        if (Ref<UIEvents::BaseInput> source = get_inputSource())
            source->set_imeCompositionMode(IMECompositionMode::Auto);
    }
    // Closed whatever the interactable flag: a field turned off while
    // editing must not leave the keyboard on screen typing into nothing.
    if (m_Keyboard)
    {
        m_Keyboard->set_active(false);
        m_Keyboard = Ref<TouchScreenKeyboard>();
    }
    MarkCaretDirty();
}

void InputField::AttachTextCallbacks()
{
    if (!InputFieldIsLive(m_TextComponent.Get()))
        return;
    // The delegates are made once and kept, so that DetachTextCallbacks passes the same ones it
    // was given here.
    if (!m_MarkCaretDirtyCallback)
    {
        m_MarkCaretDirtyCallback = Graphic::Callback::Create(this, &InputField::MarkCaretDirty);
        m_UpdateLabelCallback = Graphic::Callback::Create(this, &InputField::UpdateLabel);
        m_UpdateCaretMaterialCallback = Graphic::Callback::Create(this, &InputField::UpdateCaretMaterial);
    }
    m_TextComponent->AddVerticesDirtyListener(m_MarkCaretDirtyCallback.Get());
    m_TextComponent->AddVerticesDirtyListener(m_UpdateLabelCallback.Get());
    m_TextComponent->AddMaterialDirtyListener(m_UpdateCaretMaterialCallback.Get());
}

void InputField::DetachTextCallbacks()
{
    // Without the delegates nothing was attached yet, so there is nothing to remove.
    if (!InputFieldIsLive(m_TextComponent.Get()) || !m_MarkCaretDirtyCallback)
        return;
    m_TextComponent->RemoveVerticesDirtyListener(m_MarkCaretDirtyCallback.Get());
    m_TextComponent->RemoveVerticesDirtyListener(m_UpdateLabelCallback.Get());
    m_TextComponent->RemoveMaterialDirtyListener(m_UpdateCaretMaterialCallback.Get());
}

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // The constructor's empty string may have been replaced by null, and the next lines read its
    // length.
    if (!m_Text)
        m_Text = managed::String::Create("");
    m_DrawStart = 0;
    m_DrawEnd = m_Text->GetLength();
    if (InputFieldIsLive(m_CachedInputRenderer.Get()))
        UpdateCaretMaterial();
    AttachTextCallbacks();
    UpdateLabel();
}

// Undoes OnEnable. Editing ends first, while the text component and its callbacks are still in
// place, and the caret mesh, which this field owns, is destroyed last before the base class runs.
void InputField::OnDisable()
{
    m_BlinkCoroutine = Ref<Coroutine>();
    EndEditing();
    DetachTextCallbacks();
    CanvasUpdateRegistry::UnregisterFromRebuild(this);
    if (InputFieldIsLive(m_CachedInputRenderer.Get()))
        m_CachedInputRenderer->Clear();
    if (m_Mesh)
    {
        VeltoEngine::Object::DestroyImmediate(m_Mesh.Get(), false);
        m_Mesh = Ref<Mesh>();
    }
    Selectable::OnDisable();
}

// Starts a requested session, or exchanges text with the on-screen keyboard while one is running.
// The frame that begins editing returns early, so the exchange starts with the next one.
void InputField::LateUpdate()
{
    if (m_ShouldActivateNextUpdate)
    {
        if (!get_isFocused())
        {
            BeginEditing();
            // Cleared after BeginEditing because selecting the object there can lead through
            // OnSelect to RequestActivation, which raises the flag again.
            m_ShouldActivateNextUpdate = false;
            return;
        }
        m_ShouldActivateNextUpdate = false;
    }
    if (!HasOnScreenKeyboard() || !get_isFocused())
        return;
    SyncCaretRectTransform();
    KeyboardExchange();
}

// Runs once per LateUpdate while the keyboard is in use. A closed keyboard ends the editing;
// otherwise changed text is filtered into m_Text, and when the text is equal the selection is
// passed one way or the other.
void InputField::KeyboardExchange()
{
    if (!m_Keyboard || m_Keyboard->get_status() != TouchScreenKeyboard::Status::Visible)
    {
        if (m_Keyboard)
        {
            // The last text is taken over before the editing ends, since EndEditing drops the
            // keyboard reference. After a cancel it is then replaced by the original.
            if (!m_ReadOnly)
                SetText(m_Keyboard->get_text().Get());
            if (m_Keyboard->get_status() == TouchScreenKeyboard::Status::Canceled)
                m_WasCanceled = true;
        }
        OnDeselect(nullptr);
        return;
    }

    Ref<managed::String> keyboardText = m_Keyboard->get_text();
    if (!managed::String::Equals(keyboardText.Get(), m_Text.Get()))
    {
        if (m_ReadOnly)
            m_Keyboard->set_text(m_Text.Get());
        else
        {
            const std::u16string received(ViewOf(keyboardText.Get()));
            // Rebuilt from empty like in SetText, so validators see just the characters accepted
            // so far.
            m_Text = managed::String::Create("");
            std::u16string built;
            for (char16_t c : received)
            {
                if (c == u'\r' || c == 3)
                    c = u'\n';
                if (m_OnValidateInput)
                    c = m_OnValidateInput->Invoke(m_Text.Get(), static_cast<int32_t>(built.size()), c);
                else if (m_CharacterValidation != CharacterValidation::None)
                    c = ValidateChar(built, static_cast<int32_t>(built.size()), c);
                // A newline submits here: the text before it is kept, the rest is ignored and the
                // editing ends. "ab" followed by a newline and "cd" leaves "ab".
                if (m_LineType == LineType::MultiLineSubmit && c == u'\n')
                {
                    m_Keyboard->set_text(m_Text.Get());
                    OnDeselect(nullptr);
                    return;
                }
                if (c != 0)
                {
                    built.push_back(c);
                    StoreText(built);
                }
            }
            // Trimmed after filtering, so refused characters do not use up the limit: with limit 3
            // and Integer, "a1234" becomes "1234" and then "123".
            if (m_CharacterLimit > 0 && static_cast<int32_t>(built.size()) > m_CharacterLimit)
            {
                built.resize(static_cast<size_t>(m_CharacterLimit));
                StoreText(built);
            }
            if (m_Keyboard->get_selectionReadable())
                SyncCaretFromKeyboard();
            else
                m_CaretPosition = m_CaretSelectPosition = m_Text->GetLength();
            // Filtering may have changed the text; without writing it back the keyboard would
            // differ again at the next exchange.
            if (!managed::String::Equals(m_Text.Get(), keyboardText.Get()))
                m_Keyboard->set_text(m_Text.Get());
            SendValueChanged();
        }
        UpdateLabel();
    }
    else if (m_HideMobileInput && m_Keyboard->get_selectionWritable())
    {
        // Handed over as start and length whichever way the selection runs:
        // a focus before the anchor must not make a negative length.
        const int32_t start = std::min(m_CaretPosition, m_CaretSelectPosition);
        // With the anchor at 5 and the focus at 2 the keyboard gets start 2 and length 3.
        const int32_t length = std::abs(m_CaretSelectPosition - m_CaretPosition);
        m_Keyboard->set_selection(RangeInt(start, length));
    }
    else if (m_Keyboard->get_selectionReadable() && !m_HideMobileInput)
        SyncCaretFromKeyboard();

    // Checked again because the keyboard may have closed during the exchange. The reference is
    // tested too, since a change listener can end the editing, which clears it.
    if (m_Keyboard && m_Keyboard->get_status() != TouchScreenKeyboard::Status::Visible)
    {
        if (m_Keyboard->get_status() == TouchScreenKeyboard::Status::Canceled)
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

// Takes over the keyboard's selection with the anchor at its start and the focus at its end: start
// 2 and length 3 give 2 and 5. An unchanged selection returns early, so the blink timer is not
// restarted on each exchange.
void InputField::SyncCaretFromKeyboard()
{
    const RangeInt selection = m_Keyboard->get_selection();
    const int32_t start = selection.start;
    const int32_t end = selection.start + selection.length;
    if (m_CaretPosition == start)
    {
        if (m_CaretSelectPosition == end)
            return;
        m_CaretSelectPosition = end;
    }
    else
    {
        m_CaretPosition = start;
        if (m_CaretSelectPosition != end)
            m_CaretSelectPosition = end;
    }
    // The keyboard's selection refers to its own text, which can be longer than the filtered
    // m_Text, so both ends are clamped.
    ClampIndex(m_CaretPosition);
    ClampIndex(m_CaretSelectPosition);
    m_BlinkStartTime = Time::get_unscaledTime();
    UpdateLabel();
}

void InputField::Describe(managed::ClassBuilder<InputField>& d)
{
    using namespace managed;
    // Public virtuals are the interface and event methods; the family ones are the lifecycle hooks
    // and state transition that outside code does not call.
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "InputField", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Input Field")
        .Implements<UIEvents::IUpdateSelectedHandler>()
        .Implements<UIEvents::IPointerClickHandler>()
        .Implements<UIEvents::IBeginDragHandler>()
        .Implements<UIEvents::IDragHandler>()
        .Implements<UIEvents::IEndDragHandler>()
        .Implements<UIEvents::ISubmitHandler>()
        .Implements<ICanvasElement>()
        .Implements<ILayoutElement>();
    // The strings are the names used in saved data. When a field is renamed, its old name has to
    // be added with FormerlySerializedAs, or values saved under it are no longer found.
    d.Field("m_TextComponent", &InputField::m_TextComponent, kFieldFamily).SerializeField().FormerlySerializedAs("text");
    d.Field("m_Placeholder", &InputField::m_Placeholder, kFieldFamily).SerializeField();
    d.Field("m_ContentType", &InputField::m_ContentType, kFieldPrivate).SerializeField();
    d.Field("m_InputType", &InputField::m_InputType, kFieldPrivate).SerializeField().FormerlySerializedAs("inputType");
    d.Field("m_AsteriskChar", &InputField::m_AsteriskChar, kFieldPrivate).SerializeField().FormerlySerializedAs("asteriskChar");
    d.Field("m_KeyboardType", &InputField::m_KeyboardType, kFieldPrivate).SerializeField().FormerlySerializedAs("keyboardType");
    d.Field("m_LineType", &InputField::m_LineType, kFieldPrivate).SerializeField();
    d.Field("m_HideMobileInput", &InputField::m_HideMobileInput, kFieldPrivate).SerializeField().FormerlySerializedAs("hideMobileInput");
    d.Field("m_CharacterValidation", &InputField::m_CharacterValidation, kFieldPrivate).SerializeField().FormerlySerializedAs("validation");
    d.Field("m_CharacterLimit", &InputField::m_CharacterLimit, kFieldPrivate).SerializeField().FormerlySerializedAs("characterLimit");
    d.Field("m_OnEndEdit", &InputField::m_OnEndEdit, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("onSubmit")
        .FormerlySerializedAs("m_OnSubmit")
        .FormerlySerializedAs("m_EndEdit");
    d.Field("m_OnValueChanged", &InputField::m_OnValueChanged, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("onValueChange")
        .FormerlySerializedAs("m_OnValueChange");
    d.Field("m_OnValidateInput", &InputField::m_OnValidateInput, kFieldPrivate).SerializeField().FormerlySerializedAs("onValidateInput");
    d.Field("m_CaretColor", &InputField::m_CaretColor, kFieldPrivate).SerializeField();
    d.Field("m_CustomCaretColor", &InputField::m_CustomCaretColor, kFieldPrivate).SerializeField();
    d.Field("m_SelectionColor", &InputField::m_SelectionColor, kFieldPrivate).SerializeField().FormerlySerializedAs("selectionColor");
    d.Field("m_Text", &InputField::m_Text, kFieldFamily).SerializeField().FormerlySerializedAs("mValue");
    d.Field("m_CaretBlinkRate", &InputField::m_CaretBlinkRate, kFieldPrivate).SerializeField();
    d.Field("m_CaretWidth", &InputField::m_CaretWidth, kFieldPrivate).SerializeField();
    d.Field("m_ReadOnly", &InputField::m_ReadOnly, kFieldPrivate).SerializeField();
    // From here on the fields carry no SerializeField mark: they are session state such as the
    // caret, the keyboard and the cached callbacks.
    d.Field("m_Keyboard", &InputField::m_Keyboard, kFieldFamily);
    d.Field("m_CaretPosition", &InputField::m_CaretPosition, kFieldFamily);
    d.Field("m_CaretSelectPosition", &InputField::m_CaretSelectPosition, kFieldFamily);
    d.Field("m_DrawStart", &InputField::m_DrawStart, kFieldFamily);
    d.Field("m_DrawEnd", &InputField::m_DrawEnd, kFieldFamily);
    d.Field("m_AllowInput", &InputField::m_AllowInput, kFieldPrivate);
    d.Field("m_ShouldActivateNextUpdate", &InputField::m_ShouldActivateNextUpdate, kFieldPrivate);
    d.Field("m_OriginalText", &InputField::m_OriginalText, kFieldPrivate);
    d.Field("m_WasCanceled", &InputField::m_WasCanceled, kFieldPrivate);
    d.Field("m_HasDoneFocusTransition", &InputField::m_HasDoneFocusTransition, kFieldPrivate);
    d.Field("m_CaretVisible", &InputField::m_CaretVisible, kFieldFamily);
    d.Field("m_BlinkStartTime", &InputField::m_BlinkStartTime, kFieldPrivate);
    d.Field("m_PreventFontCallback", &InputField::m_PreventFontCallback, kFieldPrivate);
    d.Field("m_InputTextCache", &InputField::m_InputTextCache, kFieldFamily);
    d.Field("m_BlinkCoroutine", &InputField::m_BlinkCoroutine, kFieldPrivate);
    d.Field("m_UpdateDrag", &InputField::m_UpdateDrag, kFieldPrivate);
    d.Field("m_DragPositionOutOfBounds", &InputField::m_DragPositionOutOfBounds, kFieldPrivate);
    d.Field("m_DragCoroutine", &InputField::m_DragCoroutine, kFieldPrivate);
    d.Field("m_WaitForSecondsRealtime", &InputField::m_WaitForSecondsRealtime, kFieldPrivate);
    d.Field("caretRectTrans", &InputField::caretRectTrans, kFieldFamily);
    d.Field("m_CachedInputRenderer", &InputField::m_CachedInputRenderer, kFieldFamily);
    d.Field("m_Mesh", &InputField::m_Mesh, kFieldPrivate);
    d.Field("m_CursorVerts", &InputField::m_CursorVerts, kFieldFamily);
    d.Field("m_MarkCaretDirtyCallback", &InputField::m_MarkCaretDirtyCallback, kFieldPrivate);
    d.Field("m_UpdateLabelCallback", &InputField::m_UpdateLabelCallback, kFieldPrivate);
    d.Field("m_UpdateCaretMaterialCallback", &InputField::m_UpdateCaretMaterialCallback, kFieldPrivate);

    d.Property<&InputField::get_text, &InputField::set_text>("text");
    d.Property<&InputField::get_isFocused>("isFocused");
    d.Property<&InputField::get_textComponent, &InputField::set_textComponent>("textComponent");
    d.Property<&InputField::get_placeholder, &InputField::set_placeholder>("placeholder");
    d.Property<&InputField::get_contentType, &InputField::set_contentType>("contentType");
    d.Property<&InputField::get_lineType, &InputField::set_lineType>("lineType");
    d.Property<&InputField::get_inputType, &InputField::set_inputType>("inputType");
    d.Property<&InputField::get_keyboardType, &InputField::set_keyboardType>("keyboardType");
    d.Property<&InputField::get_characterValidation, &InputField::set_characterValidation>("characterValidation");
    d.Property<&InputField::get_characterLimit, &InputField::set_characterLimit>("characterLimit");
    d.Property<&InputField::get_asteriskChar, &InputField::set_asteriskChar>("asteriskChar");
    d.Property<&InputField::get_readOnly, &InputField::set_readOnly>("readOnly");
    d.Property<&InputField::get_multiLine>("multiLine");
    d.Property<&InputField::get_onEndEdit, &InputField::set_onEndEdit>("onEndEdit");
    d.Property<&InputField::get_onValueChanged, &InputField::set_onValueChanged>("onValueChanged");
    d.Property<&InputField::get_onValueChange, &InputField::set_onValueChange>("onValueChange");
    d.Property<&InputField::get_onValidateInput, &InputField::set_onValidateInput>("onValidateInput");
    d.Property<&InputField::get_wasCanceled>("wasCanceled");
    d.Property<&InputField::get_touchScreenKeyboard>("touchScreenKeyboard");
    d.Property<&InputField::get_shouldHideMobileInput, &InputField::set_shouldHideMobileInput>("shouldHideMobileInput");
    d.Property<&InputField::get_shouldActivateOnSelect>("shouldActivateOnSelect", kMethodPrivate);
    d.Property<&InputField::get_inputSource>("inputSource", kMethodPrivate);
    d.Property<&InputField::get_compositionString>("compositionString", kMethodPrivate);
    d.Property<&InputField::get_clipboard, &InputField::set_clipboard>("clipboard", kMethodFamily | kMethodStatic);
    d.Property<&InputField::get_caretPosition, &InputField::set_caretPosition>("caretPosition");
    d.Property<&InputField::get_selectionAnchorPosition, &InputField::set_selectionAnchorPosition>("selectionAnchorPosition");
    d.Property<&InputField::get_selectionFocusPosition, &InputField::set_selectionFocusPosition>("selectionFocusPosition");

    d.Property<&InputField::get_caretBlinkRate, &InputField::set_caretBlinkRate>("caretBlinkRate");
    d.Property<&InputField::get_caretWidth, &InputField::set_caretWidth>("caretWidth");
    d.Property<&InputField::get_caretColor, &InputField::set_caretColor>("caretColor");
    d.Property<&InputField::get_customCaretColor, &InputField::set_customCaretColor>("customCaretColor");
    d.Property<&InputField::get_selectionColor, &InputField::set_selectionColor>("selectionColor");
    d.Method<&InputField::CaretBlinkRoutine>("CaretBlinkRoutine", kMethodPrivate);
    d.Method<&InputField::SetText>("SetText", kMethodFamily).Params({"value"});
    d.Method<&InputField::RequestActivation>("RequestActivation", kMethodPrivate);
    d.Method<&InputField::EndEditing>("EndEditing", kMethodPublic);
    d.Method<&InputField::AppendText>("AppendText", kMethodFamily | kMethodVirtual).Params({"input"});
    d.Method<&InputField::AppendChar>("AppendChar", kMethodFamily | kMethodVirtual).Params({"input"});
    d.Method<&InputField::SelectAll>("SelectAll", kMethodFamily);
    d.Method<&InputField::MoveToTextStart>("MoveToTextStart", kMethodPublic).Params({"shift"});
    d.Method<&InputField::MoveToTextEnd>("MoveToTextEnd", kMethodPublic).Params({"shift"});
    d.Method<&InputField::ForceLabelUpdate>("ForceLabelUpdate");
    d.Property<&InputField::get_cachedInputTextGenerator>("cachedInputTextGenerator", kMethodFamily);
    d.Method<&InputField::OnSelect>("OnSelect", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnDeselect>("OnDeselect", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnPointerClick>("OnPointerClick", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnPointerDown>("OnPointerDown", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnBeginDrag>("OnBeginDrag", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnDrag>("OnDrag", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnEndDrag>("OnEndDrag", kVirtual).Params({"eventData"});
    d.Method<&InputField::DragScrollRoutine>("DragScrollRoutine", kMethodPrivate).Params({"eventData"});
    d.Method<&InputField::OnSubmit>("OnSubmit", kVirtual).Params({"eventData"});
    d.Method<&InputField::OnUpdateSelected>("OnUpdateSelected", kVirtual).Params({"eventData"});
    d.Method<&InputField::DoStateTransition>("DoStateTransition", kHook).Params({"state", "instant"});
    d.Method<&InputField::Rebuild>("Rebuild", kVirtual).Params({"update"});
    d.Method<&InputField::LayoutComplete>("LayoutComplete", kVirtual);
    d.Method<&InputField::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    d.Property<&InputField::get_transform>("transform");
    d.Method<&InputField::IsDestroyed>("IsDestroyed");
    d.Method<&InputField::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&InputField::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Property<&InputField::get_minWidth>("minWidth", kVirtual);
    d.Property<&InputField::get_preferredWidth>("preferredWidth", kVirtual);
    d.Property<&InputField::get_flexibleWidth>("flexibleWidth", kVirtual);
    d.Property<&InputField::get_minHeight>("minHeight", kVirtual);
    d.Property<&InputField::get_preferredHeight>("preferredHeight", kVirtual);
    d.Property<&InputField::get_flexibleHeight>("flexibleHeight", kVirtual);
    d.Property<&InputField::get_layoutPriority>("layoutPriority", kVirtual);
    d.Method<&InputField::OnEnable>("OnEnable", kHook);
    d.Method<&InputField::OnDisable>("OnDisable", kHook);
    d.Method<&InputField::LateUpdate>("LateUpdate", kHook);
}
MANAGED_CLASS_DEFINE(InputField)
} // namespace VeltoEngine::UI

// Stands outside the namespace above because a member of managed::ClassOf has to be defined in a
// namespace that encloses it. Last is the highest value, not the count.
#define VELTO_INPUT_FIELD_ENUM(Type, Label, Last)                                                                                             \
    void managed::ClassOf<VeltoEngine::UI::InputField::Type>::Describe(ClassBuilder<VeltoEngine::UI::InputField::Type>& d)                \
    {                                                                                                                                        \
        d.Name(VeltoEngine::kUINamespace, Label, VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::InputField>().Defines(0, Last);         \
    }                                                                                                                                        \
    MANAGED_ENUM_DEFINE(VeltoEngine::UI::InputField::Type)
// These bounds must follow the enums: the nine presets in ApplyContentType take 0 to 8, which
// leaves 9 for Custom, and the six validation kinds run from 0 to 5.
VELTO_INPUT_FIELD_ENUM(ContentType, "ContentType", 9)
VELTO_INPUT_FIELD_ENUM(InputType, "InputType", 2)
VELTO_INPUT_FIELD_ENUM(CharacterValidation, "CharacterValidation", 5)
VELTO_INPUT_FIELD_ENUM(LineType, "LineType", 2)
VELTO_INPUT_FIELD_ENUM(EditState, "EditState", 1)
#undef VELTO_INPUT_FIELD_ENUM
