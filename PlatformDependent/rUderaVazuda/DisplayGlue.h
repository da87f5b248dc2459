#pragma once

#include <cstdint>

struct RenderSurfaceBase;

// The engine's answers to the shell when it builds a display's rendering
// surface, and its part when a display goes; the shell's display services
// (Shell/DisplayEngineServices.h) answer through these.

// The current quality level's anti-aliasing clamped to 1..4; 1 without
// quality settings or levels.
int GetDisplayAntiAliasingSamples();
int ClampDisplayAntiAliasing(int value);
// The active colour space is linear.
bool GetDisplaySRGB();
// Memoryless depth: the player settings' mode is 1, or 2 while the engine's
// memoryless flag is set (no such flag here), and the device supports
// memoryless textures (only a Metal device can; none runs here).
bool GetDisplayMemorylessDepth();
bool DisplayDeviceSupportsMemoryless();
// Wide colour needs the device's support and a P3 main screen (neither
// exists here unless a test makes them).
bool IsDisplayWideColorSupported();
// Gamut 0 (sRGB) always; 3 (Display P3) only with wide colour; no other.
bool IsDisplayColorGamutUsable(int32_t gamut);
// The active gamut (GetActiveColorGamut): the first usable one of the player
// settings' list, else 0.
int32_t GetDisplayColorGamut();
// The main screen's display gamut (0 sRGB, 1 P3), for the gamut choice.
int GetMainScreenDisplayGamut();
// The active gamut is Display P3.
bool GetDisplayWideColor();

// A display disconnected: the GL work is finished, then every camera that
// draws into the display's colour or depth surface draws to no target.
void DetachCamerasFromDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);

// The display's engine surfaces under the OpenGL ES device, over GL objects
// the shell made and keeps. A colour or depth surface over a texture or a
// renderbuffer (glFormat: its GL internal format) under a resource id; a
// surface passed in is reset for the new parameters, keeps its id and is
// returned, otherwise an empty one is made first. Null without the device.
RenderSurfaceBase* WrapDisplayGLSurface(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer, uint32_t glFormat,
                                        int width, int height, int samples);
// A depth surface without storage (depth disabled, the system pair's depth).
RenderSurfaceBase* MakeDisplayDummyDepthSurface(RenderSurfaceBase* existing, int width, int height);
// The surface's device resources and resource id first, then its record;
// once the device is gone only the record and id. Null is ignored.
void DestroyDisplayGLSurface(RenderSurfaceBase* surface);

// The engine's own render target copied to a display's system buffers at
// present: the screen manager's blit texture takes the rendered surface's GL
// texture, its size and texel size, and is drawn over the system colour and
// depth surfaces, which stay the render target. False, with nothing drawn,
// without the OpenGL ES device, for a source without a texture or when the
// device refuses the copy.
bool CopyToSystemBuffers(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
