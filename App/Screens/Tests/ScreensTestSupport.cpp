/*
 * Runs app screens against a real managed runtime while selected engine calls are answered by test
 * doubles. A one-time setup loads the assemblies, registers the native classes, starts scripting
 * and then puts the doubles over the engine's internal calls. The doubles share one record, from
 * which tests feed values in and read back what the screens did; drawing calls go to a separate
 * text list. The fixture's SetUp runs that setup, resets the record and builds the managers a test
 * needs, and TearDown takes them down in reverse. Between the two, helpers build objects, feed
 * input and step frames.
 */
#include <cmath>
#include <cstdio>

#include "App/Frames/FramesKit.h"
#include "App/Media/Movies/MovieKitRegistration.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "App/Shared/Tests/SceneObjectTestSupport.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioModuleClassesForTests.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/PlayerServices.h"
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
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"
#include "ScriptingApi/UIModule/UIModule.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"
#include <cstring>

namespace screenstest
{
namespace
{

// Handed to the ScreenManager through its services seam in SetUp. This size is fixed and separate
// from the width and height in the doubles' record, which answer the managed Screen getters, so
// changing one does not change the other.
bool ScreensScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 768;
    return true;
}

// Internal calls are plain functions with no context argument, so their state has to sit at file
// level. SetUp assigns a fresh value into this same object, which keeps one test's settings and
// logs from reaching the next.
ScreensEngineDoubles s_Doubles;

// Reads the record on each call, so a test can change the size midway and the next managed read
// sees it.
int32_t ScreenWidthDouble()
{
    return s_Doubles.screenWidth;
}

int32_t ScreenHeightDouble()
{
    return s_Doubles.screenHeight;
}

void SafeAreaDouble(VeltoEngine::Rect* area)
{
    *area = s_Doubles.safeArea;
}

// Keeps the last rate only; earlier requests are overwritten and nothing goes into the shared call
// log.
void SetTargetFrameRateDouble(int32_t rate)
{
    s_Doubles.targetFrameRate = rate;
}

// Counts the request and lets the test process go on. The exit code is dropped.
void QuitDouble(int32_t)
{
    ++s_Doubles.quits;
}

bool IsLoadingLevelDouble()
{
    return s_Doubles.loadingLevel;
}

// Logs the address twice: alone in engineOpenedUrls, and with a "url " prefix in calls, where its
// order against unloads, scene loads and preference writes can be checked. A null string is logged
// as "(null)".
void EngineOpenUrlDouble(managed::String* url)
{
    // The std::string copies the characters within this one expression, before any temporary from
    // ToUTF8 goes away.
    const std::string text = url != nullptr ? url->ToUTF8().c_str() : "(null)";
    s_Doubles.engineOpenedUrls.push_back(text);
    s_Doubles.calls.push_back("url " + text);
}

// Hands back an empty reference, so the managed caller gets null in place of an operation object
// to wait on.
managed::Ref<managed::Object> MenuUnloadDouble()
{
    ++s_Doubles.unloads;
    s_Doubles.calls.push_back("unload");
    return managed::Ref<managed::Object>();
}

// This text is used both to look up the engine's function and to register the double over it, so
// the two have to agree on one exact signature.
constexpr const char* kLoadSceneCall = "VeltoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected(System.String,System.Int32,"
                                        "VeltoEngine.SceneManagement.LoadSceneParameters&,System.Boolean)";
using LoadSceneFunction = managed::Ref<managed::Object> (*)(managed::String*, int32_t, VeltoEngine::SceneManagement::LoadSceneParameters*, bool);
// Holds the engine's own function, taken before the double replaces it. If it stays null the
// double is not installed, so LoadSceneDouble can call through it without a check.
LoadSceneFunction s_EngineLoadScene = nullptr;

// Writes the load down, then hands it to the engine's scene manager.
managed::Ref<managed::Object> LoadSceneDouble(managed::String* name, int32_t index, VeltoEngine::SceneManagement::LoadSceneParameters* parameters,
                                              bool mustCompleteNextFrame)
{
    const std::string text = name != nullptr ? name->ToUTF8().c_str() : "(null)";
    // Logs name and numeric mode: "Menu" with mode 1 becomes "Menu/1" here and "scene Menu" in
    // calls. The parameters pointer is read unchecked and must not be null.
    s_Doubles.sceneLoads.push_back(text + "/" + std::to_string(static_cast<int>(parameters->m_LoadSceneMode)));
    s_Doubles.calls.push_back("scene " + text);
    // The load really takes place. Logging comes first, so the entry stands ahead of anything the
    // engine's load itself sets off.
    return s_EngineLoadScene(name, index, parameters, mustCompleteNextFrame);
}

constexpr const char* kActiveSceneCall = "VeltoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(VeltoEngine.SceneManagement.Scene&)";
constexpr const char* kSceneNameCall = "VeltoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)";
using ActiveSceneFunction = void (*)(VeltoEngine::SceneManagement::Scene*);
using SceneNameFunction = managed::Ref<managed::String> (*)(int32_t);
// Filled together with s_EngineSceneName or not at all; the two doubles that call through them are
// installed under the same condition.
ActiveSceneFunction s_EngineActiveScene = nullptr;
SceneNameFunction s_EngineSceneName = nullptr;
// The handle the doubles give the active scene while a name is set.
constexpr int32_t kNamedSceneHandle = -77;

// Works as a pair with SceneNameDouble. With sceneName set to "Menu", the active scene gets handle
// -77, and asking for the name of -77 then returns "Menu". With an empty sceneName the engine
// fills in the real scene.
void ActiveSceneDouble(VeltoEngine::SceneManagement::Scene* scene)
{
    if (!s_Doubles.sceneName.empty())
        scene->m_Handle = kNamedSceneHandle;
    else
        s_EngineActiveScene(scene);
}

managed::Ref<managed::String> SceneNameDouble(int32_t handle)
{
    // Decides by handle and not by whether a name is set, so real scenes still report their own
    // names while the active one is being faked.
    if (handle == kNamedSceneHandle)
        return managed::String::Create(s_Doubles.sceneName.c_str());
    return s_EngineSceneName(handle);
}

bool TrySetIntDouble(managed::String* key, int32_t value)
{
    // A refused write returns before anything is recorded, so the logs and the stored values hold
    // accepted writes only.
    if (s_Doubles.refusePrefs)
        return false;
    // Key "level" with value 3 gives "level=3" in prefWrites, "prefs level=3" in calls and 3 under
    // "level" in intPrefs. Writing the key again adds new log entries but overwrites the stored
    // value.
    const std::string write = std::string(key->ToUTF8().c_str()) + "=" + std::to_string(value);
    s_Doubles.prefWrites.push_back(write);
    s_Doubles.calls.push_back("prefs " + write);
    s_Doubles.intPrefs[key->ToUTF8().c_str()] = value;
    return true;
}

int32_t GetIntDouble(managed::String* key, int32_t defaultValue)
{
    // Uses find so that a read does not add the key. A stored 0 comes back as 0; the default is
    // used only when the key was not written. Reads are not logged.
    const auto found = s_Doubles.intPrefs.find(key->ToUTF8().c_str());
    return found != s_Doubles.intPrefs.end() ? found->second : defaultValue;
}

// "VeltoEngine.dll" stands for the engine's modules merged: here the core
// and physics modules.
ScriptingClass FindScreensTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    // The UI module is on the list as well, so its classes can also be asked for under the merged
    // name.
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly, VeltoEngine::kUIModuleAssembly});
}
} // namespace

