#pragma once

#include <cstdint>

namespace ios
{
class EAGLContext;
}

// The platform's GL context services for the OpenGL ES device, over the EAGL
// stand-in (Host/iOS, Mesa EGL): the master context, the current native
// context, presenting, and the facts the GL caps read. Each runs on the
// thread that owns (or is about to own) the context.

// Makes the master context of API 2 or 3 (once) and makes it current on the
// calling thread; true when a master context exists.
bool CreateMasterGLContext(int api);
// The EGL context current on the calling thread, or 0xDEADDEADDEADDEAD.
uintptr_t GetCurrentNativeGLContext();
// False when there is no master context or the driver refuses.
bool MakeMasterGLContextCurrent();
void ClearCurrentGLContext();
// Always answers; the context is never lost here.
bool QueryGLContextLost(bool* lost);
// The master context, null before CreateMasterGLContext made one.
ios::EAGLContext* GetMasterGLContext();
// The OpenGL ES device's start-up: the shell's main context (the master
// context, made for the API when the shell has not made it yet) becomes
// current, the cameras that follow the screen's aspect reset theirs and the
// default-framebuffer record is cleared. True when a context exists and is
// current.
bool StartGLESContext(int api);
// What the engine knows of the default framebuffer it draws to: refreshed
// once a frame's target is the screen, cleared at start-up and released with
// the platform's GL state.
struct DefaultFramebufferRecord
{
    bool refreshed = false;
    // The colour space is linear and the device writes sRGB framebuffers.
    bool sRGB = false;
};
const DefaultFramebufferRecord& GetDefaultFramebufferRecord();
void RefreshDefaultFramebufferRecord();
void ReleaseDefaultFramebufferRecord();
// Closes the device's render-thread frame timing, counts the frame, then lets
// the shell present its displays (its present callback, handed the frame's
// statistics) or, without a shell,
// presents the master context's bound renderbuffer.
bool PresentGLFrame();
// Frames handed to PresentGLFrame since the process started.
uint64_t GetPresentedGLFrameCount();
// Releases the default-framebuffer record.
void ReleasePlatformGLState();
// The next power of two at or above the physical memory in MB, divided by 4.
int GetDefaultVideoMemoryMB();
// The device generation of a hardware model text, and of this device's model.
int DeviceGeneration(const char* model);
int GetDeviceGeneration();
// Forgets the generation read (tests; ResetDeviceInformationForTests calls it).
void ResetDeviceGenerationForTests();
// Puts the current context, the device generation, the video memory and the
// context operations the device uses in the GL layer's platform services, and
// the shell's GLES surface entries over the GL layer and the device (graphics
// start-up, and when the master context is first made).
void InstallGLPlatformServices();
// Releases the master context (shut-down and tests).
void DestroyMasterGLContext();

#include "PlatformDependent/rUderaVazuda/PlatformServices.h"

// The shell's GLES surface entries over the GL layer's bound API (the latest
// GLApi::Init) and the OpenGL ES device: extension test, framebuffer bind
// through the state cache, the current context's record, a texture forgotten
// on every unit, a surface pair drawn through a shell framebuffer, and the
// main pair made the back buffer. Without a bound API (or device) they answer
// no and do nothing.
class PlatformGLESDeviceOverGLLayer : public IPlatformGLESDevice
{
public:
    bool HasExtension(const char* name) override;
    void BindFramebuffer(int target, uint32_t framebuffer) override;
    // context: the EAGL context now current; null and the no-context marker
    // are ignored.
    void ContextChanged(void* context) override;
    void ForgetTexture(uint32_t texture) override;
    void AttachSurface(void* colorSurface, void* depthSurface, uint32_t framebuffer) override;
    void SetBackBuffer(void* colorSurface, void* depthSurface) override;
};
