#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"

// The editing state behind one text field: the text, the cursor (the moving
// end of the selection) and the anchor, the scroll offset, the mouse's word
// or paragraph selection and focus tracking. Indices count 16-bit units;
// every stored index lies in the text and never on the second half of a
// surrogate pair, and a move by one character moves by one code point.
namespace VeltoEngine
{
class Event;
class GUIContent;
class GUIStyle;

class TextEditor : public managed::Object
{
    MANAGED_CLASS(TextEditor, managed::Object)

public:
    enum class ClickSnapping : uint8_t
    {
        Words = 0,
        Paragraphs = 1,
    };
    enum class TextEditOperation : int32_t
    {
        MoveLeft = 0,
        MoveRight = 1,
        MoveUp = 2,
        MoveDown = 3,
        MoveLineStart = 4,
        MoveLineEnd = 5,
        MoveTextStart = 6,
        MoveTextEnd = 7,
        MoveVisualLineStart = 10,
        MoveVisualLineEnd = 11,
        MoveWordLeft = 12,
        MoveWordRight = 13,
        MoveParagraphForward = 14,
        MoveParagraphBackward = 15,
        MoveToNextWordStart = 16,
        MoveToPreviousWordEnd = 17,
        SelectLeft = 18,
        SelectRight = 19,
        SelectUp = 20,
        SelectDown = 21,
        SelectTextStart = 22,
        SelectTextEnd = 23,
        ExtendSelectionToVisualLineStart = 26,
        ExtendSelectionToVisualLineEnd = 27,
        SelectToVisualLineStart = 28,
        SelectToVisualLineEnd = 29,
        SelectWordLeft = 30,
        SelectWordRight = 31,
        SelectToPreviousWordEnd = 32,
        SelectToNextWordStart = 33,
        SelectParagraphBackward = 34,
        SelectParagraphForward = 35,
        Delete = 36,
        Backspace = 37,
        DeleteWordBack = 38,
        DeleteWordForward = 39,
        DeleteLineBack = 40,
        Cut = 41,
        Copy = 42,
        Paste = 43,
        SelectAll = 44,
        SelectNone = 45,
    };
    // A unit's class for the word operations.
    enum class CharacterType : int32_t
    {
        LetterLike = 0,
        Symbol = 1,
        WhiteSpace = 2,
    };
    enum class Direction : int32_t
    {
        Forward = 0,
        Backward = 1,
    };

    static managed::Ref<TextEditor> Create();
    void Construct();

    managed::Ref<managed::String> get_text();
    // Null stores the empty text; both indices are made valid without a move.
    void set_text(managed::String* value);
    Rect get_position() { return m_Position; }
    void set_position(Rect value);
    int32_t get_cursorIndex() { return m_CaretPos; }
    void set_cursorIndex(int32_t value);
    int32_t get_selectIndex() { return m_AnchorPos; }
    void set_selectIndex(int32_t value);
    bool get_hasSelection() { return m_CaretPos != m_AnchorPos; }

    virtual Rect get_localPosition() { return m_Position; }
    virtual void FocusChangeHook();
    virtual void CaretMovedHook() {}
    virtual void AnchorMovedHook() {}

    void OnFocus();
    void OnLostFocus();
    void PollFocusChange() { FocusChangeHook(); }

    // Editing.
    bool DeleteSelection();
    void ReplaceSelection(managed::String* replace);
    void Insert(char16_t c);
    bool Delete();
    bool Backspace();
    bool DeleteWordBack();
    bool DeleteWordForward();
    bool DeleteLineBack();
    bool Cut();
    void Copy();
    bool Paste();
    void SaveBackup();

    // Cursor and selection.
    void ClearCursorPosition();
    void MoveLeft();
    void MoveRight();
    void MoveLineStart();
    void MoveLineEnd();
    void MoveTextStart();
    void MoveTextEnd();
    void MoveWordLeft();
    void MoveWordRight();
    void MoveParagraphForward();
    void MoveParagraphBackward();
    void MoveToNextWordStart();
    void MoveToPreviousWordEnd();
    void SelectLeft();
    void SelectRight();
    void SelectTextStart();
    void SelectTextEnd();
    void SelectWordLeft();
    void SelectWordRight();
    void SelectToPreviousWordEnd();
    void SelectToNextWordStart();
    void SelectParagraphForward();
    void SelectParagraphBackward();
    void SelectAll();
    void SelectNone();
    void MoveUp();
    void MoveDown();
    void MoveVisualLineStart();
    void MoveVisualLineEnd();
    void SelectUp();
    void SelectDown();
    void ExtendSelectionToVisualLineStart();
    void ExtendSelectionToVisualLineEnd();
    void SelectToVisualLineStart();
    void SelectToVisualLineEnd();
    void SelectCurrentWord();
    void SelectCurrentParagraph();

