/*
 * Script behaviours that run inside a player, drive or watch one of its features and write what
 * they find to the log, with prefixes shared through the header. A class is described to the
 * managed class builder in its Describe, added to the probe assembly by RegisterProbeClasses, and
 * reaches the player when GetProbePlayerAssemblies appends that assembly to the app's own list.
 * Much of the work is paced by counters kept in the probes' fields, so that an action falls on a
 * known update, and several probes compare a reading with the last one and log just the changes.
 * The recording probes also replace the recorder's texture reader; those readers share file-level
 * state with the probes through atomics and mutexes.
 */
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

#include <EGL/egl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/ScreenshotSequence.h"
#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/NativeTextureRecorder.h"
#include "App/Media/Recording/RecordingExamples.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Screens/CameraOptionsPanel.h"
#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/HelpScreens.h"
#include "App/Screens/SplashSequence.h"
#include "App/Shared/ContentNames.h"
#include "ScriptingApi/Core/GUILayer.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Image.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/Recorder/NativeRecorder.h"
#include "Host/iOS/Application.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferModule.h"
#include "Runtime/Camera/CommandBuffer/Tests/RenderCommandWriter.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GISystemVisualisation.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/ParticleSystem/ParticleSystem.h"
#include "ScriptingApi/UI/Graphic.h"
#include "Shell/ShellState.h"
#include "Shell/VeltoAppController.h"

