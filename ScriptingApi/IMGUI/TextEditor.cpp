/*
 * Holds an editable string in a GUIContent together with two UTF-16 indices, the caret and the
 * anchor, whose gap is the selection. Key events enter at HandleKeyEvent, are looked up in a key
 * table that the editors share, and run through PerformOperation, which calls the move, select and
 * edit methods. Those work out a new index or text and store it through set_cursorIndex,
 * set_selectIndex or SetText. Visual line moves and mouse positions are resolved by asking the
 * style to measure the content. UpdateScrollOffset later uses m_ScrollToCaret to bring the caret
 * into view, and DrawEditedText paints the result.
 */
#include "ScriptingApi/IMGUI/TextEditor.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Host/ManagedRuntime/ClassLibrary/CharClasses.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/Core/RectOffset.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
using managed::Ref;
using managed::Strings;

namespace
{
// The second half of a UTF-16 surrogate pair lies in this range. An index pointing at such a unit
// would split a character: in the pair D83D DE00 that is index 1.
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

std::u16string_view Units(const managed::String* s)
{
    return Strings::View(s);
}

Ref<managed::String> EmptyText()
{
    return managed::String::CreateFromUTF16(u"", 0);
}

TextEditorStatics& EditorStatics()
{
    return *managed::GetStatics<TextEditorStatics>();
}

// Builds the result in a second string in one pass, copying the stretch before each match, then
// the replacement, then the tail after the last match.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    // An empty pattern would be found at start again and again without advancing it, so the loop
    // would never end.
    if (from.empty())
        return;
    std::u16string replaced;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, start))
    {
        replaced.append(text, start, at - start);
        replaced.append(to);
        // The search resumes behind the match, so inserted text is not searched again. Replacing
        // "ab" with "a" in "abb" gives "ab" and stops there.
        start = at + from.size();
    }
    replaced.append(text, start);
    text = std::move(replaced);
}
} // namespace

// Registers fields and methods with the managed runtime under the quoted names, with flags that
// carry the managed access level. The quoted names are separate from the C++ ones, so renaming a
// member here does not rename it for managed callers.
void TextEditor::Describe(managed::ClassBuilder<TextEditor>& d)
{
    using namespace managed;
    constexpr uint32_t kPublic = kMethodPublic | kMethodHideBySig;
    constexpr uint32_t kVirtual = kPublic | kMethodVirtual;
    constexpr uint32_t kInternal = kMethodAssembly | kMethodHideBySig;
    d.Name("VeltoEngine", "TextEditor", kIMGUIModuleAssembly);
    d.Field("m_TouchKeyboard", &TextEditor::m_TouchKeyboard, kFieldPublic);
    d.Field("controlID", &TextEditor::controlID, kFieldPublic);
    d.Field("style", &TextEditor::style, kFieldPublic);
    d.Field("multiline", &TextEditor::multiline, kFieldPublic);
    d.Field("m_VisualPositionsFrozen", &TextEditor::m_VisualPositionsFrozen, kFieldPrivate);
    d.Field("isPasswordField", &TextEditor::isPasswordField, kFieldPublic);
    d.Field("m_Focused", &TextEditor::m_Focused, kFieldAssembly);
    d.Field("scrollOffset", &TextEditor::scrollOffset, kFieldPublic);
    d.Field("m_Content", &TextEditor::m_Content, kFieldPrivate);
    d.Field("m_Position", &TextEditor::m_Position, kFieldPrivate);
    d.Field("m_CaretPos", &TextEditor::m_CaretPos, kFieldPrivate);
    d.Field("m_AnchorPos", &TextEditor::m_AnchorPos, kFieldPrivate);
    d.Field("m_ScrollToCaret", &TextEditor::m_ScrollToCaret, kFieldPrivate);
    d.Field("visualCursorPosition", &TextEditor::visualCursorPosition, kFieldPublic);
    d.Field("visualSelectPosition", &TextEditor::visualSelectPosition, kFieldPublic);
    d.Field("m_DragByUnits", &TextEditor::m_DragByUnits, kFieldPrivate);
    d.Field("m_ClickOriginPos", &TextEditor::m_ClickOriginPos, kFieldPrivate);
    d.Field("m_DragUnit", &TextEditor::m_DragUnit, kFieldPrivate);
    d.Field("m_WordSelectedByClick", &TextEditor::m_WordSelectedByClick, kFieldPrivate);
    d.Field("m_SecondCaretPos", &TextEditor::m_SecondCaretPos, kFieldAssembly);
    d.Field("m_SavedText", &TextEditor::m_SavedText, kFieldPrivate);
    d.Field("m_SavedCaretPos", &TextEditor::m_SavedCaretPos, kFieldPrivate);
    d.Field("m_SavedAnchorPos", &TextEditor::m_SavedAnchorPos, kFieldPrivate);
    d.StaticField("s_BoundKeys", &TextEditorStatics::s_BoundKeys, kFieldPrivate);
    d.Method<&TextEditor::get_localPosition>("get_localPosition", kVirtual);
    d.Method<&TextEditor::FocusChangeHook>("FocusChangeHook", kVirtual);
    d.Method<&TextEditor::CaretMovedHook>("CaretMovedHook", kVirtual);
    d.Method<&TextEditor::AnchorMovedHook>("AnchorMovedHook", kVirtual);
    // ".ctor" is the runtime's name for a constructor, so an object created from managed code gets
    // its setup from Construct, just as Create does in C++.
    d.Method<&TextEditor::Construct>(".ctor", kMethodPublic);
    d.Method<&TextEditor::get_text>("get_text", kPublic);
    d.Method<&TextEditor::set_text>("set_text", kPublic).Params({"value"});
    d.Method<&TextEditor::get_position>("get_position", kPublic);
    d.Method<&TextEditor::set_position>("set_position", kPublic).Params({"value"});
    d.Method<&TextEditor::get_cursorIndex>("get_cursorIndex", kPublic);
    d.Method<&TextEditor::set_cursorIndex>("set_cursorIndex", kPublic).Params({"value"});
    d.Method<&TextEditor::get_selectIndex>("get_selectIndex", kPublic);
    d.Method<&TextEditor::set_selectIndex>("set_selectIndex", kPublic).Params({"value"});
    d.Method<&TextEditor::get_hasSelection>("get_hasSelection", kPublic);
    d.Method<&TextEditor::OnFocus>("OnFocus", kPublic);
    d.Method<&TextEditor::OnLostFocus>("OnLostFocus", kPublic);
    d.Method<&TextEditor::PollFocusChange>("PollFocusChange", kInternal);
    d.Method<&TextEditor::DeleteSelection>("DeleteSelection", kPublic);
    d.Method<&TextEditor::ReplaceSelection>("ReplaceSelection", kPublic).Params({"replace"});
    d.Method<&TextEditor::Insert>("Insert", kPublic).Params({"c"});
    d.Method<&TextEditor::Delete>("Delete", kPublic);
    d.Method<&TextEditor::Backspace>("Backspace", kPublic);
    d.Method<&TextEditor::DeleteWordBack>("DeleteWordBack", kPublic);
    d.Method<&TextEditor::DeleteWordForward>("DeleteWordForward", kPublic);
    d.Method<&TextEditor::DeleteLineBack>("DeleteLineBack", kPublic);
    d.Method<&TextEditor::Cut>("Cut", kPublic);
    d.Method<&TextEditor::Copy>("Copy", kPublic);
    d.Method<&TextEditor::Paste>("Paste", kPublic);
    d.Method<&TextEditor::SaveBackup>("SaveBackup", kPublic);
    d.Method<&TextEditor::ClearCursorPosition>("ClearCursorPosition", kPublic);
    d.Method<&TextEditor::MoveLeft>("MoveLeft", kPublic);
    d.Method<&TextEditor::MoveRight>("MoveRight", kPublic);
    d.Method<&TextEditor::MoveLineStart>("MoveLineStart", kPublic);
    d.Method<&TextEditor::MoveLineEnd>("MoveLineEnd", kPublic);
    d.Method<&TextEditor::MoveTextStart>("MoveTextStart", kPublic);
    d.Method<&TextEditor::MoveTextEnd>("MoveTextEnd", kPublic);
    d.Method<&TextEditor::MoveWordLeft>("MoveWordLeft", kPublic);
    d.Method<&TextEditor::MoveWordRight>("MoveWordRight", kPublic);
    d.Method<&TextEditor::MoveParagraphForward>("MoveParagraphForward", kPublic);
    d.Method<&TextEditor::MoveParagraphBackward>("MoveParagraphBackward", kPublic);
    d.Method<&TextEditor::MoveToNextWordStart>("MoveToNextWordStart", kPublic);
    d.Method<&TextEditor::MoveToPreviousWordEnd>("MoveToPreviousWordEnd", kPublic);
    d.Method<&TextEditor::SelectLeft>("SelectLeft", kPublic);
    d.Method<&TextEditor::SelectRight>("SelectRight", kPublic);
    d.Method<&TextEditor::SelectTextStart>("SelectTextStart", kPublic);
    d.Method<&TextEditor::SelectTextEnd>("SelectTextEnd", kPublic);
    d.Method<&TextEditor::SelectWordLeft>("SelectWordLeft", kPublic);
    d.Method<&TextEditor::SelectWordRight>("SelectWordRight", kPublic);
    d.Method<&TextEditor::SelectToPreviousWordEnd>("SelectToPreviousWordEnd", kPublic);
    d.Method<&TextEditor::SelectToNextWordStart>("SelectToNextWordStart", kPublic);
    d.Method<&TextEditor::SelectParagraphForward>("SelectParagraphForward", kPublic);
    d.Method<&TextEditor::SelectParagraphBackward>("SelectParagraphBackward", kPublic);
    d.Method<&TextEditor::SelectAll>("SelectAll", kPublic);
    d.Method<&TextEditor::SelectNone>("SelectNone", kPublic);
    d.Method<&TextEditor::SelectCurrentWord>("SelectCurrentWord", kPublic);
    d.Method<&TextEditor::SelectCurrentParagraph>("SelectCurrentParagraph", kPublic);
    d.Method<&TextEditor::UpdateScrollOffset>("UpdateScrollOffset", kPublic);
    d.Method<&TextEditor::UpdateScrollOnEvent>("UpdateScrollOnEvent", kInternal).Params({"evt"});
    d.Method<&TextEditor::MoveUp>("MoveUp", kPublic);
    d.Method<&TextEditor::MoveDown>("MoveDown", kPublic);
    d.Method<&TextEditor::MoveVisualLineStart>("MoveVisualLineStart", kPublic);
    d.Method<&TextEditor::MoveVisualLineEnd>("MoveVisualLineEnd", kPublic);
    d.Method<&TextEditor::SelectUp>("SelectUp", kPublic);
    d.Method<&TextEditor::SelectDown>("SelectDown", kPublic);
    d.Method<&TextEditor::ExtendSelectionToVisualLineStart>("ExtendSelectionToVisualLineStart", kPublic);
    d.Method<&TextEditor::ExtendSelectionToVisualLineEnd>("ExtendSelectionToVisualLineEnd", kPublic);
    d.Method<&TextEditor::SelectToVisualLineStart>("SelectToVisualLineStart", kPublic);
    d.Method<&TextEditor::SelectToVisualLineEnd>("SelectToVisualLineEnd", kPublic);
    // The two overloads share one managed name, so the cast is needed to tell the compiler which
    // member pointer is meant. The one taking shift is registered as internal.
    d.Method<static_cast<void (TextEditor::*)(Vector2)>(&TextEditor::MoveCursorToPosition)>("MoveCursorToPosition", kPublic)
        .Params({"cursorPosition"});
    d.Method<static_cast<void (TextEditor::*)(Vector2, bool)>(&TextEditor::MoveCursorToPosition)>("MoveCursorToPosition", kInternal)
        .Params({"cursorPosition", "shift"});
    d.Method<&TextEditor::SelectToPosition>("SelectToPosition", kPublic).Params({"cursorPosition"});
    d.Method<&TextEditor::SetMouseDragSelectsWholeWords>("SetMouseDragSelectsWholeWords", kPublic).Params({"on"});
    d.Method<&TextEditor::SetClickSnapping>("SetClickSnapping", kPublic).Params({"mode"});
    d.Method<&TextEditor::DrawEditedText>("DrawEditedText", kInternal).Params({"shownText"});
    d.Method<&TextEditor::HandleKeyEvent>("HandleKeyEvent", kPublic).Params({"e"});
    d.Method<&TextEditor::PerformOperation>("PerformOperation", kInternal).Params({"operation"});
    d.Method<&TextEditor::MapKey>("MapKey", kInternal).Params({"key", "action"});
    d.Method<&TextEditor::InitKeyBindings>("InitKeyBindings", kInternal);
    d.Method<&TextEditor::FindNextWordStart>("FindNextWordStart", kInternal).Params({"p"});
    d.Method<&TextEditor::FindPreviousWordEnd>("FindPreviousWordEnd", kInternal).Params({"p"});
    d.Method<&TextEditor::FlattenLineBreaks>("FlattenLineBreaks", kInternal).Params({"value"});
}
MANAGED_CLASS_DEFINE(TextEditor)

