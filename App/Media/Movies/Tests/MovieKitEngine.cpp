/*
 * Brings up the engine and its script runtime inside the test process, with doubles for input,
 * camera permission and the graphics device. StartMovieKitEngine does this in a strict order, from
 * the runtime through assemblies and native classes to scripting, native calls and warm-up. The
 * doubles answer from file-level state that tests change through the setters, and that state stays
 * until it is set again. RunDelayedDestroys uses an object made during the start, so the start has
 * to come first.
 */
#include <map>
#include <set>
#include <string>

#include "App/Media/Movies/MovieErrors.h"
#include "App/Media/Movies/MovieKitRegistration.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"
#include "App/Media/Utilities/SceneUtilities.h"
#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Tests/PhysicsClassesForTests.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Physics/PhysicsModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace movietest
{
namespace
{
// Paints a texture in one colour and encodes it. A PNG gives the same colour back, while JPEG is
// lossy, so a decoded colour may be slightly off and tests on it need a tolerance.
std::vector<uint8_t> SolidImage(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, bool png)
{
    Ref<VeltoEngine::Texture2D> texture = New<VeltoEngine::Texture2D>();
    texture->ConstructWithFormat(width, height, VeltoEngine::TextureFormat::RGB24, false);
    Ref<Array<VeltoEngine::Color32>> pixels = managed::NewArray<VeltoEngine::Color32>(width * height);
    for (int32_t i = 0; i < width * height; ++i)
        pixels->Data()[i] = VeltoEngine::Color32(r, g, b, 255);
    texture->SetPixels32(pixels.Get());
    Ref<Array<uint8_t>> bytes =
        png ? VeltoEngine::ImageConversion::EncodeToPNG(texture.Get()) : VeltoEngine::ImageConversion::EncodeToJPG(texture.Get(), 95);
    // The texture is only a means to the bytes, so it is destroyed here and the caller has no
    // engine object to tidy up.
    VeltoEngine::Object::DestroyImmediateNoAssets(texture.Get());
    return ToVector(bytes.Get());
}

bool s_CameraAuthorized = true;
// Null until StartMovieKitEngine makes it.
DelayedCallManager* s_Calls = nullptr;

// Axis values by name, as last set through SetAxis.
std::map<std::string, float> s_Axes;

float AxisDouble(managed::String* name)
{
    // Looks the name up with find, so asking for an unknown axis gives 0 and adds no entry to the
    // map.
    auto found = s_Axes.find(managed::String::ToUTF8(name).c_str());
    return found != s_Axes.end() ? found->second : 0.0f;
}

std::set<int32_t> s_KeysReleased;
std::set<int32_t> s_KeysHeld;
// One bit per button, with button 0 in the lowest bit: a value of 5 means that buttons 0 and 2
// went down.
uint32_t s_MouseButtonsPressed = 0;

bool KeyUpDouble(VeltoEngine::KeyCode key)
{
    // Nothing clears the set at the end of a frame. A key counts as released on every query until
    // SetFrameInput is called again.
    return s_KeysReleased.count(static_cast<int32_t>(key)) != 0;
}

bool KeyDouble(VeltoEngine::KeyCode key)
{
    return s_KeysHeld.count(static_cast<int32_t>(key)) != 0;
}

bool MouseButtonDownDouble(int32_t button)
{
    // The range is checked before the shift, because shifting a 32-bit value by a negative amount
    // or by 32 or more is undefined. Buttons outside 0 to 31 read as not pressed.
    return button >= 0 && button < 32 && ((s_MouseButtonsPressed >> button) & 1u) != 0;
}

bool HasUserAuthorizationDouble(VeltoEngine::UserAuthorization mode)
{
    // Only the camera's permission can be refused; every other mode is granted.
    return mode == VeltoEngine::UserAuthorization::WebCam ? s_CameraAuthorized : true;
}

ScriptingClass FindMovieTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kPhysicsModuleAssembly});
}

// What the first texture, image load and error log make once for the run.
void WarmUpEngineStatics()
{
    // Takes one texture through the common path: create, load a JPEG, read and write the pixels,
    // apply. SolidJpeg also runs the encoder, so its first-use objects are made here as well.
    Ref<VeltoEngine::Texture2D> texture = New<VeltoEngine::Texture2D>();
    texture->ConstructWithFormat(4, 4, VeltoEngine::TextureFormat::RGB24, false);
    VeltoEngine::ImageConversion::LoadImageDefault(texture.Get(), ToArray(SolidJpeg(8, 8, 10, 20, 30)).Get());
    texture->SetPixels32(texture->GetPixels32().Get());
    texture->ApplyUpdatingMipmaps(false);
    VeltoEngine::Object::DestroyImmediateNoAssets(texture.Get());
    // Called for its side effect only: the default logger is made on first request.
    VeltoEngine::Debug::get_defaultLogger();
}

} // namespace

// Describes the script class that receives the views' messages. The strings are the names
// scripting finds the methods by, so they have to match the messages sent, and the class uses the
// kit's own assembly name because it is registered in that image.
void MovieMessageLog::Describe(managed::ClassBuilder<MovieMessageLog>& d)
{
    using namespace managed;
    d.Name("MovieKitTests", "MovieMessageLog", MovieKit::kAppAssemblyFileName).Flags(kTypeSealed);
    d.Method<&MovieMessageLog::OnMoviePlay>("OnMoviePlay", kMethodPrivate).Params({"view"});
    d.Method<&MovieMessageLog::OnMovieStop>("OnMovieStop", kMethodPrivate).Params({"view"});
    d.Method<&MovieMessageLog::OnMovieLoop>("OnMovieLoop", kMethodPrivate).Params({"view"});
}
MANAGED_CLASS_DEFINE(MovieMessageLog)

