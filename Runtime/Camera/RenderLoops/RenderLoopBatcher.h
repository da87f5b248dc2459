#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class InstancingState;
class RenderNodeQueue;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
struct BuiltinShaderValues;

namespace Prismal
{
class Pass;
class SubProgram;
struct StateBlockOverride;
} // namespace Prismal

// Node draw flags the batcher reads.
enum RenderNodeDrawFlags : uint32_t
{
    kRenderNodeDrawMayBatch = 1u << 0,
    // Not statically batched: the node may be drawn with the instancing variant.
    kRenderNodeDrawMayInstance = 1u << 1,
    kRenderNodeDrawMayInstanceProcedural = 1u << 2,
    // AddDrawWithPass chooses an instancing variant only for such nodes.
    kRenderNodeDrawInstanceAlone = 1u << 3,
};

// Why a draw cannot join the current batch (RenderLoopBatcher::CanExtendBatch).
enum BatchBreakReason : int32_t
{
    kBatchCanExtend = 0,
    kBatchBreakInstancingMode = 1,
    kBatchBreakNoInstancingLayout = 12,
    kBatchBreakPropertyBlock = 13,
    kBatchBreakBatchKey = 29,
};

// A node's property sheet as the batcher compares it: the sheet, its info
// word (hash << 1, bit 0 the list flag) and its 32-bit value.
struct BatchPropertySheetEntry
{
    const ShaderPropertySheet* sheet = nullptr;
    uint32_t info = 0;
    uint32_t value = 0;
};

// Built-in values written straight into a device's built-in area, each
// write raising its dirty flag. A texture whose dimension the built-in's
// expected dimension refuses is logged (naming the built-in) and bound all
// the same.
void WriteBuiltinVector(BuiltinShaderValues& builtins, int32_t index, const Vector4f& value);
void WriteBuiltinMatrix(BuiltinShaderValues& builtins, int32_t index, const Matrix4x4f& value);
void WriteBuiltinTexture(BuiltinShaderValues& builtins, int32_t index, int32_t textureID, int32_t dimension);

// The draw batcher every render pass draws through: applies passes with the
// right instancing variant, collects consecutive draws that share their
// callbacks and property state, appends the per-instance built-ins of
// instanced draws and hands each finished batch to the node's callbacks.
// The owner flushes before it goes out of scope and before changing anything
// the pending draws share; the destructor flushes nothing.
//
// Threads: one batcher belongs to one thread; the node queue does not change
// while it exists.
class RenderLoopBatcher
{
public:
    // Instancing is used only when asked for, without the single-draw switch
    // and when the device supports it.
    RenderLoopBatcher(ShaderPassContext& keywordState, const RenderNodeQueue& queue, bool mergeDraws, bool useInstancing, bool singleDraw);
    ~RenderLoopBatcher();
    RenderLoopBatcher(const RenderLoopBatcher&) = delete;
    RenderLoopBatcher& operator=(const RenderLoopBatcher&) = delete;

    // Chooses the instancing variant (keyword 25 or 26) and applies the pass;
    // false when nothing is to be drawn with it.
    bool ApplyPass(ShaderPassContext& keywordState, const SharedMaterialData& material, Shader* shader, Prismal::Pass& pass, int32_t passIndex,
                   uint32_t nodeDrawFlags, bool multiPass, bool perInstanceProbe, const Prismal::StateBlockOverride* stateOverride = nullptr);
    // Adds one draw to the batch, or draws it at once.
    void AddDraw(uint32_t nodeIndex, uint32_t subMeshIndex);
    // Applies the pass and draws the node alone.
    void AddDrawWithPass(ShaderPassContext& keywordState, const SharedMaterialData& material, Shader* shader, Prismal::Pass& pass,
                         int32_t passIndex, uint32_t nodeIndex, uint32_t subMeshIndex, bool perInstanceProbe);
    // Draws the pending batch.
    void Flush();

    // 0 when a draw with this sheet, draw flags and batch key can join the
    // current batch, else the BatchBreakReason. Remembers a new sheet value.
    static int32_t CanExtendBatch(RenderLoopBatcher& batcher, const BatchPropertySheetEntry& entry, uint32_t nodeDrawFlags, uint32_t batchKey);
    static BatchPropertySheetEntry GetPropertySheetEntry(const RenderNode& node, uint32_t subMeshIndex);

    // A built-in value written on the device and set in the per-draw sheet
    // under its built-in id.
    void SetBuiltinVector(int32_t index, const Vector4f& value);
    void SetBuiltinMatrix(int32_t index, const Matrix4x4f& value);
    void SetBuiltinTexture(int32_t index, int32_t textureID, int32_t dimension);

