/*
 * Gives tests a ready OpenGL ES device that runs on a fake GL driver instead of a real one.
 * Construction picks the shell API through an overridden service and then makes the device;
 * destruction deletes the device while the fake is still there to take its calls. The helpers
 * build surfaces on that device and pack them into the setup that SetRenderTargets takes.
 */
#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

// An OpenGL ES device made on the fake GL for renderer 11 with the shell's API
// 3 (a level-2 device), destroyed afterwards.
class GfxDeviceGLESFakeTest : public ::testing::Test
{
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    explicit GfxDeviceGLESFakeTest(const fakegl::DriverProfile& profile = fakegl::MesaLlvmpipeES32()) : fake(profile)
    {
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = &ShellAPI3;
        device = MakeDevice(kGfxRendererOpenGLES3x);
    }
    ~GfxDeviceGLESFakeTest() override
    {
        DeleteGfxDevice(device);
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = m_SavedApi;
    }

public:
    static int ShellAPI3() { return 3; }
    static GfxDeviceGLES* MakeDevice(int renderer)
    {
        GLESConsoleCapture console;
        return static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(renderer));
    }

protected:

    RenderSurfaceBase* ColorSurface(int width, int height, TextureDimension dimension = kTexDim2D, uint32_t flags = 0)
    {
        return device->CreateRenderColorSurface(device->CreateTextureID(), width, height, 1, 1, dimension, kFormatRGBA8_UNorm, flags);
    }
    RenderSurfaceBase* DepthSurface(int width, int height)
    {
        return device->CreateRenderDepthSurface(TextureID(), width, height, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
    }
    static RenderTargetSetup Binding(RenderSurfaceBase* color, RenderSurfaceBase* depth, int face = -1, int mip = 0)
    {
        RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
        setup.color[0] = color;
        // A null colour counts as no colour target, so a depth-only binding has colorCount 0.
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        setup.cubemapFace = face;
        setup.mipLevel = mip;
        return setup;
    }

    fakegl::ScopedFakeGL fake;
    GLESCapsFixture fixture;
    // Read while the members are initialised, before the constructor body installs ShellAPI3, so
    // it holds the value the destructor puts back.
    int (*m_SavedApi)() = GetGfxDeviceSetupServices().selectedRenderingAPI;
    GfxDeviceGLES* device = nullptr;
};
