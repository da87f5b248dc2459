/*
 * Plays a sequence of textures on the owner's renderer, with a sound beside it. Prepare comes
 * first: it records the owning object, scales it to the camera's view, sets up the audio source
 * and starts LoadFrames, which fills the frame array. From then on the flag playing passes control
 * around: Update starts one PlayStep when it is set, and the step clears it, shows one image,
 * waits and sets it again unless a pause came in between. Engine access to the renderer and the
 * audio source goes through ImageSequenceOutputs, which tolerates missing components, while the
 * helpers at the top raise for them.
 */
#include "App/Screens/ImageSequencePlayer.h"

#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/Transform.h"

namespace Screens
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;

namespace
{
// Devices with at most this much memory get the lighter images.
constexpr int32_t kLowMemoryMegabytes = 800;

// Raises the null-reference error when the object is absent, as it is before Prepare has assigned
// ownObject.
GameObject& Owner(const Ref<GameObject>& owner)
{
    if (!Posing::IsPresent(owner.Get()))
        managed::RaiseNullReferenceException();
    return *owner;
}

// The owner, which must have a renderer.
GameObject& RendererOwner(const Ref<GameObject>& owner)
{
    GameObject& object = Owner(owner);
    // The output methods skip a missing renderer silently, so this check is what turns one into an
    // error. In Prepare it also keeps the default bounds from being used as a divisor.
    if (!GetImageSequenceOutputs().HasRenderer(&object))
        managed::RaiseNullReferenceException();
    return object;
}

// The owner, which must have an audio source.
GameObject& AudioOwner(const Ref<GameObject>& owner)
{
    GameObject& object = Owner(owner);
    if (!GetImageSequenceOutputs().HasAudioSource(&object))
        managed::RaiseNullReferenceException();
    return object;
}
} // namespace

bool ImageSequenceOutputs::HasRenderer(GameObject* owner)
{
    return owner != nullptr && owner->GetComponent<VeltoEngine::Renderer>();
}

// Without an owner or a renderer the result is a default Bounds, so callers that divide by its
// size must check for the renderer first.
VeltoEngine::Bounds ImageSequenceOutputs::RendererBounds(GameObject* owner)
{
    if (owner != nullptr)
        if (Ref<VeltoEngine::Renderer> renderer = owner->GetComponent<VeltoEngine::Renderer>())
            return renderer->get_bounds();
    return VeltoEngine::Bounds();
}

void ImageSequenceOutputs::SetMaterialTexture(GameObject* owner, String* property, VeltoEngine::Texture* texture)
{
    if (owner == nullptr)
        return;
    // The renderer's own material, so other objects showing the same
    // material keep their image.
    if (Ref<VeltoEngine::Renderer> renderer = owner->GetComponent<VeltoEngine::Renderer>())
        renderer->get_material()->SetTexture(property, texture);
}

bool ImageSequenceOutputs::HasAudioSource(GameObject* owner)
{
    return owner != nullptr && owner->GetComponent<VeltoEngine::AudioSource>();
}

void ImageSequenceOutputs::SetAudioLoop(GameObject* owner, bool loop)
{
    if (owner != nullptr)
        if (Ref<VeltoEngine::AudioSource> source = owner->GetComponent<VeltoEngine::AudioSource>())
            source->set_loop(loop);
}

void ImageSequenceOutputs::SetAudioClip(GameObject* owner, VeltoEngine::Object* clip)
{
    if (owner != nullptr)
        if (Ref<VeltoEngine::AudioSource> source = owner->GetComponent<VeltoEngine::AudioSource>())
            source->set_clip(managed::As<VeltoEngine::AudioClip>(clip).Get());
}

void ImageSequenceOutputs::PlayAudio(GameObject* owner)
{
    if (owner == nullptr)
        return;
    // Stopped first, the clip starts again from its beginning.
    if (Ref<VeltoEngine::AudioSource> source = owner->GetComponent<VeltoEngine::AudioSource>())
    {
        source->Stop();
        source->PlayImmediately();
    }
}

void ImageSequenceOutputs::StopAudio(GameObject* owner)
{
    if (owner != nullptr)
        if (Ref<VeltoEngine::AudioSource> source = owner->GetComponent<VeltoEngine::AudioSource>())
            source->Stop();
}

bool ImageSequenceOutputs::IsAudioPlaying(GameObject* owner)
{
    if (owner != nullptr)
        if (Ref<VeltoEngine::AudioSource> source = owner->GetComponent<VeltoEngine::AudioSource>())
            return source->get_isPlaying();
    return false;
}