// Everything here happens once per process and stays in place between tests; per-test state
// belongs in SetUp. The steps depend on their order: assemblies, native classes, type registry,
// scripting, engine calls, and the doubles last.
void EnsureScreensTestEnvironment()
{
    // The initializer of a function-local static runs on the first call only, so later calls from
    // SetUp cost next to nothing.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        // The UI toolkit: the range selector's inputs, labels and drag
        // handlers.
        managed::LoadAssembly(VeltoEngine::kUIRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kIMGUIModuleRegistration);
        // The image-sequence player's sound.
        managed::LoadAssembly(VeltoEngine::kAudioModuleRegistration);
        // The banner's downloads.
        managed::LoadAssembly(VeltoEngine::kVeltoWebRequestModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoWebRequestWWWModuleRegistration);
        // The screens with the frame editors they read (the sketch overlay).
        static const managed::AssemblyRegistration kScreensWithFrames = {Screens::kAppAssembly, [](managed::Image& image)
                                                                          {
                                                                              // All three sets of classes go into the one app
                                                                              // image, so screens and the frame editors are found
                                                                              // in the same assembly.
                                                                              MovieKit::RegisterMovieKitClasses(image);
                                                                              Frames::RegisterFramesClasses(image);
                                                                              Screens::RegisterScreensClasses(image);
                                                                          }};
        managed::LoadAssembly(kScreensWithFrames);
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(InputManager, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        EnsurePhysicsModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        // The leader line's points.
        VELTO_ENSURE_CLASS_FOR_TESTS(LineRenderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        // The remote banner's sprite.
        VELTO_ENSURE_CLASS_FOR_TESTS(Sprite, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Canvas, "UI");
        VELTO_ENSURE_CLASS_FOR_TESTS(CanvasRenderer, "UI");
        // The counter label's number.
        VELTO_ENSURE_CLASS_FOR_TESTS(TextMesh, "TextRendering");
        EnsureAudioModuleClassesForTests();
        // Comes after all the native class registrations above; a new class for these tests has to
        // be added before this line.
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        // The core record misses the classes of modules not loaded here.
        LogCapture quiet;
        // The log capture lives until the lambda returns, so it also spans the class
        // initialization and call registration below.
        StartScriptingForTests(&FindScreensTestClass);
        MonoBehaviour::InitializeClass();
        Camera::InitializeClass();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        LineRenderer::InitializeClass();
        TextMesh::InitializeClass();
        AudioSource::InitializeClass();
        AudioListener::InitializeClass();
        // Has to come before the doubles: they are registered over the entries made here, and the
        // lookups below need the engine's functions to be present.
        RegisterEngineNativeCalls();
        managed::AddInternalCall("VeltoEngine.Screen::get_width()", &ScreenWidthDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_height()", &ScreenHeightDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_safeArea_Injected(VeltoEngine.Rect&)", &SafeAreaDouble);
        managed::AddInternalCall("VeltoEngine.Application::set_targetFrameRate(System.Int32)", &SetTargetFrameRateDouble);
        managed::AddInternalCall("VeltoEngine.Application::Quit(System.Int32)", &QuitDouble);
        managed::AddInternalCall("VeltoEngine.Application::get_isLoadingLevel()", &IsLoadingLevelDouble);
        managed::AddInternalCall("VeltoEngine.Application::OpenURL(System.String)", &EngineOpenUrlDouble);
        managed::AddInternalCall("VeltoEngine.Resources::UnloadUnusedAssets()", &MenuUnloadDouble);
        // Value-initialized, so its function pointer starts out null.
        managed::InternalCallEntry engineLoad{};
        if (managed::FindInternalCall(kLoadSceneCall, &engineLoad))
            s_EngineLoadScene = reinterpret_cast<LoadSceneFunction>(const_cast<void*>(engineLoad.function));
        if (s_EngineLoadScene != nullptr)
            managed::AddInternalCall(kLoadSceneCall, &LoadSceneDouble);
        managed::InternalCallEntry activeScene{};
        managed::InternalCallEntry sceneName{};
        // Both calls must be found before either is replaced, because the made-up handle from one
        // means something only to the other.
        if (managed::FindInternalCall(kActiveSceneCall, &activeScene) && managed::FindInternalCall(kSceneNameCall, &sceneName))
        {
            s_EngineActiveScene = reinterpret_cast<ActiveSceneFunction>(const_cast<void*>(activeScene.function));
            s_EngineSceneName = reinterpret_cast<SceneNameFunction>(const_cast<void*>(sceneName.function));
            managed::AddInternalCall(kActiveSceneCall, &ActiveSceneDouble);
            managed::AddInternalCall(kSceneNameCall, &SceneNameDouble);
        }
        // Replaced as a pair, so a value written by a screen is read back from intPrefs.
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &TrySetIntDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::GetInt(System.String,System.Int32)", &GetIntDouble);
        // The unary plus turns a captureless lambda into a plain function pointer, the same form
        // as the named doubles.
        managed::AddInternalCall("VeltoEngine.GL::Begin(System.Int32)",
                                 +[](int32_t mode) { GLCalls().push_back("begin " + std::to_string(mode)); });
        managed::AddInternalCall("VeltoEngine.GL::End()", +[] { GLCalls().push_back("end"); });
        managed::AddInternalCall("VeltoEngine.GL::Vertex3(System.Single,System.Single,System.Single)",
                                 +[](float x, float y, float z) { GLCalls().push_back("vertex " + GLNumber(x) + " " + GLNumber(y) + " " + GLNumber(z)); });
        managed::AddInternalCall("VeltoEngine.GL::ImmediateColor(System.Single,System.Single,System.Single,System.Single)",
                                 +[](float r, float g, float b, float a)
                                 { GLCalls().push_back("color " + GLNumber(r) + " " + GLNumber(g) + " " + GLNumber(b) + " " + GLNumber(a)); });
        managed::AddInternalCall("VeltoEngine.GL::LoadPixelMatrix()", +[] { GLCalls().push_back("pixel matrix"); });
        managed::AddInternalCall("VeltoEngine.GL::Viewport_Injected(VeltoEngine.Rect&)",
                                 +[](VeltoEngine::Rect* rect)
                                 {
                                     // A full 1024 by 768 view at the origin is logged as
                                     // "viewport 0 0 1024 768".
                                     GLCalls().push_back("viewport " + GLNumber(rect->get_x()) + " " + GLNumber(rect->get_y()) + " " +
                                                         GLNumber(rect->get_width()) + " " + GLNumber(rect->get_height()));
                                 });
        return true;
    }();
    (void)ready;
}

// SetUp does not empty this list, unlike the doubles' record. Entries carry over from earlier
// drawing until the caller clears them.
std::vector<std::string>& GLCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Makes drawing logs comparable as text by keeping five significant digits: 123.456 becomes
// "123.46". Magnitudes below 0.00005 print as "0", which hides rounding noise and also avoids
// "-0". From 100000 upward the format switches to exponents, as in "1e+05".
std::string GLNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.5g", std::fabs(value) < 5e-5f ? 0.0f : value);
    return text;
}