namespace PlayerProbes
{
namespace
{
// The managed string made here is a temporary that lives until the end of the full expression, so
// the raw pointer taken from it stays good for the whole call to Debug::Log.
void Log(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

// Runs through the entry in kProbeAssemblies. A new probe class needs a line here as well as its
// MANAGED_CLASS_DEFINE and its Describe.
void RegisterProbeClasses(managed::Image& image)
{
    image.Register<ExportProbe>();
    image.Register<RecorderProbe>();
    image.Register<RecordedFrameProbe>();
    image.Register<InvertEffectProbe>();
    image.Register<MotionProbe>();
    image.Register<LightColourProbe>();
    image.Register<EmitProbe>();
    image.Register<GIVisualisationProbe>();
    image.Register<GUIProbe>();
    image.Register<URLProbe>();
    image.Register<SampleFramesProbe>();
    image.Register<BannerProbe>();
    image.Register<JoystickProbe>();
    image.Register<FrameStatsProbe>();
    image.Register<CommandBufferProbe>();
    image.Register<FrameExportProbe>();
    image.Register<PanelProbe>();
    image.Register<HelpMovieProbe>();
    image.Register<FullScreenMovieProbe>();
    image.Register<TourProbe>();
    image.Register<PoseProbe>();
    image.Register<ScreenProbe>();
    image.Register<MarkerProbe>();
    image.Register<TriggerProbe>();
    image.Register<WebcamRecordingProbe>();
    image.Register<AnimationEventProbe>();
    image.Register<AnimatedLightProbe>();
    image.Register<AudioTapProbe>();
    image.Register<InteractionProbe>();
    image.Register<GUILayerProbe>();
}

// The buffer starts as zeros and the result of the call is not looked at, so a name that can't be
// read comes back as an empty string. Linux keeps thread names within 16 bytes, the terminator
// included, so 32 are enough.
std::string ThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// What the wrapped reader saw.
std::atomic<int> s_Copies{0};
// The part of s_Copies made on the main thread with an EGL context current. RecorderProbe logs the
// two counts side by side; equal numbers mean that the copies all ran there.
std::atomic<int> s_CopiesOnDeviceThread{0};
// Guards s_CopyThread, which WatchedReader writes and RecorderProbe's finished handler reads. The
// two counters are atomics and need no lock.
std::mutex s_CopyThreadLock;
// The name of the thread that made the latest copy; an earlier name is overwritten.
std::string s_CopyThread;

// Stands in the recorder's read service once RecorderProbe::Start has put it there. It counts
// first and then hands the same arguments to the default reader and returns its answer, so the
// recording gets the pixels it would have had, and a read that fails is counted too.
bool WatchedReader(intptr_t frameHandle, int32_t width, int32_t height, uint8_t* rgba)
{
    ++s_Copies;
    if (CurrentThreadIsMainThread() && eglGetCurrentContext() != EGL_NO_CONTEXT)
        ++s_CopiesOnDeviceThread;
    {
        // The inner block ends the lock before the pixels are read, so the finished handler
        // doesn't have to wait for a texture copy to get at the name.
        std::lock_guard<std::mutex> lock(s_CopyThreadLock);
        s_CopyThread = ThreadName();
    }
    return nativerecorder::ReadCurrentContextTexture(frameHandle, width, height, rgba);
}

// Gives the recorder, which is held as a plain object, its own type again. `held` must not be
// null, because the result of the cast is dereferenced, and the returned reference is good for as
// long as the object is kept alive by its holder.
Recording::PlatformRecorderB& RecorderOf(const managed::Ref<managed::Object>& held)
{
    return *managed::Cast<Recording::PlatformRecorderB>(held.Get());
}

// Pairs the assembly's name with the function that fills its image. GetProbePlayerAssemblies
// copies the whole array, so another entry here would reach the player without a change there.
const managed::AssemblyRegistration kProbeAssemblies[] = {{kProbeAssembly, &RegisterProbeClasses}};
} // namespace

MANAGED_CLASS_DEFINE(ExportProbe)

void ExportProbe::Describe(managed::ClassBuilder<ExportProbe>& d)
{
    using namespace managed;
    // The strings are the names under which the managed side knows the class and its methods,
    // while the C++ method is given as a template argument. The compiler doesn't tie the two
    // together, so a rename has to be made in both places by hand.
    d.Name(kProbeNamespace, "ExportProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&ExportProbe::Start>("Start", kMethodPrivate);
}

// Writes a small file into the temporary cache folder and passes its path to the export picker.
// The outcome arrives in the handler, which logs it together with the kind of thread it was called
// on.
void ExportProbe::Start()
{
    const std::string folder = managed::String::ToUTF8(VeltoEngine::Application::get_temporaryCachePath().Get()).c_str();
    const std::string path = folder + "/" + kExportFileName;
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file. The text is therefore complete on disk before ExportFile gets the path; a named
    // stream would still hold it open.
    std::ofstream(path, std::ios::binary) << kExportText;
    Sharing::FilePicker::ExportFile(managed::String::Create(path.c_str()).Get(),
                                    Sharing::FilesExportedHandler::Create(
                                        [](bool exported)
                                        {
                                            // A successful export reported on the main thread
                                            // gives the prefix followed by "true on the main
                                            // thread".
                                            Log(std::string(kExportedLine) + (exported ? "true" : "false") + " on " +
                                                (CurrentThreadIsMainThread() ? "the main thread" : "another thread"));
                                        })
                                        .Get());
}

MANAGED_CLASS_DEFINE(GUIProbe)

void GUIProbe::Describe(managed::ClassBuilder<GUIProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "GUIProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&GUIProbe::OnGUI>("OnGUI", kMethodPrivate);
}

// Immediate-mode drawing: the controls have no objects of their own and exist by being called here
// again on each OnGUI. The four numbers of a rectangle are passed to Rect in the order in which
// the constants hold them.
void GUIProbe::OnGUI()
{
    using VeltoEngine::GUI;
    using VeltoEngine::Rect;
    GUI::Box(Rect(kGUIBox[0], kGUIBox[1], kGUIBox[2], kGUIBox[3]), managed::String::Create("Box").Get());
    GUI::Label(Rect(kGUILabel[0], kGUILabel[1], kGUILabel[2], kGUILabel[3]), managed::String::Create("Label").Get());
    // One call both draws the button and tells whether it was pressed, so the line is logged from
    // the very OnGUI call in which Button returns true.
    if (GUI::Button(Rect(kGUIButton[0], kGUIButton[1], kGUIButton[2], kGUIButton[3]), managed::String::Create("Press").Get()))
        Log(kPressedLine);
}

MANAGED_CLASS_DEFINE(URLProbe)

void SampleFramesProbe::Describe(managed::ClassBuilder<SampleFramesProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "SampleFramesProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("updates", &SampleFramesProbe::updates, kFieldPrivate);
    d.Method<&SampleFramesProbe::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SampleFramesProbe)

namespace
{
// The largest angle between a rotation part's local rotation and the
// snapshot's rotation of it, degrees.
float LargestAngleFromSnapshot(const Frames::FrameEditorB& editor, const Frames::FrameSnapshot& snapshot)
{
    float largest = 0.0f;
    // The -1 marks that there was nothing to compare, which no real result can be mistaken for,
    // since the maximum below starts at 0 and can't fall under it.
    if (!editor.rotationParts || !snapshot.partRotations)
        return -1.0f;
    // Stops at the shorter of the two arrays, so a snapshot with fewer rotations than the editor
    // has parts is compared as far as it goes. With 12 parts and 10 rotations, parts 10 and 11 are
    // left out.
    for (int32_t j = 0; j < editor.rotationParts->GetLength() && j < snapshot.partRotations->GetLength(); ++j)
    {
        const managed::Ref<VeltoEngine::GameObject>& part = (*editor.rotationParts)[j];
        if (!part)
            continue;
        const VeltoEngine::Quaternion live =
            managed::Cast<VeltoEngine::Transform>(part->get_transform().Get())->get_localRotation();
        largest = std::max(largest, VeltoEngine::Quaternion::Angle(live, (*snapshot.partRotations)[j]));
    }
    return largest;
}

// Yields null when the loader has no editor object, so callers can test the result once instead of
// testing the object and the component apart.
managed::Ref<Frames::FrameEditorB> SampleEditor(Screens::SampleFramesLoader& loader)
{
    return loader.editorObject ? loader.editorObject->GetComponent<Frames::FrameEditorB>() : nullptr;
}
} // namespace

// Works in two passes chosen by the update counter. At kSampleLoadUpdate it logs what the loader
// and the applier hold and, when the preference is 1, the angle before the load, and then calls
// Load. After kSampleLoadedUpdates more updates it logs what the editor shows. The other updates
// just count.
void SampleFramesProbe::Update()
{
    ++updates;
    const bool loading = VeltoEngine::PlayerPrefs::GetIntOrZero(managed::String::Create(kSampleLoadKey).Get()) == 1;
    // Must stand before the test for kSampleLoadUpdate further down, which returns on this later
    // update. If Load ran at update 30 and the wait were 10, this pass would run at update 40.
    if (loading && updates == kSampleLoadUpdate + kSampleLoadedUpdates)
    {
        managed::Ref<VeltoEngine::GameObject> samples =
            VeltoEngine::GameObject::Find(managed::String::Create(ContentNames::kSampleFramesObjectName).Get());
        managed::Ref<Screens::SampleFramesLoader> loader = samples ? samples->GetComponent<Screens::SampleFramesLoader>() : nullptr;
        managed::Ref<Frames::FrameEditorB> editor = loader ? SampleEditor(*loader) : nullptr;
        // The line below reads entry 1, the second frame, so two entries are the least that will
        // do.
        if (!editor || !loader->frames || loader->frames->GetCount() < 2)
            return;
        // An editor without a follower is logged with a follower at the origin, and the rest of
        // the line is still written.
        const VeltoEngine::Vector3 at = editor->follower
                                            ? managed::Cast<VeltoEngine::Transform>(editor->follower->get_transform().Get())->get_position()
                                            : VeltoEngine::Vector3{};
        char text[256];
        // The angle is taken against the second snapshot, the same one as in the line written
        // before Load, so the two numbers can be set against each other.
        std::snprintf(text, sizeof(text), "%sframes %d current %d follower %.3f %.5f %.3f angle %.4f", kSampleLoadedLine, editor->frameCount,
                      editor->currentFrame, static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                      static_cast<double>(LargestAngleFromSnapshot(*editor, *loader->frames->GetItem(1))));
        Log(text);
        return;
    }
    if (updates != kSampleLoadUpdate)
        return;
    managed::Ref<VeltoEngine::GameObject> samples =
        VeltoEngine::GameObject::Find(managed::String::Create(ContentNames::kSampleFramesObjectName).Get());
    if (!samples)
        return;
    managed::Ref<Screens::SampleFramesLoader> loader = samples->GetComponent<Screens::SampleFramesLoader>();
    managed::Ref<Screens::SampleFramesApplier> applier = samples->GetComponent<Screens::SampleFramesApplier>();
    if (!loader || !loader->frames || !applier || !applier->frames)
        return;
    const int32_t entries = loader->frames->GetCount();
    int32_t filled = 0;
    // The applier's frames are an array whose slots may be null, so the filled slots are counted,
    // while the loader's list is counted by its length. An array of 5 with 2 slots filled is
    // logged as 2.
    for (int32_t i = 0; i < applier->frames->GetLength(); ++i)
        filled += (*applier->frames)[i] ? 1 : 0;
    // Stays at the origin when there is no second entry or when that entry has fewer than two part
    // positions; the line is logged all the same.
    VeltoEngine::Vector3 second{};
    if (entries > 1 && loader->frames->GetItem(1)->partPositions && loader->frames->GetItem(1)->partPositions->GetLength() > 1)
        second = (*loader->frames->GetItem(1)->partPositions)[1];
    char text[256];
    // A frame count of -1 in the loader's or the applier's part says that the first entry is
    // absent, which a count of 0 would not tell apart from an empty one.
    std::snprintf(text, sizeof(text), "%sloader %d %d applier %d %d second point %.4f %.4f %.4f", kSampleFramesLine, entries,
                  entries > 0 ? loader->frames->GetItem(0)->frameCount : -1, filled,
                  (*applier->frames)[0] ? (*applier->frames)[0]->frameCount : -1, static_cast<double>(second.x),
                  static_cast<double>(second.y), static_cast<double>(second.z));
    Log(text);
    // Without the preference the probe is done after its first line. The test on the entries
    // protects GetItem(1) in the angle below.
    if (!loading || entries < 2)
        return;
    managed::Ref<Frames::FrameEditorB> editor = SampleEditor(*loader);
    if (!editor)
        return;
    // Has to be measured before Load, since the later pass compares the same parts with the same
    // snapshot to show what the load changed.
    std::snprintf(text, sizeof(text), "%s%.4f", kSampleBeforeLine,
                  static_cast<double>(LargestAngleFromSnapshot(*editor, *loader->frames->GetItem(1))));
    Log(text);
    loader->Load();
}

void BannerProbe::Describe(managed::ClassBuilder<BannerProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "BannerProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("updates", &BannerProbe::updates, kFieldPrivate);
    d.Field("logged", &BannerProbe::logged, kFieldPrivate);
    d.Method<&BannerProbe::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BannerProbe)

void BannerProbe::Update()
{
    managed::Ref<Screens::RemoteBanner> banner = Screens::RemoteBanner::get_Instance();
    if (!VeltoEngine::Object::op_Implicit(banner.Get()))
        return;
    // The counter moves just on updates that found a live banner, because the test above returns
    // first. kBannerRefreshUpdate is thus counted from the banner's appearance and not from the
    // start of the run.
    if (++updates == kBannerRefreshUpdate)
        banner->RestartRefresh();
    if (updates < kBannerRefreshUpdate)
        return;
    // The notice counts by its object's own active flag and the image by its component's enabled
    // flag. A banner that lacks one of them reads as 0 for it.
    const int notice = banner->offlineNotice && banner->offlineNotice->get_activeSelf() ? 1 : 0;
    const int image = banner->bannerImage && banner->bannerImage->get_enabled() ? 1 : 0;
    // Packs the two flags into one number, the notice as 2 and the image as 1, so one comparison
    // finds a change in either. The notice alone gives 2, the image alone 1, both together 3 and
    // neither 0.
    if (notice * 2 + image == logged)
        return;
    logged = notice * 2 + image;
    Log(std::string(kBannerLine) + "notice " + std::to_string(notice) + " image " + std::to_string(image));
}

void URLProbe::Describe(managed::ClassBuilder<URLProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "URLProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("reported", &URLProbe::reported, kFieldPrivate);
    d.Method<&URLProbe::Update>("Update", kMethodPrivate);
}

// Follows the application's list of opened addresses from where the last update left off.
void URLProbe::Update()
{
    const ios::Application* application = ios::Application::Shared();
    if (application == nullptr)
        return;
    const std::vector<std::string>& opened = application->OpenedURLs();
    // `reported` is both the loop's index and the field that outlives the call, so an entry is
    // logged once. With 1 reported and 3 opened, entries 1 and 2 are logged and the field ends at
    // 3. This counts on entries keeping their places in the list.
    for (; reported < static_cast<int32_t>(opened.size()); ++reported)
        Log(kOpenedLine + opened[static_cast<size_t>(reported)]);
}

MANAGED_CLASS_DEFINE(FrameStatsProbe)

void FrameStatsProbe::Describe(managed::ClassBuilder<FrameStatsProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "FrameStatsProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&FrameStatsProbe::Update>("Update", kMethodPrivate);
}

// Writes a line on each update. The counters come from the last present, so they describe a frame
// already shown and not the one now being updated. Without a controller they are a default
// GfxFrameStats.
void FrameStatsProbe::Update()
{
    const VeltoAppController* controller = GetShellState().appController;
    const GfxFrameStats counters = controller != nullptr ? controller->GetLastPresentStatistics().counters : GfxFrameStats{};
    Log(kFrameStatsLine + std::to_string(counters.draws) + kDynamicBatchesLine + std::to_string(counters.dynamicBatches));
}

MANAGED_CLASS_DEFINE(CommandBufferProbe)

void CommandBufferProbe::Describe(managed::ClassBuilder<CommandBufferProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "CommandBufferProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("material", &CommandBufferProbe::material, kFieldPrivate);
    d.Method<&CommandBufferProbe::Start>("Start", kMethodPrivate);
}

// Builds a native command buffer by hand that draws one coloured quad, and hangs it on the camera
// beside the probe. Without a native camera or the shader it logs one line and leaves the camera
// as it was.
void CommandBufferProbe::Start()
{
    managed::Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    ::Camera* nativeCamera = camera ? static_cast<::Camera*>(GetCachedNativePointer(camera.Get())) : nullptr;
    managed::Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(managed::String::Create("Unlit/Color").Get());
    if (nativeCamera == nullptr || !shader)
    {
        Log(kNoCommandBufferShaderLine);
        return;
    }
    // Kept in a field and not in a local, because the buffer names the material just by its
    // instance ID and the managed reference has to outlast Start.
    material = managed::New<VeltoEngine::Material>();
    material->Construct(shader.Get());
    ::Material* nativeMaterial = static_cast<::Material*>(GetCachedNativePointer(material.Get()));
    // The constants give the channels from 0 to 255 and the shader's colour takes 0 to 1. The
    // division is by a float, so 51 becomes 0.2 and isn't cut to 0.
    nativeMaterial->SetColor(
        FastPropertyName("_Color"),
        ColorRGBAf(kCommandBufferQuadColour[0] / 255.0f, kCommandBufferQuadColour[1] / 255.0f, kCommandBufferQuadColour[2] / 255.0f, 1.0f));

    // The quad, in clip space once the view and projection are identities,
    // its triangles clockwise (front-facing).
    ::Mesh* mesh = CreateObjectFromCode<::Mesh>();
    // With identity matrices x and y from -0.5 to 0.5 cover the middle half of the view both ways:
    // on a target 100 pixels wide, pixels 25 to 75.
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, -0.9f), Vector3f(0.5f, -0.5f, -0.9f), Vector3f(0.5f, 0.5f, -0.9f),
                                 Vector3f(-0.5f, 0.5f, -0.9f)};
    mesh->SetVertices(corners, 4);
    // The corners run lower left, lower right, upper right, upper left. Taking 0, 2, 1 goes lower
    // left, upper right, lower right, which is clockwise with y up, and 0, 3, 2 goes round the
    // same way. Swapping two indices would turn that triangle's back to the viewer.
    const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetIndices(indices, 6, 0, 0, true, 0);

    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemCommandBuffer);
    buffer->name = "Probe quad";
    // The draw command below names its material and its mesh by their places in these two lists.
    // Both lists get one element here, hence the 0 in both of its index fields.
    buffer->materials.push_back(nativeMaterial->GetInstanceID());
    RenderCommandDrawEntry entry;
    entry.meshID = mesh->GetInstanceID();
    buffer->drawEntries.push_back(entry);
    RenderCommandWriter writer(*buffer);
    // A matrix is 16 floats, 64 bytes, so the two matrices start at 0 and 64 and the two single
    // bytes follow at 128 and 129.
    uint8_t* matrices = writer.Begin(kRenderCommandSetViewProjectionMatrices);
    RenderCommandWriter::Put(matrices, 0, Matrix4x4f::identity);
    RenderCommandWriter::Put(matrices, 64, Matrix4x4f::identity);
    matrices[128] = 1;
    matrices[129] = 1;
    // The payload is a 64-byte matrix and then fields of 4, 2, 2, 4 and 4 bytes, which gives the
    // offsets 64, 68, 70, 72 and 76 and an end at 80.
    uint8_t* draw = writer.Begin(kRenderCommandDrawMesh);
    RenderCommandWriter::Put(draw, 0, Matrix4x4f::identity);
    // Put is given values of exact width on purpose. An int16_t fills bytes 68 and 69; a plain int
    // there would be four bytes and reach into the pass at 70.
    RenderCommandWriter::Put(draw, 64, int32_t{0});  // material
    RenderCommandWriter::Put(draw, 68, int16_t{0});  // sub-mesh
    RenderCommandWriter::Put(draw, 70, int16_t{-1}); // every pass
    RenderCommandWriter::Put(draw, 72, int32_t{-1}); // no sheet
    RenderCommandWriter::Put(draw, 76, int32_t{0});  // draw entry
    // After the forward loop's opaque objects; the list holds the buffer.
    GetOrCreateCameraCommandBufferLists(*nativeCamera).Add(11, buffer, 0xFFFFFFFFu);
    // Gives up the reference held since Create. It has to come after Add, because until then no
    // other holder keeps the buffer alive.
    buffer->Release();
}

