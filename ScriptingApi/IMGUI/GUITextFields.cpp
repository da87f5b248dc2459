/*
 * Runs one text field for one GUI event. TextFieldControl loads the field's editor, sends the
 * event to either the touch or the desktop handler, and then lets the editor update its scrolling.
 * Edited text travels back to the caller through the content object, and the GUI's changed flag
 * reports that an edit was made. The hot control, the keyboard control and s_ActiveFieldId are
 * shared between fields and decide which one reacts.
 */
#include <string>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/TextEditor.h"

// The text fields' shared body: the field's editor lives in the state-object
// cache under its control id and gets the content's text, rectangle and style
// in every event. On a platform with an on-screen keyboard a press opens the
// system keyboard and each Repaint copies its text back; elsewhere the field
// handles the mouse and keys itself.
namespace VeltoEngine
{
namespace
{
using managed::Ref;
using managed::Strings;

Ref<Event> FieldEvent()
{
    Ref<Event> event = Event::get_current();
    if (!event)
        managed::RaiseNullReferenceException(nullptr);
    return event;
}

// Turns a null pointer into a managed exception before it is dereferenced, so a missing content or
// style reaches scripts as an error they can catch.
template <class T> T& NonNull(T* value)
{
    if (value == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    return *value;
}

// The unchecked cast relies on the type passed to the lookup being TextEditor; change both
// together.
Ref<TextEditor> EditorOf(int32_t id)
{
    Ref<managed::Object> state = GUIUtility::GetStateObject(managed::Type::Of(managed::ClassOf<TextEditor>::Get()).Get(), id);
    return Ref<TextEditor>(static_cast<TextEditor*>(state.Get()));
}

// The text cut to the maximum length when one is set and the text is longer.
Ref<managed::String> CutToLength(const Ref<managed::String>& text, int32_t maxLength)
{
    // A negative maximum means no limit, while 0 empties the text. With a maximum of 3, "hello"
    // becomes "hel" and "abc" comes back as the same string. Null passes through.
    if (maxLength < 0 || !text || text->GetLength() <= maxLength)
        return text;
    return Strings::Substring(text.Get(), 0, maxLength);
}

bool UsesOnScreenKeyboard()
{
    // A platform function, when set, overrides the engine's own answer and so selects the handler.
    const GUITextFieldPlatform& platform = GetGUITextFieldPlatform();
    return platform.hasOnScreenKeyboard != nullptr ? platform.hasOnScreenKeyboard() : TouchScreenKeyboard::IsOnScreenKeyboardPlatform();
}

// Whether the style's font, or the skin's when the style has none or it was
// destroyed, can show the character. Without either the engine draws with
// its built-in font, which this side cannot ask: the character is taken.
bool FieldFontHas(GUIStyle& style, char16_t c)
{
    Ref<Font> font = style.get_font();
    if (!Object::op_Implicit(font.Get()))
        font = GUI::get_skin()->get_font();
    if (!Object::op_Implicit(font.Get()))
        return true;
    return font->HasCharacter(c);
}
} // namespace

void GUI::TextFieldControl(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style)
{
    TextFieldControl(position, id, content, multiline, maxLength, style, nullptr, 0);
}

void GUI::TextFieldControl(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                           managed::String* secureText)
{
    TextFieldControl(position, id, content, multiline, maxLength, style, secureText, 0);
}

void GUI::TextFieldControl(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                           managed::String* secureText, char16_t maskChar)
{
    GUIUtility::RequireGUIPass();
    GUIContent& field = NonNull(content);
    // The cut comes before the editor is loaded, so content and editor start the event with the
    // same text.
    field.set_text(CutToLength(field.get_text(), maxLength).Get());

    Ref<TextEditor> editor = EditorOf(id);
    // The editor outlives the event, so everything it borrows from the caller is renewed each
    // time. SaveBackup comes after set_text so that it sees this event's text.
    editor->set_text(field.get_text().Get());
    editor->SaveBackup();
    editor->set_position(position);
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->PollFocusChange();

    // Exactly one handler runs per event. The secure text and mask character go only to the touch
    // handler.
    if (UsesOnScreenKeyboard())
        TextFieldEventTouch(position, id, content, multiline, maxLength, style, secureText, maskChar, editor.Get());
    else
        TextFieldEventDesktop(position, id, content, multiline, maxLength, style, editor.Get());

    // Also reached when a handler returns early, since those returns leave only the handler.
    editor->UpdateScrollOnEvent(FieldEvent().Get());
}

void GUI::TextFieldEventTouch(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                              managed::String* secureText, char16_t maskChar, TextEditor* editor)
{
    Ref<Event> event = FieldEvent();
    GUIContent& field = NonNull(content);
    GUIStatics& statics = GetGUIStatics();
    switch (event->get_type())
    {
    case EventType::MouseDown:
    {
        if (!position.Contains(event->get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        // Only one field may hold the on-screen keyboard. The previous field's reference is
        // dropped; otherwise its next Repaint would copy text typed for this field. An id of -1
        // means no field was active.
        if (statics.s_ActiveFieldId != -1 && statics.s_ActiveFieldId != id)
            EditorOf(statics.s_ActiveFieldId)->m_TouchKeyboard = nullptr;
        statics.s_ActiveFieldId = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // The keyboard must open with the real text. MaskedFieldText masks on MouseDown as well,
        // so the content may hold mask characters by now.
        Ref<managed::String> shown = secureText != nullptr ? Ref<managed::String>(secureText) : field.get_text();
        editor->m_TouchKeyboard =
            TouchScreenKeyboard::Open(shown.Get(), TouchScreenKeyboardType::Default, true, multiline, secureText != nullptr);
        event->Use();
        return;
    }
    case EventType::Repaint:
    {
        if (editor->m_TouchKeyboard)
        {
            auto* keyboard = static_cast<TouchScreenKeyboard*>(editor->m_TouchKeyboard.Get());
            // The text is copied before the status is examined, so the last edit is kept even when
            // the keyboard has just closed. The keyboard may hold more than the maximum, hence the
            // cut.
            field.set_text(CutToLength(keyboard->get_text(), maxLength).Get());
            if (keyboard->get_status() != TouchScreenKeyboard::Status::Visible)
            {
                // The changed flag is raised once, when the keyboard is no longer visible, not for
                // each character typed. Dropping the reference keeps later Repaints from reporting
                // it again.
                editor->m_TouchKeyboard = nullptr;
                set_changed(true);
            }
        }
        // The real text is set aside, replaced by the mask for drawing and then restored: "abc"
        // with '*' draws "***", and the content holds "abc" again. Without the restore the mask
        // would become the field's value.
        const Ref<managed::String> text = field.get_text();
        if (secureText != nullptr)
            field.set_text(MaskedFieldText(text.Get(), maskChar).Get());
        NonNull(style).Draw(position, content, id, false);
        field.set_text(text.Get());
        return;
    }
    default:
        return;
    }
}

Ref<managed::String> GUI::MaskedFieldText(managed::String* text, char16_t maskChar)
{
    const EventType type = FieldEvent()->get_type();
    // Masking applies only to these two events; all others get the real text. Null passes through
    // for them but raises on Repaint and MouseDown. A text of length 4 gives four mask characters.
    if (type != EventType::Repaint && type != EventType::MouseDown)
        return Ref<managed::String>(text);
    const int32_t length = NonNull(text).GetLength();
    return Strings::FromUnits(std::u16string(static_cast<size_t>(length), maskChar));
}

void GUI::TextFieldEventDesktop(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                TextEditor* editor)
{
    Ref<Event> event = FieldEvent();
    GUIContent& field = NonNull(content);
    // Set by the cases that edit; the code after the switch then publishes the result. Cases that
    // return skip that code, while those that break still reach it.
    bool changed = false;
    switch (event->get_type())
    {
    case EventType::MouseDown:
    {
        if (!position.Contains(event->get_mousePosition()))
            break;
        // Holding the hot control lets this field keep receiving the drag and the release after
        // the mouse leaves its rectangle.
        GUIUtility::set_hotControl(id);
        GUIUtility::set_keyboardControl(id);
        editor->m_Focused = true;
        // The cursor has to move first, because the word and paragraph selections below start from
        // it.
        editor->MoveCursorToPosition(event->get_mousePosition());
        Ref<GUISettings> settings = get_skin()->get_settings();
        // The counts are compared exactly, so a fourth quick click only places the cursor.
        // Snapping makes a following drag extend by the same unit.
        if (event->get_clickCount() == 2 && settings->get_doubleClickSelectsWord())
        {
            editor->SelectCurrentWord();
            editor->SetClickSnapping(TextEditor::ClickSnapping::Words);
            editor->SetMouseDragSelectsWholeWords(true);
        }
        if (event->get_clickCount() == 3 && settings->get_tripleClickSelectsLine())
        {
            editor->SelectCurrentParagraph();
            editor->SetMouseDragSelectsWholeWords(true);
            editor->SetClickSnapping(TextEditor::ClickSnapping::Paragraphs);
        }
        event->Use();
        break;
    }
    case EventType::MouseUp:
        // Only the field that took the press reacts, so a release cannot end another control's
        // drag.
        if (GUIUtility::get_hotControl() == id)
        {
            editor->SetMouseDragSelectsWholeWords(false);
            GUIUtility::set_hotControl(0);
            event->Use();
        }
        break;
    case EventType::MouseDrag:
        if (GUIUtility::get_hotControl() == id)
        {
            if (event->get_shift())
                editor->MoveCursorToPosition(event->get_mousePosition());
            else
                editor->SelectToPosition(event->get_mousePosition());
            event->Use();
        }
        break;
    case EventType::KeyDown:
    {
        if (GUIUtility::get_keyboardControl() != id)
            return;
        if (editor->HandleKeyEvent(event.Get()))
        {
            event->Use();
            field.set_text(editor->get_text().Get());
            changed = true;
            break;
        }
        const char16_t c = event->get_character();
        // Returning without using the event leaves Tab available to other code.
        if (event->get_keyCode() == KeyCode::Tab || c == u'\t')
            return;
        // In a single-line field, Enter changes nothing and stays unused; with Alt held the line
        // break is inserted.
        if (c == u'\n' && !multiline && !event->get_alt())
            return;
        // A line break skips the font test. Any other character the font lacks is dropped, and its
        // event stays unused.
        if (c == u'\n' || (c != 0 && FieldFontHas(NonNull(style), c)))
        {
            editor->Insert(c);
            changed = true;
        }
        else if (c == 0)
        {
            // A key event without a character can belong to input composition. The selected text
            // is then removed to make room for the composed text; the event is used either way.
            Ref<managed::String> composition = Input::get_compositionString();
            if (composition && composition->GetLength() > 0)
            {
                editor->ReplaceSelection(managed::String::Create("").Get());
                changed = true;
            }
            event->Use();
        }
        break;
    }
    case EventType::Repaint:
        // The editor draws the focused field; the others need only their style.
        if (GUIUtility::get_keyboardControl() == id)
            editor->DrawEditedText(field.get_text().Get());
        else
            NonNull(style).Draw(position, content, id, false);
        break;
    default:
        break;
    }

    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (changed)
    {
        set_changed(true);
        // The maximum is applied again after the edit. With a limit of 3, typing "d" after "abc"
        // leaves "abcd" in the editor but "abc" in the content, and the next event loads the
        // content's text back into the editor.
        field.set_text(CutToLength(editor->get_text(), maxLength).Get());
        event->Use();
    }
}
} // namespace VeltoEngine
