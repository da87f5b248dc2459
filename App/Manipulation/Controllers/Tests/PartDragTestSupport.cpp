/*
 * Drives part-drag controllers with made-up input and writes down what they ask of their
 * surroundings, so that tests can compare short lines of text. A one-time setup loads the managed
 * assemblies, registers the native classes and points selected engine calls at doubles that read
 * file-level variables. SetUp resets those variables and installs RecordingServices, and TearDown
 * takes the services out before it destroys the scene objects. In between, a fixture sets touches,
 * axes or keys, then sends pointer messages to an object or runs a Frame. The doubles' state
 * belongs to the process, so two tests must not run at once in the same process.
 */
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/UndoHistory.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Shared/ContentNames.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Common/Tests/SpriteClassesForTests.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace partdragtest
{
namespace
{
constexpr const char* kTestAssembly = "PartDragTests.dll";
// SetUp gives this number its tag text and MakeMemberScene puts it on the editor object. A lookup
// by tag text finds the object only while both use the same number.
constexpr int kFrameEditorTagNumber = 20000;

// The doubles are plain functions without a test object to ask, so their answers live at file
// level. SetUp resets these values one by one; a variable added here needs a line there too, or
// its value carries over into the next test.
float s_FrameTime = 0.0f;
int s_TouchCount = 0;
VeltoEngine::Vector2 s_TouchPosition{0.0f, 0.0f};
float s_HorizontalAxis = 0.0f;
float s_VerticalAxis = 0.0f;
std::string s_SceneName;
int s_AppMode = 0;
int s_ScreenHeight = 0;
// What the resources answer for the highlight material's path.
managed::Ref<managed::Object> s_HighlightResource;
// The stored integers beside the app mode, the writes asked for, and the keys
// that went down this frame or are held.
std::map<std::string, int> s_Preferences;
// Integer writes ("key=value") and scene loads share this one list, so a test can also see whether
// a value was written before or after a load was asked for.
std::vector<std::string> s_PreferenceWrites;
// The two sets are independent: a key can be held without having gone down this frame. Nothing
// takes a key out when a frame ends, so it counts as gone down until SetKey says otherwise.
std::set<int> s_KeysDown;
std::set<int> s_KeysHeld;

float FrameTimeDouble()
{
    return s_FrameTime;
}

int32_t TouchCountDouble()
{
    return s_TouchCount;
}

void TouchDouble(int32_t index, VeltoEngine::Touch* touch)
{
    // The struct belongs to the caller. Clearing it first makes the fields that are not set below
    // read as zero instead of leftover bytes.
    std::memset(touch, 0, sizeof(*touch));
    // The index is not checked against the touch count. Touches differ only in their finger id:
    // with two touches, numbers 0 and 1 lie on the same point.
    touch->m_FingerId = index;
    touch->m_Position = s_TouchPosition;
}

float AxisDouble(managed::String* name)
{
    const std::string axis = managed::String::ToUTF8(name).c_str();
    if (axis == ContentNames::kDragHorizontalAxis)
        return s_HorizontalAxis;
    if (axis == ContentNames::kDragVerticalAxis)
        return s_VerticalAxis;
    // Other axis names read as no movement.
    return 0.0f;
}

void ScreenToWorldDouble(managed::Object*, VeltoEngine::Vector3* screen, VeltoEngine::Camera::MonoOrStereoscopicEye, VeltoEngine::Vector3* world)
{
    *world = VeltoEngine::Vector3(screen->x * kPixelToWorld, screen->y * kPixelToWorld, screen->z);
}

void ActiveSceneDouble(VeltoEngine::SceneManagement::Scene* scene)
{
    // The same handle as in SceneAtDouble, so the active scene and the listed scene are one and
    // the same.
    scene->m_Handle = 1;
}

managed::Ref<managed::String> SceneNameDouble(int32_t)
{
    // The handle is ignored and the string is made anew on each call, so a name set in the middle
    // of a test shows at the next read.
    return managed::String::Create(s_SceneName.c_str());
}

int32_t PreferenceIntDouble(managed::String* key, int32_t defaultValue)
{
    const std::string name = managed::String::ToUTF8(key).c_str();
    // The app mode is answered before the map is searched and never falls back to the default:
    // with s_AppMode at 0 and a default of 3 the answer is 0.
    if (name == ContentNames::kAppModeKey)
        return s_AppMode;
    // Uses find because operator[] would add the key with 0, and later reads would then get that 0
    // instead of their default.
    auto found = s_Preferences.find(name);
    return found != s_Preferences.end() ? found->second : defaultValue;
}

bool PreferenceSetIntDouble(managed::String* key, int32_t value)
{
    const std::string name = managed::String::ToUTF8(key).c_str();
    s_PreferenceWrites.push_back(name + "=" + std::to_string(value));
    // A write to the app mode key is recorded but does not change what is read back; that value
    // moves only through SetAppMode and the reset in SetUp. Other keys can be read back at once.
    if (name != ContentNames::kAppModeKey)
        s_Preferences[name] = value;
    return true;
}

// Scene loads are written down as "scene <name>" among the preference
// writes, in the order asked; the one scene stays loaded.
managed::Ref<managed::Object> LoadSceneDouble(managed::String* name, int32_t, VeltoEngine::SceneManagement::LoadSceneParameters*, bool)
{
    // A null name is written as "scene (null)" instead of being dereferenced.
    s_PreferenceWrites.push_back(std::string("scene ") + (name != nullptr ? name->ToUTF8().c_str() : "(null)"));
    return nullptr;
}

int32_t SceneCountDouble()
{
    return 1;
}

void SceneAtDouble(int32_t, VeltoEngine::SceneManagement::Scene* scene)
{
    scene->m_Handle = 1;
}

// The mouse sits on the touch position, so SetTouches moves both, even with a touch count of 0.
void MousePositionDouble(VeltoEngine::Vector3* position)
{
    *position = VeltoEngine::Vector3(s_TouchPosition.x, s_TouchPosition.y, 0.0f);
}

bool KeyDownDouble(int32_t key)
{
    return s_KeysDown.count(key) != 0;
}

// Mouse button b goes down with key 323 + b.
bool MouseButtonDownDouble(int32_t button)
{
    return s_KeysDown.count(323 + button) != 0;
}

bool MouseButtonHeldDouble(int32_t button)
{
    // Same numbering as for buttons going down, but read from the held set: button 1 is held while
    // key 324 is in it.
    return s_KeysHeld.count(323 + button) != 0;
}

bool KeyHeldDouble(int32_t key)
{
    return s_KeysHeld.count(key) != 0;
}

int32_t ScreenHeightDouble()
{
    // Reads 0 until the test calls SetScreenHeight.
    return s_ScreenHeight;
}

managed::Ref<managed::Object> ResourceLoadDouble(managed::String* path, managed::Object*)
{
    const std::string name = managed::String::ToUTF8(path).c_str();
    // The requested type is ignored. Other paths answer null, and so does the highlight path until
    // a test has set a resource.
    return name == ContentNames::kHighlightMaterialPath ? s_HighlightResource : managed::Ref<managed::Object>();
}

void RegisterManipulationTestClasses(managed::Image& image)
{
    image.Register<DragIndicator>();
    image.Register<RecordingGraphic>();
}

// "VeltoEngine.dll" stands for the engine's modules merged: here the core
// and physics modules.
ScriptingClass FindTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly});
}