void TextEditorStatics::Describe(managed::ClassBuilder<TextEditorStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "TextEditor/Statics", kIMGUIModuleAssembly);
    d.Field("s_BoundKeys", &TextEditorStatics::s_BoundKeys, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(TextEditorStatics)

Ref<TextEditor> TextEditor::Create()
{
    Ref<TextEditor> editor = managed::New<TextEditor>();
    editor->Construct();
    return editor;
}

// Supplies the style and the content object. Other methods dereference both without a null check,
// so this must run before anything else is called on a new editor.
void TextEditor::Construct()
{
    style = GUIStyle::get_none();
    m_Content = GUIContent::Create();
}

Ref<managed::String> TextEditor::get_text()
{
    return m_Content->get_text();
}

// Replaces the text and then pulls both indices back into it, since the new text may be shorter or
// may have a surrogate pair where an index stands. The fields are adjusted directly, so the moved
// hooks do not run and no scroll is requested.
void TextEditor::set_text(managed::String* value)
{
    SetText(Ref<managed::String>(value));
    SnapToCodePointStart(m_CaretPos);
    SnapToCodePointStart(m_AnchorPos);
}

void TextEditor::SetText(Ref<managed::String> value)
{
    // Null is stored as an empty string, because Length and UnitAt dereference the text. The
    // temporary Ref from EmptyText lives until the end of this statement, which covers the call.
    m_Content->set_text(value.Get() != nullptr ? value.Get() : EmptyText().Get());
}

void TextEditor::set_position(Rect value)
{
    // Setting the same rectangle again costs nothing this way; a changed one has the style measure
    // the content again in UpdateScrollOffset.
    if (value.get_x() == m_Position.get_x() && value.get_y() == m_Position.get_y() && value.get_width() == m_Position.get_width() &&
        value.get_height() == m_Position.get_height())
        return;
    m_Position = value;
    UpdateScrollOffset();
}

// Accepts any integer, as the value is clamped and snapped before use. Change is judged on the
// snapped result: with the caret at 5 in a five-unit text, setting 9 gives 5 again, so neither the
// scroll request nor the hook fires.
void TextEditor::set_cursorIndex(int32_t value)
{
    const int32_t old = m_CaretPos;
    m_CaretPos = value;
    SnapToCodePointStart(m_CaretPos);
    if (m_CaretPos != old)
    {
        m_ScrollToCaret = true;
        CaretMovedHook();
    }
}

// Same clamping as for the caret, but moving the anchor alone does not ask for scrolling.
void TextEditor::set_selectIndex(int32_t value)
{
    const int32_t old = m_AnchorPos;
    m_AnchorPos = value;
    SnapToCodePointStart(m_AnchorPos);
    if (m_AnchorPos != old)
        AnchorMovedHook();
}

// The caret may lie on either side of the anchor, so the start is the smaller index and the length
// is the absolute distance. Caret 2 and anchor 5 give three units from index 2.
Ref<managed::String> TextEditor::SelectedText()
{
    const int32_t start = std::min(m_CaretPos, m_AnchorPos);
    return Strings::Substring(get_text().Get(), start, std::abs(m_CaretPos - m_AnchorPos));
}

int32_t TextEditor::Length()
{
    return get_text()->GetLength();
}

// There is no bounds check here; callers must make sure that index is at least 0 and below
// Length().
char16_t TextEditor::UnitAt(int32_t index)
{
    return get_text()->GetChars()[index];
}

// Index validity.

void TextEditor::ClampIndexToText(int32_t& index)
{
    index = std::clamp(index, 0, Length());
}

// Both ends of the text count as valid positions. The length has to be tested before UnitAt, since
// there is no unit to read at that index.
bool TextEditor::IsCodePointStart(int32_t index)
{
    const int32_t length = Length();
    if (index < 0 || index > length)
        return false;
    if (index == 0 || index == length)
        return true;
    return !IsLowSurrogate(UnitAt(index));
}

// Clamps first, then moves an index that sits inside a surrogate pair forward past it. With a pair
// at units 0 and 1, index 1 becomes 2.
void TextEditor::SnapToCodePointStart(int32_t& index)
{
    ClampIndexToText(index);
    if (!IsCodePointStart(index))
        index = StepCodePointForward(index);
}

// Moves one unit and then past any low surrogates, so a pair is crossed in one step. At the end of
// the text the index is returned unchanged. Steps are code points, so a combining mark is a step
// of its own.
int32_t TextEditor::StepCodePointForward(int32_t index)
{
    const int32_t length = Length();
    if (index < length)
        ++index;
    while (index < length && IsLowSurrogate(UnitAt(index)))
        ++index;
    return index;
}

// Mirror of the forward step: after going back one unit it keeps going while it stands on a low
// surrogate. From 2, behind a pair at 0 and 1, it returns 0. At 0 it stays.
int32_t TextEditor::StepCodePointBackward(int32_t index)
{
    if (index > 0)
        --index;
    while (index > 0 && IsLowSurrogate(UnitAt(index)))
        --index;
    return index;
}

// Drops the frozen pixel positions, so that the next vertical move measures the caret again, and
// sets the second caret to -1, the value DrawEditedText reads as none.
void TextEditor::ClearCursorPosition()
{
    m_VisualPositionsFrozen = false;
    m_SecondCaretPos = -1;
}

// Word searches.

TextEditor::CharacterType TextEditor::ClassifyChar(int32_t index)
{
    if (managed::Chars::IsWhiteSpace(get_text().Get(), index))
        return CharacterType::WhiteSpace;
    const char16_t c = UnitAt(index);
    // The apostrophe counts as part of a word, so "don't" is one run and not three.
    if (managed::Chars::IsLetterOrDigit(c) || c == u'\'')
        return CharacterType::LetterLike;
    return CharacterType::Symbol;
}

// Skips the run of same-class characters at p and then the white space behind it, if that begins
// with a space. In "ab  cd" it goes from 0 to 4. In "ab\ncd" it stops at 2, on the newline, and a
// second call steps over it to 3.
int32_t TextEditor::FindNextWordStart(int32_t p)
{
    const int32_t length = Length();
    if (p == length)
        return p;
    const CharacterType start = ClassifyChar(p);
    if (start != CharacterType::WhiteSpace)
    {
        // The body runs before the test, so p moves at least once; the length check must come
        // first in the condition because ClassifyChar reads the unit at p.
        do
            p = StepCodePointForward(p);
        while (p < length && ClassifyChar(p) == start);
    }
    else if (UnitAt(p) == u'\t' || UnitAt(p) == u'\n')
        return StepCodePointForward(p);
    if (p == length)
        return p;
    if (UnitAt(p) == u' ')
    {
        while (p < length && ClassifyChar(p) == CharacterType::WhiteSpace)
            p = StepCodePointForward(p);
    }
    return p;
}

// Returns the start of the run before p, after skipping spaces. In "ab cd" both 2 and 3 lead to 0,
// and 5 leads to 3. A tab or newline met on the way ends the search at its own index.
int32_t TextEditor::FindPreviousWordEnd(int32_t p)
{
    if (p == 0)
        return 0;
    p = StepCodePointBackward(p);
    while (p > 0 && UnitAt(p) == u' ')
        p = StepCodePointBackward(p);
    const CharacterType here = ClassifyChar(p);
    if (here == CharacterType::WhiteSpace)
        return p;
    // Looks at the character before p without moving yet, so p stays on the first character of the
    // run when the class changes.
    while (p > 0 && ClassifyChar(StepCodePointBackward(p)) == here)
        p = StepCodePointBackward(p);
    return p;
}

// Skips everything that is not letter-like and then the word behind it, so the result is the end
// of a word. In "ab, cd" index 2 leads to 6, while FindNextWordStart would stop at the space after
// the comma and skip to 4.
int32_t TextEditor::ScanSeparatorForward(int32_t p)
{
    const int32_t length = Length();
    while (p < length && ClassifyChar(p) != CharacterType::LetterLike)
        p = StepCodePointForward(p);
    while (p < length && ClassifyChar(p) == CharacterType::LetterLike)
        p = StepCodePointForward(p);
    return p;
}

// Backward counterpart, which ends at the start of a word. In "ab, cd" index 6 leads to 4, and 4
// leads to 0 across the space and the comma.
int32_t TextEditor::ScanSeparatorBackward(int32_t p)
{
    p = StepCodePointBackward(p);
    while (p > 0 && ClassifyChar(p) != CharacterType::LetterLike)
        p = StepCodePointBackward(p);
    if (p == 0)
        return 0;
    while (p > 0 && ClassifyChar(p) == CharacterType::LetterLike)
        p = StepCodePointBackward(p);
    // The loop ends either at index 0, still on a letter, or on the separator before the word. In
    // the second case the word begins one step later.
    return ClassifyChar(p) == CharacterType::LetterLike ? p : StepCodePointForward(p);
}

// Finds one edge of the same-class run containing p. In "ab cd" index 4 gives 3 backward and 5
// forward. Runs of spaces or symbols are treated in the same way as words.
int32_t TextEditor::FindClassBoundary(int32_t p, Direction direction)
{
    const int32_t length = Length();
    if (length == 0)
        return 0;
    // There is no character at the end of the text, so the last one decides the class. A click
    // behind the final word therefore still finds that word.
    if (p == length)
        p = StepCodePointBackward(p);
    const CharacterType type = ClassifyChar(p);
    if (direction == Direction::Forward)
    {
        do
        {
            p = StepCodePointForward(p);
            if (p == length)
                return length;
        } while (ClassifyChar(p) == type);
        return p;
    }
    do
    {
        p = StepCodePointBackward(p);
        // Index 0 needs its own case, as there is nothing before it to stop on. If the first
        // character is of another class, the run starts right after it.
        if (p == 0)
            return ClassifyChar(0) == type ? 0 : StepCodePointForward(0);
    } while (ClassifyChar(p) == type);
    return StepCodePointForward(p);
}

// Lines and paragraphs.

int32_t TextEditor::LineEndIndexAt(int32_t index)
{
    const int32_t found = Strings::IndexOf(get_text().Get(), u'\n', std::clamp(index, 0, Length()));
    return found < 0 ? Length() : found;
}

// Works on newline characters and not on wrapped lines. It looks at the unit before p, so an index
// just behind a newline is already a line start: in "ab\ncd" index 4 gives 3 and 3 stays.
int32_t TextEditor::LineStartOf(int32_t p)
{
    while (p > 0 && UnitAt(p - 1) != u'\n')
        --p;
    return p;
}

int32_t TextEditor::LineEndOf(int32_t p)
{
    const int32_t length = Length();
    while (p < length && UnitAt(p) != u'\n')
        ++p;
    return p;
}

// Returns -1 when there is no newline, or when index is negative. Callers add 1 to get the start
// of the line, so -1 conveniently becomes 0.
int32_t TextEditor::LastNewlineAtOrBefore(int32_t index)
{
    const int32_t length = Length();
    if (length == 0)
        return -1;
    for (int32_t i = std::min(index, length - 1); i >= 0; --i)
        if (UnitAt(i) == u'\n')
            return i;
    return -1;
}

// Operations.

void TextEditor::MoveTo(int32_t index)
{
    set_cursorIndex(index);
    set_selectIndex(index);
}

// The smaller index is taken before either setter runs, as the first one overwrites m_CaretPos.
void TextEditor::CollapseToStart()
{
    const int32_t start = std::min(m_CaretPos, m_AnchorPos);
    set_cursorIndex(start);
    set_selectIndex(start);
}

void TextEditor::CollapseToEnd()
{
    const int32_t end = std::max(m_CaretPos, m_AnchorPos);
    set_cursorIndex(end);
    set_selectIndex(end);
}

// With a selection the first press only drops it, leaving the caret at its left edge; a step is
// taken only when there was none.
void TextEditor::MoveLeft()
{
    if (!get_hasSelection())
    {
        set_cursorIndex(StepCodePointBackward(m_AnchorPos));
        set_selectIndex(m_CaretPos);
    }
    else
        CollapseToStart();
    ClearCursorPosition();
}

void TextEditor::MoveRight()
{
    ClearCursorPosition();
    if (!get_hasSelection())
    {
        set_cursorIndex(StepCodePointForward(m_AnchorPos));
        // This may call OnFocus, which resets both indices. The anchor is therefore set from
        // m_CaretPos afterwards and not from a value computed earlier.
        FocusChangeHook();
        set_selectIndex(m_CaretPos);
    }
    else
        CollapseToEnd();
}

// Starts from the earlier end of the selection, and MoveLineEnd from the later one, so a selection
// over several lines goes to its outer edges.
void TextEditor::MoveLineStart()
{
    MoveTo(LineStartOf(std::min(m_CaretPos, m_AnchorPos)));
}

void TextEditor::MoveLineEnd()
{
    MoveTo(LineEndOf(std::max(m_CaretPos, m_AnchorPos)));
}

void TextEditor::MoveTextStart()
{
    MoveTo(0);
}

void TextEditor::MoveTextEnd()
{
    MoveTo(Length());
}

// Collapses to the left edge of the selection before searching, so the word found lies before the
// whole selection.
void TextEditor::MoveWordLeft()
{
    set_cursorIndex(std::min(m_CaretPos, m_AnchorPos));
    set_cursorIndex(ScanSeparatorBackward(m_CaretPos));
    set_selectIndex(m_CaretPos);
}

void TextEditor::MoveWordRight()
{
    set_cursorIndex(std::max(m_CaretPos, m_AnchorPos));
    const int32_t end = ScanSeparatorForward(m_CaretPos);
    set_selectIndex(end);
    set_cursorIndex(end);
    ClearCursorPosition();
}

// Goes to the end of the current line, or of the next one if the caret is already on a newline.
// The search starts at caret + 1 for that reason: in "ab\ncd" index 0 leads to 2, and 2 leads to
// 5.
void TextEditor::MoveParagraphForward()
{
    set_cursorIndex(std::max(m_CaretPos, m_AnchorPos));
    if (m_CaretPos < Length())
        MoveTo(LineEndIndexAt(m_CaretPos + 1));
}

void TextEditor::MoveParagraphBackward()
{
    set_cursorIndex(std::min(m_CaretPos, m_AnchorPos));
    // Searching from caret - 2 skips the newline directly before the caret, so a caret at a line
    // start goes to the previous line. In "ab\ncd" index 5 leads to 3, and 3 leads to 0. Below 2
    // there is nothing left to search.
    if (m_CaretPos > 1)
        MoveTo(LastNewlineAtOrBefore(m_CaretPos - 2) + 1);
    else
        MoveTo(0);
}

void TextEditor::MoveToNextWordStart()
{
    ClearCursorPosition();
    // A selection is only collapsed to its right edge by MoveRight; the word jump waits for the
    // next call.
    if (get_hasSelection())
    {
        MoveRight();
        return;
    }
    const int32_t p = FindNextWordStart(m_CaretPos);
    set_selectIndex(p);
    set_cursorIndex(p);
}

void TextEditor::MoveToPreviousWordEnd()
{
    ClearCursorPosition();
    if (get_hasSelection())
    {
        MoveLeft();
        return;
    }
    const int32_t p = FindPreviousWordEnd(m_CaretPos);
    set_selectIndex(p);
    set_cursorIndex(p);
}

// Moves the caret and leaves the anchor, except right after SelectCurrentWord. Then a caret at the
// right edge first trades places with the anchor, so the word stays selected and grows to the
// left: caret 5 and anchor 2 become caret 1 and anchor 5.
void TextEditor::SelectLeft()
{
    if (m_WordSelectedByClick && m_CaretPos > m_AnchorPos)
    {
        const int32_t caret = m_CaretPos;
        set_cursorIndex(m_AnchorPos);
        set_selectIndex(caret);
    }
    // Cleared even when no swap was needed, so that later steps shrink or grow the selection from
    // the caret as usual.
    m_WordSelectedByClick = false;
    set_cursorIndex(StepCodePointBackward(m_CaretPos));
}

void TextEditor::SelectRight()
{
    if (m_WordSelectedByClick && m_CaretPos < m_AnchorPos)
    {
        const int32_t caret = m_CaretPos;
        set_cursorIndex(m_AnchorPos);
        set_selectIndex(caret);
    }
    m_WordSelectedByClick = false;
    set_cursorIndex(StepCodePointForward(m_CaretPos));
}

void TextEditor::SelectTextStart()
{
    set_cursorIndex(0);
}

void TextEditor::SelectTextEnd()
{
    set_cursorIndex(Length());
}

// MoveWordLeft moves both indices, so it is borrowed for the search: the anchor is parked on the
// caret, the move is made, and the old anchor is put back.
void TextEditor::SelectWordLeft()
{
    ClearCursorPosition();
    const int32_t a = m_AnchorPos;
    const int32_t b = m_CaretPos;
    set_selectIndex(b);
    MoveWordLeft();
    set_selectIndex(a);
    // A caret that started right of the anchor stops at it and does not cross over. In "ab cd"
    // with anchor 4 and caret 5 the word search gives 3, but the caret ends at 4 with nothing
    // selected.
    if (a < b)
        set_cursorIndex(std::max(m_CaretPos, m_AnchorPos));
}

void TextEditor::SelectWordRight()
{
    ClearCursorPosition();
    const int32_t a = m_AnchorPos;
    const int32_t b = m_CaretPos;
    set_selectIndex(b);
    MoveWordRight();
    set_selectIndex(a);
    // The mirrored rule: a caret that started left of the anchor goes no further right than the
    // anchor.
    if (b < a)
        set_cursorIndex(std::min(m_CaretPos, m_AnchorPos));
}

void TextEditor::SelectToPreviousWordEnd()
{
    ClearCursorPosition();
    set_cursorIndex(FindPreviousWordEnd(m_CaretPos));
}

void TextEditor::SelectToNextWordStart()
{
    ClearCursorPosition();
    set_cursorIndex(FindNextWordStart(m_CaretPos));
}

void TextEditor::SelectParagraphForward()
{
    ClearCursorPosition();
    if (m_CaretPos >= Length())
        return;
    const bool wasBefore = m_CaretPos < m_AnchorPos;
    set_cursorIndex(LineEndIndexAt(m_CaretPos + 1));
    // The selection collapses at the anchor first, and the next call carries on to the other side.
    if (wasBefore && m_CaretPos > m_AnchorPos)
        set_cursorIndex(m_AnchorPos);
}

void TextEditor::SelectParagraphBackward()
{
    ClearCursorPosition();
    if (m_CaretPos > 1)
    {
        const bool wasAfter = m_CaretPos > m_AnchorPos;
        set_cursorIndex(LastNewlineAtOrBefore(m_CaretPos - 2) + 1);
        if (wasAfter && m_CaretPos < m_AnchorPos)
            set_cursorIndex(m_AnchorPos);
    }
    else
        MoveTo(0);
}

// The caret goes to the front and the anchor to the end, so extending afterwards moves the front
// edge.
void TextEditor::SelectAll()
{
    set_cursorIndex(0);
    set_selectIndex(Length());
    ClearCursorPosition();
}

void TextEditor::SelectNone()
{
    set_selectIndex(m_CaretPos);
    ClearCursorPosition();
}

// Selects the run around the caret and keeps the caret on the side of the anchor where it was.
// Both edges are computed from p, since the first setter already changes m_CaretPos.
void TextEditor::SelectCurrentWord()
{
    const int32_t p = m_CaretPos;
    if (m_CaretPos < m_AnchorPos)
    {
        set_cursorIndex(FindClassBoundary(p, Direction::Backward));
        set_selectIndex(FindClassBoundary(p, Direction::Forward));
    }
    else
    {
        set_cursorIndex(FindClassBoundary(p, Direction::Forward));
        set_selectIndex(FindClassBoundary(p, Direction::Backward));
    }
    ClearCursorPosition();
    // Tells SelectLeft and SelectRight that the direction of this selection was not chosen by the
    // user, so they may swap its ends once.
    m_WordSelectedByClick = true;
}

// Selects from the start of the anchor's line up to and including the newline of the caret's line.
// In "ab\ncd" with both indices at 1, the caret goes to 3 and the anchor to 0. On the last line
// the added 1 exceeds the length and the setter clamps it.
void TextEditor::SelectCurrentParagraph()
{
    ClearCursorPosition();
    if (m_CaretPos < Length())
        set_cursorIndex(LineEndIndexAt(m_CaretPos) + 1);
    if (m_AnchorPos != 0)
        set_selectIndex(LastNewlineAtOrBefore(m_AnchorPos - 1) + 1);
}

// Editing.

void TextEditor::RemoveRange(int32_t start, int32_t end)
{
    std::u16string text(Units(get_text().Get()));
    text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    SetText(Strings::FromUnits(text));
}

bool TextEditor::DeleteSelection()
{
    if (!get_hasSelection())
        return false;
    // The index at the start of the range is still right after the removal, so only the one at its
    // end is moved onto it.
    if (m_CaretPos < m_AnchorPos)
    {
        RemoveRange(m_CaretPos, m_AnchorPos);
        set_selectIndex(m_CaretPos);
    }
    else
    {
        RemoveRange(m_AnchorPos, m_CaretPos);
        set_cursorIndex(m_AnchorPos);
    }
    ClearCursorPosition();
    return true;
}

// The common way in for typed and pasted text. The selection has to go first, because
// DeleteSelection leaves the caret at the place where the new text belongs.
void TextEditor::ReplaceSelection(managed::String* replace)
{
    DeleteSelection();
    std::u16string text(Units(get_text().Get()));
    const std::u16string_view inserted = Units(replace);
    text.insert(static_cast<size_t>(m_CaretPos), inserted);
    SetText(Strings::FromUnits(text));
    // The end is in units: inserting "xyz" at 2 puts both indices at 5. It is kept in a local
    // since the first setter changes m_CaretPos.
    const int32_t end = m_CaretPos + static_cast<int32_t>(inserted.size());
    set_cursorIndex(end);
    set_selectIndex(end);
    ClearCursorPosition();
}

void TextEditor::Insert(char16_t c)
{
    ReplaceSelection(managed::String::CreateFromUTF16(&c, 1).Get());
}

bool TextEditor::Delete()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (m_CaretPos >= Length())
        return false;
    // The caret already stands at the start of the removed range, so it needs no update. Stepping
    // by code point removes both halves of a pair.
    RemoveRange(m_CaretPos, StepCodePointForward(m_CaretPos));
    return true;
}

