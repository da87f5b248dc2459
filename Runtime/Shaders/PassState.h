#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
class ShaderPropertySheet;


namespace Prismal
{
class Pass;
class Program;
class SubProgram;

// What program selection answers for a pass.
enum SelectProgramsResult : int32_t
{
    kSelectProgramsOK = 0,
    // The error shader's programs; the shader is queued to use the default shader.
    kSelectProgramsUseDefault = 1,
    // The error shader's programs (or none); the shader's support is checked again.
    kSelectProgramsRecheck = 2,
};

// A render-state value: the constant, or (name other than -1) the value of
// that shader property wherever the state is resolved.
struct PassStateValue
{
    float value = 0.0f;
    int32_t name = -1;
};

struct PassStateBlendTarget
{
    PassStateValue srcBlend;
    PassStateValue destBlend;
    PassStateValue srcBlendAlpha;
    PassStateValue destBlendAlpha;
    PassStateValue blendOp;
    PassStateValue blendOpAlpha;
    PassStateValue colMask;
};

// One face's stencil operations; default when comp is the constant 8 and the
// others the constant 0.
struct PassStateStencilOps
{
    PassStateValue comp{8.0f, -1};
    PassStateValue pass;
    PassStateValue fail;
    PassStateValue zFail;
};

// The device state objects resolved for one state key, with the blend
// description they were made from (support checks read it).
struct PassStateBlocks
{
    int32_t key = 0;
    GfxBlendState blendDescription{};
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    // False when resolved without a device: the objects were never asked for.
    bool madeOnDevice = false;
};

// The fixed-function state of a pass as built from its serialized form.
struct PassRenderState
{
    PassStateValue stencilRef;
    PassStateBlendTarget renderTargets[8];
    PassStateValue alphaToMask;
    bool separateBlend = false;
    // The twenty values from zWrite to the back face's zFail, in this order,
    // are visited by CollectStatePropertyNames.
    PassStateValue zWrite;
    PassStateValue zTest;
    PassStateValue culling;
    PassStateValue offsetUnits;
    PassStateValue offsetFactor;
    PassStateValue zClip{1.0f, -1};
    PassStateValue stencilReadMask{255.0f, -1};
    PassStateValue stencilWriteMask{255.0f, -1};
    PassStateStencilOps stencilOp;
    PassStateStencilOps stencilOpFront;
    PassStateStencilOps stencilOpBack;

    int32_t GetBlendTargetCount() const { return separateBlend ? 8 : 1; }
};

// The device state descriptions a render state resolves to, with every
// value clamped to what the device accepts. Values that name a property read
// the first sheet, then the second.
void ResolveRenderStateDescriptions(const PassRenderState& state, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster, GfxStencilState& stencil);

// The state of a normal pass: its programs per stage (slot 0 holds none), the
// unsupported variants met while selecting, its LightMode index and program
// id. The render state blocks join it with pass application.
class PassState
{
public:
    PassState() = default;
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // A valid program is stored for the stage with a reference of its own and
    // its unsupported variants are merged into the pass's; an invalid one
    // marks the pass state invalid instead.
    void SetProgram(int32_t stage, Program* program);
    // One variant per stage for the keywords. Unusable variants are recorded
    // and avoided (up to 10 rounds); when nothing usable remains, the error
    // shader's programs are answered and the shader queued.
    int32_t SelectPrograms(Shader* shader, Pass* pass, SubProgram* out[kShaderProgramSlotCount], const ShaderKeywordSet& keywords);

    Program* GetProgram(int32_t stage) const { return m_Programs[stage]; }
    bool IsInvalid() const { return m_Invalid; }
    void SetInvalid() { m_Invalid = true; }
    int32_t GetLightModeIndex() const { return m_LightModeIndex; }
    void SetLightModeIndex(int32_t index) { m_LightModeIndex = index; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    ReadWriteSpinLock& GetLock() { return m_Lock; }
    // Read under GetLock.
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_Unsupported; }
    // Removes the listed variants from every program of the pass.
    void RemoveUnsupportedVariantsFromPrograms();

    // The render state from the serialized form (a shadow caster's constant
    // offsets of 1 and 1 become 0), then the state blocks for key 0. A
    // registered property naming the stencil reference is added to the pass's
    // property names.
    void Build(const SerializedShaderState& serialized, dynamic_array<int32_t>& passPropertyNames);
    // Lists the registered properties the render state reads (also into the
    // shader-wide list) and notes whether any is not a float of the defaults.
    void CollectStatePropertyNames(const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames);
    // The four device state objects for the sheets' values.
    void ResolveStateBlocks(PassStateBlocks& blocks, const ShaderPropertySheet* first, const ShaderPropertySheet* second) const;
    // Resolves and caches the blocks of a key not cached yet: true when it did.
    bool GetOrCreateStateBlocks(int32_t key, const ShaderPropertySheet* first, const ShaderPropertySheet* second);
    // The cached blocks of the key, else the first entry (key 0); null before
    // Build.
    const PassStateBlocks* FindStateBlocks(int32_t key) const;
    // Whether the device can blend as the first cached blend state asks.
    bool IsBlendSupported() const;
    // XXH32 over the values of the state's property names (0 without any).
    uint32_t ComputeStatePropertyHash(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const;
    // The stencil reference, truncated and held to the int32 range.
    int32_t ResolveStencilReference(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const;

    const PassRenderState& GetRenderState() const { return m_RenderState; }
    PassRenderState& GetRenderState() { return m_RenderState; }
    const dynamic_array<PassStateBlocks>& GetStateBlockCache() const { return m_StateBlocks; }
    const dynamic_array<int32_t>& GetStatePropertyNames() const { return m_StatePropertyNames; }
    bool IsPropertyDriven() const { return m_PropertyDriven; }

private:
    void MergeUnsupportedFrom(const Program& program);
    int32_t UseErrorShaderPrograms(Shader* shader, SubProgram* out[kShaderProgramSlotCount], int32_t result);

    dynamic_array<PassStateBlocks> m_StateBlocks{kMemDynamicArray};
    PassRenderState m_RenderState;
    dynamic_array<int32_t> m_StatePropertyNames{kMemDynamicArray};
    bool m_PropertyDriven = false;
    Program* m_Programs[kShaderProgramSlotCount] = {};
    bool m_Invalid = false;
    dynamic_array<ShaderKeywordSet> m_Unsupported{kMemDynamicArray};
    ReadWriteSpinLock m_Lock;
    int32_t m_LightModeIndex = 0;
    int32_t m_GpuProgramID = -1;
};


void BuildPassState(PassState& state, const SerializedShaderState& serialized, dynamic_array<int32_t>& passPropertyNames);
bool IsPassStateBlendSupported(const PassState& state);
void CollectStatePropertyNames(PassState& state, const ShaderPropertySheet& defaults, dynamic_array<int32_t>& shaderNames);
} // namespace Prismal
