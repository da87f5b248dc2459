#include "ScriptingApi/IMGUI/TextEditor.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Host/ManagedRuntime/ClassLibrary/CharClasses.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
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

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
} // namespace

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
    d.Method<&TextEditor::get_localPosition>("get_localPosition", kVirtual);
    d.Method<&TextEditor::FocusChangeHook>("FocusChangeHook", kVirtual);
    d.Method<&TextEditor::CaretMovedHook>("CaretMovedHook", kVirtual);
    d.Method<&TextEditor::AnchorMovedHook>("AnchorMovedHook", kVirtual);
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
    d.Method<&TextEditor::get_SelectedText>("get_SelectedText", kPublic);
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
    d.Method<&TextEditor::FindNextWordStart>("FindNextWordStart", kInternal).Params({"p"});
    d.Method<&TextEditor::FindPreviousWordEnd>("FindPreviousWordEnd", kInternal).Params({"p"});
    d.Method<&TextEditor::FlattenLineBreaks>("FlattenLineBreaks", kInternal).Params({"value"});
}
MANAGED_CLASS_DEFINE(TextEditor)

Ref<TextEditor> TextEditor::Create()
{
    Ref<TextEditor> editor = managed::New<TextEditor>();
    editor->Construct();
    return editor;
}

void TextEditor::Construct()
{
    style = GUIStyle::get_none();
    m_Content = GUIContent::Create();
}

Ref<managed::String> TextEditor::get_text()
{
    return m_Content->get_text();
}

void TextEditor::set_text(managed::String* value)
{
    SetText(Ref<managed::String>(value));
    SnapToCodePointStart(m_CaretPos);
    SnapToCodePointStart(m_AnchorPos);
}

void TextEditor::SetText(Ref<managed::String> value)
{
    m_Content->set_text(value.Get() != nullptr ? value.Get() : EmptyText().Get());
}

void TextEditor::set_position(Rect value)
{
    if (value.get_x() == m_Position.get_x() && value.get_y() == m_Position.get_y() && value.get_width() == m_Position.get_width() &&
        value.get_height() == m_Position.get_height())
        return;
    m_Position = value;
    UpdateScrollOffset();
}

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

void TextEditor::set_selectIndex(int32_t value)
{
    const int32_t old = m_AnchorPos;
    m_AnchorPos = value;
    SnapToCodePointStart(m_AnchorPos);
    if (m_AnchorPos != old)
        AnchorMovedHook();
}

Ref<managed::String> TextEditor::get_SelectedText()
{
    const int32_t start = std::min(m_CaretPos, m_AnchorPos);
    return Strings::Substring(get_text().Get(), start, std::abs(m_CaretPos - m_AnchorPos));
}

int32_t TextEditor::Length()
{
    return get_text()->GetLength();
}

char16_t TextEditor::UnitAt(int32_t index)
{
    return get_text()->GetChars()[index];
}

// Index validity.

void TextEditor::ClampIndexToText(int32_t& index)
{
    index = std::clamp(index, 0, Length());
}

bool TextEditor::IsCodePointStart(int32_t index)
{
    const int32_t length = Length();
    if (index < 0 || index > length)
        return false;
    if (index == 0 || index == length)
        return true;
    return !IsLowSurrogate(UnitAt(index));
}

void TextEditor::SnapToCodePointStart(int32_t& index)
{
    ClampIndexToText(index);
    if (!IsCodePointStart(index))
        index = StepCodePointForward(index);
}

int32_t TextEditor::StepCodePointForward(int32_t index)
{
    const int32_t length = Length();
    if (index < length)
        ++index;
    while (index < length && IsLowSurrogate(UnitAt(index)))
        ++index;
    return index;
}

int32_t TextEditor::StepCodePointBackward(int32_t index)
{
    if (index > 0)
        --index;
    while (index > 0 && IsLowSurrogate(UnitAt(index)))
        --index;
    return index;
}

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
    if (managed::Chars::IsLetterOrDigit(c) || c == u'\'')
        return CharacterType::LetterLike;
    return CharacterType::Symbol;
}