MANAGED_CLASS_DEFINE(JoystickProbe)

void JoystickProbe::Describe(managed::ClassBuilder<JoystickProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "JoystickProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&JoystickProbe::Update>("Update", kMethodPrivate);
}

// GetKeyDown is true in the frame in which the button goes down, so a button that is held gives
// one line and not one per frame.
void JoystickProbe::Update()
{
    if (VeltoEngine::Input::GetKeyDown(managed::String::Create("joystick button 14").Get()))
        Log(kJoystickButtonLine + std::to_string(VeltoEngine::Time::get_time()));
}

MANAGED_CLASS_DEFINE(WebcamRecordingProbe)

void WebcamRecordingProbe::Describe(managed::ClassBuilder<WebcamRecordingProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "WebcamRecordingProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("recordedFrames", &WebcamRecordingProbe::recordedFrames, kFieldPrivate);
    d.Method<&WebcamRecordingProbe::Start>("Start", kMethodPrivate);
    d.Method<&WebcamRecordingProbe::Update>("Update", kMethodPrivate);
}

// Joins the recorder to the preview and the raw image on the same object. Update tests the same
// references and does nothing while one of them is missing.
void WebcamRecordingProbe::Start()
{
    managed::Ref<Recording::WebcamRecorder> recorder = GetComponent<Recording::WebcamRecorder>();
    if (!recorder)
        return Log("WebcamRecordingProbe: no WebcamRecorder");
    recorder->preview = GetComponent<Recording::WebcamPreview>();
    recorder->rawImage = GetComponent<VeltoEngine::UI::RawImage>();
}

// One field carries the phase. While recordedFrames is negative the probe waits for the webcam's
// picture, from 0 it counts updates, and at kWebcamRecordingFrames the recording has been stopped
// and the probe waits for the file.
void WebcamRecordingProbe::Update()
{
    managed::Ref<Recording::WebcamRecorder> recorder = GetComponent<Recording::WebcamRecorder>();
    if (!recorder || !recorder->preview || !recorder->rawImage)
        return;
    if (recordedFrames < 0)
    {
        const managed::Ref<VeltoEngine::Texture> webcam = recorder->preview->webcamTexture;
        // Compares the objects themselves: recording begins when the raw image shows the very
        // texture the preview holds, and not some earlier picture.
        if (!webcam || recorder->rawImage->get_texture().Get() != webcam.Get())
            return;
        recorder->StartRecording();
        recordedFrames = 0;
        Log(kWebcamRecordingStartedLine + std::to_string(VeltoEngine::Time::get_frameCount()));
        return;
    }
    if (recordedFrames >= kWebcamRecordingFrames)
    {
        // The movie's writer reports its file to the main thread's queue,
        // which only frames run: once the stop reached the writer (a frame
        // after it), wait for the writer here, so the report lands within the
        // run however slowly the machine writes.
        Recording::PlatformRecorderB::WaitForFinishedFiles();
        return;
    }
    // The update that starts the recording returns before this count. With a limit of 3, the next
    // three updates count 1, 2 and 3, the third stops the recording, and the one after takes the
    // waiting branch above.
    if (++recordedFrames == kWebcamRecordingFrames)
    {
        recorder->StopRecording();
        Log(kWebcamRecordingStoppedLine + std::to_string(recordedFrames) + " frames");
    }
}

MANAGED_CLASS_DEFINE(RecorderProbe)

void RecorderProbe::Describe(managed::ClassBuilder<RecorderProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "RecorderProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("recorder", &RecorderProbe::recorder, kFieldPrivate);
    d.Field("committed", &RecorderProbe::committed, kFieldPrivate);
    d.Field("firstTimestamp", &RecorderProbe::firstTimestamp, kFieldPrivate);
    d.Field("stopped", &RecorderProbe::stopped, kFieldPrivate);
    d.Method<&RecorderProbe::Start>("Start", kMethodPrivate);
    d.Method<&RecorderProbe::Update>("Update", kMethodPrivate);
}

// Prepares a recording that Update then feeds by hand, one solid colour a frame. The reader must
// be in place before StartRecording, or early copies could go by uncounted.
void RecorderProbe::Start()
{
    // kRecordedFrames is passed where the other probes pass 30, and Update spaces its timestamps
    // by the same number, so the two must change together.
    const Recording::RecordingConfiguration configuration =
        Recording::RecordingConfiguration::Make(kRecordedWidth, kRecordedHeight, kRecordedFrames);
    if (managed::Ref<Recording::CameraRecorder> camera = GetComponent<Recording::CameraRecorder>())
    {
        // Configuring finds the copy shader; the camera's own images stay
        // out of the probe's recording.
        camera->Configure(configuration);
        camera->set_enabled(false);
    }
    else
        Log("RecorderProbe: no CameraRecorder beside the probe");
    // For the rest of the probe player's run.
    static Seam<nativerecorder::NativeRecorderTextureServices>::ScopedOverride s_ReaderSeam;
    // A scoped override lasts as long as the object that makes it. Because that object is static,
    // the reader stays in place after Start returns, when the copies are made.
    s_ReaderSeam->read = &WatchedReader;
    // The process's recorder, which the native recorder's reports reach.
    managed::Ref<Recording::IPlatformRecorder> chosen = Recording::RecorderCore::get_Implementation();
    // As is used here and not Cast because another implementation is a case to report: the result
    // is tested below and a null one ends in a log line.
    managed::Ref<Recording::PlatformRecorderB> platform =
        managed::As<Recording::PlatformRecorderB>(managed::Ref<managed::Object>(chosen).GetObject());
    if (!platform)
    {
        Log("RecorderProbe: the recorder core did not choose PlatformRecorderB");
        return;
    }
    recorder = platform;
    // The handler captures nothing and reads just file-level state, so it doesn't depend on the
    // probe when it runs. Its counts are those at the moment of the report.
    platform->StartRecording(configuration,
                             Recording::RecordingFinishedHandler::Create(
                                 [](managed::String* path)
                                 {
                                     Log(std::string(kRecordedLine) + managed::String::ToUTF8(path).c_str());
                                     Log(std::string(kCopiesLine) + std::to_string(s_Copies.load()) + " on the device thread " +
                                         std::to_string(s_CopiesOnDeviceThread.load()));
                                     std::lock_guard<std::mutex> lock(s_CopyThreadLock);
                                     // ThreadName is called inside the handler, so the second name
                                     // is that of the thread the report runs on, which the line
                                     // presents as the main thread. It is set against the thread
                                     // of the last copy.
                                     Log(std::string(kCopyThreadLine) + "'" + s_CopyThread + "' main thread '" + ThreadName() + "'");
                                 })
                                 .Get(),
                             nullptr);
    // Taken after StartRecording, so the frames' times, which are counted up from here, don't lie
    // before the start.
    firstTimestamp = Recording::RecordingFrame::get_CurrentTimestamp();
    if (!platform->get_IsRecording())
        Log("RecorderProbe: the recording did not start");
}

// Commits at most one frame an update. With 3 frames to record and a frame to be had each time,
// updates 1 to 3 commit colours 0 to 2, the fourth stops the recording, and later ones wait for
// the file.
void RecorderProbe::Update()
{
    if (!recorder)
        return;
    if (stopped)
    {
        // As the webcam probe: the writer's report reaches the main thread's
        // queue, which only frames run; once the stop reached the writer,
        // wait for it, so the report lands within the run.
        Recording::PlatformRecorderB::WaitForFinishedFiles();
        return;
    }
    Recording::PlatformRecorderB& platform = RecorderOf(recorder);
    // The stop takes an update of its own, so that a frame passes between it and the wait above,
    // which would otherwise look for a file that the writer had not yet been told to finish.
    if (committed == kRecordedFrames)
    {
        platform.StopRecording();
        Log("RecorderProbe: stopped");
        stopped = true;
        return;
    }
    // When no frame can be had, `committed` stays as it is, and the next update tries again with
    // the same colour and the same timestamp.
    managed::Ref<Recording::RecordingFrame> frame = platform.AcquireFrame();
    if (!frame)
    {
        Log("RecorderProbe: no frame to record into");
        return;
    }
    const ProbeColour colour = RecordedColour(committed);
    // A small texture is enough, since the blit stretches it over the whole frame and one colour
    // looks the same at any size. The 16 pixels of the array are the 4 by 4 of the texture and
    // must change with it.
    managed::Ref<VeltoEngine::Texture2D> solid = managed::New<VeltoEngine::Texture2D>();
    solid->ConstructWithFormat(4, 4, VeltoEngine::TextureFormat::RGBA32, false);
    managed::Ref<managed::Array<VeltoEngine::Color32>> pixels = managed::NewArray<VeltoEngine::Color32>(16);
    for (VeltoEngine::Color32& pixel : *pixels)
        pixel = VeltoEngine::Color32(colour.r, colour.g, colour.b, 255);
    // The order matters: the pixels are set, Apply hands them on to the texture as drawn, and then
    // the blit reads it. A blit before Apply would not show this frame's colour.
    solid->SetPixels32(pixels.Get());
    solid->Apply();
    VeltoEngine::Graphics::Blit(solid.Get(), frame->texture.Get());
    // Multiplies in 64 bits before it divides, so rounding doesn't add up from frame to frame.
    // With 3 frames the offsets are 0, 333333333 and 666666666; dividing first and multiplying
    // after would drift as the count grows.
    frame->timestamp = firstTimestamp + static_cast<int64_t>(committed) * 1000000000LL / kRecordedFrames;
    platform.CommitFrame(frame.Get());
    ++committed;
}