// Returns the live record, so a reference remains valid across tests, but SetUp resets its
// contents. Set values after SetUp has run.
ScreensEngineDoubles& EngineDoubles()
{
    return s_Doubles;
}

void ScreensTest::SetUp()
{
    EnsureScreensTestEnvironment();
    s_Doubles = ScreensEngineDoubles();
    SetIsWorldPlaying(true);
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    m_Tags = CreateObjectFromCode<TagManager>();
    m_Time = CreateObjectFromCode<TimeManager>();
    m_Time->Reset();
    m_Time->ResetTime();
    // Sixteen frames to the second make a step of 0.0625 s, which a float holds exactly, so adding
    // up frame times brings in no rounding error.
    m_Time->SetCaptureFrameRate(16);
    // A clock frozen at zero keeps the machine's real speed out of the results.
    m_Time->SetRealtimeClock([] { return 0.0; });
    m_Time->Update();
    InputManager::InitializeClass();
    m_Input = CreateObjectFromCode<InputManager>();
    // Must be in place before ScreenManager::Create, so that the manager can get its display size
    // from the function above.
    m_ScreenManagerServicesSeam->mainDisplaySize = &ScreensScreenSize;
    ScreenManager::Create();
    CreateRenderManager();
    Canvas::InitializeClass();
    CanvasRenderer::InitializeClass();
}

