#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Texture.h"

// The capture classes of the audio module: the microphone recording into a
// clip, the texture fed by a device camera and the camera records. Every
// member but the constructors and the camera record's accessors calls the
// engine through one internal call.
namespace VeltoEngine
{
class Microphone final : public managed::Object
{
    MANAGED_CLASS(Microphone, managed::Object)

public:
    // The recording clip. The engine checks, in order: the device name, a
    // length of 1 to 3600 seconds, then a frequency above 0
    // (System.ArgumentException).
    static managed::Ref<AudioClip> Start(managed::String* deviceName, bool loop, int32_t lengthSec, int32_t frequency);
    // The sample position, 0 for an unrecognised device.
    static int32_t GetPosition(managed::String* deviceName);

private:
    Microphone() = default;
};

enum class WebCamKind : int32_t
{
    WideAngle = 1,
    Telephoto = 2,
    ColorAndDepth = 3,
};

// One camera, as the engine writes it.
struct WebCamDevice
{
    MANAGED_STRUCT(WebCamDevice)

    managed::Ref<managed::String> get_name() const { return m_Name; }
    // Bit 0 of the flags alone.
    bool get_facesUser() const { return (m_Flags & 1) != 0; }

    managed::Ref<managed::String> m_Name;
    managed::Ref<managed::String> m_DepthCameraName;
    int32_t m_Flags = 0;
    int32_t m_Kind = 0;
    managed::Ref<managed::Array<Resolution>> m_Resolutions;
};
static_assert(sizeof(WebCamDevice) == 32, "the engine writes 32-byte camera records");

class WebCamTexture final : public Texture
{
    MANAGED_CLASS(WebCamTexture, Texture)

public:
    void Construct(managed::String* deviceName, int32_t requestedWidth, int32_t requestedHeight, int32_t requestedFPS);
    void ConstructWithSize(managed::String* deviceName, int32_t requestedWidth, int32_t requestedHeight);
    void ConstructWithName(managed::String* deviceName);

    void PlayCapture() { INTERNAL_CALL_Play(this); }
    void StopCapture() { INTERNAL_CALL_Stop(this); }
    bool get_isPlaying();
    float get_requestedFPS();
    static managed::Ref<managed::Array<WebCamDevice>> get_devices();
    // Into the array when given (its length must be width x height), else a
    // new one; null (logged) for a wrong length.
    managed::Ref<managed::Array<Color32>> GetPixels32(managed::Array<Color32>* colors);
    managed::Ref<managed::Array<Color32>> GetPixels32Default() { return GetPixels32(nullptr); }
    int32_t get_videoRotationAngle();
    bool get_videoVerticallyMirrored();
    bool get_didUpdateThisFrame();

private:
    static void Internal_CreateWebCamTexture(WebCamTexture* self, managed::String* device, int32_t requestedWidth, int32_t requestedHeight,
                                             int32_t maxFramerate);
    static void INTERNAL_CALL_Play(WebCamTexture* self);
    static void INTERNAL_CALL_Stop(WebCamTexture* self);
};
} // namespace VeltoEngine
MANAGED_ENUM(VeltoEngine::WebCamKind)