    // What the lighting trackers ask.
    BuiltinShaderValues& GetBuiltins() { return *m_Builtins; }
    GfxDevice& GetDevice() { return *m_Device; }
    ShaderPropertySheet& GetPropertySheet() { return m_Properties; }
    // The applied pass draws with the instancing variant and a layout.
    bool IsInstancing() const { return m_Instanced; }
    bool CarriesSHPerInstance() const { return CarriesPerInstance(kBuiltinBitsSH); }
    bool CarriesProbesOcclusionPerInstance() const { return CarriesPerInstance(kBuiltinBitsProbesOcclusion); }
    bool CarriesLightmapSTPerInstance() const { return CarriesPerInstance(kBuiltinBitsLightmapST); }
    // The instancing layout carries no LOD fade.
    bool CarriesLODFadePerInstance() const { return false; }

    int32_t GetAppliedChannelMask() const { return m_ChannelMask; }
    uint32_t GetPendingCount() const { return static_cast<uint32_t>(m_Pending.size()); }
    size_t GetPendingCapacity() const { return m_Pending.capacity(); }
    uint8_t GetStateBits() const { return m_StateBits; }
    uint8_t GetPassFlags() const { return m_PassFlags; }
    // State bit 2, handed to the multi-draw callback as it is.
    void SetLoopBit(bool on);
    const InstancingState& GetInstancingState() const { return *m_InstancingState; }

    enum StateBits : uint8_t
    {
        kStateInstancingVariant = 1 << 0,
        kStateProceduralVariant = 1 << 1,
        kStateLoopBit = 1 << 2,
        kStateSHWithoutOcclusion = 1 << 3,
        kStateDrawFlagsShift = 4,
        kStateDrawFlagsMask = 3 << 4,
        kStateBlockCompatible = 1 << 6,
    };
    enum PassFlagBits : uint8_t
    {
        kPassFlagMaskBit0 = 1 << 0,
        kPassFlagMultiPass = 1 << 1,
        kPassFlagRestrictionShift = 2,
    };

private:
    enum : uint32_t
    {
        kBuiltinBitsSH = 0x7F0u,
        kBuiltinBitsProbesOcclusion = 1u << 11,
        kBuiltinBitsLightmapST = 3u << 12,
    };

    bool CarriesPerInstance(uint32_t bits) const;
    void UpdatePassDecisions();
    int32_t ChooseInstancingMode(uint32_t nodeDrawFlags, const SharedMaterialData& material, const Prismal::Pass& pass, bool onlyAlone);
    void UpdateInstancingState(Prismal::SubProgram* const programs[kShaderProgramSlotCount], Shader* shader, const SharedMaterialData& material,
                               bool perInstanceProbe);
    void TakeBatchCallbacks(const RenderNode& node);
    void AppendInstanceValues();
    void DrawBatch(const RenderNodeBatchDraw* draws, uint32_t count, const Vector4f* values);
    void DrawAlone(uint32_t nodeIndex, uint32_t subMeshIndex);
    int32_t GetBatchingRestriction() const { return m_PassFlags >> kPassFlagRestrictionShift & 3; }

    BuiltinShaderValues* m_Builtins;
    GfxDevice* m_Device;
    ShaderPropertySheet m_Properties;
    dynamic_array<RenderNodeBatchDraw> m_Pending;
    dynamic_array<Vector4f> m_PendingValues;
    uint8_t m_MergeDraws;
    uint8_t m_Instancing;
    uint8_t m_SingleDraw;
    ShaderPassContext* m_KeywordState;
    const RenderNodeQueue* m_Queue;
    RenderNodeDrawCallback m_DrawCallback = nullptr;
    RenderNodeMultiDrawCallback m_MultiDrawCallback = nullptr;
    uint32_t m_DrawFlags = 0;
    uint32_t m_BatchKey = 0;
    int32_t m_ChannelMask = -1;
    uint8_t m_PassFlags = 0;
    uint32_t m_SheetHash = 0;
    uint32_t m_SheetValue = 0;
    InstancingState* m_InstancingState;
    Prismal::SubProgram* m_Programs[kShaderProgramSlotCount] = {};
    uint8_t m_StateBits = kStateBlockCompatible;
    // Decided when a pass is applied.
    bool m_Instanced = false;
    bool m_AllAlone = true;
    bool m_FadingAlone = false;
};