namespace
{
// Guards the file name, the copy count and the last frame below. Start resets them, the reader
// updates them, and OnApplicationQuit reads them.
std::mutex s_FrameFileLock;
std::string s_FrameFile;
int32_t s_FrameCopies = 0;
// -1 until a copy is made, so the line at the end can tell a run without copies from one whose
// last copy fell in frame 0.
int32_t s_LastCopiedFrame = -1;

// Reads through the default and keeps the frame, rows turned to run from
// the top, with the frame count it was copied in.
bool FrameWritingReader(intptr_t frameHandle, int32_t width, int32_t height, uint8_t* rgba)
{
    // A read that fails returns here, before the file is opened, so the last good frame and its
    // counts stay as they were.
    if (!nativerecorder::ReadCurrentContextTexture(frameHandle, width, height, rgba))
        return false;
    std::lock_guard<std::mutex> lock(s_FrameFileLock);
    // Truncates on open, so each copy replaces the one before and the file ends up with the last
    // frame copied. It is written under the lock, together with the counts that describe it.
    std::ofstream out(s_FrameFile, std::ios::binary | std::ios::trunc);
    const size_t row = static_cast<size_t>(width) * 4;
    // The rows arrive from the bottom up, so they are written last to first. With a height of 2,
    // row 1 goes out and then row 0. The index is signed so that the loop can end at -1.
    for (int32_t y = height - 1; y >= 0; --y)
        out.write(reinterpret_cast<const char*>(rgba + static_cast<size_t>(y) * row), static_cast<std::streamsize>(row));
    ++s_FrameCopies;
    s_LastCopiedFrame = VeltoEngine::Time::get_frameCount();
    return true;
}
} // namespace

MANAGED_CLASS_DEFINE(RecordedFrameProbe)

void RecordedFrameProbe::Describe(managed::ClassBuilder<RecordedFrameProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "RecordedFrameProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("stopped", &RecordedFrameProbe::stopped, kFieldPrivate);
    d.Method<&RecordedFrameProbe::Start>("Start", kMethodPrivate);
    d.Method<&RecordedFrameProbe::OnApplicationQuit>("OnApplicationQuit", kMethodPrivate);
}

// Records the camera beside the probe until the player quits. The picture is kept by
// FrameWritingReader as raw rows of four bytes a pixel, without a header, so a reader of the file
// has to know the size.
void RecordedFrameProbe::Start()
{
    {
        // The name and the counts are set before the reader is installed, because the reader opens
        // s_FrameFile on its first call.
        std::lock_guard<std::mutex> lock(s_FrameFileLock);
        s_FrameFile = std::string(managed::String::ToUTF8(VeltoEngine::Application::get_temporaryCachePath().Get()).c_str()) + "/" +
                      kRecordedFrameFile;
        s_FrameCopies = 0;
        s_LastCopiedFrame = -1;
    }
    // For the rest of the probe player's run.
    static Seam<nativerecorder::NativeRecorderTextureServices>::ScopedOverride s_ReaderSeam;
    s_ReaderSeam->read = &FrameWritingReader;
    managed::Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    if (!camera)
    {
        Log("RecordedFrameProbe: no camera beside the probe");
        return;
    }
    // The finished handler does nothing: what this probe leaves behind is the raw frame and the
    // line logged at the end.
    Recording::VideoRecorder::StartRecording(camera.Get(), Recording::RecordingConfiguration::Make(kFrameProbeWidth, kFrameProbeHeight, 30),
                                             Recording::RecordingFinishedHandler::Create([](managed::String*) {}).Get(), nullptr);
    if (!Recording::VideoRecorder::get_IsRecording())
        Log("RecordedFrameProbe: the recording did not start");
}

// Stops the recording at the last moment the script is told about, so the line can show how close
// the last copied frame came to the frame in which the player quits. The flag keeps a second call
// from stopping and logging again.
void RecordedFrameProbe::OnApplicationQuit()
{
    if (stopped || !Recording::VideoRecorder::get_IsRecording())
        return;
    Recording::VideoRecorder::StopRecording();
    stopped = true;
    int32_t copies = 0, lastCopied = -1;
    {
        // Copies the two numbers out so that they belong together and the lock is released before
        // the log is written.
        std::lock_guard<std::mutex> lock(s_FrameFileLock);
        copies = s_FrameCopies;
        lastCopied = s_LastCopiedFrame;
    }
    Log(std::string(kFrameProbeStoppedLine) + std::to_string(copies) + " copies, the last in frame " + std::to_string(lastCopied) +
        ", quitting in frame " + std::to_string(VeltoEngine::Time::get_frameCount()));
}

MANAGED_CLASS_DEFINE(InvertEffectProbe)

void InvertEffectProbe::Describe(managed::ClassBuilder<InvertEffectProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "InvertEffectProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("material", &InvertEffectProbe::material, kFieldPrivate);
    d.Method<&InvertEffectProbe::Start>("Start", kMethodPrivate);
    d.Method<&InvertEffectProbe::OnRenderImage>("OnRenderImage", kMethodPrivate).Params({"source", "destination"});
}

// Without the shader the material stays null, which OnRenderImage takes as the sign to pass the
// picture on unchanged.
void InvertEffectProbe::Start()
{
    managed::Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(managed::String::Create(kInvertShaderName).Get());
    if (!shader)
    {
        Log(std::string(kNoInvertShaderLine) + kInvertShaderName);
        return;
    }
    material = managed::New<VeltoEngine::Material>();
    material->Construct(shader.Get());
}

// Both branches write the destination. Without the plain copy a missing shader would leave the
// destination without this frame's picture.
void InvertEffectProbe::OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
{
    if (material)
        VeltoEngine::Graphics::Blit(source, destination, material.Get());
    else
        VeltoEngine::Graphics::Blit(source, destination);
}

MANAGED_CLASS_DEFINE(MotionProbe)

void MotionProbe::Describe(managed::ClassBuilder<MotionProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "MotionProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("material", &MotionProbe::material, kFieldPrivate);
    d.Field("updates", &MotionProbe::updates, kFieldPrivate);
    d.Method<&MotionProbe::Start>("Start", kMethodPrivate);
    d.Method<&MotionProbe::Update>("Update", kMethodPrivate);
    d.Method<&MotionProbe::OnRenderImage>("OnRenderImage", kMethodPrivate).Params({"source", "destination"});
}

// Asks the native camera for its depth and motion vector textures and then makes the material that
// shows the motion. The mode is set first, so it holds even when the shader isn't found.
void MotionProbe::Start()
{
    managed::Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    if (::Object* native = camera ? GetCachedNativePointer(camera.Get()) : nullptr)
        static_cast<::Camera*>(native)->SetDepthTextureMode(kDepthTexDepthBit | kDepthTexMotionVectorsBit);
    managed::Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(managed::String::Create(kShowMotionShaderName).Get());
    if (!shader)
    {
        Log(std::string(kNoShowMotionShaderLine) + kShowMotionShaderName);
        return;
    }
    material = managed::New<VeltoEngine::Material>();
    material->Construct(shader.Get());
}

// Moves the cube by the same step on each update from the second on, so its motion from frame to
// frame is constant. After 4 updates it stands 3 steps along x from where it began.
void MotionProbe::Update()
{
    // The first frame draws the cube where it stands, so that it has a
    // last-frame position to move from.
    if (++updates < 2)
        return;
    managed::Ref<VeltoEngine::GameObject> cube =
        VeltoEngine::GameObject::Find(managed::String::Create(ContentNames::kCubeObjectName).Get());
    if (!cube)
        return;
    managed::Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(cube->get_transform().Get());
    VeltoEngine::Vector3 position = transform->get_position();
    position.x += kMotionStep;
    transform->set_position(position);
}

// As in InvertEffectProbe, a missing material means a plain copy, so the picture still reaches the
// destination.
void MotionProbe::OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
{
    if (material)
        VeltoEngine::Graphics::Blit(source, destination, material.Get());
    else
        VeltoEngine::Graphics::Blit(source, destination);
}

MANAGED_CLASS_DEFINE(LightColourProbe)

void LightColourProbe::Describe(managed::ClassBuilder<LightColourProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "LightColourProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("updates", &LightColourProbe::updates, kFieldPrivate);
    d.Method<&LightColourProbe::Update>("Update", kMethodPrivate);
}

// Changes the light's colour once, at a known update, so that frames before it show the old colour
// and frames after it the new one. The light is looked up through the probe's native component and
// so must be on the same object.
void LightColourProbe::Update()
{
    if (++updates != kLightColourUpdate)
        return;
    ::Object* native = GetCachedNativePointer(this);
    ::Light* light = native != nullptr ? static_cast<::Component*>(native)->QueryComponent<::Light>() : nullptr;
    if (light == nullptr)
    {
        Log("LightColourProbe: no light");
        return;
    }
    light->SetColor(ColorRGBAf(kLightColourAfter[0], kLightColourAfter[1], kLightColourAfter[2], 1.0f));
    Log(kLightColourLine);
}

