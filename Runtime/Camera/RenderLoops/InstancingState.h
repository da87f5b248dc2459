#pragma once

#include <cstdint>

#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Utilities/Seam.h"

class InstancingLayout;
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
// it. The batcher owns one, made by CreateInstancingState: the layout of the
// programs' instancing buffers (PassInstancingState), or a test's double
// (InstancingStateServices). This base builds no layout: nothing is
// instanced.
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
    // The layout instanced batches are drawn with; null without one.
    virtual const InstancingLayout* GetLayout() const { return nullptr; }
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
// gives the programs' own layout.
using InstancingStateFactory = InstancingState* (*)();

struct InstancingStateServices
{
    InstancingStateFactory make = nullptr;
};
VELTO_SEAM(InstancingStateServices, GetInstancingStateServices, "(tests)")

// The layout of the instancing buffers the applied programs declare.
class PassInstancingState : public InstancingState
{
public:
    PassInstancingState();
    ~PassInstancingState() override;

    void Reset() override;
    void Rebuild(Prismal::SubProgram* const programs[kShaderProgramSlotCount], Shader* shader) override;
    bool HasLayout() const override { return m_HasLayout; }
    const InstancingLayout* GetLayout() const override { return m_HasLayout ? m_Layout : nullptr; }
    uint32_t GetInstancedBuiltins() const override;
    bool IsPropertyBlockCompatible(const ShaderPropertySheet* block) const override;

private:
    InstancingLayout* m_Layout;
    bool m_HasLayout = false;
};

InstancingState* CreateInstancingState();