// Returns whether the text changed: false at the start of the text with no selection, and
// otherwise one code point or the selection is gone.
bool TextEditor::Backspace()
{
    if (get_hasSelection())
        return DeleteSelection();
    if (m_CaretPos <= 0)
        return false;
    const int32_t start = StepCodePointBackward(m_CaretPos);
    RemoveRange(start, m_CaretPos);
    MoveTo(start);
    ClearCursorPosition();
    return true;
}

// Removes back to the start of the previous run, including spaces in between: "ab cd" with the
// caret at 3 becomes "cd".
bool TextEditor::DeleteWordBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t end = FindPreviousWordEnd(m_CaretPos);
    if (end == m_CaretPos)
        return false;
    RemoveRange(end, m_CaretPos);
    MoveTo(end);
    return true;
}

// Removes up to the next word, so the spaces after the current one go too: "ab  cd" with the caret
// at 0 becomes "cd".
bool TextEditor::DeleteWordForward()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t start = FindNextWordStart(m_CaretPos);
    if (m_CaretPos == Length())
        return false;
    RemoveRange(m_CaretPos, start);
    return true;
}

// Removes from the last newline to the caret and keeps the newline. At a line start there is
// nothing to remove, so it returns false and does not join the lines.
bool TextEditor::DeleteLineBack()
{
    if (get_hasSelection())
        return DeleteSelection();
    const int32_t start = LineStartOf(m_CaretPos);
    if (start == m_CaretPos)
        return false;
    RemoveRange(start, m_CaretPos);
    MoveTo(start);
    return true;
}

