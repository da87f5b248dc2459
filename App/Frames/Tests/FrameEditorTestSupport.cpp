#include "App/Frames/Tests/FrameEditorTestSupport.h"

#include <cmath>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace framestest
{
using managed::Ref;
using GameObjectShell = VeltoEngine::GameObject;
using TransformShell = VeltoEngine::Transform;

namespace
{
const char* ActionName(Frames::FrameUndoAction action)
{
    switch (action)
    {
    case Frames::FrameUndoAction::AddFrame:
        return "AddFrame";
    case Frames::FrameUndoAction::NextStep:
        return "NextStep";
    case Frames::FrameUndoAction::PreviousStep:
        return "PreviousStep";
    case Frames::FrameUndoAction::Jump:
        return "Jump";
    case Frames::FrameUndoAction::CountChange:
        return "CountChange";
    case Frames::FrameUndoAction::PoseChange:
        return "PoseChange";
    case Frames::FrameUndoAction::DeleteFrame:
        return "DeleteFrame";
    }
    return "?";
}

std::string NameOf(GameObjectShell* gameObject)
{
    return gameObject ? Utf8(gameObject->get_name().Get()) : "null";
}
} // namespace

void SeamRecorder::RecordUndo(Frames::FrameEditorB&, Frames::FrameUndoAction action)
{
    calls.push_back(std::string("undo ") + ActionName(action));
}
void SeamRecorder::ShowMessage(Frames::FrameEditorB&, managed::String* text)
{
    calls.push_back("message " + Utf8(text));
}
void SeamRecorder::ClosePopup(Frames::FrameEditorB&)
{
    calls.push_back("close popup");
}
void SeamRecorder::StopPlayback(Frames::FrameEditorB&)
{
    calls.push_back("stop playback");
}
void SeamRecorder::SetEditingVisible(Frames::FrameEditorB&, bool visible)
{
    calls.push_back(visible ? "editing shown" : "editing hidden");
}
void SeamRecorder::StartAfterStepCoroutine(Frames::FrameEditorB&)
{
    calls.push_back("label pulse");
}
void SeamRecorder::StartLimitWarningCoroutine(Frames::FrameEditorB&)
{
    calls.push_back("limit warning");
}
void SeamRecorder::TimelineRefreshFromEditor(GameObjectShell* timeline)
{
    calls.push_back("timeline refresh " + NameOf(timeline));
}
void SeamRecorder::TimelineMarkChanged(GameObjectShell* timeline)
{
    calls.push_back("timeline changed " + NameOf(timeline));
}
void SeamRecorder::TimelineUpdateLabel(GameObjectShell* timeline, int32_t frame)
{
    calls.push_back("timeline label " + NameOf(timeline) + " " + std::to_string(frame));
}
void SeamRecorder::TimelineBRefreshFromEditor(GameObjectShell* timeline)
{
    calls.push_back("timelineB refresh " + NameOf(timeline));
}
void SeamRecorder::TimelineBShowCounter(GameObjectShell* timeline)
{
    calls.push_back("timelineB counter " + NameOf(timeline));
}
void SeamRecorder::TimelineBUpdateLabel(GameObjectShell* timeline)
{
    calls.push_back("timelineB label " + NameOf(timeline));
}
void SeamRecorder::SetCounterNumber(GameObjectShell* label, int32_t number)
{
    calls.push_back("counter " + NameOf(label) + " " + std::to_string(number));
}

std::vector<std::string> SeamRecorder::Only(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    return result;
}

void FrameEditorTest::SetUp()
{
    ComponentTest::SetUp();
    Frames::InstallFrameEditorBCommands(&seams);
    Frames::InstallFrameDisplayWidgets(&seams);
    try
    {
        BuildEditor();
    }
    catch (const managed::ManagedException& e)
    {
        FAIL() << "setting up the editor raised " << e.GetException()->GetClass()->GetFullName().c_str() << ": "
               << Utf8(e.GetException()->GetMessage().Get());
    }
}

void FrameEditorTest::BuildEditor()
{
    editor = AddTo<Frames::FrameEditorB>(MakeObject("Editor"));
    ASSERT_TRUE(editor) << "the editor component";
    Ref<GameObjectShell> figure = MakeObject("Figure");
    Posing::BuildBipedFigure(TransformOf(figure).Get(), Posing::BipedFigureOptions());
    Ref<TransformShell> skeleton = TransformOf(figure)->GetChild(0);
    editor->figure = figure;
    editor->skeleton = skeleton->get_gameObject();
    editor->bones = skeleton->GetComponentsInChildren<TransformShell>();
    editor->ikComponent = AddTo<Posing::BipedIkComponent>(MakeObject("Solver"));
    ASSERT_TRUE(editor->ikComponent) << "the IK component";
    editor->follower = MakeObject("Follower");
    editor->pivot = MakeObject("Pivot");
    editor->frameTimeline = MakeObject("Timeline");
    editor->frameTimelineB = MakeObject("TimelineB");
    const char* positionNames[] = {"LeftFoot", "RightFoot", "Head", "LeftHand"};
    editor->positionParts = managed::NewArray<Ref<GameObjectShell>>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*editor->positionParts)[i] = Bone(positionNames[i])->get_gameObject();
    const char* rotationNames[] = {"LeftUpperArm", "RightUpperArm", "LeftForearm"};
    editor->rotationParts = managed::NewArray<Ref<GameObjectShell>>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*editor->rotationParts)[i] = Bone(rotationNames[i])->get_gameObject();

    // As start-up leaves the editor.
    editor->poseOffsetMode = true;
    editor->ghostsEnabled = true;
    for (int i = 0; i < 2; ++i)
    {
        Ref<Frames::FrameSnapshot> record = managed::New<Frames::FrameSnapshot>();
        record->edited = true;
        editor->frames->Add(record);
        editor->frameLines->Add(Text(""));
    }
    editor->currentFrame = editor->frameCount = editor->scrubFirst = editor->scrubLast = 1;
    editor->StoreFrame(0);
    seams.calls.clear();
}

