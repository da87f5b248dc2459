/*
 * Holds one process-wide EAGL context and points the GL layer's platform services at functions
 * that answer from it. Opening installs the services once, replaces a context of another API and
 * makes the result current; closing drops the context before the services are put back.
 * MakeGLTestContextCurrent never creates a context, so it fails until one has been opened.
 */
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"

#include <EGL/egl.h>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "Host/iOS/EAGL.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
ios::Ref<ios::EAGLContext> s_Master;
// The platform services while the context is open; closing puts them back.
std::optional<Seam<GLPlatformServices>::ScopedOverride> s_Platform;
std::atomic<uint64_t> s_PresentedFrames{0};

uintptr_t CurrentNativeContext()
{
    EGLContext context = eglGetCurrentContext();
    return context != EGL_NO_CONTEXT ? reinterpret_cast<uintptr_t>(context) : kNoGLContextHandle;
}

bool CreateMasterContext(int api)
{
    // An existing context is kept whatever API is asked for; OpenGLTestContext drops a mismatched
    // one before calling this.
    if (!s_Master)
        s_Master = ios::EAGLContext::Create(api);
    return s_Master && ios::EAGLContext::SetCurrent(s_Master.Get());
}

void ClearCurrentContext()
{
    ios::EAGLContext::SetCurrent(nullptr);
}

bool QueryContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

bool PresentFrame()
{
    // Counted before the present is tried, so a frame without a context or with a failed present
    // counts too.
    s_PresentedFrames.fetch_add(1, std::memory_order_relaxed);
    return s_Master && s_Master->PresentRenderbuffer(GL_RENDERBUFFER);
}
} // namespace

bool OpenGLTestContext(int api)
{
    // Set before the context is created, because Mesa reads these variables when its driver
    // starts.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Installed by the first open only; the services stay in place even if creating the context
    // then fails, until CloseGLTestContext.
    if (!s_Platform)
    {
        GLPlatformServices& services = *s_Platform.emplace();
        services.currentNativeContext = &CurrentNativeContext;
        services.createMasterContext = &CreateMasterContext;
        services.makeMasterContextCurrent = &MakeGLTestContextCurrent;
        services.clearCurrentContext = &ClearCurrentContext;
        services.queryContextLost = &QueryContextLost;
        services.presentFrame = &PresentFrame;
    }
    if (s_Master && s_Master->Api() != api)
    {
        if (ios::EAGLContext::Current() == s_Master.Get())
            ios::EAGLContext::SetCurrent(nullptr);
        s_Master = nullptr;
    }
    return CreateMasterContext(api);
}

void CloseGLTestContext()
{
    if (ios::EAGLContext::Current() == s_Master.Get())
        ios::EAGLContext::SetCurrent(nullptr);
    s_Master = nullptr;
    s_Platform.reset();
}

bool MakeGLTestContextCurrent()
{
    return s_Master && ios::EAGLContext::SetCurrent(s_Master.Get());
}

uint64_t GetPresentedGLTestFrameCount()
{
    return s_PresentedFrames.load(std::memory_order_relaxed);
}
