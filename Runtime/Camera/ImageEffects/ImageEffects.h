#pragma once

#include <cstdint>

#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Misc/ModuleRegistration.h"

class Camera;

// A camera's image-effect chains: the opaque and final lists of its
// ImageFilters run on the camera stack's targets through "ImageEffects Temp"
// temporaries of the render buffer pool, each step drawn by the effect's
// callback and the copies by BlitTexture.
//
// Threads: main thread only (device state, the shared pass context and the
// camera lists are not locked).

// A temporary named "ImageEffects Temp" of the current camera's size (half
// of it for halfWidth / halfHeight), 2 slices for twoSlices, a 24-bit depth
// with stencil for depth, the camera target format of hdr. Null when the
// pool cannot give one.
RenderTexture* GetImageEffectTemp(bool depth, bool hdr, int samples, bool halfWidth, bool halfHeight, bool twoSlices, bool dynamicScale);
// One like the descriptor (size, slices, dimension, usage, flags,
// memoryless), one sample, no depth, the camera target format of hdr.
RenderTexture* GetImageEffectTempLike(const RenderTextureDesc& desc, bool hdr);
// Creates the texture's surfaces when needed and hints that their previous
// contents need not be loaded (not for the back buffer's colour, which null
// stands for).
void PrepareTempTarget(RenderTexture* texture);
// For a multisampled colour surface, whether its samples (and the depth
// surface's) are stored after the pass.
void MarkTargetMSAAContents(RenderTexture* texture, bool keep);

// The current camera's lists on the published camera stack's targets; each
// answers the texture the camera continues with. The opaque list runs in
// place on the stack's target; the final one goes from the stack's target to
// its destination.
RenderTexture* RenderImageEffectsOpaque(ImageFilters& filters);
RenderTexture* RenderImageEffectsFinal(ImageFilters& filters);

// Installs the chains as the render loops' image-effect pass (start-up).
void InstallImageEffectServices();

// The module's start-up parts (its descriptor's STARTUP): it fills the image-
// effect chains as the render loops' pass (InstallImageEffectServices) when
// the player starts, before the engine (FillSeamAtPlayerStart).
void RegisterImageEffectsModule(ModuleRegistration& registration);
