/*
 * Ties the core module's assembly name to the function that fills an image with its classes. The
 * list holds classes, value structs, enums and delegates alike, mostly with one Register call per
 * type, while three groups are handed to functions of their own. Nothing in the list runs until
 * the function is called through kCoreModuleRegistration with an image. Adding a type takes its
 * header among the includes and a line in the list.
 */
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/CollectionAttributes.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/CullingGroup.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/DocumentationAttributes.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/GraphicsFormatUtility.h"
#include "ScriptingApi/Core/AsyncGPUReadback.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/ScreenCapture.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ManagedStreamHelpers.h"
#include "ScriptingApi/Core/MemoryProfiler.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Notifications.h"
#include "ScriptingApi/Core/PlayerConnection.h"
#include "ScriptingApi/Core/PlayerLoopMarkers.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Playables.h"
#include "ScriptingApi/Core/PropertyName.h"
#include "ScriptingApi/Core/RectOffset.h"
#include "ScriptingApi/Core/ReflectionHelpers.h"
#include "ScriptingApi/Core/RenderPipeline.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/Rendering.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/StackTraceUtility.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/TouchScreenKeyboard.h"
#include "ScriptingApi/Core/GUILayer.h"
#include "ScriptingApi/Core/SendMouseEvents.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/TrackedReference.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/ValueTypes.h"
#include "ScriptingApi/Core/VeltoException.h"
#include "ScriptingApi/Core/VeltoSynchronizationContext.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterCoreModuleClasses(managed::Image& image)
{
    // The type is given only as a template argument and no result is looked at, so a misspelt name
    // fails to compile while a name listed twice would compile. Search the list before adding a
    // line.
    image.Register<Vector3>();
    image.Register<Quaternion>();
    image.Register<HideFlags>();
    // Object without a namespace is the engine's class here; the runtime's own is written
    // managed::Object, as in CullingGroup's base. Behaviour follows two lines below, well ahead of
    // Camera, which derives from it.
    image.Register<Object>();
    image.Register<Component>();
    image.Register<Behaviour>();
    image.Register<MonoBehaviour>();
    image.Register<GameObject>();
    image.Register<ScriptableObject>();
    image.Register<VeltoException>();
    image.Register<ParameterDefaultAttribute>();
    image.Register<InternalMarkerAttribute>();
    image.Register<ResultTypeRuleAttribute>();
    image.Register<HoverTextAttribute>();
    image.Register<MultiLineTextAttribute>();
    image.Register<EngineApiVersionAttribute>();
    image.Register<SendMessageOptions>();
    image.Register<YieldInstruction>();
    image.Register<WaitForEndOfFrame>();
    image.Register<WaitForFixedUpdate>();
    image.Register<WaitForSeconds>();
    image.Register<KeepWaitingInstruction>();
    image.Register<WaitForRealtimeSeconds>();
    image.Register<WaitForCondition>();
    image.Register<Coroutine>();
    image.Register<AsyncOperation>();
    image.Register<BootConfigData>();
    image.Register<SetupCoroutine>();
    image.Register<Resources>();
    image.Register<TextAsset>();
    image.Register<NoAllocHelpers>();
    // Keyframe is the element type of the key arrays that AnimationCurve passes to the engine. It
    // stands well ahead of AnimationCurve in the list; the array type AnimationCurve::KeyArray has
    // no line of its own, and neither has Camera::CameraArray.
    image.Register<Keyframe>();
    // Names are looked up from inside VeltoEngine, so SceneManagement::Scene means
    // VeltoEngine::SceneManagement::Scene. The nested namespace must be written out, since this
    // file opens no other named namespace and has no using line.
    image.Register<SceneManagement::LoadSceneMode>();
    image.Register<SceneManagement::LocalPhysicsMode>();
    image.Register<SceneManagement::Scene>();
    image.Register<SceneManagement::LoadSceneParameters>();
    image.Register<SceneManagement::SceneManager>();
    image.Register<RequireComponent>();
    image.Register<DisallowMultipleComponent>();
    image.Register<ExecuteAlways>();
    image.Register<ExecuteInEditMode>();
    image.Register<DefaultExecutionOrder>();
    image.Register<AttributeHelperEngine>();
    image.Register<Vector2>();
    image.Register<Vector4>();
    image.Register<Matrix4x4>();
    image.Register<Rect>();
    image.Register<Bounds>();
    image.Register<Ray>();
    image.Register<Plane>();
    image.Register<Color>();
    image.Register<Color32>();
    image.Register<LayerMask>();
    image.Register<RangeInt>();
    image.Register<ValueLimitsAttribute>();
    image.Register<FloatLimits>();
    image.Register<Mathf>();
    image.Register<Random>();
    image.Register<Space>();
    image.Register<Transform>();
    // A type declared inside a class has its own line after the class, because the line for
    // Transform names only Transform. RectTransform's three nested types below follow the same
    // pattern.
    image.Register<Transform::Enumerator>();
    image.Register<RectTransform>();
    image.Register<RectTransform::Edge>();
    image.Register<RectTransform::Axis>();
    image.Register<RectTransform::ReapplyDrivenProperties>();
    image.Register<LogType>();
    image.Register<IScriptLogHandler>();
    image.Register<IScriptLogger>();
    image.Register<ScriptLogger>();
    image.Register<DebugLogHandler>();
    image.Register<Debug>();
    image.Register<VeltoLogWriter>();
    image.Register<ClassLibraryInitializer>();
    image.Register<UnhandledExceptionHandler>();
    image.Register<AssertionFailedException>();
    image.Register<Assert>();
    image.Register<AssertionMessages>();
    image.Register<PreferenceStoreException>();
    image.Register<PlayerPrefs>();
    image.Register<UserAuthorization>();
    image.Register<InternetReachability>();
    image.Register<ApplicationPlatform>();
    image.Register<MemoryWarningCallback>();
    image.Register<LogMessageCallback>();
    image.Register<Application>();
    image.Register<BeforeRenderCallbacks>();
    image.Register<BeforeRenderCallbacks::OrderBlock>();
    image.Register<Time>();
    image.Register<AnimationCurve>();
    image.Register<Gradient>();
    // The three culling types work as a set: SendEvents of CullingGroup copies an engine record
    // into a CullingStateChange and passes it to a StateChanged delegate. CullingGroup has a field
    // of the delegate type yet comes before it, so the list is not ordered by field types.
    image.Register<CullingStateChange>();
    image.Register<CullingGroup>();
    image.Register<CullingGroup::StateChanged>();
    image.Register<ColorSpace>();
    image.Register<QualitySettings>();
    // Experimental::Rendering and Rendering are separate namespaces, and both appear in the list.
    // GraphicsFormat is taken from the first and TextureDimension from the second, so dropping or
    // adding the prefix would name another type or none.
    image.Register<Experimental::Rendering::IScriptableRuntimeReflectionSystem>();
    image.Register<Experimental::Rendering::BuiltinRuntimeReflectionSystem>();
    image.Register<Experimental::Rendering::ScriptableRuntimeReflectionSystemWrapper>();
    image.Register<Experimental::Rendering::ScriptableRuntimeReflectionSystemSettings>();
    image.Register<Experimental::Rendering::SupportedRenderingFeatures>();
    image.Register<OperatingSystemFamily>();
    image.Register<RenderTextureFormat>();
    image.Register<TextureFormat>();
    image.Register<CursorLockMode>();
    image.Register<FullScreenMovieControlMode>();
    image.Register<FullScreenMovieScalingMode>();
    image.Register<Experimental::Rendering::GraphicsFormat>();
    image.Register<Experimental::Rendering::FormatUsage>();
    image.Register<SystemInfo>();
    image.Register<Cursor>();
    image.Register<Handheld>();
    image.Register<AddComponentMenu>();
    image.Register<ContextMenu>();
    image.Register<KeyCode>();
    image.Register<TouchPhase>();
    image.Register<TouchType>();
    image.Register<IMECompositionMode>();
    image.Register<Touch>();
    image.Register<Input>();
    image.Register<ReflectionHelpers>();
    // A function call in place of a Register line: what it adds to the image goes in at this
    // point, after ReflectionHelpers and before VeltoSynchronizationContext.
    Events::RegisterEventClasses(image);
    image.Register<VeltoSynchronizationContext>();
    image.Register<PendingWork>();
    image.Register<Rendering::VertexAttribute>();
    image.Register<MeshTopology>();
    image.Register<Mesh>();
    image.Register<Mesh::InternalVertexChannelType>();
    image.Register<MeshFilter>();
    image.Register<TouchScreenKeyboardType>();
    image.Register<TouchScreenKeyboard_InternalConstructorHelperArguments>();
    image.Register<TouchScreenKeyboard>();
    image.Register<TouchScreenKeyboard::Status>();
    image.Register<Camera>();
    // The eye enum that the conversion methods take and the delegate type of the three render
    // callbacks are nested in Camera, and each is named here besides Camera itself.
    image.Register<Camera::MonoOrStereoscopicEye>();
    // CameraCallback is an alias, so what gets registered is the DelegateOf type made from
    // CameraCallbackTag and a signature taking a Camera. The tag's Describe supplies the managed
    // name and marks the delegate as nested in Camera. The tag also keeps it a distinct C++ type
    // from another delegate with the same signature.
    image.Register<Camera::CameraCallback>();
    image.Register<TextureWrapMode>();
    image.Register<Rendering::TextureDimension>();
    image.Register<Rendering::ShadowSamplingMode>();
    image.Register<RenderTextureReadWrite>();
    image.Register<RenderTextureMemoryless>();
    image.Register<VRTextureUsage>();
    image.Register<RenderTextureCreationFlags>();
    image.Register<Experimental::Rendering::TextureCreationFlags>();
    image.Register<Experimental::Rendering::GraphicsFormatUtility>();
    image.Register<RenderTextureDescriptor>();
    image.Register<Texture>();
    image.Register<Texture2D>();
    image.Register<Rendering::AsyncGPUReadbackRequest>();
    image.Register<Rendering::AsyncGPUReadback>();
    image.Register<Cubemap>();
    image.Register<Texture3D>();
    image.Register<Texture2DArray>();
    image.Register<CubemapArray>();
    image.Register<RenderTexture>();
    image.Register<Shader>();
    image.Register<Material>();
    image.Register<ComputeShader>();
    image.Register<ShaderVariantCollection>();
    image.Register<Experimental::Rendering::ScriptableRenderContext>();
    image.Register<Experimental::Rendering::IRenderPipeline>();
    image.Register<Experimental::Rendering::IRenderPipelineAsset>();
    image.Register<Experimental::Rendering::RenderPipelineManager>();
    image.Register<ImageConversion>();
    image.Register<SpriteMeshType>();
    image.Register<Sprite>();
    image.Register<SpriteDataUtility>();
    image.Register<U2D::SpriteAtlas>();
    image.Register<U2D::SpriteAtlasManager>();
    image.Register<RectOffset>();
    image.Register<Screen>();
    image.Register<Resolution>();
    image.Register<Display>();
    image.Register<Display::DisplaysUpdatedDelegate>();
    image.Register<Internal_DrawTextureArguments>();
    image.Register<Graphics>();
    image.Register<GL>();
    image.Register<Renderer>();
    image.Register<MeshRenderer>();
    image.Register<LineRenderer>();
    image.Register<SpriteRenderer>();
    image.Register<SortingLayer>();
    image.Register<GUIElement>();
    image.Register<GUILayer>();
    image.Register<SendMouseEvents>();
    image.Register<SendMouseEvents::HitInfo>();
    image.Register<ScreenCapture>();
    image.Register<ManagedStreamHelpers>();
    image.Register<StackTraceUtility>();
    image.Register<SystemClock>();
    image.Register<LayoutSpaceAttribute>();
    image.Register<ExcludeFromObjectFactoryAttribute>();
    image.Register<ExcludeFromPresetAttribute>();
    image.Register<ExtensionOfNativeClassAttribute>();
    image.Register<IPlayerConnectionTransport>();
    image.Register<PlayerConnectionInternal>();
    image.Register<Networking::PlayerConnection::PlayerMessageArgs>();
    image.Register<Networking::PlayerConnection::MessageEvent>();
    image.Register<Networking::PlayerConnection::ConnectionChangeEvent>();
    image.Register<Networking::PlayerConnection::MessageSubscription>();
    image.Register<Networking::PlayerConnection::PlayerConnectionEvents>();
    // The first PlayerConnection is a namespace and the second the class in it; the five lines
    // above take their types from the same namespace.
    image.Register<Networking::PlayerConnection::PlayerConnection>();
    image.Register<Playables::PlayableBehaviour>();
    image.Register<PropertyName>();
    image.Register<PropertyNameUtils>();
    image.Register<TrackedReference>();
    image.Register<AssemblyIsEditorAssembly>();
    image.Register<PreferBinarySerialization>();
    image.Register<PreloadData>();
    image.Register<LowerResBlitTexture>();
    // Adds seventeen attribute classes, six in Velto::Collections and eleven in its
    // LowLevel::Unsafe. Velto is a top-level namespace beside VeltoEngine, yet the classes belong
    // to this assembly, because their Describe names kCoreModuleAssembly.
    Velto::Collections::RegisterCollectionAttributes(image);
    // The marker types go in through their own function, at this place in the order.
    Experimental::PlayerLoop::RegisterPlayerLoopMarkers(image);
    image.Register<Playables::PlayableHandle>();
    image.Register<Playables::Playable>();
    image.Register<Playables::PlayableOutputHandle>();
    image.Register<Playables::PlayableOutput>();
    image.Register<Playables::ScriptPlayableOutput>();
    image.Register<Playables::PlayableGraph>();
    image.Register<Playables::FrameData>();
    image.Register<Playables::PlayableBinding>();
    image.Register<Playables::IPlayableBehaviour>();
    image.Register<Playables::INotificationReceiver>();
    image.Register<Playables::PlayableAsset>();
    // Experimental::Playables is a different namespace from the Playables of the lines above, so
    // these four entries keep the longer prefix.
    image.Register<Experimental::Playables::CameraPlayable>();
    image.Register<Experimental::Playables::MaterialEffectPlayable>();
    image.Register<Experimental::Playables::TextureMixerPlayable>();
    image.Register<Experimental::Playables::TexturePlayableOutput>();
    image.Register<ResourceRequest>();
    image.Register<FailedToLoadScriptObject>();
    image.Register<ReflectionProbe>();
    image.Register<Experimental::U2D::SpriteBone>();
    image.Register<Experimental::LowLevel::PlayerLoopSystemInternal>();
    // No platform condition surrounds any line of the list, so the iOS types are registered in
    // builds for other platforms too.
    image.Register<iOS::LocalNotification>();
    image.Register<iOS::RemoteNotification>();
    image.Register<iOS::NotificationHelper>();
    image.Register<MemoryProfilerMetadata>();
    image.Register<Profiling::Memory::Experimental::MemoryProfiler>();
    image.Register<ObjectStack>();
}
} // namespace

// A const object at namespace scope would by default be visible in this file only; the extern
// declaration in CoreModule.h, included above, is what lets other files refer to it. It stores the
// function's address without calling it, and as the function is in an unnamed namespace, this
// record is the way to reach it from outside.
const managed::AssemblyRegistration kCoreModuleRegistration = {kCoreModuleAssembly, &RegisterCoreModuleClasses};
} // namespace VeltoEngine
