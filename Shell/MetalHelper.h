#pragma once

#include <cstdint>

#include "Host/Metal/MetalLayer.h"
#include "Host/iOS/Layer.h"
#include "Shell/DisplaySurface.h"

// The layer of a rendering view under Metal: a view layer carrying the Metal
// layer its display record draws into.
class MetalViewLayer : public ios::Layer
{
public:
    mtl::MetalLayer& Metal() { return m_Metal; }

private:
    mtl::MetalLayer m_Metal;
};

// The Metal steps of a display record (VeltoDisplaySurfaceMTL): the layer and
// its three drawable proxies, the render-target, MSAA, depth and stencil
// textures, the engine surfaces over them, and the frame's start, late
// drawable acquisition, present and end. The engine surfaces are made through
// DisplayEngineServices. Every texture the record holds carries one reference.

// Once, before the main surface is made: MSAA counts as supported and the
// texture descriptors are available.
void InitRenderingMTL();
bool IsRenderingInitedMTL();

// 554 (555 with srgb) when wide colour is asked for and supported, else 81
// with srgb, else 80.
uint32_t SystemColorFormatMTL(const VeltoDisplaySurfaceMTL& surface);

// The layer's settings and three fresh layer-sized proxies (no separate
// free step: the next make replaces them).
void MakeSystemBuffersMTL(VeltoDisplaySurfaceMTL& surface);
// The render-target texture when the rendering size differs from the layer's
// or CoreVideo backing is asked for, and the multisampled texture (with its
// own resolve target when no render target exists) for 2 samples or more.
void MakeTargetBuffersMTL(VeltoDisplaySurfaceMTL& surface);
void FreeTargetBuffersMTL(VeltoDisplaySurfaceMTL& surface);
void MakeDepthBufferMTL(VeltoDisplaySurfaceMTL& surface);
void FreeDepthBufferMTL(VeltoDisplaySurfaceMTL& surface);
// Surfaces passed in are re-initialised, so the engine keeps its objects.
void MakeEngineSurfacesMTL(VeltoDisplaySurfaceMTL& surface);
void FreeEngineSurfacesMTL(VeltoDisplaySurfaceMTL& surface);

// Per frame, on the thread driving the Metal device: the proxy in the back
// buffer surfaces; the drawable on the engine's first use of them (nil when
// the layer has none, or for a null record); the blit into the drawable and
// its present on the engine's command buffer (main display) or on a command
// buffer of the drawable queue (other displays); the end, which commits that
// command buffer and lets go of the drawable.
void StartFrameRenderingMTL(VeltoDisplaySurfaceMTL& surface);
mtl::Texture* AcquireDrawable(VeltoDisplaySurfaceMTL* surface);
void PreparePresentMTL(VeltoDisplaySurfaceMTL& surface);
void PresentSurfaceMTL(VeltoDisplaySurfaceMTL& surface);
void PreparePresentNonMainMTL(VeltoDisplaySurfaceMTL& surface);
// Stops the process when a present command buffer is pending while the
// engine still holds its current command buffer.
void EndFrameRenderingMTL(VeltoDisplaySurfaceMTL& surface);

// The engine's heap descriptors take a storage mode and a size: the Metal
// device's descriptor has both, so nothing is added.
void PatchHeapDescriptorMTL();

// The steps a display connection runs on a Metal record (freeing the system
// buffers does nothing: the next make replaces them).
struct DisplaySurfaceSteps;
const DisplaySurfaceSteps& GetMTLDisplaySurfaceSteps();

// Releases every Metal object the record holds (the layer is its view's).
void ReleaseRecordObjectsMTL(VeltoDisplaySurfaceMTL& surface);