void FrameEditorTest::TearDown()
{
    Frames::InstallFrameEditorBCommands(nullptr);
    Frames::InstallFrameDisplayWidgets(nullptr);
    editor = nullptr;
    ComponentTest::TearDown();
}

Ref<GameObjectShell> FrameEditorTest::MakeObject(const char* name, TransformShell* parent)
{
    Ref<GameObjectShell> gameObject = Shell(MakeGameObject(name));
    if (parent != nullptr)
        TransformOf(gameObject)->SetParent(parent, false);
    return gameObject;
}

::GameObject& FrameEditorTest::Native(const Ref<GameObjectShell>& gameObject)
{
    ScriptingObjectPtr shell = gameObject.Get();
    return *ScriptingObjectToNativeOrThrow<::GameObject>(&shell);
}

Ref<TransformShell> FrameEditorTest::Bone(const char* name)
{
    for (const Ref<TransformShell>& bone : *editor->bones)
        if (Utf8(bone->get_name().Get()) == name)
            return bone;
    ADD_FAILURE() << "no bone " << name;
    return nullptr;
}

void FrameEditorTest::MakeFrames(int32_t count, int32_t current)
{
    for (int32_t i = editor->frames->GetCount(); i <= count; ++i)
    {
        editor->frames->Add(managed::New<Frames::FrameSnapshot>());
        editor->frameLines->Add(Text(""));
    }
    for (int32_t i = 1; i <= count; ++i)
    {
        editor->frames->GetItem(i)->edited = true;
        editor->StoreFrame(i);
    }
    editor->frameCount = editor->scrubLast = count;
    editor->currentFrame = current;
    seams.calls.clear();
}

Ref<TransformShell> TransformOf(const Ref<GameObjectShell>& gameObject)
{
    return managed::Cast<TransformShell>(gameObject->get_transform().Get());
}

::testing::AssertionResult NearVector(VeltoEngine::Vector3 actual, VeltoEngine::Vector3 expected)
{
    if (std::fabs(actual.x - expected.x) <= 1e-4f && std::fabs(actual.y - expected.y) <= 1e-4f && std::fabs(actual.z - expected.z) <= 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
                                         << expected.y << ", " << expected.z << ")";
}

std::string Utf8Line(const Ref<Frames::FrameEditorB>& editor, int32_t index)
{
    return Utf8(editor->frameLines->GetItem(index).Get());
}
} // namespace framestest