MANAGED_CLASS_DEFINE(AnimatedLightProbe)

void AnimatedLightProbe::Describe(managed::ClassBuilder<AnimatedLightProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "AnimatedLightProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&AnimatedLightProbe::LateUpdate>("LateUpdate", kMethodPrivate);
}

// Reads the native light in LateUpdate, after the frame's Update calls, so the numbers are those
// the frame ends its scripts with. A light without a camera on its object gets a field of view of
// -1.
void AnimatedLightProbe::LateUpdate()
{
    ::Object* native = GetCachedNativePointer(this);
    ::Light* light = native != nullptr ? static_cast<::Component*>(native)->QueryComponent<::Light>() : nullptr;
    if (light == nullptr)
        return Log("AnimatedLightProbe: no light");
    ::Camera* camera = light->QueryComponent<::Camera>();
    char text[160];
    std::snprintf(text, sizeof(text), "%d time %.4f intensity %.4f range %.4f fov %.4f", VeltoEngine::Time::get_frameCount(),
                  VeltoEngine::Time::get_time(), light->GetIntensity(), light->GetRange(), camera != nullptr ? camera->GetFieldOfView() : -1.0f);
    Log(kAnimatedLightLine + std::string(text));
}

MANAGED_CLASS_DEFINE(AnimationEventProbe)

void AnimationEventProbe::Describe(managed::ClassBuilder<AnimationEventProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "AnimationEventProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&AnimationEventProbe::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&AnimationEventProbe::OnMark>("OnMark", kMethodPublic).Params({"value"});
}

namespace
{
// Shared by LateUpdate and OnMark, so the position at a mark can be matched with the position
// logged for the frame. The x is the world position's.
std::string TimeAndX(VeltoEngine::MonoBehaviour& behaviour)
{
    char text[96];
    std::snprintf(text, sizeof(text), "time %.4f x %.4f", VeltoEngine::Time::get_time(),
                  managed::Cast<VeltoEngine::Transform>(behaviour.get_transform().Get())->get_position().x);
    return text;
}
} // namespace

void AnimationEventProbe::LateUpdate()
{
    Log(kAnimatedLine + std::to_string(VeltoEngine::Time::get_frameCount()) + " " + TimeAndX(*this));
}

// Takes the time and position at the moment of the call, so the line tells where in the movement
// the mark was reached and not just in which frame.
void AnimationEventProbe::OnMark(int32_t value)
{
    Log(kMarkLine + std::to_string(value) + " " + TimeAndX(*this));
}

MANAGED_CLASS_DEFINE(AudioTapProbe)

void AudioTapProbe::Describe(managed::ClassBuilder<AudioTapProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "AudioTapProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("updates", &AudioTapProbe::updates, kFieldPrivate);
    d.Method<&AudioTapProbe::Start>("Start", kMethodPrivate);
    d.Method<&AudioTapProbe::Update>("Update", kMethodPrivate);
}

// Records the camera beside the probe with the sound of an audio source found by its object's
// name. If something is missing or the recording doesn't start, `updates` keeps its negative value
// and Update does nothing more.
void AudioTapProbe::Start()
{
    managed::Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    managed::Ref<VeltoEngine::GameObject> speaker = VeltoEngine::GameObject::Find(managed::String::Create(kTapSourceObject).Get());
    managed::Ref<VeltoEngine::AudioSource> source = speaker ? speaker->GetComponent<VeltoEngine::AudioSource>() : nullptr;
    if (!camera || !source)
        return Log("AudioTapProbe: no camera beside the probe or no audio source");
    Recording::VideoRecorder::StartRecordingWithSource(
        camera.Get(), Recording::RecordingConfiguration::Make(kRecordedWidth, kRecordedHeight, 30),
        Recording::RecordingFinishedHandler::Create([](managed::String* path)
                                                    { Log(std::string(kTapFinishedLine) + managed::String::ToUTF8(path).c_str()); })
            .Get(),
        source.Get(), false);
    if (!Recording::VideoRecorder::get_IsRecording())
        return Log("AudioTapProbe: the recording did not start");
    // Opens Update's count, and so comes last, when the recording is known to run.
    updates = 0;
}

// Counts kTapFrames updates and stops on the last. With a limit of 3, the third update stops the
// recording and the fourth is the first to wait for the file.
void AudioTapProbe::Update()
{
    if (updates < 0)
        return;
    if (updates >= kTapFrames)
    {
        // As the webcam probe: wait for the writer once the stop reached it,
        // so that its report lands within the run.
        Recording::PlatformRecorderB::WaitForFinishedFiles();
        return;
    }
    if (++updates == kTapFrames)
        Recording::VideoRecorder::StopRecording();
}

MANAGED_CLASS_DEFINE(EmitProbe)

void EmitProbe::Describe(managed::ClassBuilder<EmitProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "EmitProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("updates", &EmitProbe::updates, kFieldPrivate);
    d.Method<&EmitProbe::Update>("Update", kMethodPrivate);
}

// Emits once: the counter passes kEmitUpdate a single time, and the line is logged after the
// particles were asked for, so a reader of the log can take it as the moment from which they may
// be seen.
void EmitProbe::Update()
{
    if (++updates != kEmitUpdate)
        return;
    managed::Ref<VeltoEngine::ParticleSystem> system = GetComponent<VeltoEngine::ParticleSystem>();
    if (!system)
    {
        Log("EmitProbe: no particle system");
        return;
    }
    system->Emit(kEmitCount);
    Log(kEmitLine);
}

MANAGED_CLASS_DEFINE(GIVisualisationProbe)

void GIVisualisationProbe::Describe(managed::ClassBuilder<GIVisualisationProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "GIVisualisationProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("shown", &GIVisualisationProbe::shown, kFieldPrivate);
    d.Method<&GIVisualisationProbe::Update>("Update", kMethodPrivate);
}

// Makes one attempt. The flag is set before the checks, so a scene without a renderer or a GI
// system gives one line and not one on each update.
void GIVisualisationProbe::Update()
{
    if (shown)
        return;
    shown = true;
    ::Object* native = GetCachedNativePointer(this);
    ::MeshRenderer* renderer = native != nullptr ? static_cast<::Component*>(native)->QueryComponent<::MeshRenderer>() : nullptr;
    if (renderer == nullptr)
    {
        Log("GIVisualisationProbe: no mesh renderer");
        return;
    }
    // The way to the system goes from the probe's renderer over its instance ID to the entry in
    // the lightmap settings' scene mapping. Missing settings and a renderer that isn't mapped both
    // end in the same null and the same line.
    const LightmapSettings* settings = GetLightmapSettings();
    const EnlightenSystemInformation* system =
        settings != nullptr ? settings->GetEnlightenSceneMapping().FindRendererSystem(renderer->GetInstanceID()) : nullptr;
    if (system == nullptr)
    {
        Log("GIVisualisationProbe: the renderer is in no GI system");
        return;
    }
    // These settings are shared and not the probe's own. The renderer and the hash of its system
    // are set together, so that the view asked for belongs to the object that shows it.
    GISystemVisualisation& visualisation = GISystemVisualisation::Get();
    visualisation.renderer = renderer->GetInstanceID();
    visualisation.systemId = system->inputSystemHash;
    visualisation.kind = kGIVisualisationKind;
    Log(kGIVisualisationLine);
}

MANAGED_CLASS_DEFINE(FrameExportProbe)

void FrameExportProbe::Describe(managed::ClassBuilder<FrameExportProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "FrameExportProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("editor", &FrameExportProbe::editor, kFieldPrivate);
    d.Field("ended", &FrameExportProbe::ended, kFieldPrivate);
    d.Field("framesSinceEnd", &FrameExportProbe::framesSinceEnd, kFieldPrivate);
    d.Method<&FrameExportProbe::Start>("Start", kMethodPrivate);
    d.Method<&FrameExportProbe::Update>("Update", kMethodPrivate);
}

namespace
{
// The editor's pose work: frame n turns the figure by 60 n degrees about the
// vertical and moves it sideways; nothing else of the pose work is needed.
class ExportPoseHooks final : public Frames::FrameNavigationServices
{
public:
    void CaptureFrame(Frames::FrameEditorA&, int32_t) override {}
    void SetHandlesVisible(Frames::FrameEditorA&, bool) override {}
    void CaptureJointPoints(Frames::FrameEditorA&) override {}
    // Sets the pose from the frame number alone and adds nothing to the last one, so the frames
    // can be applied in any order or twice over with the same result. The two unused arguments
    // belong to the interface.
    void ApplyFrame(Frames::FrameEditorA&, int32_t frame, bool) override
    {
        managed::Ref<VeltoEngine::GameObject> figure = VeltoEngine::GameObject::Find(managed::String::Create(kExportedFigure).Get());
        if (!figure)
        {
            Log(std::string("FrameExportProbe: no figure ") + kExportedFigure);
            return;
        }
        managed::Ref<VeltoEngine::Transform> transform = managed::As<VeltoEngine::Transform>(figure->get_transform().Get());
        // Frame 1 turns the figure to 60 degrees and puts it at x -0.3, frame 2 to 120 degrees at
        // 0, and frame 3 to 180 degrees at 0.3. Height and depth stay as they were.
        transform->set_rotation(VeltoEngine::Quaternion::Euler(0.0f, 60.0f * static_cast<float>(frame), 0.0f));
        const VeltoEngine::Vector3 at = transform->get_position();
        transform->set_position(VeltoEngine::Vector3(0.3f * static_cast<float>(frame - 2), at.y, at.z));
    }
};

managed::Ref<VeltoEngine::GameObject> MadeObject(const char* name, bool active = true)
{
    managed::Ref<VeltoEngine::GameObject> made = VeltoEngine::GameObject::Create(managed::String::Create(name).Get());
    made->SetActive(active);
    return made;
}

// The names get the index at their end, so three objects called "ExportMenuButton" become
// ExportMenuButton0 to ExportMenuButton2.
managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> MadeObjects(const char* name, int32_t count)
{
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> objects =
        managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*objects)[i] = MadeObject((std::string(name) + std::to_string(i)).c_str());
    return objects;
}
} // namespace

