#include "App/Frames/Tests/FrameEditorTestSupport.h"

#include <cmath>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/WorldPlaying.h"

namespace framestest
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;

namespace
{
PointerState s_Pointer;
int32_t s_ScreenWidth = 1000;
int s_UnloadRequests = 0;

bool MouseButtonDouble(int32_t)
{
    return s_Pointer.held;
}
bool MouseButtonDownDouble(int32_t)
{
    return s_Pointer.down;
}
bool MouseButtonUpDouble(int32_t)
{
    return s_Pointer.up;
}
void MousePositionDouble(VeltoEngine::Vector3* position)
{
    *position = VeltoEngine::Vector3(s_Pointer.x, 0.0f, 0.0f);
}
int32_t ScreenWidthDouble()
{
    return s_ScreenWidth;
}
Ref<managed::Object> UnloadUnusedAssetsDouble()
{
    ++s_UnloadRequests;
    return nullptr;
}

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
    }
    return "?";
}

std::string NameOf(GameObject* gameObject)
{
    return gameObject ? Utf8(gameObject->get_name().Get()) : "null";
}
} // namespace

PointerState& Pointer()
{
    return s_Pointer;
}

void SetScreenWidth(int32_t width)
{
    s_ScreenWidth = width;
}

int UnloadRequests()
{
    return s_UnloadRequests;
}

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
void SeamRecorder::TimelineRefreshFromEditor(GameObject* timeline)
{
    calls.push_back("timeline refresh " + NameOf(timeline));
}
void SeamRecorder::TimelineMarkChanged(GameObject* timeline)
{
    calls.push_back("timeline changed " + NameOf(timeline));
}
void SeamRecorder::TimelineUpdateLabel(GameObject* timeline, int32_t frame)
{
    calls.push_back("timeline label " + NameOf(timeline) + " " + std::to_string(frame));
}
void SeamRecorder::TimelineBRefreshFromEditor(GameObject* timeline)
{
    calls.push_back("timelineB refresh " + NameOf(timeline));
}
void SeamRecorder::TimelineBShowCounter(GameObject* timeline)
{
    calls.push_back("timelineB counter " + NameOf(timeline));
}
void SeamRecorder::TimelineBUpdateLabel(GameObject* timeline)
{
    calls.push_back("timelineB label " + NameOf(timeline));
}
void SeamRecorder::SetCounterNumber(GameObject* label, int32_t number)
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
    FramesTest::SetUp();
    static const bool doubles = []
    {
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButton(System.Int32)", &MouseButtonDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButtonDown(System.Int32)", &MouseButtonDownDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButtonUp(System.Int32)", &MouseButtonUpDouble);
        managed::AddInternalCall("VeltoEngine.Input::get_mousePosition_Injected(VeltoEngine.Vector3&)", &MousePositionDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_width()", &ScreenWidthDouble);
        managed::AddInternalCall("VeltoEngine.Resources::UnloadUnusedAssets()", &UnloadUnusedAssetsDouble);
        return true;
    }();
    (void)doubles;
    SetIsWorldPlaying(true);
    s_Pointer = PointerState();
    s_ScreenWidth = 1000;
    s_UnloadRequests = 0;
    SetActiveSceneName("PoseScene");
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
    Ref<GameObject> host = MakeObject("Editor");
    editor = host->AddComponent<Frames::FrameEditorB>();
    ASSERT_TRUE(editor) << "the editor component";
    figure = MakeObject("Figure");
    Ref<Transform> figureTransform = managed::Cast<Transform>(figure->get_transform().Get());
    Posing::BuildBipedFigure(figureTransform.Get(), Posing::BipedFigureOptions());
    Ref<Transform> skeleton = figureTransform->GetChild(0);
    editor->figure = figure;
    editor->skeleton = skeleton->get_gameObject();
    editor->bones = skeleton->GetComponentsInChildren<Transform>();
    editor->ikComponent = MakeObject("Solver")->AddComponent<Posing::BipedIkComponent>();
    ASSERT_TRUE(editor->ikComponent) << "the IK component";
    editor->follower = MakeObject("Follower");
    editor->pivot = MakeObject("Pivot");
    editor->frameTimeline = MakeObject("Timeline");
    editor->frameTimelineB = MakeObject("TimelineB");
    const char* positionNames[] = {"LeftFoot", "RightFoot", "Head", "LeftHand"};
    editor->positionParts = managed::NewArray<Ref<GameObject>>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*editor->positionParts)[i] = Bone(positionNames[i])->get_gameObject();
    const char* rotationNames[] = {"LeftUpperArm", "RightUpperArm", "LeftForearm"};
    editor->rotationParts = managed::NewArray<Ref<GameObject>>(3);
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
    for (const Ref<GameObject>& gameObject : made)
        if (VeltoEngine::Object::op_Inequality(gameObject.Get(), nullptr))
            VeltoEngine::Object::DestroyImmediateNoAssets(gameObject.Get());
    made.clear();
    editor = nullptr;
    figure = nullptr;
    SetIsWorldPlaying(false);
    FramesTest::TearDown();
}

Ref<GameObject> FrameEditorTest::MakeObject(const char* name, Transform* parent)
{
    Ref<GameObject> gameObject = GameObject::Create(Text(name).Get());
    if (parent != nullptr)
        managed::Cast<Transform>(gameObject->get_transform().Get())->SetParent(parent, false);
    else
        made.push_back(gameObject);
    return gameObject;
}

Ref<Transform> FrameEditorTest::Bone(const char* name)
{
    for (const Ref<Transform>& bone : *editor->bones)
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
