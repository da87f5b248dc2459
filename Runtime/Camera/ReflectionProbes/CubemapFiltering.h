#pragma once

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class ShaderPropertySheet;
class Texture;

// Filtering of cube render textures: the blend of two cubes and the mip
// chain's copy and blur for glossy reflections, drawn face by face with the
// built-in shaders "Hidden/CubeBlend", "Hidden/CubeCopy" and
// "Hidden/CubeBlur" (materials made once, on first use).
//
// Threads: main thread only.

// What DrawCubemapFace applies with each face: the properties of the draw
// (cleared after it) and the vertex channels the applied pass reads.
struct CubemapFacePassState
{
    ShaderPropertySheet* properties = nullptr;
    uint32_t channelMask = 0;
};

// Draws a quad over mip `mip` of face `face` of the target at depth z, each
// corner carrying the face's corner direction as its texture coordinate.
void DrawCubemapFace(GfxDevice& device, CubemapFacePassState& state, RenderTexture& target, int mip, int face, float depth);

// Blends cube A into cube B by t (clamped to 0..1) into every level of
// the destination. False without the blend shader.
bool BlendCubemaps(Texture* cubeA, Texture* cubeB, RenderTexture& destination, float t);

// Bits of ConvolveCubemapMips' flags.
enum CubemapConvolveFlags : uint32_t
{
    // No plain copy of the level before the first blurred one.
    kConvolveSkipFirstCopy = 1,
};

// Blurs the mips firstMip..lastMip of the faces in the mask, ping-ponging
// between source and destination, and with fullFilter remaps the chain by
// roughness. 1 when the chain was filtered to its last level, 0 when not,
// -1 without one of the two shaders (no message).
int ConvolveCubemapMips(RenderTexture& source, RenderTexture& destination, uint32_t flags, uint32_t faceMask, int firstMip, int lastMip,
                        bool fullFilter);

// The roughness pass's source level for destination mip d of a chain of
// source width w (ConvolveCubemapMips).
float GetCubemapRoughnessLevel(int destinationMip, int sourceWidth);

// Forgets the three filter materials (engine clean-up).
void ClearCubemapFilterMaterials();
