/*
 * Runs UndoHistory in a small scene and checks when an undo request pops an entry, when it waits
 * and when it is dropped. The fixture builds a first editor, its message label and a history, then
 * runs one frame so that the history finds the editor. Tests push actions onto the history's
 * entries, raise undoRequested or press the undo key, run frames, and read back the shared
 * UndoProbe call list and the message text. Changing the scene name sends the history to the
 * second editor, played first by a double and then by a real FrameEditorB.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Manipulation/Tests/ManipulationTestSupport.h"
#include "App/Manipulation/UndoHistory.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
using Frames::FrameEditorA;
using framestest::Doubles;
using framestest::LogCapture;
using framestest::Text;
using framestest::Utf8;
using Manipulation::UndoHistory;
using managed::Ref;
using manipulationtest::UndoProbe;

using Calls = std::vector<std::string>;

// A free function, so the action made from it has no target object; the raise leaves the action's
// call as an exception in the middle of the history's update.
void RaiseRefused()
{
    managed::RaiseInvalidOperationException("refused");
}

// Answers for the second editor on one object, with its text-entry flag.
class SecondEditorDouble final : public Manipulation::SecondFrameEditorAccess
{
public:
    // The text-entry flag is written whether or not the object matches. The match is by pointer,
    // so a carrier left null answers no for a real object.
    bool FindEditor(VeltoEngine::GameObject* editorObject, bool& textEntryOpen) override
    {
        textEntryOpen = textEntry;
        return editorObject == carrier;
    }
    // Keeps the table key, not the text found under it, so a test compares with "Undo" where the
    // first editor's label would read "Undone".
    void ShowTableMessage(VeltoEngine::GameObject*, const char* key) override { shown.push_back(key); }

    VeltoEngine::GameObject* carrier = nullptr;
    bool textEntry = false;
    std::vector<std::string> shown;
};

// The second editor's message command, which keeps the texts it was given.
class MessageRecorder final : public Frames::FrameEditorBCommands
{
public:
    void ShowMessage(Frames::FrameEditorB&, managed::String* text) override { shown.push_back(Utf8(text)); }

    std::vector<std::string> shown;
};

class UndoHistoryTest : public manipulationtest::ManipulationTest
{
protected:
    Seam<Manipulation::SecondFrameEditorAccess>::ScopedOverride m_SecondFrameEditorAccessSeam;
    void SetUp() override
    {
        ManipulationTest::SetUp();
        // The call list is static and shared by the probes, so entries of an earlier test would
        // otherwise be counted in this one.
        UndoProbe::Calls().clear();
        Doubles().sceneName = "FrameEditor";
        GameObject& editorObject = MakeGameObject("Editor");
        // The tag has to be on the object before the first frame, because the history's Start
        // looks the editor up by it.
        editorObject.SetTag(kFrameEditorTagNumber);
        m_Editor = AddComponent<FrameEditorA>(editorObject);
        // The editor's own start-up and update are not under test here.
        m_Editor->set_enabled(false);
        GameObject& label = MakeGameObject("Message", false, true);
        m_Editor->messageLabel = Shell(label);
        m_Message = AddComponent<VeltoEngine::UI::Text>(label);
        m_Message->set_text(Text("").Get());
        m_Editor->FillTextTable(Text("Undo:Undone").Get());
        m_History = AddComponent<UndoHistory>(MakeGameObject("Camera"));
        // Start: undo on, the editor found by its tag.
        Frame();
    }
    void TearDown() override
    {
        m_History = nullptr;
        m_Editor = nullptr;
        m_Message = nullptr;
        ManipulationTest::TearDown();
    }
    // Pushes an action bound to the undo operation of a probe of its own.
    void Push(int32_t label)
    {
        Ref<UndoProbe> probe = AddComponent<UndoProbe>(MakeGameObject("Probe"));
        probe->label = label;
        // Goes straight onto the stack, without any editor or knob. The label tells the probes
        // apart in the call list, as in "undo 3" for label 3.
        m_History->entries->Push(UndoHistory::UndoAction::Create(probe.Get(), &UndoProbe::UndoLast));
    }
    std::string Message() { return Utf8(m_Message->get_text().Get()); }

    Ref<FrameEditorA> m_Editor;
    Ref<VeltoEngine::UI::Text> m_Message;
    Ref<UndoHistory> m_History;
};

TEST_F(UndoHistoryTest, StartEnablesUndoAndFindsTheEditorByItsTag)
{
    EXPECT_TRUE(m_History->undoEnabled);
    ASSERT_TRUE(m_History->editorObject);
    EXPECT_TRUE(m_History->editorObject->GetComponent<FrameEditorA>());
    EXPECT_EQ(m_History->entries->GetCount(), 0);
}

TEST_F(UndoHistoryTest, AnEmptyStackDropsTheRequestAndShowsNothing)
{
    m_History->undoRequested = true;
    Frame();
    // With nothing to pop the request is used up, so it cannot undo an entry pushed later.
    EXPECT_FALSE(m_History->undoRequested);
    EXPECT_EQ(Message(), "");
}

TEST_F(UndoHistoryTest, OneRequestRunsTheNewestEntryOnly)
{
    Push(1);
    Push(2);
    Push(3);
    m_History->undoRequested = true;
    // Capturing begins after the pushes, so the three records come from the one frame. The count
    // in the second is taken before the pop: it says 3 while the stack is left with 2.
    LogCapture log;
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 3"});
    EXPECT_EQ(m_History->entries->GetCount(), 2);
    EXPECT_FALSE(m_History->undoRequested);
    EXPECT_EQ(Message(), "Undone");
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].message, "UndoHistory: undoing the last change");
    EXPECT_EQ(log.records[1].message, "UndoHistory: entries 3");
    EXPECT_EQ(log.records[2].message, "UndoHistory: top entry ManipulationTests.UndoProbe \"Probe\".(function)");

    // Nothing more without a new request; then last in, first out.
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 3"});
    m_History->undoRequested = true;
    Frame();
    m_History->undoRequested = true;
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), (Calls{"undo 3", "undo 2", "undo 1"}));
    EXPECT_EQ(m_History->entries->GetCount(), 0);
}

TEST_F(UndoHistoryTest, TheUndoKeyUndoesOneStepPerPress)
{
    Push(1);
    Push(2);
    Doubles().keysDown = {UndoHistory::kUndoKey};
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 2"});
    Doubles().keysDown = {'v'};
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 2"});
}

TEST_F(UndoHistoryTest, ARequestWaitsWhileTheTextEntryIsOpen)
{
    Push(1);
    m_Editor->textEntryOpen = true;
    m_History->undoRequested = true;
    // More than one frame, to show that a held request neither runs out nor is dropped, unlike one
    // that meets an empty stack.
    Frames(3);
    EXPECT_TRUE(UndoProbe::Calls().empty());
    EXPECT_TRUE(m_History->undoRequested);
    m_Editor->textEntryOpen = false;
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 1"});
    EXPECT_FALSE(m_History->undoRequested);
}

TEST_F(UndoHistoryTest, WhileDisabledNothingRunsAndTheRequestStaysPending)
{
    Push(1);
    m_History->set_UndoEnabled(false);
    m_History->undoRequested = true;
    Doubles().keysDown = {UndoHistory::kUndoKey};
    Frames(2);
    EXPECT_TRUE(UndoProbe::Calls().empty());
    EXPECT_TRUE(m_History->undoRequested);
    // With the key released, the undo that follows can only come from the request kept while undo
    // was off.
    Doubles().keysDown.clear();
    m_History->set_UndoEnabled(true);
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 1"});
}

TEST_F(UndoHistoryTest, OtherScenesAskTheSecondEditor)
{
    Push(1);
    // SetUp named the scene FrameEditor, which led to the first editor; another name makes the
    // history ask through the second editor's seam.
    Doubles().sceneName = "Playground";
    m_History->undoRequested = true;
    // The default finds no second editor on the first editor's object:
    // nothing is popped.
    Frame();
    EXPECT_TRUE(UndoProbe::Calls().empty());
    EXPECT_EQ(m_History->entries->GetCount(), 1);

    SecondEditorDouble second;
    second.carrier = m_History->editorObject.Get();
    second.textEntry = true;
    Seam<Manipulation::SecondFrameEditorAccess>::ScopedOverride secondFrameEditorAccessSeam(&second);
    Frame();
    EXPECT_TRUE(UndoProbe::Calls().empty());
    second.textEntry = false;
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 1"});
    EXPECT_EQ(second.shown, std::vector<std::string>{"Undo"});
    // The first editor's message is not shown in the second editor's scenes.
    EXPECT_EQ(Message(), "");
}

// The second editor as it is built: its inputLockB holds a request back
// (inputLockA does not), and the undo message is its own text-table entry,
// shown through its message command.
TEST_F(UndoHistoryTest, TheSecondEditorsLockHoldsTheRequestAndItsMessageIsShown)
{
    MessageRecorder messages;
    Seam<Frames::FrameEditorBCommands>::ScopedOverride frameEditorBCommandsSeam(&messages);
    Doubles().sceneName = "Playground";
    Ref<Frames::FrameEditorB> second = AddComponent<Frames::FrameEditorB>(MakeGameObject("Second Editor"));
    second->textTable = managed::New<Frames::TextTable>();
    second->textTable->Add(Text("Undo"), Text("Undone here"));
    m_History->editorObject = second->get_gameObject();
    Push(1);
    Push(2);

    struct Case
    {
        bool lockA;
        bool lockB;
        Calls undone;
        std::vector<std::string> shown;
    };
    // The rows run in order on one history, and the undone and shown lists grow across them. The
    // first two leave both entries in place, the third pops 2 and the fourth pops 1; lockB alone
    // decides, as row three with lockA set shows.
    const Case cases[] = {
        {false, true, {}, {}},
        {true, true, {}, {}},
        {true, false, {"undo 2"}, {"Undone here"}},
        {false, false, {"undo 2", "undo 1"}, {"Undone here", "Undone here"}},
    };
    for (const Case& c : cases)
    {
        second->inputLockA = c.lockA;
        second->inputLockB = c.lockB;
        m_History->undoRequested = true;
        Frame();
        EXPECT_EQ(UndoProbe::Calls(), c.undone) << c.lockA << c.lockB;
        EXPECT_EQ(messages.shown, c.shown) << c.lockA << c.lockB;
        EXPECT_EQ(m_History->undoRequested, c.lockB) << "a held request stays pending";
    }
    // A key the table lacks gives an empty message.
    second->textTable->Clear();
    // The four cases have emptied the stack, so the key needs a new entry to work on.
    Push(3);
    Doubles().keysDown = {UndoHistory::kUndoKey};
    Frame();
    EXPECT_EQ(UndoProbe::Calls().back(), "undo 3");
    EXPECT_EQ(messages.shown.back(), "");
    EXPECT_EQ(Message(), "") << "the first editor shows nothing";
}

TEST_F(UndoHistoryTest, AnObjectWithoutAnEditorEndsTheUpdateBeforeAnythingIsPopped)
{
    Push(1);
    // The label's object exists but carries no FrameEditorA, and the scene is still the first
    // editor's. The request outlives the frame here, whereas an empty stack would clear it.
    m_History->editorObject = m_Editor->messageLabel;
    m_History->undoRequested = true;
    Frame();
    EXPECT_TRUE(UndoProbe::Calls().empty());
    EXPECT_EQ(m_History->entries->GetCount(), 1);
    EXPECT_TRUE(m_History->undoRequested);
}

TEST_F(UndoHistoryTest, AFailingActionIsGoneAfterItRan)
{
    // The stack from bottom to top is failing, 1, failing. The first frame takes the top one and
    // leaves 2 entries; the second then reaches entry 1, which it could not if the failed action
    // had stayed.
    m_History->entries->Push(UndoHistory::UndoAction::Create(&RaiseRefused));
    Push(1);
    m_History->entries->Push(UndoHistory::UndoAction::Create(&RaiseRefused));
    m_History->undoRequested = true;
    {
        LogCapture log;
        Frame();
    }
    EXPECT_EQ(m_History->entries->GetCount(), 2);
    m_History->undoRequested = true;
    Frame();
    EXPECT_EQ(UndoProbe::Calls(), Calls{"undo 1"});
}
} // namespace

namespace
{
// The second editor's undo actions go onto the history on its service object
// through the answer the history's library installs, and the history's
// message is the editor's own.
TEST_F(UndoHistoryTest, TheSecondEditorsActionsGoOntoTheHistoryOfItsServiceObject)
{
    Doubles().sceneName = "Playground";
    Ref<Frames::FrameEditorB> second = AddComponent<Frames::FrameEditorB>(MakeGameObject("Second Editor"));
    second->set_enabled(false);
    // The service object is held as a Transform, hence the cast from the history's own transform.
    // The pushed action finds the history through it.
    second->serviceObject = managed::Cast<VeltoEngine::Transform>(m_History->get_gameObject()->get_transform().Get());
    GameObject& label = MakeGameObject("Second Message", false, true);
    second->messageLabel = Shell(label);
    Ref<VeltoEngine::UI::Text> text = AddComponent<VeltoEngine::UI::Text>(label);
    second->textTable = managed::New<Frames::TextTable>();
    second->textTable->Add(Text("Undo"), Text("Undone here"));
    m_History->editorObject = second->get_gameObject();

    second->PushUndoAction(Frames::FrameUndoAction::NextStep);
    ASSERT_EQ(m_History->entries->GetCount(), 1);
    EXPECT_EQ(m_History->entries->Peek()->GetTarget().Get(), static_cast<managed::Object*>(second.Get()));
    second->RequestUndo();
    EXPECT_TRUE(second->busy);
    EXPECT_TRUE(m_History->undoRequested);

    // The action fails (the editor has no figure): the history has taken it
    // off, and the editor is free again.
    LogCapture log;
    Frame();
    EXPECT_EQ(m_History->entries->GetCount(), 0);
    EXPECT_EQ(Utf8(text->get_text().Get()), "Undone here");
    EXPECT_FALSE(second->busy);
    EXPECT_FALSE(second->undoing);

    // The service is given the object that carries the history and reaches the same undoEnabled
    // flag that the history checks before an undo.
    Frames::GetEditorService<Frames::EditorUndoManager>().SetEnabled(m_History->get_gameObject().Get(), false);
    EXPECT_FALSE(m_History->undoEnabled);
}
} // namespace
