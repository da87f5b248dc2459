#include "App/Frames/Tests/FramesTestSupport.h"

#include <cstring>

#include "App/Frames/FramesKit.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/UserDefaults.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/Preferences/Scripting/PlayerPrefs.bindings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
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
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace framestest
{
namespace
{
// While true, the two TrySet doubles report failure. FramesTest clears it in both SetUp and
// TearDown, so a refusal does not leak into the next test.
bool s_StoreRefuses = false;
// The answers the doubles give and the calls they record. ComponentTest::SetUp assigns a fresh
// value; FramesTest::SetUp does not touch it.
EngineDoubles s_Doubles;

// Only counts the call and returns a null reference, so there is no operation a caller could wait
// on.
managed::Ref<managed::Object> UnloadUnusedAssetsDouble()
{
    ++s_Doubles.unloads;
    return managed::Ref<managed::Object>();
}

// A key counts as down for as long as it is in the set. Frame() does not remove it, so a press
// that lasts one frame needs the test to erase the key after that frame.
bool GetKeyDownDouble(int32_t key)
{
    return s_Doubles.keysDown.count(key) != 0;
}

void OpenUrlDouble(managed::String* url)
{
    s_Doubles.openedUrls.push_back(managed::String::ToUTF8(url).c_str());
}

bool GetKeyDouble(int32_t key)
{
    return s_Doubles.keysHeld.count(key) != 0;
}

bool GetButtonDownDouble(managed::String* name)
{
    return s_Doubles.buttonsDown.count(managed::String::ToUTF8(name).c_str()) != 0;
}

// Handle 1 stands for the only scene there is. GetSceneNameDouble knows the same number, so the
// two must change together.
void GetActiveSceneDouble(VeltoEngine::SceneManagement::Scene* scene)
{
    scene->m_Handle = 1;
}

// Gives a null string for a handle other than 1.
managed::Ref<managed::String> GetSceneNameDouble(int32_t handle)
{
    return handle == 1 ? managed::String::Create(s_Doubles.sceneName) : managed::Ref<managed::String>();
}

int32_t TouchCountDouble()
{
    return static_cast<int32_t>(s_Doubles.touches.size());
}

// The touch is reset first, so the fields not set here hold their defaults and not what the
// caller's memory held. An index outside the list makes at() throw, so callers must stay below the
// touch count.
void GetTouchDouble(int32_t index, VeltoEngine::Touch* touch)
{
    *touch = VeltoEngine::Touch{};
    touch->m_Phase = static_cast<VeltoEngine::TouchPhase>(s_Doubles.touches.at(index).phase);
    touch->m_Position = VeltoEngine::Vector2(s_Doubles.touches.at(index).x, s_Doubles.touches.at(index).y);
}

void MousePositionDouble(VeltoEngine::Vector3* position)
{
    *position = VeltoEngine::Vector3(s_Doubles.mouseX, s_Doubles.mouseY, 0.0f);
}

// Only button 0 is simulated. Held, down and up are three separate flags: setting mouseDown does
// not set mouseHeld, so a test that imitates a real press sets both.
bool MouseButtonDouble(int32_t button)
{
    return button == 0 && s_Doubles.mouseHeld;
}

bool MouseButtonDownDouble(int32_t button)
{
    return button == 0 && s_Doubles.mouseDown;
}

bool MouseButtonUpDouble(int32_t button)
{
    return button == 0 && s_Doubles.mouseUp;
}

int32_t ScreenWidthDouble()
{
    return s_Doubles.screenWidth;
}

using CameraEye = VeltoEngine::Camera::MonoOrStereoscopicEye;

// A fixed projection of 100 pixels per world unit with the world origin at pixel (400, 300). The
// point (1, -2, 5) comes out as (500, 100, 5). The camera and the eye are ignored, and so are
// screenWidth and screenHeight, so changing those does not move the origin.
void WorldToScreenDouble(managed::Object*, VeltoEngine::Vector3* point, CameraEye, VeltoEngine::Vector3* result)
{
    *result = VeltoEngine::Vector3(400.0f + 100.0f * point->x, 300.0f + 100.0f * point->y, point->z);
}

// The inverse of WorldToScreenDouble, the depth as z.
void ScreenToWorldDouble(managed::Object*, VeltoEngine::Vector3* point, CameraEye, VeltoEngine::Vector3* result)
{
    *result = VeltoEngine::Vector3((point->x - 400.0f) / 100.0f, (point->y - 300.0f) / 100.0f, point->z);
}

// Uses the same scale as WorldToScreenDouble, but the ray starts at z = -10 and runs straight
// along +z instead of spreading. Pixel (500, 400) gives a ray from (1, 1, -10).
void ScreenPointToRayDouble(managed::Object*, VeltoEngine::Vector2* point, CameraEye, VeltoEngine::Ray* ray)
{
    *ray = VeltoEngine::Ray(VeltoEngine::Vector3((point->x - 400.0f) / 100.0f, (point->y - 300.0f) / 100.0f, -10.0f),
                            VeltoEngine::Vector3(0.0f, 0.0f, 1.0f));
}

// The result is whatever the test put in rayHits, without looking at the ray. The hit record is
// left as the caller passed it, so code under test gets no collider or distance from here.
bool RaycastDouble(VeltoEngine::PhysicsScene*, VeltoEngine::Ray*, float, VeltoEngine::RaycastHit*, int32_t, VeltoEngine::QueryTriggerInteraction)
{
    ++s_Doubles.rays;
    return s_Doubles.rayHits;
}

// An entry for the exact path wins; otherwise the one general resource is returned for whatever
// path is asked. The requested type is ignored, so the test must supply an object of the right
// type. loadedPath keeps only the latest request.
managed::Ref<managed::Object> LoadResourceDouble(managed::String* path, managed::Object*)
{
    s_Doubles.loadedPath = managed::String::ToUTF8(path).c_str();
    const auto byPath = s_Doubles.resourcesByPath.find(s_Doubles.loadedPath);
    if (byPath != s_Doubles.resourcesByPath.end())
        return managed::Ref<managed::Object>(byPath->second);
    return managed::Ref<managed::Object>(s_Doubles.resource);
}

int32_t ScreenHeightDouble()
{
    return s_Doubles.screenHeight;
}

// "VeltoEngine.dll" stands for the engine's modules merged.
ScriptingClass FindFramesTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kTextRenderingModuleAssembly,
                                      VeltoEngine::kUIModuleAssembly, "VeltoEngine.PhysicsModule.dll"});
}

