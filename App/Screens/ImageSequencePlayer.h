#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"

namespace Screens
{
// What the image-sequence player asks of its own object's renderer and audio
// source, answered through the object's managed renderer and managed audio
// source; an object without one makes the player's operations that need it
// stop with the null-reference failure. Tests put doubles in; the installer
// keeps the object alive while installed; null puts the default back.
class ImageSequenceOutputs
{
public:
    virtual ~ImageSequenceOutputs() = default;
    virtual bool HasRenderer(VeltoEngine::GameObject* owner);
    // World-space bounds of the object's renderer.
    virtual VeltoEngine::Bounds RendererBounds(VeltoEngine::GameObject* owner);
    // The texture property of the renderer's own material; null clears it.
    virtual void SetMaterialTexture(VeltoEngine::GameObject* owner, managed::String* property, VeltoEngine::Texture* texture);
    virtual bool HasAudioSource(VeltoEngine::GameObject* owner);
    virtual void SetAudioLoop(VeltoEngine::GameObject* owner, bool loop);
    virtual void SetAudioClip(VeltoEngine::GameObject* owner, VeltoEngine::Object* clip);
    // Plays the clip from its start.
    virtual void PlayAudio(VeltoEngine::GameObject* owner);
    virtual void StopAudio(VeltoEngine::GameObject* owner);
    virtual bool IsAudioPlaying(VeltoEngine::GameObject* owner);
};
VELTO_SEAM(ImageSequenceOutputs, GetImageSequenceOutputs, "(tests)")

// Plays the textures of one resource folder one after another as its
// renderer's main texture, with a sound, optionally looping, on an object
// fitted to the main camera's view. One image per step: a step shows the next
// image, waits a third of the frame time the rate asks for and lets the next
// frame's update start the next step. Main thread only.
class ImageSequencePlayer final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ImageSequencePlayer, VeltoEngine::MonoBehaviour)

public:
    ImageSequencePlayer();

    void Update();
    void Play();
    void Pause();
    void Rewind();
    // Fits the object to the view, hands the sound to the audio source and
    // starts loading (again, for a non-empty folder).
    void Prepare();
    // Stops, and releases every loaded image (the array keeps its entries).
    void Unload();

    managed::Ref<managed::IEnumerator> LoadFrames();
    managed::Ref<managed::IEnumerator> PlayStep();

    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Object>>> frames;
    bool loop = false;
    bool playWhenLoaded = false;
    int32_t framesPerSecond = 25;
    managed::Ref<VeltoEngine::Object> sound;
    managed::Ref<managed::String> resourcePath;
    int32_t frameIndex = 0;
    bool playing = false;
    bool loaded = false;
    VeltoEngine::Vector3 scale;
    VeltoEngine::Vector3 viewCorner;
    managed::Ref<VeltoEngine::GameObject> ownObject;

private:
    int32_t FrameCount() const;

    // A step waits for its image's time; a pause meanwhile must outlast the
    // step's end, which otherwise lets the next update start another.
    bool stepWaiting = false;
    bool haltAfterStep = false;
};
} // namespace Screens