void ImageSequencePlayer::Describe(managed::ClassBuilder<ImageSequencePlayer>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ImageSequencePlayer", kAppAssembly).Flags(kTypeSealed);
    d.Field("frames", &ImageSequencePlayer::frames, kFieldPublic);
    d.Field("loop", &ImageSequencePlayer::loop, kFieldPublic);
    d.Field("playWhenLoaded", &ImageSequencePlayer::playWhenLoaded, kFieldPublic);
    d.Field("framesPerSecond", &ImageSequencePlayer::framesPerSecond, kFieldPublic);
    d.Field("sound", &ImageSequencePlayer::sound, kFieldPublic);
    d.Field("resourcePath", &ImageSequencePlayer::resourcePath, kFieldPublic);
    d.Field("frameIndex", &ImageSequencePlayer::frameIndex, kFieldPrivate);
    d.Field("playing", &ImageSequencePlayer::playing, kFieldPrivate);
    d.Field("loaded", &ImageSequencePlayer::loaded, kFieldPrivate);
    d.Field("scale", &ImageSequencePlayer::scale, kFieldPrivate);
    d.Field("viewCorner", &ImageSequencePlayer::viewCorner, kFieldPrivate);
    d.Field("ownObject", &ImageSequencePlayer::ownObject, kFieldPrivate);
    // These two flags describe a step that is waiting at this moment, so they are kept out of the
    // serialized state.
    d.Field("stepWaiting", &ImageSequencePlayer::stepWaiting, kFieldPrivate | kFieldNotSerialized);
    d.Field("haltAfterStep", &ImageSequencePlayer::haltAfterStep, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ImageSequencePlayer::Update>("Update", kMethodPrivate);
    d.Method<&ImageSequencePlayer::Play>("Play", kMethodPublic);
    d.Method<&ImageSequencePlayer::Pause>("Pause", kMethodPublic);
    d.Method<&ImageSequencePlayer::Rewind>("Rewind", kMethodPublic);
    d.Method<&ImageSequencePlayer::Prepare>("Prepare", kMethodPublic);
    d.Method<&ImageSequencePlayer::Unload>("Unload", kMethodPublic);
    d.Method<&ImageSequencePlayer::LoadFrames>("LoadFrames", kMethodPrivate);
    d.Method<&ImageSequencePlayer::PlayStep>("PlayStep", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ImageSequencePlayer)

ImageSequencePlayer::ImageSequencePlayer() : resourcePath(String::Create(""))
{
}

// Raises while no frame array is set; an empty array is valid and gives 0.
int32_t ImageSequencePlayer::FrameCount() const
{
    if (frames.Get() == nullptr)
        managed::RaiseNullReferenceException();
    return frames->GetLength();
}

void ImageSequencePlayer::Update()
{
    // PlayStep divides by the rate, so zero or a negative value must not reach it. The error is
    // logged on each update for as long as the rate stays that way.
    if (framesPerSecond <= 0)
    {
        VeltoEngine::Debug::LogError(String::Create(ScreensTexts::kSequenceBadRate).Get());
        return;
    }
    if (playing)
        StartCoroutine(PlayStep().Get());
}

void ImageSequencePlayer::Play()
{
    playing = true;
    // Withdraws a halt requested by an earlier Pause, so a step still waiting ends with playing
    // set.
    haltAfterStep = false;
}

void ImageSequencePlayer::Pause()
{
    playing = false;
    // Clearing playing is not enough during a wait, because the step sets it again when it
    // resumes. The halt is therefore requested only if a step is waiting; between steps it stays
    // false.
    haltAfterStep = stepWaiting;
}

void ImageSequencePlayer::Rewind()
{
    Pause();
    // A waiting step has already advanced the index and does not touch it after the wait, so the 0
    // holds and the next step shows the first image.
    frameIndex = 0;
}

void ImageSequencePlayer::Prepare()
{
    // Must come before the renderer and audio checks below, and Unload and PlayStep rely on it
    // too.
    ownObject = get_gameObject();
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    if (!Posing::IsPresent(camera.Get()))
        managed::RaiseNullReferenceException();
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    // The world position of the screen's top right corner; its x and y serve as the measures of
    // the view.
    viewCorner = camera->ScreenToWorldPoint(VeltoEngine::Vector3(width, height, 0.0f));

    GameObject& owner = RendererOwner(ownObject);
    const VeltoEngine::Vector3 size = GetImageSequenceOutputs().RendererBounds(&owner).get_size();
    scale.y = 1.0f;
    // The vertical ratio goes into local z and local y stays 1. For example, a corner at (5, 4)
    // and bounds of 10 by 10 give x = 5 * 1.2 / 10 = 0.6 and z = 4 * 1.25 / 10 = 0.5.
    scale.x = viewCorner.x * 1.2f / size.x;
    scale.z = viewCorner.y * 1.25f / size.y;
    Posing::TransformOf(this)->set_localScale(VeltoEngine::Vector3(scale.x, 1.0f, scale.z));

    GameObject& audioOwner = AudioOwner(ownObject);
    // The source itself does not repeat; in a looping sequence PlayStep restarts the clip when the
    // images wrap around.
    GetImageSequenceOutputs().SetAudioLoop(&audioOwner, false);
    GetImageSequenceOutputs().SetAudioClip(&audioOwner, sound.Get());

    Ref<String> empty = String::Create("");
    if (String::Equals(resourcePath.Get(), empty.Get()) && loaded)
        return;
    StartCoroutine(LoadFrames().Get());
}

void ImageSequencePlayer::Unload()
{
    // Pausing first makes a step that is still waiting end without starting another one on the
    // unloaded images.
    Pause();
    GetImageSequenceOutputs().StopAudio(&AudioOwner(ownObject));
    const int32_t count = FrameCount();
    for (int32_t i = 0; i < count; ++i)
        VeltoEngine::Resources::UnloadAsset((*frames)[i].Get());
}

Ref<managed::IEnumerator> ImageSequencePlayer::LoadFrames()
{
    // The text is copied into the std::string within this statement, because the temporary from
    // ToUTF8 is gone after it. A null path counts as empty.
    std::string path = resourcePath.Get() != nullptr ? resourcePath->ToUTF8().c_str() : "";
    if (VeltoEngine::SystemInfo::get_systemMemorySize() <= kLowMemoryMegabytes)
        path += ScreensTexts::kSequenceLowMemorySuffix;
    frames = VeltoEngine::Resources::LoadAll(String::Create(path).Get(), managed::Type::Of(VeltoEngine::Texture2D::StaticClass()).Get());
    loaded = true;
    if (playWhenLoaded)
        playing = true;
    // The yield makes this function a coroutine; the loading is already done when it is reached.
    co_yield Ref<managed::Object>();
}

Ref<managed::IEnumerator> ImageSequencePlayer::PlayStep()
{
    // No second step may start while this one waits.
    playing = false;
    // Raises if no frames are set. As playing is already cleared by then, the next update does not
    // try again by itself.
    const int32_t count = FrameCount();
    if (loop)
    {
        // With 3 images the index is 3 after the last one; the clip then starts over together with
        // image 0.
        if (frameIndex >= count)
        {
            GameObject& audioOwner = AudioOwner(ownObject);
            GetImageSequenceOutputs().StopAudio(&audioOwner);
            GetImageSequenceOutputs().PlayAudio(&audioOwner);
            frameIndex = 0;
        }
    }
    else if (frameIndex > count)
    {
        GetImageSequenceOutputs().StopAudio(&AudioOwner(ownObject));
        --frameIndex;
    }
    // Reached with an empty array, or after the last image when not looping: with 3 images, index
    // 3 ends here. Since playing stays false, the last image remains on screen and no further step
    // starts by itself.
    if (frameIndex < 0 || frameIndex >= count)
        co_return;

    Ref<VeltoEngine::Texture2D> image = managed::As<VeltoEngine::Texture2D>((*frames)[frameIndex].Get());
    GetImageSequenceOutputs().SetMaterialTexture(&RendererOwner(ownObject), String::Create(ScreensTexts::kSequenceTextureProperty).Get(), image.Get());
    ++frameIndex;

    // Set only around the wait, which is how Pause can tell a suspended step from none.
    stepWaiting = true;
    // A third of the nominal frame time: a rate of 10 waits 1 / 30 of a second.
    co_yield managed::New<VeltoEngine::WaitForSeconds>(1.0f / (3.0f * static_cast<float>(framesPerSecond)));
    stepWaiting = false;

    // The sound starts when the second image is due.
    GameObject& audioOwner = AudioOwner(ownObject);
    // The index was advanced before the wait, so 2 means that the image at index 1 has just had
    // its time. A clip restarted at the wrap and still running is left to play on, and a rewind
    // during the wait makes the index 0, so no sound starts.
    if (!GetImageSequenceOutputs().IsAudioPlaying(&audioOwner) && frameIndex == 2)
        GetImageSequenceOutputs().PlayAudio(&audioOwner);
    // A pause, rewind or unload during the wait holds; otherwise the next
    // update starts the next step.
    playing = !haltAfterStep;
    // The halt applies to this one step; left set, it would also stop the sequence after a later
    // step.
    haltAfterStep = false;
}
} // namespace Screens