// When the store refuses, && stops before the real call, so the old value under the key stays.
// Otherwise the value does go to the real preferences.
bool TrySetIntDouble(managed::String* key, int32_t value)
{
    return !s_StoreRefuses && PlayerPrefs_TrySetInt(key, value);
}

bool TrySetStringDouble(managed::String* key, managed::String* value)
{
    return !s_StoreRefuses && PlayerPrefs_TrySetSetString(key, value);
}
} // namespace

// Only the first call in a process has an effect; the arguments of later calls are ignored. Since
// FramesTest::SetUp calls this without arguments, a test program with its own app assembly or
// extra assemblies must make its call before the first fixture is set up.
void EnsureFramesTestEnvironment(const managed::AssemblyRegistration* app, void (*registerMore)())
{
    // The initializer of a local static runs once, even if several threads arrive together.
    static const bool ready = [app, registerMore]
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIRegistration);
        // Runs after the engine assemblies and before the app's, so an app assembly can build on
        // what is loaded here.
        if (registerMore != nullptr)
            registerMore();
        managed::LoadAssembly(app != nullptr ? *app : Frames::kFramesAssembly);
        // The native classes are all registered before InitializeTypeRegistry runs below. A class
        // that a new test needs belongs in this group, not after it.
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        // The pose library's thumbnails.
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        // The renderers of part visuals and their materials.
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
        // The sprites the dial, the knobs and the sprite buttons swap.
        VELTO_ENSURE_CLASS_FOR_TESTS(Sprite, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(SpriteRenderer, "Core");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        {
            // The engine's records miss the classes of modules not loaded
            // here.
            ::LogCapture quiet;
            StartScriptingForTests(&FindFramesTestClass);
        }
        MonoBehaviour::InitializeClass();
        Renderer::InitializeClass();
        MeshRenderer::InitializeClass();
        SpriteRenderer::InitializeClass();
        RegisterEngineNativeCalls();
        // The doubles are registered after the engine's own calls, some of them under names the
        // engine also uses, and the tests count on the double being the one that is called. Keep
        // them below RegisterEngineNativeCalls.
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &TrySetIntDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &TrySetStringDouble);
        managed::AddInternalCall("VeltoEngine.Resources::UnloadUnusedAssets()", &UnloadUnusedAssetsDouble);
        // The text must name the managed signature exactly, while the C++ function takes the
        // native form: an enum such as KeyCode arrives as int32_t, and a parameter marked with &
        // as a pointer.
        managed::AddInternalCall("VeltoEngine.Input::GetKeyDownInt(VeltoEngine.KeyCode)", &GetKeyDownDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetKeyInt(VeltoEngine.KeyCode)", &GetKeyDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetButtonDown(System.String)", &GetButtonDownDouble);
        managed::AddInternalCall("VeltoEngine.Application::OpenURL(System.String)", &OpenUrlDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.SceneManager::GetActiveScene_Injected(VeltoEngine.SceneManagement.Scene&)",
                                 &GetActiveSceneDouble);
        managed::AddInternalCall("VeltoEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", &GetSceneNameDouble);
        managed::AddInternalCall("VeltoEngine.Resources::Load(System.String,System.Type)", &LoadResourceDouble);
        managed::AddInternalCall("VeltoEngine.Input::get_touchCount()", &TouchCountDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_height()", &ScreenHeightDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetTouch_Injected(System.Int32,VeltoEngine.Touch&)", &GetTouchDouble);
        managed::AddInternalCall("VeltoEngine.Input::get_mousePosition_Injected(VeltoEngine.Vector3&)", &MousePositionDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButton(System.Int32)", &MouseButtonDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButtonDown(System.Int32)", &MouseButtonDownDouble);
        managed::AddInternalCall("VeltoEngine.Input::GetMouseButtonUp(System.Int32)", &MouseButtonUpDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_width()", &ScreenWidthDouble);
        // An instance method: the text lists three parameters, but the function has four, because
        // the object itself is passed first. The static raycast below has no such extra parameter.
        managed::AddInternalCall("VeltoEngine.Camera::WorldToScreenPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Camera/MonoOrStereoscopicEye,"
                                 "VeltoEngine.Vector3&)",
                                 &WorldToScreenDouble);
        managed::AddInternalCall("VeltoEngine.Camera::ScreenToWorldPoint_Injected(VeltoEngine.Vector3&,VeltoEngine.Camera/MonoOrStereoscopicEye,"
                                 "VeltoEngine.Vector3&)",
                                 &ScreenToWorldDouble);
        managed::AddInternalCall("VeltoEngine.Camera::ScreenPointToRay_Injected(VeltoEngine.Vector2&,VeltoEngine.Camera/MonoOrStereoscopicEye,"
                                 "VeltoEngine.Ray&)",
                                 &ScreenPointToRayDouble);
        managed::AddInternalCall("VeltoEngine.PhysicsScene::Internal_Raycast_Injected(VeltoEngine.PhysicsScene&,VeltoEngine.Ray&,System.Single,"
                                 "VeltoEngine.RaycastHit&,System.Int32,VeltoEngine.QueryTriggerInteraction)",
                                 &RaycastDouble);
        return true;
    }();
    (void)ready;
}