    // Mouse.
    void MoveCursorToPosition(Vector2 cursorPosition);
    void MoveCursorToPosition(Vector2 cursorPosition, bool shift);
    void SelectToPosition(Vector2 cursorPosition);
    void SetMouseDragSelectsWholeWords(bool on);
    void SetClickSnapping(ClickSnapping mode) { m_DragUnit = mode; }

    // Keys: whether the event is bound (caps lock ignored), not whether the
    // text changed.
    bool HandleKeyEvent(Event* e);
    // The result of the deletion forms, Cut and Paste; false for the others.
    // A value without an operation logs.
    bool PerformOperation(TextEditOperation operation);
    static void MapKey(managed::String* key, TextEditOperation action);
    static void InitKeyBindings();

    // Helpers of the operations.
    void ClampIndexToText(int32_t& index);
    void SnapToCodePointStart(int32_t& index);
    bool IsCodePointStart(int32_t index);
    int32_t StepCodePointBackward(int32_t index);
    int32_t StepCodePointForward(int32_t index);
    CharacterType ClassifyChar(int32_t index);
    int32_t FindNextWordStart(int32_t p);
    int32_t FindPreviousWordEnd(int32_t p);
    int32_t ScanSeparatorForward(int32_t p);
    int32_t ScanSeparatorBackward(int32_t p);
    int32_t FindClassBoundary(int32_t p, Direction direction);
    int32_t LineEndIndexAt(int32_t index);
    int32_t LineStartOf(int32_t p);
    int32_t LineEndOf(int32_t p);
    // The last newline at or before index (below the length), -1 for none.
    int32_t LastNewlineAtOrBefore(int32_t index);
    void UpdateScrollOffset();
    // Every event but Repaint and Layout.
    void UpdateScrollOnEvent(Event* e);
    void RefreshCaretPixelPositions();
    // Run by the text field in a repaint while it has the keyboard: the shown
    // text (the input's composition inserted at the cursor), scrolled, with
    // the selection or the composition marked; the content's text and the
    // style's offsets are restored afterwards.
    void DrawEditedText(managed::String* shownText);
    int32_t GetVisualLineStart(int32_t p);
    int32_t GetVisualLineEnd(int32_t p);
    // The module's line-break text, then every CR and LF, become spaces.
    static managed::Ref<managed::String> FlattenLineBreaks(managed::String* value);

    managed::Ref<managed::Object> m_TouchKeyboard;
    int32_t controlID = 0;
    managed::Ref<GUIStyle> style;
    bool multiline = false;
    bool m_VisualPositionsFrozen = false;
    bool isPasswordField = false;
    bool m_Focused = false;
    Vector2 scrollOffset{0, 0};
    managed::Ref<GUIContent> m_Content;
    Rect m_Position{0, 0, 0, 0};
    int32_t m_CaretPos = 0;
    int32_t m_AnchorPos = 0;
    bool m_ScrollToCaret = false;
    Vector2 visualCursorPosition{0, 0};
    Vector2 visualSelectPosition{0, 0};
    bool m_DragByUnits = false;
    int32_t m_ClickOriginPos = 0;
    ClickSnapping m_DragUnit = ClickSnapping::Words;
    bool m_WordSelectedByClick = false;
    int32_t m_SecondCaretPos = -1;
    managed::Ref<managed::String> m_SavedText;
    int32_t m_SavedCaretPos = 0;
    int32_t m_SavedAnchorPos = 0;

private:
    int32_t Length();
    char16_t UnitAt(int32_t index);
    void SetText(managed::Ref<managed::String> value);
    // The cursor then the anchor to index, each through its setter.
    void MoveTo(int32_t index);
    void CollapseToStart();
    void CollapseToEnd();
    void RemoveRange(int32_t start, int32_t end);
    int32_t StringIndexAt(Vector2 point);
    managed::Ref<managed::String> SelectedText();
};

using TextEditorKeyBindings = managed::Collections::Generic::Dictionary<managed::Ref<Event>, TextEditor::TextEditOperation>;

class TextEditorStatics final : public managed::Object
{
    MANAGED_CLASS(TextEditorStatics, managed::Object)

public:
    managed::Ref<TextEditorKeyBindings> s_BoundKeys;
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::TextEditor::ClickSnapping)
MANAGED_ENUM(VeltoEngine::TextEditor::TextEditOperation)
