/*
 * Checks how FrameEditorLink marks the current frame as edited and takes the mark back, and how
 * WebLinkButton draws and reacts to a click. The link keeps a history: NotifyPartEdited pushes the
 * frame's old flag and then sets it, and NotifyPartEditing pops a flag and writes it to the frame
 * current at that time. The scene name decides which of two editor components receives the mark,
 * so several tests change it in the shared doubles. The button tests put a recording double in
 * place of the immediate-mode buttons and read the opened pages from the same doubles.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace framestest
{
namespace
{
using Frames::FrameEditorLink;
using managed::Ref;

// Gives each test a link on an object of its own, pointed straight at the editor's object, so
// Start and its search by tag aren't needed.
class FrameEditorLinkTest : public FrameEditorTest
{
protected:
    void SetUp() override
    {
        FrameEditorTest::SetUp();
        link = AddTo<FrameEditorLink>(MakeObject("Controllers"));
        link->editorHost = editor->get_gameObject();
        // Frames 1 to 3 exist with frame 2 current. MakeFrames marks them all as edited, which is
        // why the tests clear the flag before they look for a mark.
        MakeFrames(3, 2);
    }

    Ref<FrameEditorLink> link;
};

// The flag starts false. The first edit pushes false and the second pushes true, so the undos
// bring back true and then false, and the frame loses its mark only at the second undo.
TEST_F(FrameEditorLinkTest, TwoEditsAndTwoUndosPutTheFlagBack)
{
    editor->SetCurrentFrameEdited(false);
    link->NotifyPartEdited();
    EXPECT_TRUE(editor->IsCurrentFrameEdited());
    link->NotifyPartEdited();
    EXPECT_TRUE(editor->IsCurrentFrameEdited());
    ASSERT_EQ(link->editedHistory->GetCount(), 2);
    EXPECT_TRUE(link->editedHistory->Peek()) << "the second edit found the frame marked";

    link->NotifyPartEditing();
    EXPECT_TRUE(editor->IsCurrentFrameEdited());
    link->NotifyPartEditing();
    EXPECT_FALSE(editor->IsCurrentFrameEdited());
    EXPECT_EQ(link->editedHistory->GetCount(), 0);

    link->NotifyPartEditing();
    EXPECT_FALSE(editor->IsCurrentFrameEdited()) << "an undo without a mark is ignored";
}

TEST_F(FrameEditorLinkTest, AnUndoLandsOnTheFrameCurrentAtThatMoment)
{
    editor->SetCurrentFrameEdited(false);
    link->NotifyPartEdited();
    // Frame 3 is already marked by MakeFrames. The undo pops the false that was saved for frame 2
    // and writes it to frame 3, because the history holds flags without frame numbers.
    editor->currentFrame = 3;
    ASSERT_TRUE(editor->IsCurrentFrameEdited());
    link->NotifyPartEditing();
    EXPECT_FALSE(editor->frames->GetItem(3)->edited);
    EXPECT_TRUE(editor->frames->GetItem(2)->edited) << "the marked frame keeps its mark";
}

TEST_F(FrameEditorLinkTest, TheFirstEditorsScenesReachTheFirstEditor)
{
    Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(editor->get_gameObject());
    // Three records make index 2 valid, the frame this editor has current.
    for (int i = 0; i < 3; ++i)
        first->frames->Add(managed::New<Frames::FrameSnapshot>());
    first->frameCount = 2;
    first->currentFrame = 2;
    editor->SetCurrentFrameEdited(false);
    for (const char* scene : {"FrameEditor", "FrameEditorTour"})
    {
        Doubles().sceneName = scene;
        // The first editor's flag is cleared for each scene, so a mark left by the previous round
        // can't satisfy the check.
        first->frames->GetItem(2)->edited = false;
        link->NotifyPartEdited();
        EXPECT_TRUE(first->frames->GetItem(2)->edited) << scene;
        EXPECT_FALSE(editor->IsCurrentFrameEdited()) << scene << ": the second editor is left alone";
        link->NotifyPartEditing();
        EXPECT_FALSE(first->frames->GetItem(2)->edited) << scene;
    }

    // A scene name outside the two above sends the same call to the second editor, even though the
    // first is still on the object.
    Doubles().sceneName = "PoseScene";
    link->NotifyPartEdited();
    EXPECT_TRUE(editor->IsCurrentFrameEdited());
    EXPECT_FALSE(first->frames->GetItem(2)->edited);
}

// The error comes before any state changes: neither the flag nor the history may be touched when
// the component is absent.
TEST_F(FrameEditorLinkTest, AFirstEditorSceneWithoutTheFirstEditorRaises)
{
    Doubles().sceneName = "FrameEditor";
    editor->SetCurrentFrameEdited(false);
    EXPECT_EQ(RaisedClass([&] { link->NotifyPartEdited(); }), "System.NullReferenceException");
    EXPECT_FALSE(editor->IsCurrentFrameEdited());
    EXPECT_EQ(link->editedHistory->GetCount(), 0);
}

TEST_F(FrameEditorLinkTest, AMissingEditorObjectRaisesTheNullReferenceError)
{
    link->editorHost = nullptr;
    EXPECT_EQ(RaisedClass([&] { link->NotifyPartEdited(); }), "System.NullReferenceException");
    // An object without the editor component must raise the same class as no object at all.
    link->editorHost = MakeObject("NoEditor");
    EXPECT_EQ(RaisedClass([&] { link->NotifyPartEdited(); }), "System.NullReferenceException");
}

TEST_F(FrameEditorLinkTest, StartFindsTheEditorObjectByItsTag)
{
    link->editorHost = nullptr;
    link->Start();
    EXPECT_FALSE(link->editorHost) << "no object carries the tag yet";

    // The conversion takes the address of an object pointer, so the shell is held in a local
    // variable.
    ScriptingObjectPtr shell = editor->get_gameObject().Get();
    ScriptingObjectToNativeOrThrow<::GameObject>(&shell)->SetTag(kFrameEditorTagNumber);
    link->Start();
    EXPECT_EQ(link->editorHost.Get(), editor->get_gameObject().Get());
    // Takes the object out of the tag search again.
    ScriptingObjectToNativeOrThrow<::GameObject>(&shell)->SetTag(0);
}

// Stands in for the GUI's buttons: it keeps the last position and caption, counts the calls and
// answers with a click result the test sets beforehand.
class CountingButtons final : public Frames::ImmediateButtons
{
public:
    bool Button(VeltoEngine::Rect position, managed::String* caption) override
    {
        ++calls;
        lastPosition = position;
        lastCaption = Utf8(caption);
        return clicked;
    }
    bool clicked = false;
    int calls = 0;
    VeltoEngine::Rect lastPosition;
    std::string lastCaption;
};

TEST_F(FrameEditorLinkTest, TheWebLinkButtonDrawsItsButtonEachGuiPass)
{
    CountingButtons buttons;
    // The optional lets the test end the override with reset() before the checks. It is declared
    // after the double it points to, so it also goes first if OnGUI throws.
    std::optional<Seam<Frames::ImmediateButtons>::ScopedOverride> immediateButtonsSeam(std::in_place, &buttons);
    Ref<Frames::WebLinkButton> button = AddTo<Frames::WebLinkButton>(MakeObject("Web"));
    button->OnGUI();
    immediateButtonsSeam.reset();
    EXPECT_EQ(buttons.calls, 1);
    EXPECT_EQ(buttons.lastPosition.get_x(), 20.0f);
    EXPECT_EQ(buttons.lastPosition.get_y(), 20.0f);
    EXPECT_EQ(buttons.lastPosition.get_width(), 200.0f);
    EXPECT_EQ(buttons.lastPosition.get_height(), 60.0f);
    EXPECT_EQ(buttons.lastCaption, "Velto on the web");
    EXPECT_TRUE(Doubles().openedUrls.empty()) << "no click, no page";
}

TEST_F(FrameEditorLinkTest, AClickOnTheWebLinkButtonOpensTheWebPage)
{
    CountingButtons buttons;
    buttons.clicked = true;
    std::optional<Seam<Frames::ImmediateButtons>::ScopedOverride> immediateButtonsSeam(std::in_place, &buttons);
    AddTo<Frames::WebLinkButton>(MakeObject("Web"))->OnGUI();
    immediateButtonsSeam.reset();
    // The whole list is compared, so a second opening would fail as well.
    EXPECT_EQ(Doubles().openedUrls, (std::vector<std::string>{"https://velto3d.example/"}));
}
} // namespace
} // namespace framestest