void TextEditor::SaveBackup()
{
    m_SavedText = get_text();
    m_SavedCaretPos = m_CaretPos;
    m_SavedAnchorPos = m_AnchorPos;
}

// The copy buffer.

void TextEditor::Copy()
{
    if (!get_hasSelection() || isPasswordField)
        return;
    GUIUtility::set_systemCopyBuffer(SelectedText().Get());
}

bool TextEditor::Cut()
{
    // Needed apart from the check in Copy, as otherwise the selection would be deleted without
    // having been copied.
    if (isPasswordField)
        return false;
    Copy();
    return DeleteSelection();
}

bool TextEditor::Paste()
{
    Ref<managed::String> pasted = GUIUtility::get_systemCopyBuffer();
    if (Strings::IsNullOrEmpty(pasted.Get()))
        return false;
    // A single-line field must not receive line breaks, so they are turned into other text before
    // insertion.
    if (!multiline)
        pasted = FlattenLineBreaks(pasted.Get());
    ReplaceSelection(pasted.Get());
    return true;
}

Ref<managed::String> TextEditor::FlattenLineBreaks(managed::String* value)
{
    std::u16string text(Units(value));
    // The whole sequence has to be replaced before the single characters; once those had become
    // spaces, a sequence containing them would no longer be found.
    ReplaceAll(text, kGUITextEditorLineBreak, kGUITextEditorLineBreakReplacement);
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return Strings::FromUnits(text);
}