std::vector<std::string>& MovieMessageLog::Received()
{
    // One list for the whole program, made on first use. It is returned by reference so that a
    // test can empty it; otherwise messages from earlier tests stay in it.
    static std::vector<std::string> received;
    return received;
}

void StartMovieKitEngine()
{
    // The runtime comes first, as the assemblies below are loaded into it.
    managed::InitializeRuntime();
    managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kPhysicsModuleRegistration);
    // Puts the test's message log into the same image as the kit's classes, so it looks like one
    // more script of that assembly. The record is static and so outlives this call.
    static const managed::AssemblyRegistration kKitWithTestScripts = {MovieKit::kAppAssemblyFileName, [](managed::Image& image)
                                                                      {
                                                                          MovieKit::RegisterMovieKitClasses(image);
                                                                          Media::RegisterSceneUtilityClasses(image);
                                                                          image.Register<MovieMessageLog>();
                                                                      }};
    managed::LoadAssembly(kKitWithTestScripts);
    EnsureObjectModelClassesRegisteredForTests();
    // Base classes come before the classes derived from them here, as with Texture and Texture2D
    // or Renderer and MeshRenderer. All of them have to be in place before InitializeTypeRegistry.
    VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
    // The views' scenes: script components, renderers and their materials.
    VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MeshFilter, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
    // The scene utilities' rigid bodies.
    EnsurePhysicsModuleClassesForTests();
    InitializeTypeRegistry();
    GetMessageHandler().Initialize();
    {
        // The core record misses the classes of modules not loaded here.
        LogCapture quiet;
        StartScriptingForTests(&FindMovieTestClass);
    }
    // Built after the classes are registered and scripting has started, so that the table can
    // cover the script component class too.
    GetMessageHandler().BuildSupportTable();
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    MonoBehaviour::InitializeClass();
    Renderer::InitializeClass();
    MeshRenderer::InitializeClass();
    RegisterEngineNativeCalls();
    // The doubles are added after the engine's own native calls, so that scripts asking for input
    // or permission reach them. Each name carries the full signature with its parameter types and
    // has to match the script side exactly.
    managed::AddInternalCall("VeltoEngine.Input::GetAxis(System.String)", &AxisDouble);
    managed::AddInternalCall("VeltoEngine.Input::GetKeyUpInt(VeltoEngine.KeyCode)", &KeyUpDouble);
    managed::AddInternalCall("VeltoEngine.Input::GetKeyInt(VeltoEngine.KeyCode)", &KeyDouble);
    managed::AddInternalCall("VeltoEngine.Input::GetMouseButtonDown(System.Int32)", &MouseButtonDownDouble);
    managed::AddInternalCall("VeltoEngine.Application::HasUserAuthorization(VeltoEngine.UserAuthorization)", &HasUserAuthorizationDouble);
    // Static because the engine is given its address and goes on using it after this function
    // returns.
    static RecordingGfxDevice s_Device;
    SetGfxDevice(&s_Device);
    // Sets every capability bit, so that no texture format is turned down for lack of support on
    // the recording device.
    for (uint32_t& bits : GetGraphicsCaps().formatCaps)
        bits = 0xFFFFFFFFu;
    InstallGraphicsFormatSupportQueries();
    SetIsWorldPlaying(true);
    s_Calls = CreateObjectFromCode<DelayedCallManager>();
    // Statics made on first use would count as left behind by that test.
    managed::Encoding::GetUTF8();
    // Comes late because it creates and applies textures, which needs the registered classes, the
    // native calls and the device set up above.
    WarmUpEngineStatics();
    // The views' audio looks the engine's audio source up by its type.
    (void)VeltoEngine::BorrowedTypeObjectOf<VeltoEngine::AudioSource>();
    // The activation trigger's animate action looks the legacy animation up
    // by its type.
    (void)VeltoEngine::BorrowedTypeObjectOf<VeltoEngine::Animation>();
}

void SetAxis(const char* name, float value)
{
    // The value holds until it is set again, so a test that moves an axis has to set it back to 0
    // itself.
    s_Axes[name] = value;
}

void SetFrameInput(std::initializer_list<int32_t> keysReleased, std::initializer_list<int32_t> keysHeld, uint32_t mouseButtonsPressed)
{
    // Replaces the whole input state and adds nothing to the old one. SetFrameInput({}, {}, 1)
    // means that button 0 went down and no key is held or released, whatever was set before.
    s_KeysReleased = keysReleased;
    s_KeysHeld = keysHeld;
    s_MouseButtonsPressed = mouseButtonsPressed;
}

void SetCameraAuthorized(bool authorized)
{
    // Outlives the test that sets it, so one that refuses the camera has to allow it again.
    s_CameraAuthorized = authorized;
}

std::vector<uint8_t> SolidJpeg(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    return SolidImage(width, height, r, g, b, false);
}

std::vector<uint8_t> SolidPng(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    return SolidImage(width, height, r, g, b, true);
}

void RunDelayedDestroys()
{
    // Runs the object destructions that were put off until later. Tests have no frame loop to do
    // this, so a fixture calls it before it collects garbage.
    s_Calls->Update(DelayedCallManager::kDestroyObjectMode);
}
} // namespace movietest
