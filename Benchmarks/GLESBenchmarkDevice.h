#pragma once

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogHooks.h"

// The program's one OpenGL ES 3 device on the platform's GL services, as the
// benchmarks' scenes draw on it: made on first use with the device's
// start-up messages silenced. The GL layer's active API and state record
// are those of the device made last, so every GL scene of the program draws
// through this one device (and each scene sets the state it draws with).
// Null without a GL context.
inline int GLESBenchmarkShellAPI3()
{
    return 3;
}

inline GfxDeviceGLES* GetGLESBenchmarkDevice()
{
    static GfxDeviceGLES* s_Device = []
    {
        InstallGLPlatformServices();
        GetGfxDeviceSetupServices().selectedRenderingAPI = &GLESBenchmarkShellAPI3;
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        SetConsoleHook(nullptr, nullptr);
        return device;
    }();
    return s_Device;
}