// Scrolling.

void TextEditor::UpdateScrollOffset()
{
    // The origin is 0, so the caret position is relative to the field and can be compared with
    // scrollOffset directly.
    const Rect local(0, 0, m_Position.get_width(), m_Position.get_height());
    visualCursorPosition = style->GetCursorPixelPosition(local, m_Content.Get(), m_CaretPos);
    Ref<RectOffset> padding = style->get_padding();
    const Rect r = padding->Remove(m_Position);
    const float contentWidth = style->CalcSize(m_Content.Get()).x;
    const float contentHeight = style->CalcHeight(m_Content.Get(), m_Position.get_width());
    const float padLeft = static_cast<float>(padding->get_left());
    const float padTop = static_cast<float>(padding->get_top());
    const float padBottom = static_cast<float>(padding->get_bottom());
    if (contentWidth < m_Position.get_width())
        scrollOffset.x = 0;
    else if (m_ScrollToCaret)
    {
        // Puts the caret at the right edge when it lies beyond it: at x 250 with an inner width of
        // 100 and no scroll, the offset becomes 150. The next test does the same for the left
        // edge, less the padding.
        if (visualCursorPosition.x + 1 > scrollOffset.x + r.get_width())
            scrollOffset.x = visualCursorPosition.x - r.get_width();
        if (visualCursorPosition.x < scrollOffset.x + padLeft)
            scrollOffset.x = visualCursorPosition.x - padLeft;
    }
    const float lineHeight = style->get_lineHeight();
    if (contentHeight < r.get_height())
        scrollOffset.y = 0;
    else if (m_ScrollToCaret)
    {
        // The full line under the caret must fit, hence the line height. With caret y 95, line
        // height 15, inner height 60 and top padding 5, the bottom at 110 exceeds 65, so the
        // offset becomes 45.
        if (visualCursorPosition.y + lineHeight > scrollOffset.y + r.get_height() + padTop)
            scrollOffset.y = visualCursorPosition.y - r.get_height() - padTop + lineHeight;
        if (visualCursorPosition.y < scrollOffset.y + padTop)
            scrollOffset.y = visualCursorPosition.y - padTop;
    }
    // Keeps the view from showing empty space below the text, for example after lines were
    // deleted. With content height 200, inner height 60 and padding 5 on both sides the largest
    // offset is 130. For short content this can turn negative, so the next check must follow it.
    if (scrollOffset.y > 0 && contentHeight - scrollOffset.y < r.get_height() + padTop + padBottom)
        scrollOffset.y = contentHeight - r.get_height() - padTop - padBottom;
    if (scrollOffset.y < 0)
        scrollOffset.y = 0;
    // The request holds for one pass; the next caret change or operation sets it again.
    m_ScrollToCaret = false;
}

