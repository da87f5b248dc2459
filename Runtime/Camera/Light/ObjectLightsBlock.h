#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"

struct VisibleLight;

// One object's lights as its forward passes set them (ClassifyObjectLights
// appends one per object to the loop's byte array): the object's
// spherical-harmonics constants, its lighting mode, the main light with its
// occlusion, the per-pixel and vertex light counts and fades; after the
// header one pointer per per-pixel light, then one per vertex light, then
// one occlusion value per listed light (per-pixel ones first).
struct ObjectLightsBlock
{
    Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount];
    int32_t lightingMode;
    const VisibleLight* mainLight;
    float mainLightOcclusion;
    int32_t addLightCount;
    int32_t vertexLightCount;
    float addLightFade;
    float vertexLightFade;

    const VisibleLight* const* GetLights() const { return reinterpret_cast<const VisibleLight* const*>(this + 1); }
    const VisibleLight* const* GetAddLights() const { return GetLights(); }
    const VisibleLight* const* GetVertexLights() const { return GetLights() + addLightCount; }
    const float* GetOcclusions() const { return reinterpret_cast<const float*>(GetLights() + addLightCount + vertexLightCount); }
    // Bytes of a block with these counts, rounded up to 8.
    static size_t GetSize(int32_t addLights, int32_t vertexLights)
    {
        const size_t lights = static_cast<size_t>(addLights + vertexLights);
        const size_t bytes = sizeof(ObjectLightsBlock) + sizeof(const VisibleLight*) * lights + sizeof(float) * lights;
        return (bytes + 7) & ~static_cast<size_t>(7);
    }
};
static_assert(sizeof(ObjectLightsBlock) % alignof(const VisibleLight*) == 0, "pointers follow the header");
