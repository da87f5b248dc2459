#pragma once

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogHooks.h"

// The OpenGL ES 3 device on the platform's GL services, as the benchmarks'
// scenes draw on it: made with the device's start-up messages silenced. Null
// without a GL context.
inline int GLESBenchmarkShellAPI3()
{
    return 3;
}

inline GfxDeviceGLES* CreateGLESBenchmarkDevice()
{
    InstallGLPlatformServices();
    GetGfxDeviceSetupServices().selectedRenderingAPI = &GLESBenchmarkShellAPI3;
    SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    SetConsoleHook(nullptr, nullptr);
    return device;
}