managed::Ref<managed::Action<>> FrameHandler(Manipulation::PartDragController* controller)
{
    // Subscribing and unsubscribing each build a new delegate here. Removal therefore relies on
    // delegates being equal by target and method, not by identity.
    return managed::Action<>::Create(controller, &Manipulation::PartDragController::OnFrameChanged);
}

std::string Number(float value)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 1.0f becomes "1" and 0.5f
    // becomes "0.5". Expected texts have to be written in that form. Even a long result such as
    // "-1.17549e-38" fits the buffer easily.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

const char* EditorName(int index)
{
    // Index 0 is editor A and index 1 is editor B, the same order as the slots of frameChanged,
    // undoInProgress and playbackBusy.
    return index == 0 ? "A" : "B";
}
} // namespace

void DragIndicator::Describe(managed::ClassBuilder<DragIndicator>& d)
{
    // No namespace: the engine finds scripts by their full name.
    d.Name("", ContentNames::kDragBehaviourTypeName, kTestAssembly);
}
MANAGED_CLASS_DEFINE(DragIndicator)

void RecordingGraphic::Describe(managed::ClassBuilder<RecordingGraphic>& d)
{
    d.Name("PartDragTests", "RecordingGraphic", kTestAssembly);
}
MANAGED_CLASS_DEFINE(RecordingGraphic)