// Makes a frame editor with the objects its fields refer to, fills it with empty snapshots and
// starts the export. The poses come from ExportPoseHooks and not from the snapshots.
void FrameExportProbe::Start()
{
    // Static because the seam keeps a pointer to it after Start returns. It is also declared
    // before the seam's override: statics are destroyed in reverse order, so the override goes
    // first and isn't left pointing at a dead object.
    static ExportPoseHooks hooks;
    // Installed for the rest of the probe run.
    static Seam<Frames::FrameNavigationServices>::ScopedOverride hooksSeam;
    hooksSeam.Install(&hooks);
    managed::Ref<Frames::FrameEditorA> first = get_gameObject()->AddComponent<Frames::FrameEditorA>();
    // Switched off before its fields are filled; the export is started by the explicit call at the
    // end of this method.
    first->set_enabled(false);
    editor = first;
    first->rendererGroup = managed::NewArray<managed::Ref<VeltoEngine::Component>>(1);
    (*first->rendererGroup)[0] = MadeObject("ExportRenderer")->get_transform();
    first->playButton = MadeObject("ExportPlayButton");
    first->menuPlayButton = MadeObject("ExportMenuPlayButton");
    first->optionOverlay = MadeObject("ExportOptionOverlay", false);
    first->optionButton = MadeObject("ExportOptionButton");
    first->guideObject = MadeObject("ExportKeyToggle");
    first->menuObject = MadeObject("ExportMenu");
    first->menuButtons = MadeObjects("ExportMenuButton", 3);
    first->modalOverlay = MadeObject("ExportOverlay", false);
    first->coroutineGroup = MadeObjects("ExportGroupTool", 1);
    first->serviceObject = MadeObject("ExportService");
    first->ghosts = managed::NewArray<managed::Ref<Frames::FrameEditorAGhost>>(4);
    for (int32_t g = 0; g < 4; ++g)
    {
        managed::Ref<Frames::FrameEditorAGhost> ghost = managed::New<Frames::FrameEditorAGhost>();
        ghost->figure = MadeObject(("ExportGhost" + std::to_string(g)).c_str(), false);
        (*first->ghosts)[g] = ghost;
    }
    // Frames are counted from 1, as currentFrame below shows, so the lists need one entry more
    // than there are frames. For 3 frames the loop runs until there are 4 entries, 0 to 3. The
    // texts grow in step with the snapshots, and entries already present are counted in.
    while (first->frames->GetCount() <= kFrameExportFrames)
    {
        first->frames->Add(managed::New<Frames::FrameSnapshot>());
        first->frameTexts->Add(managed::String::Create(""));
    }
    first->frameCount = kFrameExportFrames;
    first->currentFrame = 1;
    first->exportPrefix = managed::String::Create(kFrameExportPrefix);
    // Must come last, because the export reads the fields set above.
    first->BeginFrameExport();
}

// Waits for the export to end, logs the folders and starts one screenshot, then lets five more
// updates go by before it quits the player.
void FrameExportProbe::Update()
{
    managed::Ref<Frames::FrameEditorA> first = managed::As<Frames::FrameEditorA>(editor.Get());
    if (ended)
    {
        // The PNG coroutine writes at the end of the frame it was started
        // in; a few frames later the player may leave.
        if (++framesSinceEnd == 5)
            VeltoEngine::Application::Quit();
        return;
    }
    // A cleared exportRunning is taken as the end of the export, which holds because Start has
    // already called BeginFrameExport by the time of the first Update.
    if (!first || first->exportRunning)
        return;
    ended = true;
    Log(std::string(kFrameExportEndedLine) + " " + managed::String::ToUTF8(first->exportFolderName.Get()).c_str());
    Log(std::string(kPersistentFolderLine) + managed::String::ToUTF8(VeltoEngine::Application::get_persistentDataPath().Get()).c_str());
    // The coroutine is started on the component just made, which stays in the scene, so the
    // picture doesn't depend on the editor or on this probe.
    managed::Ref<Frames::ScreenshotSequence> sequence = MadeObject(kScreenPictureObject)->AddComponent<Frames::ScreenshotSequence>();
    sequence->StartCoroutine(sequence->CaptureScreenshotPng().Get());
}

// The list is built on the first call and kept in a static, since the returned span owns nothing
// and must stay good after the call. The app's assemblies come first and the probes' after them,
// and later calls return a view of the same list.
std::span<const managed::AssemblyRegistration> GetProbePlayerAssemblies()
{
    static const std::vector<managed::AssemblyRegistration> assemblies = []
    {
        // Begin and end are taken from two separate calls, which works as long as both return a
        // view of the same storage.
        std::vector<managed::AssemblyRegistration> list(VeltoApp::GetPlayerAssemblies().begin(), VeltoApp::GetPlayerAssemblies().end());
        list.insert(list.end(), std::begin(kProbeAssemblies), std::end(kProbeAssemblies));
        return list;
    }();
    return assemblies;
}

MANAGED_CLASS_DEFINE(HelpMovieProbe)

void HelpMovieProbe::Describe(managed::ClassBuilder<HelpMovieProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "HelpMovieProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("started", &HelpMovieProbe::started, kFieldPrivate);
    d.Method<&HelpMovieProbe::Update>("Update", kMethodPrivate);
}

// Plays one movie on the first update. The flag is set before the checks, so a missing switcher or
// resource is reported once and isn't tried again.
void HelpMovieProbe::Update()
{
    if (started)
        return;
    started = true;
    managed::Ref<Screens::SceneSwitcher> switcher = GetComponent<Screens::SceneSwitcher>();
    managed::Ref<VeltoEngine::Object> loaded = VeltoEngine::Resources::LoadByPath(managed::String::Create(kHelpMovieResource).Get());
    managed::Ref<VeltoEngine::TextAsset> movie = managed::As<VeltoEngine::TextAsset>(loaded.Get());
    if (!switcher || !movie)
    {
        Log("HelpMovieProbe: no switcher or no movie");
        return;
    }
    // Replaces the switcher's movies with an array of one, so that index 0 is sure to be the movie
    // loaded here.
    switcher->helpMovies = managed::NewArray<managed::Ref<VeltoEngine::TextAsset>>(1);
    (*switcher->helpMovies)[0] = movie;
    switcher->PlayHelpMovie(0);
    Log(kHelpMoviePlayingLine);
}

MANAGED_CLASS_DEFINE(FullScreenMovieProbe)

void FullScreenMovieProbe::Describe(managed::ClassBuilder<FullScreenMovieProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "FullScreenMovieProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("started", &FullScreenMovieProbe::started, kFieldPrivate);
    d.Method<&FullScreenMovieProbe::Update>("Update", kMethodPrivate);
}

// Starts the movie on the first update and logs what the call returned. From that same update on
// it logs a frame line each time, so a jump between the times of two lines shows how long no
// update ran.
void FullScreenMovieProbe::Update()
{
    if (!started)
    {
        started = true;
        const bool played = VeltoEngine::Handheld::PlayFullScreenMovie(
            managed::String::Create(kFullScreenMovieName).Get(), VeltoEngine::Color(0.0f, 0.0f, 0.0f, 1.0f),
            VeltoEngine::FullScreenMovieControlMode::CancelOnInput, static_cast<VeltoEngine::FullScreenMovieScalingMode>(1));
        Log(std::string(kFullScreenMoviePlayingLine) + (played ? "true" : "false"));
    }
    char line[96];
    // Uses the time since startup, which runs on by the real clock, so a pause in the frames can
    // be read from it.
    std::snprintf(line, sizeof(line), "%s%d at %.3f", kFullScreenMovieFrameLine, static_cast<int>(VeltoEngine::Time::get_frameCount()),
                  static_cast<double>(VeltoEngine::Time::get_realtimeSinceStartup()));
    Log(line);
}

MANAGED_CLASS_DEFINE(PanelProbe)

void PanelProbe::Describe(managed::ClassBuilder<PanelProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "PanelProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&PanelProbe::Awake>("Awake", kMethodPrivate);
    d.Method<&PanelProbe::Update>("Update", kMethodPrivate);
}

// Hands the orbit camera beside the probe to the panel. Update reads the camera through the panel
// and stays silent if this link wasn't made.
void PanelProbe::Awake()
{
    Log(kPanelAwakeLine);
    managed::Ref<Screens::CameraOptionsPanel> panel = GetComponent<Screens::CameraOptionsPanel>();
    managed::Ref<Screens::ConfigurableOrbitCamera> camera = GetComponent<Screens::ConfigurableOrbitCamera>();
    if (!panel || !camera)
    {
        Log("PanelProbe: no panel or camera beside the probe");
        return;
    }
    panel->camera = camera;
}

// Logs the panel's height and two of the camera's options when they differ from the last values
// seen. The comparison of floats is exact on purpose, since the question is whether a value was
// changed and not whether it is close.
void PanelProbe::Update()
{
    managed::Ref<Screens::CameraOptionsPanel> panel = GetComponent<Screens::CameraOptionsPanel>();
    if (!panel || !panel->camera)
        return;
    if (panel->panelHeight != height)
    {
        height = panel->panelHeight;
        Log(kPanelHeightLine + std::to_string(height));
    }
    if ((panel->camera->invertX ? 1 : 0) != invertX)
    {
        invertX = panel->camera->invertX ? 1 : 0;
        Log(kPanelInvertXLine + std::string(invertX != 0 ? "true" : "false"));
    }
    if (panel->camera->xSpeed != xSpeed)
    {
        xSpeed = panel->camera->xSpeed;
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(xSpeed));
        Log(kPanelXSpeedLine + std::string(text));
    }
    // The count stands left of the and, so it goes up on each update that gets here, with or
    // without the environment variable. With the variable set, the tree is written at counts 20,
    // 40 and so on.
    if (++frames % 20 == 0 && std::getenv("VELTO_PANEL_PROBE_TREE") != nullptr)
    {
        managed::Ref<VeltoEngine::GUILayoutUtility::LayoutTreeCache> cache =
            VeltoEngine::GUILayoutUtility::UseLayoutCacheOf(panel->GetInstanceID(), false);
        Log("PanelProbe: tree\n" + std::string(managed::String::ToUTF8(cache->windows->ToString().Get()).c_str()));
    }
}
MANAGED_CLASS_DEFINE(TourProbe)

