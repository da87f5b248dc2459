#pragma once

#include <cstdint>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Utilities/Seam.h"

class Shader;
class ShaderPropertySheet;

namespace Prismal
{
class SubProgram;
}

// Bits of InstancingState::GetInstancedBuiltins: the built-in values the
// applied programs take per instance.
enum InstancedBuiltinBits : uint32_t
{
    // Any of bits 4-10: the seven spherical-harmonics vectors.
    kInstancedBuiltinSHMask = 0x7F0u,
    kInstancedBuiltinProbesOcclusion = 1u << 11,
    kInstancedBuiltinLightmapST = 1u << 12,
    kInstancedBuiltinDynamicLightmapST = 1u << 13,
};

// The per-instance constant-buffer layout of the programs a batcher applied
// last: which built-ins they take per instance and which property blocks fit
// it. The batcher owns one; it is made by the instancing back end, which
// installs its factory (InstancingStateServices). Without one the batcher
// gets the state below that builds no layout: nothing is instanced.
//
// Threads: one batcher's, on its thread.
class InstancingState
{
public:
    virtual ~InstancingState() = default;

    // Drops the layout.
    virtual void Reset() { m_MaterialProperties = nullptr; }
    // Builds the layout of the applied programs (one per stage, null for an
    // unused stage) of the shader.
    virtual void Rebuild(Prismal::SubProgram* const programs[kShaderProgramSlotCount], Shader* shader)
    {
        (void)programs;
        (void)shader;
    }
    virtual bool HasLayout() const { return false; }
    virtual uint32_t GetInstancedBuiltins() const { return 0; }
    // Whether the block's values fit the layout (so that they can be carried
    // per instance).
    virtual bool IsPropertyBlockCompatible(const ShaderPropertySheet* block) const
    {
        (void)block;
        return false;
    }

    void SetMaterialProperties(const ShaderPropertySheet* properties) { m_MaterialProperties = properties; }
    const ShaderPropertySheet* GetMaterialProperties() const { return m_MaterialProperties; }

private:
    const ShaderPropertySheet* m_MaterialProperties = nullptr;
};

// Makes a batcher's instancing state (heap, the caller deletes it); null
// restores the state without a layout.
using InstancingStateFactory = InstancingState* (*)();

struct InstancingStateServices
{
    InstancingStateFactory make = nullptr;
};
VELTO_SEAM(InstancingStateServices, GetInstancingStateServices, "the instancing back end")

InstancingState* CreateInstancingState();
