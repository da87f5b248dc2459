#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// The OpenGL ES device as the tests of every module on it make it: a
// session on a real context (the GL layer's test context, GLTestContext.h,
// below the platform layer; the platform layer's own tests run the same
// session on its context), a back buffer over a renderbuffer, and a suite
// whose every test runs on the device. The tests register the classes they
// need themselves, through their own module's test helpers, in BeforeDevice.

// Graphics start-up's services as the shell sets them: API 3, and the device
// creation service (the device's own unless a test gives another). Restore
// puts back the services as they were when this was made and forgets the
// active GL API.
class MesaShellDeviceServices
{
    // Emplaced again by Restore: the old guard puts the services back.
    std::optional<Seam<GfxDeviceSetupServices>::ScopedOverride> m_GfxDeviceSetupServicesSeam{std::in_place};

public:
    using CreateDevice = GfxDevice* (*)();

    void Select(CreateDevice create = &CreateGfxDeviceGLESForSelectedAPI)
    {
        GfxDeviceSetupServices& setup = **m_GfxDeviceSetupServicesSeam;
        setup.selectedRenderingAPI = &ShellAPI3;
        setup.createGfxDeviceGLES = create;
    }

    void Restore()
    {
        m_GfxDeviceSetupServicesSeam.emplace();
        gActiveGLApi = nullptr;
    }

private:
    static int ShellAPI3() { return 3; }

};

// The OpenGL ES device of shell API 3 made on the current context, with GLSL programs as the device's program kind.
// Start makes it as the player's graphics start-up does, through the device
// creation service (the device's own unless a test gives another); Stop
// destroys it, puts back every service Start replaced and has the mesh
// formats forget the device's vertex declarations.
class MesaGLESDeviceSession
{
    // Emplaced again by Stop: the old guards put the hooks and services back.
    std::optional<Seam<GLProgramServices>::ScopedOverride> m_GLProgramServicesSeam{std::in_place};
    std::optional<Seam<GlslProgramDeviceServices>::ScopedOverride> m_GlslProgramDeviceServicesSeam{std::in_place};

public:
    using CreateDevice = MesaShellDeviceServices::CreateDevice;

    // Adds a failure and returns false when the device cannot be made.
    bool Start(CreateDevice create = &CreateGfxDeviceGLESForSelectedAPI)
    {
        m_Services.Select(create);
        InitializeShaderPropertyNames();
        GLESConsoleCapture console;
        if (InitializeGfxDevice() == nullptr)
        {
            ADD_FAILURE() << "the OpenGL ES device was not made: " << console.text;
            return false;
        }
        device = GetActiveGfxDeviceGLES();
        if (device == nullptr)
        {
            ADD_FAILURE() << "the device made is not the OpenGL ES device";
            return false;
        }
        InstallGlslGpuPrograms();
        return true;
    }

    void Stop()
    {
        if (device != nullptr)
            DestroyGfxDevice();
        device = nullptr;
        // The shared mesh formats would hand the next session's draws this
        // device's freed declarations.
        GetMeshVertexFormatManager().ForgetDeviceDeclarations();
        m_GLProgramServicesSeam.emplace();
        m_GlslProgramDeviceServicesSeam.emplace();
        SetGpuProgramFactory(kGpuProgramBackendGLES, m_SavedFactory);
        m_Services.Restore();
    }

    GfxDeviceGLES* device = nullptr;

private:
    MesaShellDeviceServices m_Services;
    GpuProgramFactory m_SavedFactory = GetGpuProgramFactory(kGpuProgramBackendGLES);
};

// A system framebuffer over one RGBA8 renderbuffer, made the device's back
// buffer (colour surface wrapped over the renderbuffer under a resource id,
// as the display's are, and a proxy depth). Release frees
// the surfaces while the device lives; DeleteGLObjects frees the GL objects,
// also after the device is gone.
struct MesaBackBuffer
{
    void Create(GfxDeviceGLES& device, int width, int height)
    {
        GLApi& api = device.GetApi();
        api.glGenRenderbuffers(1, &colorRB);
        api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        api.glGenFramebuffers(1, &systemFB);
        api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
        color = GLESWrapRenderbuffer(device, GLESCreateRenderSurface(device, true), 0, colorRB, width, height, kFormatRGBA8_UNorm, 1);
        depth = device.InitProxyRenderSurface(nullptr, false, width, height);
        device.AttachDisplaySurfaces(color, depth, systemFB);
        device.SetBackBufferSurfaces(color, depth);
    }
    void Release(GfxDeviceGLES& device)
    {
        device.DestroyDisplaySurface(color);
        device.DestroyDisplaySurface(depth);
        color = nullptr;
        depth = nullptr;
    }
    void DeleteGLObjects()
    {
        using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
        reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
        reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(1, &colorRB);
        systemFB = 0;
        colorRB = 0;
    }

    GLuint colorRB = 0;
    GLuint systemFB = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};

// A suite on a master context (Context: the GL layer's test context unless
// given another) whose every test runs on the OpenGL ES device of
// `m_Session`. SetUp runs BeforeDevice (what has to be
// there before the device is made: the tests' classes and services) and
// starts the session; TearDown frees the back buffer when a test made one,
// stops the session and deletes the back buffer's GL objects. A derived
// SetUp calls this one first and returns when Stopped(); a derived TearDown
// calls this one once what its tests made on the device is gone.
template <class Suite, class Context = GLContextSuite<Suite>> class GLESDeviceSuite : public Context
{
protected:
    virtual void BeforeDevice() {}

    void SetUp() override
    {
        Context::SetUp();
        if (this->Stopped())
            return;
        BeforeDevice();
        ASSERT_TRUE(m_Session.Start());
    }
    void TearDown() override
    {
        const bool madeBackBuffer = m_BackBuffer.systemFB != 0;
        if (madeBackBuffer && m_Session.device != nullptr)
            m_BackBuffer.Release(*m_Session.device);
        m_Session.Stop();
        if (madeBackBuffer)
            m_BackBuffer.DeleteGLObjects();
    }

    // The device's back buffer of width x height (`m_BackBuffer`).
    void CreateBackBuffer(int width, int height) { m_BackBuffer.Create(*m_Session.device, width, height); }

    MesaGLESDeviceSession m_Session;
    MesaBackBuffer m_BackBuffer;
};

// RGBA bytes of one level of a texture's GL texture, read through a
// framebuffer over it.
inline std::vector<uint8_t> ReadGLTextureLevel(GfxDeviceGLES& device, TextureID id, int level, int width, int height)
{
    GLApi& api = device.GetApi();
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(1, GLContextObject{framebuffer, api.GetContextHandle()});
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetTextureRecord(id)->glName, level);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    api.BindFramebuffer(1, GLContextObject{0, api.GetContextHandle()});
    api.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}
