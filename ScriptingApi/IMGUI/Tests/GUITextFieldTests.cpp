/*
 * Runs text fields through input events and checks the content's text, the editor's state and
 * whether the event was used. An event goes through RunGUI into GUI::TextFieldControl or the
 * GUILayout calls, which edit through a TextEditor kept for the control's id and hand the new text
 * back. On the touch path the fixture's seams lead to a KeyboardDouble; the desktop tests switch
 * that path off and edit by key and mouse. Editors outlive a test, so tests that pass ids pick
 * fresh ones. A fixed-width font lets pointer positions be worked out as character indices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Type.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/TextEditor.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using guitest::GUIApiTest;
using guitest::Utf8;

constexpr int32_t kMouseDown = 0;
constexpr int32_t kMouseUp = 1;
constexpr int32_t kMouseDrag = 3;
constexpr int32_t kKeyDown = 4;
constexpr int32_t kRepaint = 7;
constexpr int32_t kAlt = 4;

// The shell's one keyboard, as the managed keyboard objects see it.
struct KeyboardDouble
{
    int opened = 0;
    std::string openedWith;
    bool secure = false;
    std::string text;
    // 0 stands for a keyboard that is still open. The touch test sets 1 for one that has closed,
    // after which the field takes the text once more and lets go of its handle.
    int32_t status = 0;
};
// The seam's functions are lambdas without captures, so they reach the current test's keyboard
// through this pointer. SetUp sets it and TearDown clears it.
KeyboardDouble* s_Keyboard = nullptr;
// Its address is what matters: create returns it as a non-null handle, and as it is static,
// destroy has nothing to release.
int s_Record = 0;

ve::Rect FieldRect(float y = 0)
{
    return ve::Rect(0, y, 200, 20);
}

class GUITextFieldTest : public GUIApiTest
{
    Seam<TouchScreenKeyboardServices>::ScopedOverride m_KeyboardSeam;

protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        UseFixedAdvanceFont();
        // The active field's id is shared by the whole process, so one left by an earlier test
        // must not count as an open field here. -1 means no field.
        ve::GetGUIStatics().s_ActiveFieldId = -1;
        s_Keyboard = &keyboard;
        m_KeyboardSeam->create = [](const char* text, int32_t, bool, bool, bool secure, bool, const char*, int32_t) -> void*
        {
            ++s_Keyboard->opened;
            s_Keyboard->openedWith = text;
            s_Keyboard->secure = secure;
            return &s_Record;
        };
        m_KeyboardSeam->destroy = [](void*) {};
        m_KeyboardSeam->getText = [] { return core::string(s_Keyboard->text.c_str()); };
        m_KeyboardSeam->status = [] { return s_Keyboard->status; };
    }
    void TearDown() override
    {
        s_Keyboard = nullptr;
        GUIApiTest::TearDown();
    }

    // The editors live for the process: each test takes ids of its own.
    static Ref<ve::TextEditor> EditorOf(int32_t id)
    {
        // The state is found by type and id, so this is the same object the field works on: a test
        // can prepare it before an event and inspect it afterwards.
        Ref<managed::Object> state = ve::GUIUtility::GetStateObject(managed::Type::Of(managed::ClassOf<ve::TextEditor>::Get()).Get(), id);
        return Ref<ve::TextEditor>(static_cast<ve::TextEditor*>(state.Get()));
    }
    // A focused editor with the cursor at the end of its text.
    static void FocusAtEnd(int32_t id, const char* text)
    {
        Ref<ve::TextEditor> editor = EditorOf(id);
        // The text goes first because an index is clamped to the current text; set on an empty
        // editor, both would end at 0.
        editor->set_text(managed::String::Create(text).Get());
        editor->controlID = id;
        // An editor already marked as focused keeps its cursor when the field holds the keyboard.
        // Gaining focus would select all of a single-line text, and a typed x would turn "ab" into
        // "x" instead of "abx".
        editor->m_Focused = true;
        editor->set_cursorIndex(editor->get_text()->GetLength());
        editor->set_selectIndex(editor->get_text()->GetLength());
    }

    // One event through a field; with keyboard the field's id holds the
    // keyboard control first. Answers whether the event ended used.
    bool Field(InputEventData event, int32_t id, const Ref<ve::GUIContent>& content, bool multiline = false, int32_t maxLength = -1,
               bool keyboardFocus = false, ve::Rect rect = FieldRect())
    {
        return RunGUI(event,
                      [&]
                      {
                          if (keyboardFocus)
                              ve::GUIUtility::set_keyboardControl(id);
                          ve::GUI::TextFieldControl(rect, id, content.Get(), multiline, maxLength, skin->get_textField().Get());
                      });
    }
    static InputEventData Key(char16_t character, int32_t keyCode = 0, int32_t modifiers = 0)
    {
        InputEventData event = guitest::MakeEvent(kKeyDown);
        event.character = character;
        event.keyCode = static_cast<uint16_t>(keyCode);
        event.modifiers = modifiers;
        return event;
    }
    static InputEventData Click(float x, float y, int32_t clicks)
    {
        InputEventData event = guitest::MakeEvent(kMouseDown, x, y);
        event.clickCount = clicks;
        return event;
    }
    static Ref<ve::GUIContent> Content(const char* text) { return ve::GUIContent::Create(managed::String::Create(text).Get()); }
    static std::string Selected(ve::TextEditor* editor)
    {
        const int32_t from = std::min(editor->get_cursorIndex(), editor->get_selectIndex());
        const int32_t to = std::max(editor->get_cursorIndex(), editor->get_selectIndex());
        return Utf8(managed::Strings::Substring(editor->get_text().Get(), from, to - from).Get());
    }

    KeyboardDouble keyboard;
    Seam<ve::GUITextFieldPlatform>::ScopedOverride platform;
    void UseDesktopPath()
    {
        // To be called before a test's first field event. Without it a press takes the touch path
        // and opens the keyboard.
        platform->hasOnScreenKeyboard = [] { return false; };
    }
};

TEST_F(GUITextFieldTest, ALongerContentIsCutToTheMaximumLengthBeforeTheEditorSeesItInEveryEvent)
{
    struct Case
    {
        const char* name;
        bool desktop;
        InputEventData event;
    };
    const Case cases[] = {
        {"touch press", false, guitest::MakeEvent(kMouseDown, 5, 5)},
        {"touch repaint", false, guitest::MakeEvent(kRepaint)},
        {"touch key", false, Key(u'x', 'x')},
        {"desktop press", true, guitest::MakeEvent(kMouseDown, 5, 5)},
        {"desktop drag", true, guitest::MakeEvent(kMouseDrag, 5, 5)},
        {"desktop release", true, guitest::MakeEvent(kMouseUp, 5, 5)},
        {"desktop key", true, Key(u'x', 'x')},
        {"desktop repaint", true, guitest::MakeEvent(kRepaint)},
    };
    int32_t id = 9100;
    for (const Case& c : cases)
    {
        // Two lambdas have two types; the unary plus turns each into a plain function pointer,
        // which gives the conditional one common type.
        platform->hasOnScreenKeyboard = c.desktop ? +[] { return false; } : +[] { return true; };
        FocusAtEnd(++id, "abcdefghijkl");
        Ref<ve::GUIContent> content = Content("abcdefghijkl");
        // Twelve characters meet a limit of 5, so "abcde" is what gets edited. In the key cases
        // the typed x would be a sixth character, and the length still has to end at 5.
        Field(c.event, id, content, false, 5, true);
        EXPECT_EQ(lastException, "") << c.name;
        EXPECT_EQ(Utf8(EditorOf(id)->m_SavedText.Get()), "abcde") << c.name;
        EXPECT_EQ(content->get_text()->GetLength(), 5) << c.name << ": " << Utf8(content->get_text().Get());
    }
    // The keyboard's longer text is cut as it is copied back.
    keyboard.text = "123456789";
    platform->hasOnScreenKeyboard = [] { return true; };
    Ref<ve::GUIContent> content = Content("abc");
    Field(guitest::MakeEvent(kMouseDown, 5, 5), 9120, content, false, 5);
    Field(guitest::MakeEvent(kRepaint), 9120, content, false, 5);
    EXPECT_EQ(Utf8(content->get_text().Get()), "12345");
}

TEST_F(GUITextFieldTest, OnTheTouchPathAPressOpensTheKeyboardAndAPressInAnotherFieldDropsTheFirstOnesHandle)
{
    Ref<ve::GUIContent> first = Content("first");
    Ref<ve::GUIContent> second = Content("second");
    // The first field covers y 0 to 20 and the second 30 to 50, so the press at y 35 hits the
    // second alone while both controls still run.
    auto both = [&]
    {
        ve::GUI::TextFieldControl(FieldRect(0), 9201, first.Get(), false, -1, skin->get_textField().Get());
        ve::GUI::TextFieldControl(FieldRect(30), 9202, second.Get(), false, -1, skin->get_textField().Get());
    };
    EXPECT_FALSE(RunGUI(kMouseDown, 300, 300, both)) << "a press outside both fields";
    EXPECT_EQ(keyboard.opened, 0);
    EXPECT_EQ(ve::GetGUIStatics().s_ActiveFieldId, -1);
    EXPECT_EQ(GetGUIGlobalState()->hotControl, 0);

    EXPECT_TRUE(RunGUI(kMouseDown, 5, 5, both));
    EXPECT_EQ(keyboard.opened, 1);
    EXPECT_EQ(keyboard.openedWith, "first");
    EXPECT_FALSE(keyboard.secure);
    EXPECT_TRUE(EditorOf(9201)->m_TouchKeyboard);
    EXPECT_EQ(ve::GetGUIStatics().s_ActiveFieldId, 9201);

    EXPECT_TRUE(RunGUI(kMouseDown, 5, 35, both));
    EXPECT_FALSE(EditorOf(9201)->m_TouchKeyboard) << "the first field's handle is dropped";
    EXPECT_TRUE(EditorOf(9202)->m_TouchKeyboard);
    EXPECT_EQ(ve::GetGUIStatics().s_ActiveFieldId, 9202);
    EXPECT_EQ(keyboard.openedWith, "second");

    // Each Repaint copies the keyboard's text; once it closes the handle goes.
    keyboard.text = "typed";
    RunGUI(kRepaint, 0, 0, both);
    EXPECT_EQ(Utf8(second->get_text().Get()), "typed");
    EXPECT_EQ(Utf8(first->get_text().Get()), "first");
    // Text and status change together: the repaint that sees the closed keyboard must still take
    // "done" before it drops the handle, or the last edit would be lost.
    keyboard.status = 1;
    keyboard.text = "done";
    RunGUI(kRepaint, 0, 0, both);
    EXPECT_EQ(Utf8(second->get_text().Get()), "done");
    EXPECT_FALSE(EditorOf(9202)->m_TouchKeyboard);
}

TEST_F(GUITextFieldTest, ASecureFieldDrawsOneMaskCharacterPerUnitAndKeepsTheContentsText)
{
    Ref<ve::GUIContent> content = Content("secret");
    Ref<managed::String> secure = managed::String::Create("secret");
    auto field = [&] { ve::GUI::TextFieldControl(FieldRect(), 9301, content.Get(), false, -1, skin->get_textField().Get(), secure.Get(), u'*'); };
    // The first event measures the editor's text for its new rectangle; the
    // second only draws.
    RunGUI(kRepaint, 0, 0, field);
    // Drops the layouts left by measuring, so that the cache then holds just what the second
    // repaint laid out and can be compared with a single entry.
    TextRendering::ClearCachedTextGenerators();
    RunGUI(kRepaint, 0, 0, field);
    EXPECT_EQ(lastException, "");
    EXPECT_EQ(Utf8(content->get_text().Get()), "secret");
    std::vector<std::string> drawn;
    for (const TextRendering::CachedTextMeshGenerator* layout : TextRendering::GetTextMeshGeneratorCache())
        drawn.emplace_back(layout->text.begin(), layout->text.end());
    EXPECT_EQ(drawn, std::vector<std::string>{"******"});

    RunGUI(kMouseDown, 5, 5, field);
    EXPECT_TRUE(keyboard.secure);
    EXPECT_EQ(keyboard.openedWith, "secret");
    std::string masked[2];
    // The answer depends on the current event. A press gets six marks for the six characters; a
    // key event gets the real text, which is what an edit has to apply to.
    RunGUI(kMouseDown, 300, 300, [&] { masked[0] = Utf8(ve::GUI::MaskedFieldText(secure.Get(), u'#').Get()); });
    RunGUI(kKeyDown, 0, 0, [&] { masked[1] = Utf8(ve::GUI::MaskedFieldText(secure.Get(), u'#').Get()); });
    EXPECT_EQ(masked[0], "######");
    EXPECT_EQ(masked[1], "secret");
}

TEST_F(GUITextFieldTest, OnTheDesktopPathTabNeverEntersAndNewlineEntersASingleLineFieldOnlyWithAlt)
{
    UseDesktopPath();
    struct Case
    {
        const char* name;
        InputEventData event;
        bool multiline;
        bool used;
        const char* text;
    };
    // A tab is refused with and without its key code, even in a multi-line field. A refused key
    // leaves its event unused, so a later control could still take it.
    const Case cases[] = {
        {"tab key", Key(u'\t', 9), false, false, "ab"},
        {"tab character", Key(u'\t'), true, false, "ab"},
        {"newline, single line", Key(u'\n'), false, false, "ab"},
        {"newline with alt, single line", Key(u'\n', 0, kAlt), false, true, "ab\n"},
        {"newline, multi-line", Key(u'\n'), true, true, "ab\n"},
        {"a character the font has", Key(u'x'), false, true, "abx"},
        {"a character the font lacks", Key(u'\u00e9'), false, false, "ab"},
    };
    int32_t id = 9400;
    for (const Case& c : cases)
    {
        FocusAtEnd(++id, "ab");
        Ref<ve::GUIContent> content = Content("ab");
        // Cleared for each case, or a change made by an earlier one would still be seen when this
        // key is refused.
        GetGUIState(0)->m_Changed = 0;
        EXPECT_EQ(Field(c.event, id, content, c.multiline, -1, true), c.used) << c.name;
        EXPECT_EQ(Utf8(content->get_text().Get()), c.text) << c.name;
        EXPECT_EQ(GetGUIState(0)->m_Changed != 0, c.used) << c.name << ": GUI.changed follows the text";
    }
    // With no font to ask the character is taken.
    skin->m_Font = nullptr;
    FocusAtEnd(9419, "ab");
    Ref<ve::GUIContent> fontless = Content("ab");
    EXPECT_TRUE(Field(Key(u'\u00e9'), 9419, fontless, false, -1, true));
    EXPECT_EQ(Utf8(fontless->get_text().Get()), "ab\xC3\xA9");
    // Without the keyboard the field ignores keys.
    FocusAtEnd(9420, "ab");
    Ref<ve::GUIContent> content = Content("ab");
    EXPECT_FALSE(Field(Key(u'x'), 9420, content));
    EXPECT_EQ(Utf8(content->get_text().Get()), "ab");
}

TEST_F(GUITextFieldTest, DoubleAndTripleClicksSelectAWordAndAParagraphOnlyUnderTheSkinsSettings)
{
    UseDesktopPath();
    ve::GUISettings& settings = *skin->get_settings();
    const ve::Rect area(0, 0, 200, 60);
    for (const bool on : {true, false})
    {
        settings.m_DoubleClickSelectsWord = on;
        settings.m_TripleClickSelectsLine = on;
        // Each round has its own ids, since a reused editor would bring its old text and selection
        // along.
        const int32_t word = on ? 9501 : 9502;
        const int32_t paragraph = on ? 9503 : 9504;
        // Characters are 10 wide, so x 45 lies in "def", which starts at index 4. With the
        // settings off the press still takes the keyboard but selects nothing.
        EXPECT_TRUE(Field(Click(45, 5, 2), word, Content("abc def ghi")));
        EXPECT_EQ(ve::GUIUtility::get_keyboardControl(), word);
        EXPECT_EQ(Selected(EditorOf(word).Get()), on ? "def" : "") << on;
        // y 25 falls on the second of the 20-high lines. The selection includes the newline that
        // ends the paragraph.
        EXPECT_TRUE(Field(Click(5, 25, 3), paragraph, Content("ab\ncd\nef"), true, -1, false, area));
        EXPECT_EQ(Selected(EditorOf(paragraph).Get()), on ? "cd\n" : "") << on;
    }
    // A drag after a double click extends by whole words; the release ends it.
    settings.m_DoubleClickSelectsWord = true;
    Ref<ve::GUIContent> content = Content("abc def ghi");
    // The double click selects "ghi". Dragging back to x 45 reaches into "def" and takes that word
    // whole, so the selection runs from 4 to 11.
    Field(Click(95, 5, 2), 9505, content);
    Field(guitest::MakeEvent(kMouseDrag, 45, 5), 9505, content);
    EXPECT_EQ(Selected(EditorOf(9505).Get()), "def ghi");
    EXPECT_TRUE(Field(guitest::MakeEvent(kMouseUp, 95, 5), 9505, content));
    EXPECT_FALSE(EditorOf(9505)->m_DragByUnits);
    EXPECT_EQ(GetGUIGlobalState()->hotControl, 0);
}

TEST_F(GUITextFieldTest, TheLayoutFieldAndAreaReturnTheEditedTextAndOnlyTheAreaTakesNewlines)
{
    UseDesktopPath();
    Ref<managed::String> fieldText = managed::String::Create("ab");
    Ref<managed::String> areaText = managed::String::Create("cd");
    ve::Rect placed[2];
    auto layout = [&]
    {
        // The returned string is passed in again at the next event, as the caller of an
        // immediate-mode field has to do; dropping it would lose the edit.
        fieldText = ve::GUILayout::TextField(fieldText.Get(), nullptr);
        areaText = ve::GUILayout::TextArea(areaText.Get(), nullptr);
        if (ve::Event::get_current()->get_type() == ve::EventType::Repaint)
            for (int32_t i = 0; i < 2; ++i)
                placed[i] = ve::GUILayoutUtility::get_current()->topLevel->entries->GetItem(i)->rect;
    };
    InputEventData repaint = guitest::MakeEvent(kRepaint);
    RunGUI(repaint, layout, 1);
    EXPECT_EQ(lastException, "");
    ASSERT_GT(placed[0].get_width(), 0);
    ASSERT_GT(placed[1].get_y(), placed[0].get_y());

    // A press at the field's right end gives it the keyboard with the cursor
    // at the end, then a key edits it; a newline does not enter.
    auto pressAtEnd = [&](const ve::Rect& rect)
    {
        // One unit inside the right edge lies past the two characters, so the cursor lands behind
        // them and the x is appended.
        InputEventData press = Click(rect.get_x() + rect.get_width() - 1, rect.get_y() + 1, 1);
        return RunGUI(press, layout, 1);
    };
    EXPECT_TRUE(pressAtEnd(placed[0]));
    InputEventData key = Key(u'x');
    EXPECT_TRUE(RunGUI(key, layout, 1));
    EXPECT_EQ(Utf8(fieldText.Get()), "abx");
    InputEventData newline = Key(u'\n');
    EXPECT_FALSE(RunGUI(newline, layout, 1));
    EXPECT_EQ(Utf8(fieldText.Get()), "abx");

    EXPECT_TRUE(pressAtEnd(placed[1]));
    InputEventData areaNewline = Key(u'\n');
    EXPECT_TRUE(RunGUI(areaNewline, layout, 1));
    EXPECT_EQ(Utf8(areaText.Get()), "cd\n");
    EXPECT_EQ(Utf8(fieldText.Get()), "abx");
}

TEST_F(GUITextFieldTest, AFocusedLayoutFieldIsMeasuredWithTheCompositionButEditsItsOwnText)
{
    UseDesktopPath();
    // The input manager holds the composition string. Its class is set up before the object is
    // created, and the end of the test undoes both in reverse order.
    InputManager::InitializeClass();
    InputManager* input = CreateObjectFromCode<InputManager>();
    Ref<managed::String> text = managed::String::Create("ab");
    float width = 0;
    auto layout = [&]
    {
        text = ve::GUILayout::TextField(text.Get(), nullptr);
        // The field is measured in the Layout event, which RunGUI runs here ahead of the press or
        // repaint it is given.
        if (ve::Event::get_current()->get_type() == ve::EventType::Layout)
            width = ve::GUILayoutUtility::get_current()->topLevel->entries->GetItem(0)->minWidth;
    };
    InputEventData press = Click(5, 5, 1);
    // Layout comes before the press, so plain is the width of "ab" without focus. The press then
    // gives the field the keyboard for the next pass.
    RunGUI(press, layout, 1);
    const float plain = width;
    input->SetCompositionString("zz");
    InputEventData repaint = guitest::MakeEvent(kRepaint);
    RunGUI(repaint, layout, 1);
    EXPECT_EQ(width, plain + 20) << "two composed characters of 10";
    // Composed characters do not belong to the text until the input method commits them, so the
    // field still returns "ab".
    EXPECT_EQ(Utf8(text.Get()), "ab");
    input->SetCompositionString("");
    Object::DeleteInstance(input);
    InputManager::CleanupClass();
}
} // namespace