// The reference stays good across tests, because SetUp assigns into the same object. Values set
// before ComponentTest::SetUp are lost.
EngineDoubles& Doubles()
{
    return s_Doubles;
}

void ComponentTest::SetUp()
{
    // Must come first, because the objects created below need the registered classes.
    FramesTest::SetUp();
    SetIsWorldPlaying(true);
    s_Doubles = EngineDoubles();
    // The managers are new for each test and belong to the fixture, which deletes them in
    // TearDown. Delayed calls left by one test therefore cannot run in the next.
    m_Calls = CreateObjectFromCode<DelayedCallManager>();
    m_Time = CreateObjectFromCode<TimeManager>();
    m_Time->Reset();
    m_Time->ResetTime();
    // Sets a fixed rate in place of the real clock, so that results do not depend on how fast the
    // test machine is.
    m_Time->SetCaptureFrameRate(60);
    m_Tags = CreateObjectFromCode<TagManager>();
    // The tag manager is new as well, so the tag has to be entered again before a test gives it to
    // an object.
    m_Tags->SetTag(kFrameEditorTagNumber, Frames::FramesTexts::kFrameEditorTag);
}

// Takes things down in the reverse direction: materials and objects first, then the managers, then
// the folders and defaults. Objects are remembered by id and not by pointer, because a test may
// have destroyed some itself. The lookup then gives null and the id is skipped, which also covers
// an id listed twice, such as a material from MakeMaterial that a renderer still holds.
void ComponentTest::TearDown()
{
    // The copies the renderers made of their materials go with the test too.
    for (int32_t id : m_Renderers)
        if (auto* renderer = static_cast<Renderer*>(InstanceIDToObjectIfLoaded(id)))
            for (int32_t i = 0; i < renderer->GetMaterialCount(); ++i)
                m_Made.push_back(renderer->GetMaterial(i));
    // The material ids had to be read while the renderers were alive; the loop that follows
    // destroys the game objects they belong to.
    m_Renderers.clear();
    for (int32_t id : m_Made)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    m_Made.clear();
    Object::DeleteInstance(m_Calls);
    Object::DeleteInstance(m_Time);
    Object::DeleteInstance(m_Tags);
    m_Calls = nullptr;
    m_Time = nullptr;
    m_Tags = nullptr;
    SetIsWorldPlaying(false);
    FramesTest::TearDown();
}