// Focus.

void TextEditor::OnFocus()
{
    if (multiline)
    {
        set_selectIndex(0);
        set_cursorIndex(0);
    }
    else
        SelectAll();
    m_Focused = true;
}

void TextEditor::OnLostFocus()
{
    m_Focused = false;
    scrollOffset = Vector2{0, 0};
}

// Compares the focus state held here with the current keyboard control and calls the matching
// handler when they differ. Once they agree, further calls do nothing, so it can be called often.
void TextEditor::FocusChangeHook()
{
    if (m_Focused && controlID != GUIUtility::get_keyboardControl())
        OnLostFocus();
    if (!m_Focused && controlID == GUIUtility::get_keyboardControl())
        OnFocus();
}

// Visual lines: as the style lays the text out in the local rectangle.

int32_t TextEditor::StringIndexAt(Vector2 point)
{
    return style->GetCursorStringIndex(get_localPosition(), m_Content.Get(), point);
}

void TextEditor::RefreshCaretPixelPositions()
{
    if (m_VisualPositionsFrozen)
        return;
    const Rect local = get_localPosition();
    visualCursorPosition = style->GetCursorPixelPosition(local, m_Content.Get(), m_CaretPos);
    visualSelectPosition = style->GetCursorPixelPosition(local, m_Content.Get(), m_AnchorPos);
    m_VisualPositionsFrozen = false;
}

// Finds the start of a wrapped line by asking for the index at x 0 on the height of p. This can
// differ from LineStartOf, which knows only newline characters.
int32_t TextEditor::GetVisualLineStart(int32_t p)
{
    const Vector2 at = style->GetCursorPixelPosition(get_localPosition(), m_Content.Get(), p);
    return StringIndexAt(Vector2(0, at.y));
}

int32_t TextEditor::GetVisualLineEnd(int32_t p)
{
    const Vector2 at = style->GetCursorPixelPosition(get_localPosition(), m_Content.Get(), p);
    // The large x offset aims far to the right of the caret at the same height, so that the hit
    // test answers with the end of that line.
    return StringIndexAt(Vector2(at.x + 5000, at.y));
}

// A selection first collapses to its later index. The target is then found by pixels, so the caret
// keeps its horizontal place and not its count of characters.
void TextEditor::MoveUp()
{
    if (m_AnchorPos < m_CaretPos)
        set_selectIndex(m_CaretPos);
    else
        set_cursorIndex(m_AnchorPos);
    RefreshCaretPixelPositions();
    // The caret position is treated as the top of its line, so one pixel higher falls into the
    // line above.
    visualCursorPosition.y -= 1;
    const int32_t index = StringIndexAt(visualCursorPosition);
    set_selectIndex(index);
    set_cursorIndex(index);
    if (m_CaretPos <= 0)
        ClearCursorPosition();
}

void TextEditor::MoveDown()
{
    if (m_AnchorPos > m_CaretPos)
        set_selectIndex(m_CaretPos);
    else
        set_cursorIndex(m_AnchorPos);
    RefreshCaretPixelPositions();
    // A full line height plus a small margin reaches from the top of this line into the one below.
    // Unlike MoveUp, a selection has been collapsed to its earlier index before this.
    visualCursorPosition.y += style->get_lineHeight() + 5;
    const int32_t index = StringIndexAt(visualCursorPosition);
    set_selectIndex(index);
    set_cursorIndex(index);
    if (m_CaretPos == Length())
        ClearCursorPosition();
}

void TextEditor::MoveVisualLineStart()
{
    const int32_t p = GetVisualLineStart(std::min(m_CaretPos, m_AnchorPos));
    set_selectIndex(p);
    set_cursorIndex(p);
}

void TextEditor::MoveVisualLineEnd()
{
    const int32_t p = GetVisualLineEnd(std::max(m_CaretPos, m_AnchorPos));
    set_selectIndex(p);
    set_cursorIndex(p);
}

// Same pixel step as MoveUp, but the anchor stays and the selection is not collapsed, so the range
// grows or shrinks from the caret.
void TextEditor::SelectUp()
{
    RefreshCaretPixelPositions();
    visualCursorPosition.y -= 1;
    set_cursorIndex(StringIndexAt(visualCursorPosition));
}

void TextEditor::SelectDown()
{
    RefreshCaretPixelPositions();
    visualCursorPosition.y += style->get_lineHeight() + 5;
    set_cursorIndex(StringIndexAt(visualCursorPosition));
}

// Grows the selection to the left whichever way it runs. With anchor 3, caret 6 and a line start
// of 0, the result is caret 0 and anchor 6, where SelectToVisualLineStart would give caret 0 and
// anchor 3.
void TextEditor::ExtendSelectionToVisualLineStart()
{
    ClearCursorPosition();
    if (m_CaretPos < m_AnchorPos)
        set_cursorIndex(GetVisualLineStart(m_CaretPos));
    else
    {
        const int32_t caret = m_CaretPos;
        set_cursorIndex(GetVisualLineStart(m_AnchorPos));
        set_selectIndex(caret);
    }
}

void TextEditor::ExtendSelectionToVisualLineEnd()
{
    ClearCursorPosition();
    // A caret already on the right moves on by itself. Otherwise it jumps to the line end of the
    // anchor and the old caret becomes the anchor, so the left edge is kept.
    if (m_CaretPos > m_AnchorPos)
        set_cursorIndex(GetVisualLineEnd(m_CaretPos));
    else
    {
        const int32_t caret = m_CaretPos;
        set_cursorIndex(GetVisualLineEnd(m_AnchorPos));
        set_selectIndex(caret);
    }
}

void TextEditor::SelectToVisualLineStart()
{
    ClearCursorPosition();
    set_cursorIndex(GetVisualLineStart(m_CaretPos));
}

void TextEditor::SelectToVisualLineEnd()
{
    ClearCursorPosition();
    set_cursorIndex(GetVisualLineEnd(m_CaretPos));
}

// Mouse.

void TextEditor::MoveCursorToPosition(Vector2 cursorPosition)
{
    MoveCursorToPosition(cursorPosition, Event::get_current()->get_shift());
}

