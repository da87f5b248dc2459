#pragma once

#include "Host/iOS/Object.h"
#include "Shell/DisplaySurface.h"

namespace ios
{
class EAGLContext;
}

// Checks the extensions the surfaces use, once graphics have started (all
// present under OpenGL ES 3). Stops the process under any other API.
void InitRenderingGLES();
bool DisplayHasDiscardFramebuffer();
// Under Metal MSAA is always supported; under OpenGL ES 2 it needs the
// extension.
bool DisplayMsaaSupported();
bool DisplayHasPackedDepthStencil();
// Tests set the flags as a device without the extensions would.
void SetDisplayGLESFeatures(bool discardFramebuffer, bool msaa, bool packedDepthStencil);

// A context sharing the given one's sharegroup (and API), or a lone one of
// the API.
ios::Ref<ios::EAGLContext> CreateContextGLES(ios::EAGLContext* shareWith, int api);
void SetCurrentContextGLES(ios::EAGLContext* context);
ios::EAGLContext* GetCurrentContextGLES();
// The engine's master context, whose sharegroup every display shares.
ios::EAGLContext* GetMasterContextGLES();

// Makes a context current for its life and restores the previous one,
// telling the engine's GL state cache of each switch.
class ContextGuardGLES
{
public:
    explicit ContextGuardGLES(ios::EAGLContext* context);
    // A display's own context; nothing for a Metal record.
    explicit ContextGuardGLES(const VeltoDisplaySurfaceBase* surface);
    ~ContextGuardGLES();
    ContextGuardGLES(const ContextGuardGLES&) = delete;
    ContextGuardGLES& operator=(const ContextGuardGLES&) = delete;

private:
    void Enter(ios::EAGLContext* context);

    ios::Ref<ios::EAGLContext> m_Previous;
    ios::Ref<ios::EAGLContext> m_Current;
    bool m_Active = false;
};

// The buffers behind a display and the engine surfaces over them.
void MakeSystemBuffersGLES(VeltoDisplaySurfaceGLES& surface);
void FreeSystemBuffersGLES(VeltoDisplaySurfaceGLES& surface);
void MakeTargetBuffersGLES(VeltoDisplaySurfaceGLES& surface);
void FreeTargetBuffersGLES(VeltoDisplaySurfaceGLES& surface);
void MakeDepthBufferGLES(VeltoDisplaySurfaceGLES& surface);
void FreeDepthBufferGLES(VeltoDisplaySurfaceGLES& surface);
// Runs in the context current when called.
void MakeEngineSurfacesGLES(VeltoDisplaySurfaceGLES& surface);
void FreeEngineSurfacesGLES(VeltoDisplaySurfaceGLES& surface);
// Resolve, capture, blit to the layer and discards; then the present.
void PreparePresentGLES(VeltoDisplaySurfaceGLES& surface);
void PresentSurfaceGLES(VeltoDisplaySurfaceGLES& surface);