// Scene objects go first, while the managers they may use still exist. The rest mirrors SetUp step
// by step in reverse; anything added there needs its counterpart at the matching place here.
void ScreensTest::TearDown()
{
    apptest::DestroySceneObjects(m_Made);
    CanvasRenderer::CleanupClass();
    Canvas::CleanupClass();
    DestroyRenderManager();
    ScreenManager::Destroy();
    Object::DeleteInstance(m_Input);
    InputManager::CleanupClass();
    Object::DeleteInstance(m_Time);
    Object::DeleteInstance(m_Tags);
    Object::DeleteInstance(m_Calls);
    SetIsWorldPlaying(false);
}

// Passes m_Made along, the list TearDown hands over for destruction, so tests need not destroy
// these objects themselves.
GameObject& ScreensTest::MakeGameObject(const char* name, GameObject* parent, const Vector3f& position)
{
    return apptest::MakeSceneObject(m_Made, name, parent, position);
}

managed::Ref<VeltoEngine::Transform> ScreensTest::TransformShell(GameObject& gameObject)
{
    return apptest::TransformShellOf(gameObject);
}

// Attaches a native camera and returns its managed wrapper, which is what the screens' code works
// with. The camera belongs to the game object and goes away with it.
managed::Ref<VeltoEngine::Camera> ScreensTest::AddCamera(GameObject& gameObject)
{
    ::Camera* camera = CreateObjectFromCode<::Camera>();
    gameObject.AddComponentInternal(camera);
    camera->ResetAspect();
    return managed::Cast<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(camera).Get());
}

MonoBehaviour& ScreensTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}

void ScreensTest::SetTouches(const std::vector<::Touch>& touches)
{
    // Without an input manager the touches are dropped silently.
    if (InputManager* input = GetInputManager())
        input->SetTouches(touches.data(), touches.size());
}

::Touch ScreensTest::MakeTouch(int32_t finger, float x, float y, float dx, float dy, int32_t phase)
{
    ::Touch touch;
    // Fields not set here keep whatever a default-constructed Touch holds. The phase is passed
    // through as a raw number, unchecked.
    touch.fingerId = finger;
    touch.positionX = x;
    touch.positionY = y;
    touch.deltaPositionX = dx;
    touch.deltaPositionY = dy;
    touch.phase = phase;
    return touch;
}

void ScreensTest::SetPrimaryButton(bool down)
{
    // Mouse button 0 is key code 323.
    m_Input->SetKeyPressed(323, down);
}

// Call it after the frame's script work. Input is cleared first and time moves on second, so the
// next frame starts without the old one-frame input. It does not run script updates itself.
void ScreensTest::EndFrame()
{
    m_Input->ClearFrameInput();
    m_Time->Update();
}
} // namespace screenstest