void TourProbe::Describe(managed::ClassBuilder<TourProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "TourProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&TourProbe::Update>("Update", kMethodPrivate);
    d.Method<&TourProbe::OnDestroy>("OnDestroy", kMethodPrivate);
}

namespace
{
// Gives null for a name that isn't found, which is why callers put the result straight into an if.
managed::Ref<VeltoEngine::Transform> ChildNamed(VeltoEngine::Transform& parent, const char* name)
{
    return parent.Find(managed::String::Create(name).Get());
}

// The texts made here are also what TourProbe compares, so a change too small for two decimals
// isn't logged: 10.001 and 10.004 both read "10.00".
std::string Decimals(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

// Boils the posed figure down to one number and a count of its meshes, so that two poses can be
// compared by a short text. Without a tagged figure the text is "none".
std::string FigureSum()
{
    managed::Ref<VeltoEngine::GameObject> figure =
        VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kPosedFigureTag).Get());
    if (!figure)
        return "none";
    double sum = 0.0;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> parts = figure->GetComponentsInChildren<VeltoEngine::Transform>();
    for (int32_t i = 0; i < parts->GetLength(); ++i)
    {
        VeltoEngine::Transform& part = *(*parts)[i].Get();
        const VeltoEngine::Vector3 p = part.get_position();
        const VeltoEngine::Quaternion q = part.get_rotation();
        // The weights differ by part and by component, so exchanging two axes or two parts in
        // general changes the sum. A first part at (1, 2, 3) without rotation adds 1 + 4 + 9 + 4 =
        // 18; the same part in second place adds 36. The result depends on the order in which the
        // parts are listed.
        sum += (i + 1) * (p.x + 2.0 * p.y + 3.0 * p.z + q.x + 2.0 * q.y + 3.0 * q.z + 4.0 * q.w);
    }
    // The parts that have their mesh (a mesh the scene could not read
    // leaves its filter empty).
    int32_t meshes = 0;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::MeshFilter>>> filters =
        figure->GetComponentsInChildren<VeltoEngine::MeshFilter>();
    // Counts the filters that hold a mesh and not the filters themselves, so a lost mesh changes
    // the text even though the pose is the same.
    for (int32_t i = 0; i < filters->GetLength(); ++i)
        if ((*filters)[i]->get_sharedMesh())
            ++meshes;
    char text[64];
    std::snprintf(text, sizeof(text), "%.4f meshes %d", sum, static_cast<int>(meshes));
    return text;
}
} // namespace

// Logs the text kept by the last Update and doesn't look for the figure, which may already be gone
// while the scene is being torn down.
void TourProbe::OnDestroy()
{
    Log(std::string(kTourFigureLine) + "end " + figure);
}

// Reads the figure and three children of the object it sits on. The figure is read on each update
// for OnDestroy's sake but logged here just once, while the pointer, captions and cover are logged
// when their text changes. The frame number is left out of the compared text, or each frame would
// count as a change.
void TourProbe::Update()
{
    figure = FigureSum();
    if (!started)
    {
        started = true;
        Log(std::string(kTourFigureLine) + "start " + figure);
    }
    VeltoEngine::Transform& canvas = *managed::Cast<VeltoEngine::Transform>(get_transform().Get());
    const std::string frame = "frame " + std::to_string(VeltoEngine::Time::get_frameCount()) + " ";
    if (managed::Ref<VeltoEngine::Transform> found = ChildNamed(canvas, ContentNames::kSequenceHostName))
    {
        managed::Ref<VeltoEngine::RectTransform> rect = managed::As<VeltoEngine::RectTransform>(found.Get());
        managed::Ref<VeltoEngine::UI::Graphic> graphic = found->GetComponent<VeltoEngine::UI::Graphic>();
        // Shown means both that the object is active and that it has an enabled graphic; turning
        // off either one hides it.
        const bool shown = found->get_gameObject()->get_activeSelf() && graphic && graphic->get_enabled();
        const VeltoEngine::Vector2 at = rect ? rect->get_anchoredPosition() : VeltoEngine::Vector2(0.0f, 0.0f);
        const std::string now = "(" + Decimals(at.x) + ", " + Decimals(at.y) + ") " + (shown ? "shown" : "hidden");
        if (now != pointer)
        {
            pointer = now;
            Log(kTourPointerLine + frame + now);
        }
    }
    if (managed::Ref<VeltoEngine::Transform> panels = ChildNamed(canvas, "TourCaptions"))
    {
        std::string now;
        // Lists the places of the active captions, with a blank between them: children 0 and 2
        // active give "0 2".
        for (int32_t i = 0; i < panels->get_childCount(); ++i)
            if (panels->GetChild(i)->get_gameObject()->get_activeSelf())
            {
                if (!now.empty())
                    now += ' ';
                now += std::to_string(i);
            }
        // Gives the empty case a word of its own, so that captions all being off is a reading that
        // can be logged.
        if (now.empty())
            now = "none";
        if (now != captions)
        {
            captions = now;
            Log(kTourCaptionsLine + frame + now);
        }
    }
    if (managed::Ref<VeltoEngine::Transform> found = ChildNamed(canvas, "TourCover"))
    {
        // While the cover is active its alpha is part of the text, so a fade is logged step by
        // step, for example "on 1.00", "on 0.50", "off". A cover without a graphic reads "on ?".
        std::string now = "off";
        if (found->get_gameObject()->get_activeSelf())
        {
            managed::Ref<VeltoEngine::UI::Graphic> graphic = found->GetComponent<VeltoEngine::UI::Graphic>();
            now = "on " + (graphic ? Decimals(graphic->get_color().a) : std::string("?"));
        }
        if (now != cover)
        {
            cover = now;
            Log(kTourCoverLine + frame + now);
        }
    }
}