// The fixture destroys the object in TearDown, so the caller need not. With active false the
// object is left unactivated, which lets a test add its components first and activate it
// afterwards.
GameObject& ComponentTest::MakeGameObject(const char* name, bool active, bool rect)
{
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    gameObject->SetName(name);
    if (rect)
        gameObject->AddComponentInternal(CreateObjectFromCode<RectTransform>());
    else
        gameObject->AddComponentInternal(CreateObjectFromCode<Transform>());
    // Activation comes after the transform is added, so an active object already has one.
    if (active)
        gameObject->Activate();
    m_Made.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

::Material& ComponentTest::MakeMaterial(const char* name)
{
    ::Material* material = ::Material::CreateMaterial(nullptr, 0);
    material->SetName(name);
    m_Made.push_back(material->GetInstanceID());
    return *material;
}

::MeshRenderer& ComponentTest::AddMeshRenderer(GameObject& gameObject, const std::vector<::Material*>& slots)
{
    auto* renderer = static_cast<::MeshRenderer*>(AddComponentInternal(gameObject, TypeOf<::MeshRenderer>(), nullptr));
    // The slots must exist before SetMaterial can fill them by index. The list may be empty, but
    // its pointers must not be null, since each is asked for its id.
    renderer->SetMaterialCount(static_cast<int32_t>(slots.size()));
    for (size_t i = 0; i < slots.size(); ++i)
        renderer->SetMaterial(slots[i]->GetInstanceID(), static_cast<int32_t>(i));
    // Kept apart from m_Made because the renderer is destroyed with its game object. The id serves
    // only to find its materials in TearDown.
    m_Renderers.push_back(renderer->GetInstanceID());
    return *renderer;
}

// The managed object that scripts see for a native game object; it is created on the first request
// if there is none yet.
managed::Ref<VeltoEngine::GameObject> ComponentTest::Shell(GameObject& gameObject)
{
    return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(&gameObject).Get());
}

MonoBehaviour& ComponentTest::AddScript(GameObject& gameObject, const managed::Class* klass)
{
    return AddScriptComponentForTests(gameObject, klass);
}

// Returns a plain pointer that does not hold the instance itself, so use it only while the
// behaviour exists.
managed::Object* ComponentTest::ScriptInstance(MonoBehaviour& behaviour)
{
    return behaviour.GetInstance().Get();
}

// One frame in a fixed order. Time moves on first, so that the scripts and delayed calls of the
// frame see the same new time. Then come the startup calls, Update, the per-frame delayed calls,
// the late updates and the calls that wait for the end of the frame. Moving a line changes which
// work sees the results of which.
void ComponentTest::Frame()
{
    m_Time->Update();
    m_Calls->Update(DelayedCallManager::kRunStartupFrame);
    GetBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
}

// The input doubles keep their values between these frames: a key in keysDown is reported as newly
// pressed in every one of them. A count of 0 or less runs nothing.
void ComponentTest::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

// Affects writes through TrySetInt and TrySetSetString only; values already stored can still be
// read.
void SetStoreRefuses(bool refuses)
{
    s_StoreRefuses = refuses;
}

managed::Ref<managed::String> Text(const char* utf8)
{
    return managed::String::Create(utf8);
}

std::string Utf8(const managed::String* text)
{
    // ToUTF8 gives a temporary that ends with this statement. Returning std::string copies the
    // characters before that happens.
    return managed::String::ToUTF8(text).c_str();
}

void FramesTest::SetUp()
{
    EnsureFramesTestEnvironment();
    s_StoreRefuses = false;
    // Saved before it is replaced, so that TearDown can put it back.
    m_OldHome = ios::CurrentHostConfiguration().homeFolder;
    ios::CurrentHostConfiguration().homeFolder = m_Home.Path();
    // The engine's application folders (persistent data, caches) sit under the
    // same folder of the test's own, never under the user's home, which
    // parallel test processes would share.
    SetApplicationHomeFolder(m_Home.Path().c_str());
    // Done after the home folder has been switched, and TearDown resets again before switching
    // back, so both resets happen while the test's own folder is in place.
    ios::UserDefaults::Standard().Reset();
}

void FramesTest::TearDown()
{
    s_StoreRefuses = false;
    ios::UserDefaults::Standard().Reset();
    SetApplicationHomeFolder(nullptr);
    ios::CurrentHostConfiguration().homeFolder = m_OldHome;
}
} // namespace framestest