// The scroll offset turns the visible position into one within the whole text. The anchor takes
// the new index; without shift the caret follows it, and with shift the caret stays, which leaves
// a selection between them.
void TextEditor::MoveCursorToPosition(Vector2 cursorPosition, bool shift)
{
    set_selectIndex(StringIndexAt(Vector2(cursorPosition.x + scrollOffset.x, cursorPosition.y + scrollOffset.y)));
    if (!shift)
        set_cursorIndex(m_AnchorPos);
    FocusChangeHook();
}

// Records the caret as the origin of the drag, so it has to be called after the click has placed
// the caret.
void TextEditor::SetMouseDragSelectsWholeWords(bool on)
{
    m_DragByUnits = on;
    m_ClickOriginPos = m_CaretPos;
}

void TextEditor::SelectToPosition(Vector2 cursorPosition)
{
    int32_t p = StringIndexAt(Vector2(cursorPosition.x + scrollOffset.x, cursorPosition.y + scrollOffset.y));
    if (!m_DragByUnits)
    {
        set_cursorIndex(p);
        return;
    }
    // Both values are used to read characters below. The origin dates from the click, and the text
    // may have become shorter since.
    SnapToCodePointStart(p);
    SnapToCodePointStart(m_ClickOriginPos);
    const int32_t origin = m_ClickOriginPos;
    if (m_DragUnit == ClickSnapping::Words)
    {
        // The anchor goes to the far edge of the run that was clicked, so that word stays selected
        // in either direction. In "ab cd ef" with origin 4, dragging to 1 gives caret 0 and anchor
        // 5, and dragging to 7 gives caret 8 and anchor 3.
        if (p < origin)
        {
            set_cursorIndex(FindClassBoundary(p, Direction::Backward));
            set_selectIndex(FindClassBoundary(origin, Direction::Forward));
        }
        else
        {
            set_cursorIndex(FindClassBoundary(p, Direction::Forward));
            set_selectIndex(FindClassBoundary(origin, Direction::Backward));
        }
        return;
    }
    if (p < origin)
    {
        set_cursorIndex(p == 0 ? 0 : LastNewlineAtOrBefore(std::max(0, p - 2)) + 1);
        // At the text length the search starts at the last unit.
        set_selectIndex(LastNewlineAtOrBefore(std::min(origin, Length() - 1)));
    }
    else
    {
        // LineEndIndexAt gives the newline's own index, so the newline is not part of the
        // selection.
        set_cursorIndex(p < Length() ? LineEndIndexAt(p) : Length());
        set_selectIndex(LastNewlineAtOrBefore(std::max(0, origin - 2)) + 1);
    }
}

// Keys.

void TextEditor::MapKey(managed::String* key, TextEditOperation action)
{
    EditorStatics().s_BoundKeys->SetItem(Event::KeyboardEvent(key), action);
}

// Fills the static table on the first call; later calls, from any editor, return at once.
void TextEditor::InitKeyBindings()
{
    TextEditorStatics& statics = EditorStatics();
    if (statics.s_BoundKeys)
        return;
    // Has to be assigned before bind runs, because MapKey fetches the table from the statics
    // again.
    statics.s_BoundKeys = managed::New<TextEditorKeyBindings>();
    using Op = TextEditOperation;
    struct Row
    {
        const char* key;
        Op operation;
    };
    // Labels count from 1 and the array from 0, so k(1) reads element 0.
    auto k = [](int32_t label) { return kGUITextEditorKeys[label - 1]; };
    auto bind = [](std::initializer_list<Row> rows)
    {
        for (const Row& row : rows)
            MapKey(managed::String::Create(row.key).Get(), row.operation);
    };
    bind({{"left", Op::MoveLeft},
          {"right", Op::MoveRight},
          {"up", Op::MoveUp},
          {"down", Op::MoveDown},
          {k(1), Op::SelectLeft},
          {k(2), Op::SelectRight},
          {k(3), Op::SelectUp},
          {k(4), Op::SelectDown},
          {"delete", Op::Delete},
          {"backspace", Op::Backspace},
          {k(5), Op::Backspace}});
    // Adds one of two tables to the common keys above. A label may mean different things in them:
    // k(12) is MoveVisualLineStart here and MoveWordLeft below.
    if (static_cast<int32_t>(SystemInfo::get_operatingSystemFamily()) == 1)
        bind({{k(6), Op::MoveVisualLineStart},
              {k(7), Op::MoveVisualLineEnd},
              {k(8), Op::MoveWordLeft},
              {k(9), Op::MoveWordRight},
              {k(10), Op::MoveParagraphBackward},
              {k(11), Op::MoveParagraphForward},
              {k(12), Op::MoveVisualLineStart},
              {k(13), Op::MoveVisualLineEnd},
              {k(14), Op::MoveTextStart},
              {k(15), Op::MoveTextEnd},
              {k(16), Op::SelectTextStart},
              {k(17), Op::SelectTextEnd},
              {k(18), Op::ExtendSelectionToVisualLineStart},
              {k(19), Op::ExtendSelectionToVisualLineEnd},
              {k(20), Op::SelectParagraphBackward},
              {k(21), Op::SelectParagraphForward},
              {k(22), Op::SelectWordLeft},
              {k(23), Op::SelectWordRight},
              {k(24), Op::SelectParagraphBackward},
              {k(25), Op::SelectParagraphForward},
              {k(26), Op::ExtendSelectionToVisualLineStart},
              {k(27), Op::ExtendSelectionToVisualLineEnd},
              {k(28), Op::SelectTextStart},
              {k(29), Op::SelectTextEnd},
              {k(30), Op::SelectAll},
              {k(31), Op::Cut},
              {k(32), Op::Copy},
              {k(33), Op::Paste},
              {k(34), Op::Delete},
              {k(35), Op::Backspace},
              {k(36), Op::MoveLeft},
              {k(37), Op::MoveRight},
              {k(38), Op::MoveLineStart},
              {k(39), Op::MoveLineEnd},
              {k(40), Op::DeleteWordForward},
              {k(41), Op::DeleteWordBack},
              {k(42), Op::DeleteLineBack}});
    else
        bind({{"home", Op::MoveVisualLineStart},
              {"end", Op::MoveVisualLineEnd},
              {k(12), Op::MoveWordLeft},
              {k(13), Op::MoveWordRight},
              {k(14), Op::MoveParagraphBackward},
              {k(15), Op::MoveParagraphForward},
              {k(6), Op::MoveToPreviousWordEnd},
              {k(7), Op::MoveToNextWordStart},
              {k(43), Op::MoveParagraphBackward},
              {k(44), Op::MoveParagraphForward},
              {k(18), Op::SelectToPreviousWordEnd},
              {k(19), Op::SelectToNextWordStart},
              {k(20), Op::SelectParagraphBackward},
              {k(21), Op::SelectParagraphForward},
              {k(16), Op::SelectToVisualLineStart},
              {k(17), Op::SelectToVisualLineEnd},
              {k(45), Op::DeleteWordForward},
              {k(46), Op::DeleteWordBack},
              {k(42), Op::DeleteLineBack},
              {k(38), Op::SelectAll},
              {k(47), Op::Cut},
              {k(48), Op::Copy},
              {k(49), Op::Paste},
              {k(50), Op::Cut},
              {k(51), Op::Copy},
              {k(52), Op::Paste}});
}

// Returns whether the key was bound, not whether the text changed; the result of PerformOperation
// is dropped. A caret move therefore returns true as well.
bool TextEditor::HandleKeyEvent(Event* e)
{
    InitKeyBindings();
    const EventModifiers modifiers = e->get_modifiers();
    // The modifiers take part in the lookup, so Caps Lock is masked out to let shortcuts work
    // while it is on. The caller's event is altered for this, and the original value is written
    // back before returning.
    e->set_modifiers(static_cast<EventModifiers>(static_cast<int32_t>(modifiers) & ~static_cast<int32_t>(EventModifiers::CapsLock)));
    TextEditOperation operation = TextEditOperation::MoveLeft;
    const bool bound = EditorStatics().s_BoundKeys->TryGetValue(Ref<Event>(e), operation);
    if (bound)
        PerformOperation(operation);
    e->set_modifiers(modifiers);
    return bound;
}