void ScreenProbe::Describe(managed::ClassBuilder<ScreenProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "ScreenProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&ScreenProbe::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ScreenProbe)

void ScreenProbe::Update()
{
    const VeltoEngine::Rect safe = VeltoEngine::Screen::get_safeArea();
    managed::Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    // Gathers the readings in one array so that a single comparison covers them. The order is that
    // of the line's format below, and a value added here needs a place there too. Without a main
    // camera the field of view is 0.
    const std::array<float, 7> now = {static_cast<float>(VeltoEngine::Screen::get_width()),
                                      static_cast<float>(VeltoEngine::Screen::get_height()),
                                      safe.get_x(),
                                      safe.get_y(),
                                      safe.get_width(),
                                      safe.get_height(),
                                      camera ? camera->get_fieldOfView() : 0.0f};
    // `any` makes the first reading go to the log whatever it is, even if it should equal the
    // array's starting values.
    if (any && now == logged)
        return;
    any = true;
    logged = now;
    char text[256];
    std::snprintf(text, sizeof(text), "%s%d %.3f %.0f %.0f %.1f %.1f %.1f %.1f %.4f", kScreenLine, VeltoEngine::Time::get_frameCount(),
                  static_cast<double>(VeltoEngine::Time::get_realtimeSinceStartup()), now[0], now[1], now[2], now[3], now[4], now[5], now[6]);
    Log(text);
}

void MarkerProbe::Describe(managed::ClassBuilder<MarkerProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "MarkerProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&MarkerProbe::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MarkerProbe)

void MarkerProbe::Update()
{
    // The argument true takes in inactive objects as well, so an animator that is switched off is
    // still found and reads "inactive" instead of dropping out of the log.
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Animator>>> animators = GetComponentsInChildren<VeltoEngine::Animator>(true);
    managed::Ref<managed::String> current = managed::String::Create("Current");
    managed::Ref<managed::String> idle = managed::String::Create("Idle");
    for (int32_t i = 0; i < animators->GetLength(); ++i)
    {
        VeltoEngine::Animator& animator = *(*animators)[i].Get();
        std::string reading = "inactive";
        if (animator.get_isActiveAndEnabled())
        {
            // Asked just of an active animator. The reading joins the parameter with the state, so
            // "1 Idle" shows that Current is set while the animator still stands in Idle.
            const VeltoEngine::AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
            reading = std::string(animator.GetBool(current.Get()) ? "1 " : "0 ") +
                      (state.IsName(idle.Get()) ? "Idle" : state.IsName(current.Get()) ? "Current" : "other");
        }
        // Indexing by the instance ID makes an empty text for an animator not met before. No
        // reading is empty, so its first one is logged, and objects with the same name are kept
        // apart.
        std::string& last = logged[animator.GetInstanceID()];
        if (last == reading)
            continue;
        last = reading;
        const std::string name = managed::String::ToUTF8(animator.get_gameObject()->get_name().Get()).c_str();
        char when[32];
        std::snprintf(when, sizeof(when), "%.3f ", static_cast<double>(VeltoEngine::Time::get_realtimeSinceStartup()));
        Log(std::string(kMarkerLine) + when + name + " " + reading);
    }
}

void TriggerProbe::Describe(managed::ClassBuilder<TriggerProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "TriggerProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&TriggerProbe::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TriggerProbe)

void TriggerProbe::Update()
{
    // Reads which of the four parameters below are set on the animator beside the probe. A missing
    // animator and a disabled one read the same, "inactive".
    managed::Ref<VeltoEngine::Animator> animator = GetComponent<VeltoEngine::Animator>();
    std::string reading = "inactive";
    if (animator && animator->get_isActiveAndEnabled())
    {
        reading.clear();
        // Joins those that are set in the order of this list, so Normal and Pressed together give
        // "Normal+Pressed", and the same set gives the same text on each update.
        for (const char* trigger : {"Normal", "Highlighted", "Pressed", "Disabled"})
            if (animator->GetBool(managed::String::Create(trigger).Get()))
                reading += (reading.empty() ? "" : "+") + std::string(trigger);
        if (reading.empty())
            reading = "none";
    }
    if (reading == logged)
        return;
    logged = reading;
    char when[32];
    std::snprintf(when, sizeof(when), "%.3f ", static_cast<double>(VeltoEngine::Time::get_realtimeSinceStartup()));
    Log(std::string(kTriggerLine) + when + reading);
}

void PoseProbe::Describe(managed::ClassBuilder<PoseProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "PoseProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Method<&PoseProbe::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PoseProbe)

void PoseProbe::Update()
{
    // Frame and time are read once, so the lines written in one update carry the same stamp and
    // can be grouped by it.
    const int32_t frame = VeltoEngine::Time::get_frameCount();
    const float seconds = VeltoEngine::Time::get_realtimeSinceStartup();
    // Names the loaded scene once, ahead of the first poses this probe logs.
    if (!sceneLogged)
    {
        sceneLogged = true;
        char text[256];
        std::snprintf(text, sizeof(text), "%s%d %.3f scene %s", kPoseLine, frame, static_cast<double>(seconds),
                      managed::String::ToUTF8(VeltoEngine::Application::GetLoadedLevelName().Get()).c_str());
        Log(text);
    }
    // Used for the transforms below: it logs a world position and rotation when the transform is
    // new or has moved, so a scene at rest adds no lines.
    const auto report = [this, frame, seconds](VeltoEngine::Transform& transform, const std::string& name)
    {
        const VeltoEngine::Vector3 p = transform.get_position();
        const VeltoEngine::Quaternion q = transform.get_rotation();
        const std::array<float, 7> now = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        // For a new ID this stores the pose and sets `added`; for a known one it stores nothing
        // and gives the old pose to compare with. The comparison is exact, so even the smallest
        // movement is logged. The key is the ID and not the name, since names may repeat.
        auto [at, added] = logged.try_emplace(transform.GetInstanceID(), now);
        if (!added && at->second == now)
            return;
        at->second = now;
        char text[256];
        std::snprintf(text, sizeof(text), "%s%d %.3f %s %.6f %.6f %.6f %.6f %.6f %.6f %.6f", kPoseLine, frame, static_cast<double>(seconds),
                      name.c_str(), p.x, p.y, p.z, q.x, q.y, q.z, q.w);
        Log(text);
    };
    if (managed::Ref<VeltoEngine::GameObject> figure =
            VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kPosedFigureTag).Get()))
    {
        managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> parts =
            figure->GetComponentsInChildren<VeltoEngine::Transform>();
        for (int32_t i = 0; i < parts->GetLength(); ++i)
        {
            VeltoEngine::Transform& part = *(*parts)[i].Get();
            report(part, managed::String::ToUTF8(part.get_name().Get()).c_str());
        }
    }
    if (managed::Ref<VeltoEngine::GameObject> goals =
            VeltoEngine::GameObject::Find(managed::String::Create(ContentNames::kIkGoalsObjectName).Get()))
    {
        VeltoEngine::Transform& holder = *managed::Cast<VeltoEngine::Transform>(goals->get_transform().Get());
        for (int32_t i = 0; i < holder.get_childCount(); ++i)
        {
            VeltoEngine::Transform& goal = *holder.GetChild(i).Get();
            report(goal, managed::String::ToUTF8(goal.get_name().Get()).c_str());
        }
    }
    // The two cameras get fixed names in the log instead of their objects' names. A transform
    // reached by two ways in one update is logged under the first, because its pose is already
    // stored when the second comes.
    if (managed::Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main())
        report(*managed::Cast<VeltoEngine::Transform>(camera->get_transform().Get()), "camera");
    if (managed::Ref<VeltoEngine::GameObject> second =
            VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kSecondCameraTag).Get()))
        report(*managed::Cast<VeltoEngine::Transform>(second->get_transform().Get()), "second");
    // The tour's drag holders and what they carry, by their paths below
    // the drags' root.
    if (managed::Ref<VeltoEngine::GameObject> drags = VeltoEngine::GameObject::Find(managed::String::Create(kTourDragsRoot).Get()))
    {
        // A std::function, so that the body can call itself by name; it captures itself by
        // reference and isn't used beyond this block. A child "A" with a child "B" is reported as
        // "A" and "A/B".
        const std::function<void(VeltoEngine::Transform&, const std::string&)> visit = [&](VeltoEngine::Transform& holder,
                                                                                          const std::string& prefix)
        {
            for (int32_t i = 0; i < holder.get_childCount(); ++i)
            {
                VeltoEngine::Transform& child = *holder.GetChild(i).Get();
                const std::string name = prefix + managed::String::ToUTF8(child.get_name().Get()).c_str();
                report(child, name);
                visit(child, name + "/");
            }
        };
        visit(*managed::Cast<VeltoEngine::Transform>(drags->get_transform().Get()), "");
    }
}

MANAGED_CLASS_DEFINE(InteractionProbe)

void InteractionProbe::Describe(managed::ClassBuilder<InteractionProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "InteractionProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("objectName", &InteractionProbe::objectName, kFieldPublic);
    d.Method<&InteractionProbe::Start>("Start", kMethodPrivate);
    d.Method<&InteractionProbe::Watch>("Watch", kMethodPrivate);
}

// The watching is done in a coroutine and not in an Update, because it has to wait for the end of
// the frame.
void InteractionProbe::Start()
{
    StartCoroutine(Watch().Get());
}

// Logs the positions of a hand below this object and of a named object, frame by frame, until one
// of them can't be found. The name is settled once, before the loop: objectName if it holds text,
// otherwise the default.
managed::Ref<managed::IEnumerator> InteractionProbe::Watch()
{
    VeltoEngine::Transform& own = *managed::Cast<VeltoEngine::Transform>(get_transform().Get());
    const std::string name =
        objectName && objectName->GetLength() > 0 ? std::string(managed::String::ToUTF8(objectName.Get()).c_str()) : kInteractionObjectName;
    for (;;)
    {
        // The positions are read after the frame's scripts have run, so the hand and the object
        // are seen as the frame leaves them.
        co_yield managed::New<VeltoEngine::WaitForEndOfFrame>();
        // Both are looked up afresh after each wait and not kept, so an object that is destroyed
        // meanwhile is found missing instead of being read through an old reference.
        managed::Ref<VeltoEngine::Transform> hand = own.Find(managed::String::Create(kInteractionHandPath).Get());
        managed::Ref<VeltoEngine::GameObject> object = VeltoEngine::GameObject::Find(managed::String::Create(name.c_str()).Get());
        if (!hand || !object)
        {
            // If the hand is there, it must be the object that is missing, and its name is logged.
            // With both gone, the hand's path is the one named. The coroutine then ends, so this
            // line is written once.
            Log(std::string(kInteractionLine) + "missing " + (hand ? name : std::string(kInteractionHandPath)));
            co_return;
        }
        const VeltoEngine::Vector3 h = hand->get_position();
        const VeltoEngine::Vector3 o = managed::Cast<VeltoEngine::Transform>(object->get_transform().Get())->get_position();
        char text[256];
        std::snprintf(text, sizeof(text), "%s%d hand %.4f %.4f %.4f object %.4f %.4f %.4f", kInteractionLine, VeltoEngine::Time::get_frameCount(),
                      static_cast<double>(h.x), static_cast<double>(h.y), static_cast<double>(h.z), static_cast<double>(o.x),
                      static_cast<double>(o.y), static_cast<double>(o.z));
        Log(text);
    }
}

MANAGED_CLASS_DEFINE(GUILayerProbe)

void GUILayerProbe::Describe(managed::ClassBuilder<GUILayerProbe>& d)
{
    using namespace managed;
    d.Name(kProbeNamespace, "GUILayerProbe", kProbeAssembly).Flags(kTypeSealed);
    d.Field("updates", &GUILayerProbe::updates, kFieldPrivate | kFieldNotSerialized);
    d.Method<&GUILayerProbe::Update>("Update", kMethodPrivate);
}

// Tests the same points on three updates in a row: with the layer on, with the layer off, and with
// the layer on again but one element off.
void GUILayerProbe::Update()
{
    ++updates;
    // With kHitTestUpdate at 10, updates 10, 11 and 12 give steps 0, 1 and 2. The range test that
    // follows also keeps the index into `lines` within its three entries.
    const int32_t step = updates - kHitTestUpdate;
    if (step < 0 || step > 2)
        return;
    managed::Ref<VeltoEngine::GUILayer> layer = GetComponent<VeltoEngine::GUILayer>();
    if (!layer)
    {
        Log(std::string(kHitTestLine) + "no GUI layer");
        return;
    }
    const char* const lines[] = {kHitTestLine, kHitTestLayerOffLine, kHitTestElementOffLine};
    for (const auto& point : kHitTestPoints)
    {
        // A point that hits nothing is logged as "none", so there is a line for each point in each
        // step and the three steps can be compared line by line.
        managed::Ref<VeltoEngine::GUIElement> element = layer->HitTest(VeltoEngine::Vector3(point[0], point[1], 0.0f));
        char text[256];
        std::snprintf(text, sizeof(text), "%s%.0f %.0f %s", lines[step], static_cast<double>(point[0]), static_cast<double>(point[1]),
                      element ? managed::String::ToUTF8(element->get_name().Get()).c_str() : "none");
        Log(text);
    }
    // The switch is made after this step's tests and takes effect for the next step's, which run
    // an update later.
    if (step == 0)
        layer->set_enabled(false);
    if (step == 1)
    {
        // The layer draws again: its next frame applies the element's removal.
        layer->set_enabled(true);
        managed::Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::Find(managed::String::Create(kHitTestElementObject).Get());
        managed::Ref<VeltoEngine::GUIElement> element = holder ? holder->GetComponent<VeltoEngine::GUIElement>() : nullptr;
        // A missing element is logged under the prefix of the third step, the one whose results it
        // would have changed.
        if (element)
            element->set_enabled(false);
        else
            Log(std::string(kHitTestElementOffLine) + "no element");
    }
}
} // namespace PlayerProbes

// The probe player's assemblies: the definition of the hook that the player's
// main declares in Shell/Player/PlayerAssemblies.h (a folder this one may not
// include), linked into velto-probe-player in place of the app's list.
std::span<const managed::AssemblyRegistration> GetPlayerProgramAssemblies();
// Stands outside the namespace because the hook is a global function; a definition inside
// PlayerProbes would be a different one.
std::span<const managed::AssemblyRegistration> GetPlayerProgramAssemblies()
{
    return PlayerProbes::GetProbePlayerAssemblies();
}