void EnsurePartDragTestEnvironment()
{
    // The initializer of a function-local static runs once per process, so each SetUp can call
    // this function and only the first call does the work. Registering everything again for each
    // test would repeat steps meant for a single start.
    static const bool ready = []
    {
        // The runtime has to be up before assemblies can be loaded into it. The test assembly
        // comes last, after the engine, UI and controller assemblies.
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIRegistration);
        managed::LoadAssembly(Manipulation::kPartControllersAssembly);
        managed::LoadAssembly({kTestAssembly, &RegisterManipulationTestClasses});
        // Native classes are registered from here down to InitializeTypeRegistry. A test that
        // creates another kind of native component needs its class added to this group, not after
        // it.
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        EnsurePhysicsModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(LineRenderer, "Core");
        EnsureSpriteModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(SpriteRenderer, "Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        // Lookups of scripting classes go through FindTestClass from here on. The InitializeClass
        // calls follow once scripting has started.
        StartScriptingForTests(&FindTestClass);
        MonoBehaviour::InitializeClass();
        Camera::InitializeClass();
        Renderer::InitializeClass();
        LineRenderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        RegisterEngineNativeCalls();
        // The doubles go in after the engine's own native calls, so that a name registered by both
        // ends up at the double. Moved above RegisterEngineNativeCalls, they could be replaced
        // again.
        managed::AddInternalCall("VeltoEngine.Time::get_deltaTime()", &FrameTimeDouble);
        managed::AddInternalCall("VeltoEngine.Input::get_touchCount()", &TouchCountDouble);
        // The text has to match the managed signature exactly, including "&" for by-reference
        // parameters and "/" before a nested type. With a different spelling the double is not the
        // one that gets called.
        managed::AddInternalCall("VeltoEngine.Input::GetTouch_Injected(System.Int32,VeltoEngine.Touch&)", &TouchDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetAxis(System.String)", &AxisDouble);
        managed::AddInternalCall(
            "VeltoEngine.Camera::ScreenToWorldPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Camera/MonoOrStereoscopicEye,VeltoEngine.Vector3&)",
            &ScreenToWorldDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(VeltoEngine.SceneManagement.Scene&)",
                                 &ActiveSceneDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", &SceneNameDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::GetInt(System.String,System.Int32)", &PreferenceIntDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_height()", &ScreenHeightDouble);
        managed::AddInternalCall("VeltoEngine.Resources::Load(System.String,System.Type)", &ResourceLoadDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &PreferenceSetIntDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected(System.String,System.Int32,"
                                 "VeltoEngine.SceneManagement.LoadSceneParameters&,System.Boolean)",
                                 &LoadSceneDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.SceneManager::get_sceneCount()", &SceneCountDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.SceneManager::GetSceneAt_Injected(System.Int32,VeltoEngine.SceneManagement.Scene&)",
                                 &SceneAtDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetKeyDownInt(VeltoEngine.KeyCode)", &KeyDownDouble);
        managed::AddInternalCall("VeltoEngine.Input::get_mousePosition_Injected(VeltoEngine.Vector3&)", &MousePositionDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetKeyInt(VeltoEngine.KeyCode)", &KeyHeldDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButtonDown(System.Int32)", &MouseButtonDownDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButton(System.Int32)", &MouseButtonHeldDouble);
        return true;
    }();
    (void)ready;
}

RecordingServices::RecordingServices()
{
    // The second editor reports into this object's call list and state arrays through this
    // pointer, so the services must stay at one address while they are in use.
    m_Second.owner = this;
}

void RecordingServices::InstallAll()
{
    // Both editors answer the same set of methods, and one object could not tell which of them was
    // meant. This object therefore serves as A and the nested one as B.
    Manipulation::InstallFrameEditor(Manipulation::FrameEditorId::A, this);
    Manipulation::InstallFrameEditor(Manipulation::FrameEditorId::B, &m_Second);
    frameEditorLinkSeam.Install(this);
    selectionHudSeam.Install(this);
    selectionVisualsSeam.Install(this);
}

void RecordingServices::UninstallAll()
{
    Manipulation::InstallFrameEditor(Manipulation::FrameEditorId::A, nullptr);
    Manipulation::InstallFrameEditor(Manipulation::FrameEditorId::B, nullptr);
    frameEditorLinkSeam.Install(nullptr);
    selectionHudSeam.Install(nullptr);
    selectionVisualsSeam.Install(nullptr);
    // Delegates hold on to their controllers, and the history and materials are managed objects
    // too. Dropping the references here keeps one test's objects from being held any longer by
    // these services.
    frameChanged[0] = nullptr;
    frameChanged[1] = nullptr;
    history = nullptr;
    materials = nullptr;
}

void RecordingServices::Editor(int index, const std::string& call)
{
    // Prefixes the call with its editor, so "part moved" on index 0 is stored as "A.part moved".
    // Both editors write to the same list, which keeps the order of calls between them.
    calls.push_back(std::string(EditorName(index)) + "." + call);
}

// Defines the same editor methods for two owners; index picks the state slot and self is the
// object that records. Requests are recorded, while the two questions, undo in progress and
// playback busy, only read their flags and leave no line. The undo flag stays set until
// ClearUndoInProgress resets it. A feedback call with code 'x' and alpha 0.5 on editor A reads
// "A.feedback x 0.5"; the code is cut to one char, so it should be plain ASCII.
#define VELTO_EDITOR_CALLS(Owner, index, self)                                                                                     \
    void Owner::add_FrameChanged(Manipulation::PartDragController* controller)                                                      \
    {                                                                                                                                \
        self->Editor(index, "subscribe");                                                                                           \
        self->frameChanged[index] = managed::Action<>::Combine(self->frameChanged[index].Get(), FrameHandler(controller).Get());    \
    }                                                                                                                                \
    void Owner::remove_FrameChanged(Manipulation::PartDragController* controller)                                                   \
    {                                                                                                                                \
        self->Editor(index, "unsubscribe");                                                                                         \
        self->frameChanged[index] = managed::Action<>::Remove(self->frameChanged[index].Get(), FrameHandler(controller).Get());     \
    }                                                                                                                                \
    void Owner::SetFeedbackAlpha(VeltoEngine::GameObject*, char16_t code, float alpha)                                               \
    {                                                                                                                                \
        self->Editor(index, std::string("feedback ") + static_cast<char>(code) + " " + Number(alpha));                              \
    }                                                                                                                                \
    void Owner::SetCurrentFrameEdited(VeltoEngine::GameObject*) { self->Editor(index, "current frame edited"); }                    \
    void Owner::SetPartMoved(VeltoEngine::GameObject*) { self->Editor(index, "part moved"); }                                       \
    bool Owner::IsUndoInProgress(VeltoEngine::GameObject*) { return self->undoInProgress[index]; }                                  \
    void Owner::ClearUndoInProgress(VeltoEngine::GameObject*)                                                                        \
    {                                                                                                                                \
        self->Editor(index, "undo finished");                                                                                       \
        self->undoInProgress[index] = false;                                                                                        \
    }                                                                                                                                \
    bool Owner::IsPlaybackBusy(VeltoEngine::GameObject*) { return self->playbackBusy[index]; }

VELTO_EDITOR_CALLS(RecordingServices, 0, this)
VELTO_EDITOR_CALLS(RecordingServices::SecondEditor, 1, owner)
#undef VELTO_EDITOR_CALLS

void RecordingServices::NotifyPartEdited(VeltoEngine::Component*)
{
    calls.push_back("link.edited");
}

void RecordingServices::NotifyPartEditing(VeltoEngine::Component*)
{
    calls.push_back("link.editing");
}

managed::Ref<VeltoEngine::Behaviour> RecordingServices::FindSelectionHud(VeltoEngine::GameObject*)
{
    // No display is ever found, yet ShowSelection still records, because it does not look at the
    // display it is given.
    return nullptr;
}

void RecordingServices::ShowSelection(VeltoEngine::Behaviour*, bool moving, int32_t partId)
{
    // For part 42 this reads "hud moving 42" or "hud pressed 42". AxisDragTest::Moving and Pressed
    // build the same texts, so a change of wording has to be made there as well.
    calls.push_back(std::string("hud ") + (moving ? "moving " : "pressed ") + std::to_string(partId));
}

managed::Ref<RecordingServices::MaterialArray> RecordingServices::GetMaterials(VeltoEngine::GameObject*)
{
    // Answers null, not an empty array, while no materials are set.
    if (!materials)
        return nullptr;
    // Hands out a new array holding the same material references. Changing an element of it has no
    // effect here until the caller passes an array to SetMaterials, so a forgotten assignment
    // shows up in a test.
    managed::Ref<MaterialArray> copy = managed::NewArray<managed::Ref<VeltoEngine::Material>>(materials->GetLength());
    for (int32_t i = 0; i < materials->GetLength(); ++i)
        copy->Data()[i] = materials->Data()[i];
    return copy;
}

void RecordingServices::SetMaterials(VeltoEngine::GameObject*, MaterialArray* assigned)
{
    calls.push_back("materials");
    materials = assigned;
}

bool RecordingServices::GetRendererBoundsSize(VeltoEngine::GameObject*, VeltoEngine::Vector3& size)
{
    // Without bounds the caller's value is left untouched, so the result has to be checked before
    // size is used.
    if (hasBounds)
        size = boundsSize;
    return hasBounds;
}

bool RecordingServices::GetRendererBounds(VeltoEngine::GameObject*, VeltoEngine::Bounds& bounds)
{
    if (hasBounds)
        bounds = VeltoEngine::Bounds(boundsCenter, boundsSize);
    return hasBounds;
}

void RecordingServices::SetRendererEnabled(VeltoEngine::GameObject* rendererObject, bool enabled)
{
    // A renderer object named "Arm" gives "renderer Arm on" or "renderer Arm off".
    calls.push_back(std::string("renderer ") + managed::String::ToUTF8(rendererObject->get_name().Get()).c_str() + (enabled ? " on" : " off"));
}

void RecordingServices::RaiseFrameChanged(Manipulation::FrameEditorId editor)
{
    const int index = editor == Manipulation::FrameEditorId::A ? 0 : 1;
    // The local reference keeps the delegate alive during the call, even if a handler unsubscribes
    // and so replaces the slot. With no subscribers the slot is null and nothing happens.
    if (managed::Ref<managed::Action<>> handler = frameChanged[index])
        handler->Invoke();
}

int RecordingServices::HandlerCount(Manipulation::FrameEditorId editor) const
{
    const int index = editor == Manipulation::FrameEditorId::A ? 0 : 1;
    // An empty slot is a null delegate and counts as 0. A controller that subscribed twice counts
    // as 2, which exposes a doubled subscription.
    return frameChanged[index] ? frameChanged[index]->GetInvocationCount() : 0;
}

void RecordingServices::RunNewestUndo()
{
    // Needs a history, which MakeCamera sets, with at least one entry. The entry is taken off
    // before it runs, so the action sees the history without itself.
    managed::Ref<managed::Action<>> action = history->entries->Pop();
    action->Invoke();
}

std::vector<std::string> RecordingServices::Take()
{
    std::vector<std::string> taken;
    // The swap empties the list, so each call returns only what was recorded since the one before.
    taken.swap(calls);
    return taken;
}

void PartDragTest::SetUp()
{
    // Comes first, because the managers and objects made below need their classes registered.
    EnsurePartDragTestEnvironment();
    SetIsWorldPlaying(true);
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    m_Time = CreateObjectFromCode<TimeManager>();
    m_Time->Reset();
    m_Time->ResetTime();
    // Each update of the time manager now advances by a fixed 1/60 second, whatever the real clock
    // does. The delta time that scripts read is separate: it comes from s_FrameTime and is 0 until
    // SetFrameTime is called.
    m_Time->SetCaptureFrameRate(60);
    // A tag manager of the test's own: a tag name that one fixture gives a
    // number must not stay behind under that number for the next test.
    m_Tags = CreateObjectFromCode<TagManager>();
    GetTagManager()->SetTag(kFrameEditorTagNumber, Frames::FramesTexts::kFrameEditorTag);
    Posing::testing::ResetWarningShown();
    s_FrameTime = 0.0f;
    s_TouchCount = 0;
    s_TouchPosition = VeltoEngine::Vector2(0.0f, 0.0f);
    s_HorizontalAxis = 0.0f;
    s_VerticalAxis = 0.0f;
    s_SceneName = "Elsewhere";
    s_AppMode = 0;
    s_ScreenHeight = 0;
    s_HighlightResource = nullptr;
    s_Preferences.clear();
    s_PreferenceWrites.clear();
    s_KeysDown.clear();
    s_KeysHeld.clear();
    m_Services.InstallAll();
}

void PartDragTest::TearDown()
{
    // This reference is at file level and would otherwise keep the resource alive after the test
    // that set it.
    s_HighlightResource = nullptr;
    // The services go before the scene objects, so whatever scripts do while being destroyed no
    // longer reaches them.
    m_Services.UninstallAll();
    // Scene objects are destroyed while the time, delayed-call and tag managers still exist; the
    // managers are deleted only afterwards.
    apptest::DestroySceneObjects(m_Made);
    Object::DeleteInstance(m_Time);
    Object::DeleteInstance(m_Calls);
    Object::DeleteInstance(m_Tags);
    m_Tags = nullptr;
    SetIsWorldPlaying(false);
}

GameObject& PartDragTest::MakeGameObject(const char* name, GameObject* parent, const Vector3f& position)
{
    // The new object is noted in m_Made, the list from which TearDown destroys objects.
    return apptest::MakeSceneObject(m_Made, name, parent, position);
}

managed::Ref<VeltoEngine::Transform> PartDragTest::TransformShell(GameObject& gameObject)
{
    return apptest::TransformShellOf(gameObject);
}

managed::Ref<VeltoEngine::GameObject> PartDragTest::GameObjectShell(GameObject& gameObject)
{
    return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&gameObject).Get());
}

MonoBehaviour& PartDragTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}

managed::Ref<VeltoEngine::Camera> PartDragTest::MakeCamera(const Vector3f& position, int tag)
{
    GameObject& object = MakeGameObject("View Camera", nullptr, position);
    // Tags are stored in 16 bits, so the number has to lie between 0 and 65535.
    object.SetTag(static_cast<uint16_t>(tag));
    ::Camera* camera = CreateObjectFromCode<::Camera>();
    object.AddComponentInternal(camera);
    // The undo history lives on the camera's object. A second call replaces the one that the
    // services know, so RunNewestUndo works on the history of the camera made last.
    m_Services.history = AddScriptOf<Manipulation::UndoHistory>(object);
    return managed::Cast<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(camera).Get());
}

void PartDragTest::MakeMemberScene()
{
    m_ViewCamera = MakeCamera(Vector3f(0, 0, -8), TagManager::kMainCameraTag);
    m_EditorObject = &MakeGameObject("Frame Editor");
    m_EditorObject->SetTag(kFrameEditorTagNumber);
    m_SelectionDisplay = &MakeGameObject(ContentNames::kSelectionHudObjectName);
    // A UI element: its graphic lives on a rect transform.
    GameObject* feedback = CreateObjectFromCode<GameObject>();
    // Built by hand instead of through MakeGameObject, so that this object gets its rect
    // transform; naming and activating it are therefore done here too.
    feedback->SetName(ContentNames::kDragFeedbackObjectName);
    feedback->AddComponentInternal(CreateObjectFromCode<RectTransform>());
    feedback->Activate();
    // MakeGameObject was not used, so the object has to be listed by hand, or TearDown would leave
    // it behind.
    m_Made.push_back(feedback->GetInstanceID());
    m_Graphic = AddScriptOf<RecordingGraphic>(*feedback);
    m_DragHolder = &MakeGameObject("Drag Marker");
    m_Indicator = AddScriptOf<DragIndicator>(*m_DragHolder);
    // Starts disabled, so a test that later finds it enabled knows that something switched it on.
    m_Indicator->set_enabled(false);
}

managed::Ref<Screens::ControlPointCurve> PartDragTest::MakeFigureRig(int tagNumber)
{
    GameObject& rigObject = MakeGameObject("Figure Rig");
    rigObject.SetTag(tagNumber);
    managed::Ref<Screens::ControlPointCurve> curve = AddScriptOf<Screens::ControlPointCurve>(rigObject);
    // The points start at zero; the curve is returned so that the test can place them.
    curve->points = managed::NewArray<VeltoEngine::Vector3>(5);
    managed::Ref<Manipulation::FigureRig> rig = AddScriptOf<Manipulation::FigureRig>(rigObject);
    rig->drivenObjects = managed::NewArray<managed::Ref<VeltoEngine::Transform>>(5);
    rig->curveParameters = managed::NewArray<float>(5);
    for (int i = 0; i < 5; ++i)
    {
        // Slot i of both arrays belongs together: the segment at i is paired with the parameter at
        // i, so the arrays must keep the same length.
        rig->drivenObjects->Data()[i] = TransformShell(MakeGameObject("Segment"));
        // Spreads the five segments evenly over the curve: 0, 0.25, 0.5, 0.75 and 1.
        rig->curveParameters->Data()[i] = 0.25f * static_cast<float>(i);
    }
    return curve;
}

void PartDragTest::SendPointerMessage(GameObject& gameObject, const char* message)
{
    // An object without a method of that name is accepted silently, so a misspelled message does
    // nothing instead of failing the test.
    GameObjectShell(gameObject)->SendMessage(managed::String::Create(message).Get(), nullptr,
                                             VeltoEngine::SendMessageOptions::DontRequireReceiver);
}

void PartDragTest::Frame()
{
    // The order matters: time advances first so that scripts see the new frame, delayed startup
    // calls run before Update, the per-frame delayed calls between Update and LateUpdate, and the
    // end-of-frame calls last. Fixed updates and physics steps are not run here.
    m_Time->Update();
    m_Calls->Update(DelayedCallManager::kRunStartupFrame);
    GetBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
}

void PartDragTest::SetFrameTime(float seconds)
{
    s_FrameTime = seconds;
}

void PartDragTest::SetTouches(int count, float x, float y)
{
    s_TouchCount = count;
    s_TouchPosition = VeltoEngine::Vector2(x, y);
}

void PartDragTest::SetDragAxes(float horizontal, float vertical)
{
    s_HorizontalAxis = horizontal;
    s_VerticalAxis = vertical;
}

void PartDragTest::SetSceneName(const char* name)
{
    s_SceneName = name;
}

void PartDragTest::SetAppMode(int mode)
{
    s_AppMode = mode;
}

void PartDragTest::SetPreference(const char* key, int value)
{
    // Sets a value as if it had been stored earlier, without adding to the recorded writes. The
    // app mode has to go through SetAppMode, because reads of its key never look in this map.
    s_Preferences[key] = value;
}

std::vector<std::string> PartDragTest::TakePreferenceWrites()
{
    std::vector<std::string> taken;
    // Scene loads come out along with the integer writes, in the order they were asked for.
    taken.swap(s_PreferenceWrites);
    return taken;
}

void PartDragTest::SetKey(int key, bool wentDown, bool held)
{
    // Both states are set on each call, so passing false clears them. A key held over two frames
    // is (key, true, true) for the first, (key, false, true) for the second and (key, false,
    // false) after that.
    if (wentDown)
        s_KeysDown.insert(key);
    else
        s_KeysDown.erase(key);
    if (held)
        s_KeysHeld.insert(key);
    else
        s_KeysHeld.erase(key);
}

void PartDragTest::SetScreenHeight(int pixels)
{
    s_ScreenHeight = pixels;
}

void PartDragTest::SetHighlightResource(const managed::Ref<managed::Object>& resource)
{
    s_HighlightResource = resource;
}

void AxisDragTest::Press(int touches)
{
    SetTouches(touches, 10.0f, 10.0f);
    SendPointerMessage(*m_Own, "OnCursorPress");
}

void AxisDragTest::Move(float h, float v, int touches)
{
    // The pointer stays where Press put it, so any change in a drag comes from the axes and not
    // from the position.
    SetTouches(touches, 10.0f, 10.0f);
    SetDragAxes(h, v);
    SendPointerMessage(*m_Own, "OnCursorDrag");
}

void AxisDragTest::Release()
{
    // The touch count and axes keep their last values; a test that needs them at zero has to reset
    // them itself.
    SendPointerMessage(*m_Own, "OnCursorRelease");
}

std::string AxisDragTest::Pressed()
{
    // Uses the instance id of the transform, not that of the game object; the two differ.
    return "hud pressed " + std::to_string(TransformShell(*m_Own)->GetInstanceID());
}

std::string AxisDragTest::Moving()
{
    return "hud moving " + std::to_string(TransformShell(*m_Own)->GetInstanceID());
}

void AxisDragTest::ExpectSameRotation(VeltoEngine::Quaternion actual, VeltoEngine::Quaternion expected)
{
    // A quaternion and its negative describe the same rotation, hence the absolute value. For unit
    // quaternions the dot product is the cosine of half the angle between them, so the tolerance
    // of 1e-6 allows about 0.16 degrees.
    EXPECT_NEAR(std::fabs(VeltoEngine::Quaternion::Dot(actual, expected)), 1.0f, 1e-6f);
}

void PointerDragTest::Press(int touches)
{
    // Presses at (64, 64), the point from which MoveBy measures.
    SetTouches(touches, 64.0f, 64.0f);
    SendPointerMessage(*m_Own, "OnCursorPress");
}

void PointerDragTest::MoveBy(float x, float y, int touches)
{
    // Offsets are in steps of 64 pixels and count from the press point, not from the last move.
    // MoveBy(1, 0) puts the pointer at (128, 64), and a second identical call leaves it there;
    // MoveBy(0, 0) brings it back.
    SetTouches(touches, 64.0f + x * 64.0f, 64.0f + y * 64.0f);
    SendPointerMessage(*m_Own, "OnCursorDrag");
}

void PointerDragTest::Release()
{
    SendPointerMessage(*m_Own, "OnCursorRelease");
}
} // namespace partdragtest