// Returns the edit method's own answer for deletions, Cut and Paste, which tells whether the text
// was changed. Movement, selection and Copy fall through to false.
bool TextEditor::PerformOperation(TextEditOperation operation)
{
    // Set up front so that the caret is scrolled into view even if the operation leaves its index
    // as it was, such as MoveTextEnd at the end of the text.
    m_ScrollToCaret = true;
    using Op = TextEditOperation;
    switch (operation)
    {
    case Op::MoveLeft: MoveLeft(); break;
    case Op::MoveRight: MoveRight(); break;
    case Op::MoveUp: MoveUp(); break;
    case Op::MoveDown: MoveDown(); break;
    case Op::MoveLineStart: MoveLineStart(); break;
    case Op::MoveLineEnd: MoveLineEnd(); break;
    case Op::MoveTextStart: MoveTextStart(); break;
    case Op::MoveTextEnd: MoveTextEnd(); break;
    case Op::MoveVisualLineStart: MoveVisualLineStart(); break;
    case Op::MoveVisualLineEnd: MoveVisualLineEnd(); break;
    case Op::MoveWordLeft: MoveWordLeft(); break;
    case Op::MoveWordRight: MoveWordRight(); break;
    case Op::MoveParagraphForward: MoveParagraphForward(); break;
    case Op::MoveParagraphBackward: MoveParagraphBackward(); break;
    case Op::MoveToNextWordStart: MoveToNextWordStart(); break;
    case Op::MoveToPreviousWordEnd: MoveToPreviousWordEnd(); break;
    case Op::SelectLeft: SelectLeft(); break;
    case Op::SelectRight: SelectRight(); break;
    case Op::SelectUp: SelectUp(); break;
    case Op::SelectDown: SelectDown(); break;
    case Op::SelectTextStart: SelectTextStart(); break;
    case Op::SelectTextEnd: SelectTextEnd(); break;
    case Op::ExtendSelectionToVisualLineStart: ExtendSelectionToVisualLineStart(); break;
    case Op::ExtendSelectionToVisualLineEnd: ExtendSelectionToVisualLineEnd(); break;
    case Op::SelectToVisualLineStart: SelectToVisualLineStart(); break;
    case Op::SelectToVisualLineEnd: SelectToVisualLineEnd(); break;
    case Op::SelectWordLeft: SelectWordLeft(); break;
    case Op::SelectWordRight: SelectWordRight(); break;
    case Op::SelectToPreviousWordEnd: SelectToPreviousWordEnd(); break;
    case Op::SelectToNextWordStart: SelectToNextWordStart(); break;
    case Op::SelectParagraphBackward: SelectParagraphBackward(); break;
    case Op::SelectParagraphForward: SelectParagraphForward(); break;
    case Op::Delete: return Delete();
    case Op::Backspace: return Backspace();
    case Op::DeleteWordBack: return DeleteWordBack();
    case Op::DeleteWordForward: return DeleteWordForward();
    case Op::DeleteLineBack: return DeleteLineBack();
    case Op::Cut: return Cut();
    case Op::Copy: Copy(); break;
    case Op::Paste: return Paste();
    case Op::SelectAll: SelectAll(); break;
    case Op::SelectNone: SelectNone(); break;
    default:
    {
        const std::string message =
            std::string(kGUITextEditorUnknownOperation) + managed::String::ToUTF8(Strings::ToString(static_cast<int32_t>(operation)).Get()).c_str();
        LogFromApi(ApiLogKind::Log, message.c_str(), nullptr);
        break;
    }
    }
    return false;
}

// Draws shownText in place of the stored text, with any input method composition put in at the
// caret. The content object and the style are changed for the duration of the call and restored at
// the end, since the editing methods read the text from that same content.
void TextEditor::DrawEditedText(managed::String* shownText)
{
    const Ref<managed::String> saved = get_text();
    int32_t p = m_CaretPos;
    const Ref<managed::String> composition = Input::get_compositionString();
    const int32_t compositionLength = composition ? composition->GetLength() : 0;
    if (compositionLength > 0)
    {
        const std::u16string_view shown = Units(shownText);
        // The indices belong to the stored text and shownText may be shorter; substr throws when
        // its start lies past the end.
        const size_t before = std::min(shown.size(), static_cast<size_t>(m_CaretPos));
        const size_t after = std::min(shown.size(), static_cast<size_t>(m_AnchorPos));
        std::u16string text(shown.substr(0, before));
        text.append(Units(composition.Get()));
        text.append(shown.substr(after));
        m_Content->set_text(Strings::FromUnits(text).Get());
        // The drawn caret goes behind the composition. With "hello", both indices at 2 and the
        // composition "xy", the content is "hexyllo" and p is 4, while m_CaretPos stays 2.
        p += compositionLength;
    }
    else
        m_Content->set_text(shownText);
    visualCursorPosition =
        style->GetCursorPixelPosition(Rect(0, 0, m_Position.get_width(), m_Position.get_height()), m_Content.Get(), p);
    const Vector2 offset = style->get_contentOffset();
    // The text is shifted against the scroll, and the clip offset is set to match. The old content
    // offset is kept in a local because the style may be used elsewhere.
    style->set_contentOffset(Vector2(offset.x - scrollOffset.x, offset.y - scrollOffset.y));
    style->set_Internal_clipOffset(scrollOffset);
    // Gives the point just below the caret line, in the coordinates of m_Position. With the field
    // at (10, 20), the caret at (40, 0), line height 15 and no scroll, that is (50, 35).
    Input::set_compositionCursorPos(Vector2(visualCursorPosition.x + m_Position.get_x() - scrollOffset.x,
                                            visualCursorPosition.y + m_Position.get_y() + style->get_lineHeight() - scrollOffset.y));
    // During composition the marked range is the composed text and not the user's selection.
    if (compositionLength > 0)
        style->DrawWithTextSelection(m_Position, m_Content.Get(), controlID, m_CaretPos, m_CaretPos + compositionLength, true);
    else
        style->DrawWithTextSelection(m_Position, m_Content.Get(), controlID, m_CaretPos, m_AnchorPos);
    if (m_SecondCaretPos != -1)
        style->DrawCursor(m_Position, m_Content.Get(), controlID, m_SecondCaretPos);
    style->set_contentOffset(offset);
    style->set_Internal_clipOffset(Vector2(0, 0));
    m_Content->set_text(saved.Get());
}

// Repaint and Layout leave the offset alone, so it stays the same while the field is laid out and
// drawn; other events may have moved the caret or changed the text.
void TextEditor::UpdateScrollOnEvent(Event* e)
{
    const EventType type = e->get_type();
    if (type != EventType::Repaint && type != EventType::Layout)
        UpdateScrollOffset();
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::TextEditor::ClickSnapping>::Describe(ClassBuilder<VeltoEngine::TextEditor::ClickSnapping>& d)
{
    d.Name("VeltoEngine", "ClickSnapping", VeltoEngine::kIMGUIModuleAssembly).NestedIn<VeltoEngine::TextEditor>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextEditor::ClickSnapping)

void managed::ClassOf<VeltoEngine::TextEditor::TextEditOperation>::Describe(ClassBuilder<VeltoEngine::TextEditor::TextEditOperation>& d)
{
    // Read as inclusive ranges, these are 8 + 14 + 20 = 42 values, as many as PerformOperation has
    // cases, with gaps at 8, 9, 24 and 25. A new operation needs its value covered here and a case
    // there, or it ends in the logged default.
    d.Name("VeltoEngine", "TextEditOperation", VeltoEngine::kIMGUIModuleAssembly)
        .NestedIn<VeltoEngine::TextEditor>()
        .Defines(0, 7)
        .Defines(10, 23)
        .Defines(26, 45);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextEditor::TextEditOperation)
