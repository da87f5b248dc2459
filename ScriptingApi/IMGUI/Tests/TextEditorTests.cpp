/*
 * Exercises TextEditor without a field around it: a test builds an editor from a text, a cursor
 * and an anchor, runs operations and compares the text and indices that result. Indices count
 * UTF-16 units, and cursorIndex equals selectIndex when nothing is selected.
 * MeasuredTextEditorTest adds a fixed-size font and runs operations inside a GUI pass, because
 * vertical moves, pointer positions and wrapped lines depend on laid-out text. The copy buffer,
 * the keyboard control and the input manager lie outside the editor, so tests set the shared state
 * they rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "Host/ManagedRuntime/String.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/TextEditor.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using guitest::GUIApiTest;

class TextEditorTest : public GUIApiTest
{
protected:
    static constexpr int32_t kFieldID = 4711;

    // A negative anchor means no selection, and both indices then equal the cursor. The anchor may
    // lie on either side: cursor 5 with anchor 2 selects units 2 to 4. The text is set before the
    // indices because they are clamped to it.
    Ref<ve::TextEditor> Editor(std::u16string_view text, int32_t cursor = 0, int32_t anchor = -1)
    {
        Ref<ve::TextEditor> editor = ve::TextEditor::Create();
        // Not the keyboard control: moves leave the focus alone.
        editor->controlID = kFieldID;
        editor->set_text(managed::String::CreateFromUTF16(text.data(), static_cast<int32_t>(text.size())).Get());
        editor->set_cursorIndex(cursor);
        editor->set_selectIndex(anchor < 0 ? cursor : anchor);
        return editor;
    }
    static std::u16string Text(ve::TextEditor* editor)
    {
        Ref<managed::String> text = editor->get_text();
        return std::u16string(text->GetChars(), static_cast<size_t>(text->GetLength()));
    }
    static void SetCopyBuffer(std::u16string_view text)
    {
        ve::GUIUtility::set_systemCopyBuffer(managed::String::CreateFromUTF16(text.data(), static_cast<int32_t>(text.size())).Get());
    }
};

// Letter, letter, high half, low half, letter.
constexpr char16_t kPairText[] = {u'a', u'b', 0xD83D, 0xDE00, u'c', 0};

TEST_F(TextEditorTest, TheDefaultsAreAnEmptyTextWithNoSelectionAndNoSecondCursor)
{
    Ref<ve::TextEditor> editor = ve::TextEditor::Create();
    EXPECT_EQ(Text(editor.Get()), u"");
    // This checks for the same object, not an equal one. A new editor shares the none style, so
    // tests that change a style first give the editor one of its own.
    EXPECT_EQ(editor->style.Get(), ve::GUIStyle::get_none().Get());
    EXPECT_EQ(editor->m_SecondCaretPos, -1);
    EXPECT_EQ(editor->m_DragUnit, ve::TextEditor::ClickSnapping::Words);
    EXPECT_FALSE(editor->multiline || editor->isPasswordField || editor->m_Focused || editor->get_hasSelection());
    editor->set_text(nullptr);
    EXPECT_EQ(Text(editor.Get()), u"");
}

TEST_F(TextEditorTest, EveryIndexMovesByCodePointsAndNeverRestsOnASecondHalf)
{
    // The pair fills units 2 and 3 of five, and the closing 0 in kPairText is what ends the string
    // view made from it. Moving right from 2 goes to 4, since 3 would rest inside the pair.
    Ref<ve::TextEditor> editor = Editor(kPairText, 2);
    editor->MoveRight();
    EXPECT_EQ(editor->get_cursorIndex(), 4);
    EXPECT_EQ(editor->get_selectIndex(), 4);
    editor->MoveLeft();
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    // An index set to 3 is pushed forward to 4, not back to 2. Values outside the text are clamped
    // to 0 or to its length, 5.
    editor->set_cursorIndex(3);
    EXPECT_EQ(editor->get_cursorIndex(), 4);
    editor->set_selectIndex(3);
    EXPECT_EQ(editor->get_selectIndex(), 4);
    editor->set_cursorIndex(99);
    EXPECT_EQ(editor->get_cursorIndex(), 5);
    editor->set_cursorIndex(-3);
    EXPECT_EQ(editor->get_cursorIndex(), 0);
    // Setting a shorter text makes the stored indices valid.
    editor->set_cursorIndex(5);
    editor->set_text(managed::String::Create("ab").Get());
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    EXPECT_EQ(editor->get_selectIndex(), 2);

    editor = Editor(kPairText, 4);
    // Both halves go in one step and the cursor ends at 2; removing a single unit would leave half
    // a pair in the text.
    EXPECT_TRUE(editor->Backspace());
    EXPECT_EQ(Text(editor.Get()), u"abc");
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    editor = Editor(kPairText, 2);
    EXPECT_TRUE(editor->Delete());
    EXPECT_EQ(Text(editor.Get()), u"abc");
}

TEST_F(TextEditorTest, MovingWithASelectionCollapsesToItsEnds)
{
    Ref<ve::TextEditor> editor = Editor(u"abcdefg", 5, 2);
    // The selection covers 2 to 5. Moving right closes it at 5 without a further step to 6, and
    // moving left closes it at 2, not at 4.
    editor->MoveRight();
    EXPECT_EQ(editor->get_cursorIndex(), 5);
    EXPECT_EQ(editor->get_selectIndex(), 5);
    editor = Editor(u"abcdefg", 5, 2);
    editor->MoveLeft();
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    EXPECT_EQ(editor->get_selectIndex(), 2);
}

struct WordCase
{
    std::u16string_view text;
    bool next;
    int32_t from;
    int32_t expected;
};

TEST_F(TextEditorTest, WordStartAndWordEndSearches)
{
    // A forward search skips the rest of the word and the blanks behind it: from 0 in "abc  def"
    // it answers 5. FindPreviousWordEnd answers where the previous word starts, 5 from 8 and 0
    // from 5. A run of punctuation counts as one unit, so "ab,,cd" gives 4 from 2. At the matching
    // end of the text the index stays where it is.
    const WordCase cases[] = {
        {u"abc  def", true, 0, 5}, {u"abc  def", true, 3, 5},  {u"abc  def", false, 8, 5}, {u"abc  def", false, 5, 0},
        {u"abc\tdef", true, 3, 4}, {u"abc\ndef", true, 3, 4},  {u"abc  def", true, 8, 8},  {u"abc  def", false, 0, 0},
        {u"ab,,cd", true, 2, 4},   {u"ab,,cd", false, 6, 4},
    };
    for (const WordCase& c : cases)
    {
        Ref<ve::TextEditor> editor = Editor(c.text);
        const int32_t found = c.next ? editor->FindNextWordStart(c.from) : editor->FindPreviousWordEnd(c.from);
        EXPECT_EQ(found, c.expected) << std::string(c.text.begin(), c.text.end()) << (c.next ? " next from " : " previous from ")
                                     << c.from;
    }
}

TEST_F(TextEditorTest, TheApostropheBelongsToAWordAndPunctuationSeparatesWords)
{
    // The apostrophe at 3 does not split the word, so the selection runs from 0 to 5 and leaves
    // out the space. Which end holds the cursor is left open, hence the min and max.
    Ref<ve::TextEditor> editor = Editor(u"abc'd efgh", 2);
    editor->SelectCurrentWord();
    EXPECT_EQ(std::min(editor->get_cursorIndex(), editor->get_selectIndex()), 0);
    EXPECT_EQ(std::max(editor->get_cursorIndex(), editor->get_selectIndex()), 5);
    EXPECT_TRUE(editor->m_WordSelectedByClick);

    editor = Editor(u"a, b", 0);
    editor->MoveWordRight();
    EXPECT_EQ(editor->get_cursorIndex(), 1);
    EXPECT_EQ(editor->get_selectIndex(), 1);
    editor = Editor(u"a, b", 4);
    editor->MoveWordLeft();
    EXPECT_EQ(editor->get_cursorIndex(), 3);
    EXPECT_EQ(editor->get_selectIndex(), 3);
}

TEST_F(TextEditorTest, DeletionFormsReportWhetherTheTextChanged)
{
    Ref<ve::TextEditor> editor = Editor(u"abc def", 7);
    // Nothing lies behind the cursor, so the answer is false and the text stays whole for the next
    // call, which removes "def" from 4 to 7.
    EXPECT_FALSE(editor->DeleteWordForward());
    EXPECT_TRUE(editor->DeleteWordBack());
    EXPECT_EQ(Text(editor.Get()), u"abc ");
    EXPECT_EQ(editor->get_cursorIndex(), 4);

    editor = Editor(u"abc  def", 0);
    EXPECT_TRUE(editor->DeleteWordForward());
    EXPECT_EQ(Text(editor.Get()), u"def");
    EXPECT_EQ(editor->get_cursorIndex(), 0);

    editor = Editor(u"ab\ncd", 3);
    // Index 3 is already the start of the second line, so there is nothing to delete and the
    // newline before it stays.
    EXPECT_FALSE(editor->DeleteLineBack());
    editor->set_cursorIndex(5);
    editor->set_selectIndex(5);
    EXPECT_TRUE(editor->DeleteLineBack());
    EXPECT_EQ(Text(editor.Get()), u"ab\n");
    EXPECT_EQ(editor->get_cursorIndex(), 3);

    editor = Editor(u"abcdef", 4, 1);
    EXPECT_TRUE(editor->Backspace());
    EXPECT_EQ(Text(editor.Get()), u"aef");
    EXPECT_EQ(editor->get_cursorIndex(), 1);
    EXPECT_FALSE(Editor(u"abc", 0)->Backspace());
    EXPECT_FALSE(Editor(u"abc", 3)->Delete());
}

TEST_F(TextEditorTest, CutCopyAndPasteGoThroughTheCopyBuffer)
{
    Ref<ve::TextEditor> editor = Editor(u"hello world", 0, 5);
    SetCopyBuffer(u"");
    editor->isPasswordField = true;
    // The buffer was emptied first, so a copy from a password editor would show. Cut has to refuse
    // as well, or it would remove text without leaving a copy.
    editor->Copy();
    EXPECT_FALSE(editor->Cut());
    EXPECT_EQ(guitest::Utf8(ve::GUIUtility::get_systemCopyBuffer().Get()), "");
    EXPECT_EQ(Text(editor.Get()), u"hello world");
    editor->isPasswordField = false;
    EXPECT_TRUE(editor->Cut());
    EXPECT_EQ(guitest::Utf8(ve::GUIUtility::get_systemCopyBuffer().Get()), "hello");
    EXPECT_EQ(Text(editor.Get()), u" world");

    SetCopyBuffer(u"a\nb\rc\r\nd");
    editor = Editor(u"[]", 1);
    // A single-line editor turns each line break into one space, with a carriage return and its
    // line feed counting as one break. The eight units become seven, which moves the cursor from 1
    // to 8.
    EXPECT_TRUE(editor->Paste());
    EXPECT_EQ(Text(editor.Get()), u"[a b c d]");
    EXPECT_EQ(editor->get_cursorIndex(), 8);
    editor = Editor(u"[]", 1);
    editor->multiline = true;
    EXPECT_TRUE(editor->Paste());
    EXPECT_EQ(Text(editor.Get()), u"[a\nb\rc\r\nd]");

    SetCopyBuffer(u"");
    editor = Editor(u"abc", 1, 2);
    // An empty buffer does not act as a replacement by nothing: the selected b stays in the text.
    EXPECT_FALSE(editor->Paste());
    EXPECT_EQ(Text(editor.Get()), u"abc");
}

TEST_F(TextEditorTest, AnEditorTakesFocusWhenItsControlHasTheKeyboardAndLosesItsScrollWithout)
{
    Ref<ve::TextEditor> single = Editor(u"abc", 1);
    Ref<ve::TextEditor> multi = Editor(u"ab\ncd", 4);
    multi->multiline = true;
    ve::GUIUtility::set_keyboardControl(kFieldID);
    // Both editors carry kFieldID, so one keyboard control focuses both. The single-line editor
    // selects all its text, 0 to 3; the multi-line one puts cursor and anchor at 0, although they
    // stood at 4.
    single->PollFocusChange();
    multi->PollFocusChange();
    EXPECT_TRUE(single->m_Focused && multi->m_Focused);
    EXPECT_EQ(single->get_cursorIndex(), 0);
    EXPECT_EQ(single->get_selectIndex(), 3);
    EXPECT_EQ(multi->get_cursorIndex(), 0);
    EXPECT_EQ(multi->get_selectIndex(), 0);
    single->scrollOffset = ve::Vector2{9, 9};
    ve::GUIUtility::set_keyboardControl(0);
    single->PollFocusChange();
    EXPECT_FALSE(single->m_Focused);
    EXPECT_EQ(single->scrollOffset.x, 0);
    EXPECT_EQ(single->scrollOffset.y, 0);
}

TEST_F(TextEditorTest, ANarrowerContentScrollsToTheStartAndTheSameRectKeepsTheScroll)
{
    Ref<ve::TextEditor> editor = Editor(u"", 0);
    editor->scrollOffset = ve::Vector2{40, 0};
    editor->set_position(ve::Rect(0, 0, 100, 20));
    EXPECT_EQ(editor->scrollOffset.x, 0);
    // An unchanged rectangle does not adjust the scroll again, so 40 survives here although the
    // empty text was scrolled back to 0 above.
    editor->scrollOffset = ve::Vector2{40, 0};
    editor->set_position(ve::Rect(0, 0, 100, 20));
    EXPECT_EQ(editor->scrollOffset.x, 40);
}
TEST_F(TextEditorTest, AScrolledTextThatGotShorterScrollsBackToFillTheField)
{
    Ref<ve::TextEditor> editor = Editor(u"", 0);
    // The editor needs a style of its own, because the height is written to the native style
    // behind it and the shared none style must not change.
    editor->style = ve::GUIStyle::Create();
    // The content measures 100 high; the field shows 60.
    reinterpret_cast<::GUIStyle*>(editor->style->m_NativeRef)->m_FixedHeight = 100;
    editor->scrollOffset = ve::Vector2{0, 80};
    editor->set_position(ve::Rect(0, 0, 100, 60));
    // 100 of content less 60 of field leaves at most 40 to scroll, so 80 is pulled back to 40.
    EXPECT_EQ(editor->scrollOffset.y, 40);
}

TEST_F(TextEditorTest, ABoundKeyRunsWithCapsLockAndTheEventKeepsItsModifiers)
{
    Ref<ve::TextEditor> editor = Editor(u"abcd", 3);
    Ref<ve::Event> key = ve::Event::KeyboardEvent(managed::String::Create(ve::kGUITextEditorKeys[0]).Get());
    const auto withCaps = static_cast<ve::EventModifiers>(static_cast<int32_t>(key->get_modifiers()) |
                                                          static_cast<int32_t>(ve::EventModifiers::CapsLock));
    key->set_modifiers(withCaps);
    // Caps lock must not hide a binding, and the event has to come out with the bit still set. The
    // first key description moves the cursor from 3 to 2 and leaves the anchor, so one character
    // is selected.
    EXPECT_TRUE(editor->HandleKeyEvent(key.Get()));
    EXPECT_EQ(key->get_modifiers(), withCaps);
    EXPECT_EQ(editor->get_cursorIndex(), 2);
    EXPECT_EQ(editor->get_selectIndex(), 3);
    // An unbound key changes nothing.
    Ref<ve::Event> unbound = ve::Event::KeyboardEvent(managed::String::Create("q").Get());
    EXPECT_FALSE(editor->HandleKeyEvent(unbound.Get()));
    EXPECT_EQ(editor->get_cursorIndex(), 2);

    // A set drops repeats, so two equal descriptions would lower the count. Adding or removing a
    // key also means changing the 52.
    std::set<std::string> labels(std::begin(ve::kGUITextEditorKeys), std::end(ve::kGUITextEditorKeys));
    EXPECT_EQ(labels.size(), 52u) << "two labels share a key description";
}

TEST_F(TextEditorTest, PerformOperationAnswersOnlyForTheFormsThatChangeTheText)
{
    using Op = ve::TextEditor::TextEditOperation;
    Ref<ve::TextEditor> editor = Editor(u"abc", 0, 2);
    SetCopyBuffer(u"");
    // False means that the text is unchanged, not that nothing happened: Copy has filled the
    // buffer, and SelectAll below moves the anchor to the end.
    EXPECT_FALSE(editor->PerformOperation(Op::Copy));
    EXPECT_EQ(guitest::Utf8(ve::GUIUtility::get_systemCopyBuffer().Get()), "ab");
    logged.clear();
    EXPECT_FALSE(editor->PerformOperation(static_cast<Op>(8)));
    EXPECT_EQ(logged, (guitest::Logged{{3, std::string(ve::kGUITextEditorUnknownOperation) + "8"}}));
    EXPECT_TRUE(editor->PerformOperation(Op::Backspace));
    EXPECT_EQ(Text(editor.Get()), u"c");
    EXPECT_FALSE(editor->PerformOperation(Op::SelectAll));
    EXPECT_EQ(editor->get_selectIndex(), 1);
}

TEST_F(TextEditorTest, DrawingTheShownTextLeavesTheContentAndTheStyleAsTheyWere)
{
    Ref<ve::TextEditor> editor = Editor(u"abc", 1, 2);
    editor->style = ve::GUIStyle::Create();
    editor->style->set_contentOffset(ve::Vector2{1, 2});
    editor->scrollOffset = ve::Vector2{5, 0};
    // Written directly, because set_position with a new rectangle may adjust the scroll, and the
    // drawing should run with the 5 in place.
    editor->m_Position = ve::Rect(10, 10, 100, 20);
    RunGUI(7, 0, 0, [&] { editor->DrawEditedText(managed::String::Create("***").Get()); });
    EXPECT_EQ(lastException, "");
    EXPECT_EQ(Text(editor.Get()), u"abc");
    EXPECT_EQ(editor->style->get_contentOffset().x, 1);
    EXPECT_EQ(editor->style->get_contentOffset().y, 2);
}
struct ParagraphCase
{
    const char* name;
    void (ve::TextEditor::*operation)();
    int32_t cursor;
    int32_t anchor;
    int32_t expectedCursor;
    int32_t expectedAnchor;
};

TEST_F(TextEditorTest, ParagraphAndWordSelectionsRunToTheUnitsEnds)
{
    // "ab\ncd\nef": newlines at 2 and 5, length 8.
    const ParagraphCase cases[] = {
        {"current paragraph", &ve::TextEditor::SelectCurrentParagraph, 4, 4, 6, 3},
        {"current last paragraph", &ve::TextEditor::SelectCurrentParagraph, 7, 7, 8, 6},
        {"current first paragraph", &ve::TextEditor::SelectCurrentParagraph, 0, 0, 3, 0},
        {"paragraph forward", &ve::TextEditor::MoveParagraphForward, 0, 0, 2, 2},
        {"paragraph forward from a newline", &ve::TextEditor::MoveParagraphForward, 2, 2, 5, 5},
        {"paragraph backward", &ve::TextEditor::MoveParagraphBackward, 7, 7, 6, 6},
        {"paragraph backward from a start", &ve::TextEditor::MoveParagraphBackward, 6, 6, 3, 3},
        {"paragraph backward near the start", &ve::TextEditor::MoveParagraphBackward, 1, 1, 0, 0},
        {"select paragraph forward", &ve::TextEditor::SelectParagraphForward, 0, 0, 2, 0},
        {"select paragraph forward stops at the anchor", &ve::TextEditor::SelectParagraphForward, 0, 1, 1, 1},
        {"select word left", &ve::TextEditor::SelectWordLeft, 8, 8, 6, 8},
        {"line start", &ve::TextEditor::MoveLineStart, 4, 4, 3, 3},
        {"line end", &ve::TextEditor::MoveLineEnd, 3, 3, 5, 5},
        {"select all", &ve::TextEditor::SelectAll, 4, 4, 0, 8},
    };
    // Selecting a paragraph takes in its newline: from 4 the anchor goes to 3 and the cursor to 6.
    // A forward move stops before the newline, 0 to 2, and from a newline it goes on to the next,
    // 2 to 5. Extending from 0 with the anchor at 1 stops at 1, so the selection closes instead of
    // turning round.
    for (const ParagraphCase& c : cases)
    {
        Ref<ve::TextEditor> editor = Editor(u"ab\ncd\nef", c.cursor, c.anchor);
        (editor.Get()->*c.operation)();
        EXPECT_EQ(editor->get_cursorIndex(), c.expectedCursor) << c.name;
        EXPECT_EQ(editor->get_selectIndex(), c.expectedAnchor) << c.name;
    }
}
// With a font every character measures 10 wide and a line 20 high, so the
// moves that go through the laid-out text can be checked.
class MeasuredTextEditorTest : public TextEditorTest
{
protected:
    void SetUp() override
    {
        TextEditorTest::SetUp();
        UseFixedAdvanceFont();
    }
    Ref<ve::TextEditor> Laid(std::u16string_view text, int32_t cursor, int32_t anchor, float width = 200, bool wordWrap = false)
    {
        Ref<ve::TextEditor> editor = Editor(text, cursor, anchor);
        editor->style = ve::GUIStyle::Create();
        reinterpret_cast<::GUIStyle*>(editor->style->m_NativeRef)->m_WordWrap = wordWrap;
        editor->multiline = true;
        editor->m_Position = ve::Rect(0, 0, width, 100);
        return editor;
    }
    // The styles measure inside a GUI pass.
    void InPass(const std::function<void()>& body) { RunGUI(7, 0, 0, body); }
};

struct MeasuredCase
{
    const char* name;
    void (ve::TextEditor::*operation)();
    std::u16string_view text;
    int32_t cursor;
    int32_t anchor;
    int32_t expectedCursor;
    int32_t expectedAnchor;
    float width;
    bool wordWrap;
};

TEST_F(MeasuredTextEditorTest, UpAndDownStartFromTheFarEndAndVisualLinesFollowTheWrapping)
{
    // "ab\ncdef": the cursor at 4 lies on the second line, the anchor at 1
    // above it; from the wrong end each move would give 0 and 7. "abc def
    // ghi" wrapped at 50 lays out as "abc ", "def ", "ghi".
    const MeasuredCase cases[] = {
        {"up starts from the larger index", &ve::TextEditor::MoveUp, u"ab\ncdef", 4, 1, 1, 1, 200, false},
        {"down starts from the smaller index", &ve::TextEditor::MoveDown, u"ab\ncdef", 4, 1, 4, 4, 200, false},
        {"up from the second line", &ve::TextEditor::MoveUp, u"abcdef\ngh", 8, 8, 1, 1, 200, false},
        {"select down keeps the anchor", &ve::TextEditor::SelectDown, u"abcdef\ngh", 1, 1, 8, 1, 200, false},
        {"visual line start", &ve::TextEditor::MoveVisualLineStart, u"abc def ghi", 6, 6, 4, 4, 50, true},
        {"visual line end", &ve::TextEditor::MoveVisualLineEnd, u"abc def ghi", 5, 5, 7, 7, 50, true},
        {"visual line end of the last line", &ve::TextEditor::MoveVisualLineEnd, u"abc def ghi", 9, 9, 11, 11, 50, true},
        {"select to visual line start", &ve::TextEditor::SelectToVisualLineStart, u"abc def ghi", 6, 6, 4, 6, 50, true},
        {"extend to visual line end", &ve::TextEditor::ExtendSelectionToVisualLineEnd, u"abc def ghi", 1, 5, 7, 1, 50, true},
    };
    // In "abcdef\ngh" index 8 is column 1 of the second line, so up gives 1 and down from 1 gives
    // 8. The wrapped line "def " starts at 4, and its end is 7, before the space. Extending works
    // from the outer ends: cursor 1 and anchor 5 become anchor 1 and cursor 7.
    for (const MeasuredCase& c : cases)
    {
        Ref<ve::TextEditor> editor = Laid(c.text, c.cursor, c.anchor, c.width, c.wordWrap);
        InPass([&] { (editor.Get()->*c.operation)(); });
        EXPECT_EQ(lastException, "") << c.name;
        EXPECT_EQ(editor->get_cursorIndex(), c.expectedCursor) << c.name;
        EXPECT_EQ(editor->get_selectIndex(), c.expectedAnchor) << c.name;
    }
}

TEST_F(MeasuredTextEditorTest, ADragSelectsToThePointerByCharactersWordsOrParagraphs)
{
    struct DragCase
    {
        const char* name;
        std::u16string_view text;
        bool units;
        ve::TextEditor::ClickSnapping unit;
        int32_t origin;
        ve::Vector2 to;
        int32_t expectedCursor;
        int32_t expectedAnchor;
    };
    // "abc def ghi": characters 10 wide; "ab\ncd\nef": lines 20 high. A
    // paragraph drag's click index is where a triple click leaves the cursor,
    // after the clicked paragraph's newline.
    const DragCase cases[] = {
        {"by characters", u"abc def ghi", false, ve::TextEditor::ClickSnapping::Words, 5, {62, 5}, 6, 5},
        {"by words forward", u"abc def ghi", true, ve::TextEditor::ClickSnapping::Words, 5, {92, 5}, 11, 4},
        {"by words backward", u"abc def ghi", true, ve::TextEditor::ClickSnapping::Words, 5, {12, 5}, 0, 7},
        {"by paragraphs forward", u"ab\ncd\nef", true, ve::TextEditor::ClickSnapping::Paragraphs, 3, {7, 45}, 8, 0},
        {"by paragraphs backward", u"ab\ncd\nef", true, ve::TextEditor::ClickSnapping::Paragraphs, 6, {7, 25}, 3, 5},
        {"by paragraphs back from the end", u"ab\ncd\nef", true, ve::TextEditor::ClickSnapping::Paragraphs, 8, {5, 5}, 0, 5},
    };
    // By words from 5, a drag into "ghi" anchors at 4 and runs to 11, while a drag into "abc"
    // anchors at 7 and runs to 0, so the clicked "def" stays selected either way. By paragraphs
    // from 3, the first paragraph is the clicked one, and y 45 on the third line gives 0 to 8.
    for (const DragCase& c : cases)
    {
        Ref<ve::TextEditor> editor = Laid(c.text, c.origin, c.origin);
        InPass(
            [&]
            {
                // Both are set while the cursor still stands at the origin, as after a click.
                // SelectToPosition moves the cursor, and the origin is passed to the editor in no
                // other way.
                editor->SetClickSnapping(c.unit);
                editor->SetMouseDragSelectsWholeWords(c.units);
                editor->SelectToPosition(c.to);
            });
        EXPECT_EQ(lastException, "") << c.name;
        EXPECT_EQ(editor->get_cursorIndex(), c.expectedCursor) << c.name;
        EXPECT_EQ(editor->get_selectIndex(), c.expectedAnchor) << c.name;
    }
    // The pointer counts from the scrolled text.
    Ref<ve::TextEditor> scrolled = Laid(u"abc def ghi", 0, 0);
    scrolled->scrollOffset = ve::Vector2{40, 0};
    // 22 plus the scroll of 40 is 62, the same x that gives 6 in the first case above; without the
    // scroll the cursor would land at 2.
    InPass([&] { scrolled->MoveCursorToPosition(ve::Vector2(22, 5), false); });
    EXPECT_EQ(scrolled->get_cursorIndex(), 6);
}

TEST_F(MeasuredTextEditorTest, TheCompositionIsDrawnAtTheCursorAndTheContentComesBack)
{
    // Drawing reads the composition from the input manager, so one has to exist during the pass.
    // At the end the string is cleared and the object deleted before its class is cleaned up.
    InputManager::InitializeClass();
    InputManager* input = CreateObjectFromCode<InputManager>();
    input->SetCompositionString("xy");
    Ref<ve::TextEditor> editor = Laid(u"abcd", 2, 2);
    editor->m_Position = ve::Rect(10, 30, 200, 20);
    editor->scrollOffset = ve::Vector2{5, 0};
    // A layout cached earlier could already hold the text looked for below, so the cache is
    // emptied right before the drawing.
    TextRendering::ClearCachedTextGenerators();
    InPass([&] { editor->DrawEditedText(editor->get_text().Get()); });
    EXPECT_EQ(lastException, "");
    EXPECT_EQ(Text(editor.Get()), u"abcd");
    std::vector<std::string> drawn;
    for (const TextRendering::CachedTextMeshGenerator* layout : TextRendering::GetTextMeshGeneratorCache())
        drawn.emplace_back(layout->text.begin(), layout->text.end());
    // The composition goes in at index 2, between "ab" and "cd". Other layouts may be cached too,
    // so the search asks just that this one is present.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "abxycd"), drawn.end());
    // The input method's window goes below the cursor after the composition:
    // 4 characters in, moved by the field and its scroll, one line down.
    EXPECT_EQ(input->GetCompositionCursorPosition(), Vector2f(40 + 10 - 5, 30 + 20));
    input->SetCompositionString("");
    Object::DeleteInstance(input);
    InputManager::CleanupClass();
}
} // namespace
