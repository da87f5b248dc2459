#pragma once

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// Graphics start-up's services as the shell sets them: API 3, and the device
// creation service (the device's own unless a test gives another). Restore
// puts back the services as they were when this was made and forgets the
// active GL API.
class MesaShellDeviceServices
{
public:
    using CreateDevice = GfxDevice* (*)();

    void Select(CreateDevice create = &CreateGfxDeviceGLESForSelectedAPI)
    {
        GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
        setup.selectedRenderingAPI = &ShellAPI3;
        setup.createGfxDeviceGLES = create;
    }

    void Restore()
    {
        GetGfxDeviceSetupServices() = m_Saved;
        gActiveGLApi = nullptr;
    }

private:
    static int ShellAPI3() { return 3; }

    GfxDeviceSetupServices m_Saved = GetGfxDeviceSetupServices();
};

// The OpenGL ES device of shell API 3 made on the current Mesa context
// (MesaGLTestSupport.h), with GLSL programs as the device's program kind.
// Start makes it as the player's graphics start-up does, through the device
// creation service (the device's own unless a test gives another); Stop
// destroys it, puts back every service Start replaced and has the mesh
// formats forget the device's vertex declarations.
class MesaGLESDeviceSession
{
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
        GetGLProgramHooks() = m_SavedHooks;
        GetGlslProgramDeviceServices() = m_SavedServices;
        SetGpuProgramFactory(kGpuProgramBackendGLES, m_SavedFactory);
        m_Services.Restore();
    }

    GfxDeviceGLES* device = nullptr;

private:
    MesaShellDeviceServices m_Services;
    GLProgramHooks m_SavedHooks = GetGLProgramHooks();
    GlslProgramDeviceServices m_SavedServices = GetGlslProgramDeviceServices();
    GpuProgramFactory m_SavedFactory = GetGpuProgramFactory(kGpuProgramBackendGLES);
};

// A system framebuffer over one RGBA8 renderbuffer, made the device's back
// buffer: a colour surface over the renderbuffer and a proxy depth, or with
// `depthStencil` a depth surface over a D24S8 renderbuffer attached for
// depth and stencil. Create makes no surface and returns false when the
// framebuffer is not complete. Release frees the surfaces while the device
// lives; DeleteGLObjects frees the GL objects, also after the device is gone.
struct MesaBackBuffer
{
    bool Create(GfxDeviceGLES& device, int width, int height, bool depthStencil = false)
    {
        GLApi& api = device.GetApi();
        api.glGenRenderbuffers(1, &colorRB);
        api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        if (depthStencil)
        {
            api.glGenRenderbuffers(1, &depthRB);
            api.glBindRenderbuffer(GL_RENDERBUFFER, depthRB);
            api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        }
        api.glGenFramebuffers(1, &systemFB);
        api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
        api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
        if (depthStencil)
        {
            api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRB);
            api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRB);
        }
        if (api.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        color = device.InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, width, height, 1);
        depth = depthStencil ? device.InitRenderSurfaceGLES(nullptr, false, 0, depthRB, kFormatD24_UNorm_S8_UInt, width, height, 1)
                             : device.InitProxyRenderSurface(nullptr, false, width, height);
        device.AttachDisplaySurfaces(color, depth, systemFB);
        device.SetBackBufferSurfaces(color, depth);
        return true;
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
        // Name 0 (no depth renderbuffer) is passed over.
        const GLuint renderbuffers[2] = {colorRB, depthRB};
        reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(2, renderbuffers);
        systemFB = 0;
        colorRB = 0;
        depthRB = 0;
    }

    GLuint colorRB = 0;
    GLuint depthRB = 0;
    GLuint systemFB = 0;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};