int32_t TextEditor::FindNextWordStart(int32_t p)
{
    const int32_t length = Length();
    if (p == length)
        return p;
    const CharacterType start = ClassifyChar(p);
    if (start != CharacterType::WhiteSpace)
    {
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
    while (p > 0 && ClassifyChar(StepCodePointBackward(p)) == here)
        p = StepCodePointBackward(p);
    return p;
}

int32_t TextEditor::ScanSeparatorForward(int32_t p)
{
    const int32_t length = Length();
    while (p < length && ClassifyChar(p) != CharacterType::LetterLike)
        p = StepCodePointForward(p);
    while (p < length && ClassifyChar(p) == CharacterType::LetterLike)
        p = StepCodePointForward(p);
    return p;
}

int32_t TextEditor::ScanSeparatorBackward(int32_t p)
{
    p = StepCodePointBackward(p);
    while (p > 0 && ClassifyChar(p) != CharacterType::LetterLike)
        p = StepCodePointBackward(p);
    if (p == 0)
        return 0;
    while (p > 0 && ClassifyChar(p) == CharacterType::LetterLike)
        p = StepCodePointBackward(p);
    return ClassifyChar(p) == CharacterType::LetterLike ? p : StepCodePointForward(p);
}

int32_t TextEditor::FindClassBoundary(int32_t p, Direction direction)
{
    const int32_t length = Length();
    if (length == 0)
        return 0;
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
        FocusChangeHook();
        set_selectIndex(m_CaretPos);
    }
    else
        CollapseToEnd();
}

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

void TextEditor::MoveParagraphForward()
{
    set_cursorIndex(std::max(m_CaretPos, m_AnchorPos));
    if (m_CaretPos < Length())
        MoveTo(LineEndIndexAt(m_CaretPos + 1));
}

void TextEditor::MoveParagraphBackward()
{
    set_cursorIndex(std::min(m_CaretPos, m_AnchorPos));
    if (m_CaretPos > 1)
        MoveTo(LastNewlineAtOrBefore(m_CaretPos - 2) + 1);
    else
        MoveTo(0);
}

void TextEditor::MoveToNextWordStart()
{
    ClearCursorPosition();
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

void TextEditor::SelectLeft()
{
    if (m_WordSelectedByClick && m_CaretPos > m_AnchorPos)
    {
        const int32_t caret = m_CaretPos;
        set_cursorIndex(m_AnchorPos);
        set_selectIndex(caret);
    }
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

void TextEditor::SelectWordLeft()
{
    ClearCursorPosition();
    const int32_t a = m_AnchorPos;
    const int32_t b = m_CaretPos;
    set_selectIndex(b);
    MoveWordLeft();
    set_selectIndex(a);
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
    m_WordSelectedByClick = true;
}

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

void TextEditor::ReplaceSelection(managed::String* replace)
{
    DeleteSelection();
    std::u16string text(Units(get_text().Get()));
    const std::u16string_view inserted = Units(replace);
    text.insert(static_cast<size_t>(m_CaretPos), inserted);
    SetText(Strings::FromUnits(text));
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
    RemoveRange(m_CaretPos, StepCodePointForward(m_CaretPos));
    return true;
}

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
    GUIUtility::set_systemCopyBuffer(get_SelectedText().Get());
}

bool TextEditor::Cut()
{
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
    if (!multiline)
        pasted = FlattenLineBreaks(pasted.Get());
    ReplaceSelection(pasted.Get());
    return true;
}

Ref<managed::String> TextEditor::FlattenLineBreaks(managed::String* value)
{
    std::u16string text(Units(value));
    ReplaceAll(text, kGUITextEditorLineBreak, kGUITextEditorLineBreakReplacement);
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    return Strings::FromUnits(text);
}

// Scrolling.

void TextEditor::UpdateScrollOffset()
{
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
        if (visualCursorPosition.y + lineHeight > scrollOffset.y + r.get_height() + padTop)
            scrollOffset.y = visualCursorPosition.y - r.get_height() - padTop + lineHeight;
        if (visualCursorPosition.y < scrollOffset.y + padTop)
            scrollOffset.y = visualCursorPosition.y - padTop;
    }
    if (scrollOffset.y > 0 && contentHeight - scrollOffset.y < r.get_height() + padTop + padBottom)
        scrollOffset.y = contentHeight - r.get_height() - padTop - padBottom;
    if (scrollOffset.y < 0)
        scrollOffset.y = 0;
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

void TextEditor::FocusChangeHook()
{
    if (m_Focused && controlID != GUIUtility::get_keyboardControl())
        OnLostFocus();
    if (!m_Focused && controlID == GUIUtility::get_keyboardControl())
        OnFocus();
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::TextEditor::ClickSnapping>::Describe(ClassBuilder<VeltoEngine::TextEditor::ClickSnapping>& d)
{
    d.Name("VeltoEngine", "ClickSnapping", VeltoEngine::kIMGUIModuleAssembly).NestedIn<VeltoEngine::TextEditor>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextEditor::ClickSnapping)
