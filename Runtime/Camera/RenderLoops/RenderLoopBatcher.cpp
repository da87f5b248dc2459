/*
 * Turns a sequence of node draws into callback calls, merging neighbours where the applied pass
 * permits. ApplyPass sets the instancing keywords, applies the material pass, refreshes the
 * instancing layout and derives the batching decisions that AddDraw then reads. AddDraw either
 * queues a draw, with its per-instance values, or draws it at once; Flush passes the queue to
 * DrawBatch, which picks the node callback. A pass has to be applied before draws are added,
 * because the channel mask starts at -1 and AddDraw drops draws in that state.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"

#include "Runtime/Camera/RenderLoops/InstancingState.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"

using namespace RenderLoopBuiltins;

namespace
{
constexpr uint32_t kBatcherPendingReserve = 128;
// Renderer flags bit 9: the node draws with last frame's vertex positions.
constexpr uint32_t kRendererFlagLastFramePositions = 1u << 9;

constexpr int32_t kSHVectorCount = 7;

// Combines the tag and the index in one name, so a built-in can be stored in a property sheet like
// a named property. The index must not reach into the tag's bits.
FastPropertyName TaggedBuiltinName(int32_t tag, int32_t index)
{
    FastPropertyName name;
    name.index = tag | index;
    return name;
}

} // namespace

void WriteBuiltinVector(BuiltinShaderValues& builtins, int32_t index, const Vector4f& value)
{
    builtins.vectors[index] = value;
    builtins.isDirty = true;
}

void WriteBuiltinMatrix(BuiltinShaderValues& builtins, int32_t index, const Matrix4x4f& value)
{
    builtins.matrices[index] = value;
    builtins.isDirty = true;
}

void WriteBuiltinTexture(BuiltinShaderValues& builtins, int32_t index, int32_t textureID, int32_t dimension)
{
    // A built-in texture is the first six words of a sheet's binding record,
    // bound by the record's own rules.
    BuiltinShaderTexture& slot = builtins.textures[index];
    // The slot is copied into a temporary record, changed by Set and copied back. The expected
    // dimension and default texture name are inputs to Set and are not written back, so the slot
    // keeps its own.
    TextureBindingRecord record;
    record.textureID = slot.textureID;
    record.dimension = slot.dimension;
    record.expectedDimension = slot.expectedDimension;
    record.extraWord = slot.extraWord;
    record.multisampled = slot.multisampled;
    record.defaultTextureName = slot.defaultTextureName;
    record.Set(textureID, dimension, 0, 0, FastPropertyName::kBuiltinTextureTag | index);
    slot.textureID = record.textureID;
    slot.dimension = record.dimension;
    slot.extraWord = record.extraWord;
    slot.multisampled = record.multisampled;
    builtins.isDirty = true;
}

// Settles the instancing choice for the batcher's lifetime: single-draw mode or a device without
// support turns it off even when useInstancing is true. The instancing state is created in either
// case, so other methods use it without a null check.
RenderLoopBatcher::RenderLoopBatcher(ShaderPassContext& keywordState, const RenderNodeQueue& queue, bool mergeDraws, bool useInstancing,
                                     bool singleDraw)
    : m_Builtins(&GetGfxDevice().GetBuiltinShaderValues()), m_Device(&GetGfxDevice()), m_Properties(kMemTempAlloc), m_Pending(kMemTempAlloc),
      m_PendingValues(kMemTempAlloc), m_MergeDraws(mergeDraws ? 1 : 0),
      m_Instancing(useInstancing && !singleDraw && IsGPUInstancingAvailable() ? 1 : 0), m_SingleDraw(singleDraw ? 1 : 0),
      m_KeywordState(&keywordState), m_Queue(&queue), m_InstancingState(CreateInstancingState())
{
    m_Pending.reserve(kBatcherPendingReserve);
    // An instance carries at most seven SH vectors, one occlusion vector and two lightmap vectors,
    // which makes 10, so 128 draws reserve 1280 vectors.
    if (m_Instancing != 0)
        m_PendingValues.reserve(kBatcherPendingReserve * (kSHVectorCount + 3));
}

RenderLoopBatcher::~RenderLoopBatcher()
{
    // The batcher owns this raw pointer, which is why the class cannot be copied.
    delete m_InstancingState;
}

// The value goes to two places. The device copy is what AppendInstanceValues reads when a draw is
// queued; the sheet copy reaches the device through ApplyShaderProperties in the next AddDraw. The
// matrix and texture setters follow the same pattern.
void RenderLoopBatcher::SetBuiltinVector(int32_t index, const Vector4f& value)
{
    WriteBuiltinVector(*m_Builtins, index, value);
    m_Properties.SetVector(TaggedBuiltinName(FastPropertyName::kBuiltinVectorTag, index), value, 0);
}

void RenderLoopBatcher::SetBuiltinMatrix(int32_t index, const Matrix4x4f& value)
{
    WriteBuiltinMatrix(*m_Builtins, index, value);
    m_Properties.SetMatrix(TaggedBuiltinName(FastPropertyName::kBuiltinMatrixTag, index), value, 0);
}

void RenderLoopBatcher::SetBuiltinTexture(int32_t index, int32_t textureID, int32_t dimension)
{
    WriteBuiltinTexture(*m_Builtins, index, textureID, dimension);
    m_Properties.SetTextureID(TaggedBuiltinName(FastPropertyName::kBuiltinTextureTag, index), textureID, dimension, 0);
}

// True when the layout carries at least one of the given bits, not necessarily all of them.
// m_Instanced is tested first because it implies that a layout exists.
bool RenderLoopBatcher::CarriesPerInstance(uint32_t bits) const
{
    return m_Instanced && (m_InstancingState->GetInstancedBuiltins() & bits) != 0;
}

void RenderLoopBatcher::SetLoopBit(bool on)
{
    m_StateBits = on ? static_cast<uint8_t>(m_StateBits | kStateLoopBit) : static_cast<uint8_t>(m_StateBits & ~kStateLoopBit);
}

// Returns 1 for the instancing variant, 2 for the procedural one and 0 for neither, and leaves at
// most the matching keyword enabled. It must run before the material applies the pass, since that
// call receives the same keyword state.
int32_t RenderLoopBatcher::ChooseInstancingMode(uint32_t nodeDrawFlags, const SharedMaterialData& material, const Prismal::Pass& pass, bool onlyAlone)
{
    int32_t mode = 0;
    if (m_Instancing != 0)
    {
        // Clears just the variant and draw-flag bits, so the loop bit, the SH bit and the
        // block-compatible bit survive a change of pass.
        uint8_t bits = static_cast<uint8_t>(m_StateBits & ~(kStateInstancingVariant | kStateProceduralVariant | kStateDrawFlagsMask));
        if (material.HasFlag(SharedMaterialData::kInstancingVariantsEnabled) && pass.HasInstancingVariant())
            bits |= kStateInstancingVariant;
        if (pass.HasProceduralInstancingVariant())
            bits |= kStateProceduralVariant;
        // Keeps the node's two instancing flags for CanExtendBatch. Draw flags of 3 (may batch,
        // may instance) give 3 >> 1 & 3 = 1, stored as 0x10.
        bits |= static_cast<uint8_t>((nodeDrawFlags >> 1 & 3) << kStateDrawFlagsShift);
        m_StateBits = bits;
        if (!onlyAlone || (nodeDrawFlags & kRenderNodeDrawInstanceAlone) != 0)
        {
            // The instancing variant wins when a node and its pass allow both.
            if ((nodeDrawFlags & kRenderNodeDrawMayInstance) != 0 && (bits & kStateInstancingVariant) != 0)
                mode = 1;
            else if ((nodeDrawFlags & kRenderNodeDrawMayInstanceProcedural) != 0 && (bits & kStateProceduralVariant) != 0)
                mode = 2;
        }
    }
    // Both keywords are cleared first, so a variant chosen for an earlier pass cannot stay enabled
    // beside the new one.
    ShaderKeywordSet& keywords = m_KeywordState->keywords;
    keywords.Disable(kKeywordInstancingOn);
    keywords.Disable(kKeywordProceduralInstancingOn);
    if (mode == 1)
        keywords.Enable(kKeywordInstancingOn);
    else if (mode == 2)
        keywords.Enable(kKeywordProceduralInstancingOn);
    return mode;
}

// Keeps the instancing layout in step with the programs just applied. The layout is rebuilt when a
// stage's program differs or no layout exists; otherwise it is reused and just the material
// properties are replaced. Procedural instancing takes the reset branch, as it does not enable the
// keyword tested here.
void RenderLoopBatcher::UpdateInstancingState(Prismal::SubProgram* const programs[kShaderProgramSlotCount], Shader* shader,
                                              const SharedMaterialData& material, bool perInstanceProbe)
{
    if (m_ChannelMask != -1 && m_KeywordState->keywords.IsEnabled(kKeywordInstancingOn))
    {
        bool changed = false;
        for (int32_t stage = 0; stage < kShaderProgramSlotCount; ++stage)
            changed |= m_Programs[stage] != programs[stage];
        if (changed || !m_InstancingState->HasLayout())
        {
            for (int32_t stage = 0; stage < kShaderProgramSlotCount; ++stage)
                m_Programs[stage] = programs[stage];
            m_InstancingState->Rebuild(m_Programs, shader);
        }
        m_InstancingState->SetMaterialProperties(&material.properties);
    }
    else
    {
        m_InstancingState->Reset();
        // Forgetting the programs makes the next instanced pass compare as changed and rebuild its
        // layout.
        for (Prismal::SubProgram*& program : m_Programs)
            program = nullptr;
    }
    const uint32_t builtins = m_InstancingState->HasLayout() ? m_InstancingState->GetInstancedBuiltins() : 0;
    // Marks a layout that carries SH per instance but no probe occlusion. DrawBatch passes the
    // mark on to the multi-draw callback.
    const bool shWithoutOcclusion = perInstanceProbe && (builtins & kBuiltinBitsSH) != 0 && (builtins & kBuiltinBitsProbesOcclusion) == 0;
    m_StateBits = shWithoutOcclusion ? static_cast<uint8_t>(m_StateBits | kStateSHWithoutOcclusion)
                                     : static_cast<uint8_t>(m_StateBits & ~kStateSHWithoutOcclusion);
    // Has to come last, because the decisions read the layout, the keyword and the channel mask
    // settled above.
    UpdatePassDecisions();
}

bool RenderLoopBatcher::ApplyPass(ShaderPassContext& keywordState, const SharedMaterialData& material, Shader* shader, Prismal::Pass& pass,
                                  int32_t passIndex, uint32_t nodeDrawFlags, bool multiPass, bool perInstanceProbe,
                                  const Prismal::StateBlockOverride* stateOverride)
{
    m_KeywordState = &keywordState;
    ChooseInstancingMode(nodeDrawFlags, material, pass, false);

    // The batcher applies draw passes only: a grab pass draws nothing here.
    Prismal::SubProgram* programs[kShaderProgramSlotCount] = {};
    m_ChannelMask = pass.GetKind() == Prismal::kPassKindNormal
                        ? material.ApplyPass(keywordState, shader, pass, passIndex, nullptr, programs, stateOverride)
                        : -1;

    const Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    const int32_t restriction = parsed != nullptr ? parsed->GetDisableBatching() : 0;
    uint8_t flags = 0;
    // The -1 test is needed as well as the bit test, since -1 has every bit set and would
    // otherwise pass as a mask with bit 0.
    if (m_ChannelMask != -1 && (m_ChannelMask & 1) != 0)
        flags |= kPassFlagMaskBit0;
    if (multiPass)
        flags |= kPassFlagMultiPass;
    // The restriction takes bits 2 and 3. With mask bit 0 set, multiPass true and a restriction of
    // 1, the flags become 1 | 2 | 4 = 7.
    flags |= static_cast<uint8_t>((restriction & 3) << kPassFlagRestrictionShift);
    m_PassFlags = flags;

    UpdateInstancingState(programs, shader, material, perInstanceProbe);
    return m_ChannelMask != -1;
}

// Finds the sheet that applies to one submesh, either the node's single sheet or an element of its
// per-material list. A null list or a submesh outside it yields an empty entry with a null sheet
// and zero words.
BatchPropertySheetEntry RenderLoopBatcher::GetPropertySheetEntry(const RenderNode& node, uint32_t subMeshIndex)
{
    BatchPropertySheetEntry entry;
    if ((node.propertySheetInfo & kRenderNodePropertySheetList) == 0)
    {
        entry.sheet = static_cast<const ShaderPropertySheet*>(node.propertySheets);
        entry.info = node.propertySheetInfo;
        entry.value = node.propertySheetValue;
        return entry;
    }
    // Submesh 7 in a node whose first submesh is 5 selects element 2. The subtraction is done in
    // 64 bits so that a submesh below the first gives a negative position instead of wrapping to a
    // large one.
    const int64_t position = static_cast<int64_t>(subMeshIndex) - node.staticBatchFirstSubMesh;
    if (node.propertySheets == nullptr || position < 0 || position >= node.materialCount)
        return entry;
    const RenderNodePropertySheet& listed = static_cast<const RenderNodePropertySheet*>(node.propertySheets)[position];
    entry.sheet = listed.sheet;
    entry.info = listed.hash;
    entry.value = listed.layoutHash;
    return entry;
}

// Records what the queued draws have in common. AddDraw compares the next node with these four
// values and flushes on a difference; CanExtendBatch reads the batch key too.
void RenderLoopBatcher::TakeBatchCallbacks(const RenderNode& node)
{
    m_DrawCallback = node.drawCallback;
    m_MultiDrawCallback = node.multiDrawCallback;
    m_DrawFlags = node.drawFlags;
    m_BatchKey = node.batchKey;
}

void RenderLoopBatcher::UpdatePassDecisions()
{
    m_Instanced = m_Instancing != 0 && m_ChannelMask != -1 && m_KeywordState->keywords.IsEnabled(kKeywordInstancingOn) &&
                  m_InstancingState->HasLayout();
    const int32_t restriction = GetBatchingRestriction();
    // Whether every draw of this pass goes alone, and whether a LOD fade
    // does, whatever the node.
    m_AllAlone = m_SingleDraw != 0 || (!m_Instanced && ((m_PassFlags & kPassFlagMaskBit0) == 0 || restriction == 1 || restriction == 3));
    m_FadingAlone = !m_Instanced && restriction == 2;
}

void RenderLoopBatcher::AddDraw(uint32_t nodeIndex, uint32_t subMeshIndex)
{
    if (m_ChannelMask == -1)
    {
        // The values set for the dropped draw are discarded, or they would be applied with the
        // next one.
        m_Properties.Clear(true);
        return;
    }
    if (m_Properties.GetPropertyCount() != 0)
    {
        m_Device->ApplyShaderProperties(&m_Properties);
        m_Properties.Clear(true);
    }

    const RenderNode& node = m_Queue->GetNode(nodeIndex);
    if (node.drawCallback != m_DrawCallback || node.multiDrawCallback != m_MultiDrawCallback || node.drawFlags != m_DrawFlags ||
        node.batchKey != m_BatchKey)
    {
        // The flush comes before the new callbacks are recorded, so the queued draws go out as
        // their own batch. On an empty queue it does nothing.
        Flush();
        TakeBatchCallbacks(node);
    }

    if (m_AllAlone || (!m_Instanced && (node.drawFlags & kRenderNodeDrawMayBatch) == 0) || (m_FadingAlone && node.lodFade != 0.0f))
    {
        // Earlier draws are flushed first to keep the submission order, and because DrawAlone
        // reuses the pending value array.
        Flush();
        m_SheetHash = GetPropertySheetEntry(node, subMeshIndex).info >> 1;
        DrawAlone(nodeIndex, subMeshIndex);
        return;
    }

    const bool first = m_Pending.empty();
    m_Pending.push_back({nodeIndex, subMeshIndex});
    // Without instancing, later draws need no sheet lookup: the first one has set the hash for the
    // batch and there are no values to append.
    if (!first && !m_Instanced)
        return;
    const BatchPropertySheetEntry entry = GetPropertySheetEntry(node, subMeshIndex);
    if (first)
        m_SheetHash = entry.info >> 1;
    if (!m_Instanced)
        return;

    if (first)
    {
        m_SheetValue = entry.value;
        const bool compatible = entry.value == 0 || m_InstancingState->IsPropertyBlockCompatible(entry.sheet);
        m_StateBits = compatible ? static_cast<uint8_t>(m_StateBits | kStateBlockCompatible)
                                 : static_cast<uint8_t>(m_StateBits & ~kStateBlockCompatible);
        // An incompatible block cannot vary per instance, so its sheet is set on the device for
        // the batch. A value of 0 counts as compatible without a query.
        if (!compatible)
            m_Device->SetShaderProperties(entry.sheet);
    }
    AppendInstanceValues();
}

// Copies the device's current built-ins for one instance. This happens as each draw is queued
// because the next draw may overwrite them. The order is SH, occlusion, then lightmap vectors; a
// layout with SH and occlusion adds 8 vectors.
void RenderLoopBatcher::AppendInstanceValues()
{
    const uint32_t builtins = m_InstancingState->GetInstancedBuiltins();
    const Vector4f* vectors = m_Builtins->vectors;
    if ((builtins & kBuiltinBitsSH) != 0)
        for (int32_t i = 0; i < kSHVectorCount; ++i)
            m_PendingValues.push_back(vectors[kVectorSHFirst + i]);
    if ((builtins & kBuiltinBitsProbesOcclusion) != 0)
        m_PendingValues.push_back(vectors[kVectorProbesOcclusion]);
    if ((builtins & kBuiltinBitsLightmapST) != 0)
    {
        m_PendingValues.push_back(vectors[kVectorLightmapST]);
        m_PendingValues.push_back(vectors[kVectorDynamicLightmapST]);
    }
}

void RenderLoopBatcher::Flush()
{
    if (m_Pending.empty())
        return;
    DrawBatch(m_Pending.data(), static_cast<uint32_t>(m_Pending.size()), m_PendingValues.data());
    m_Pending.clear();
    m_PendingValues.clear();
}

// A lone draw without instancing sets the world matrix and uses the node's single-draw callback;
// anything else goes to the multi-draw callback. The first draw's node supplies the callback for
// the whole batch, which AddDraw's comparison makes valid for the others. A null callback means
// nothing is drawn.
void RenderLoopBatcher::DrawBatch(const RenderNodeBatchDraw* draws, uint32_t count, const Vector4f* values)
{
    const bool instancing = m_Instanced;
    const RenderNode& node = m_Queue->GetNode(draws[0].nodeIndex);
    const uint32_t mask = static_cast<uint32_t>(m_ChannelMask);
    if (count == 1 && !instancing)
    {
        m_Device->SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
        RenderNodeDrawCallback draw = node.drawCallback;
        // Single-draw mode switches to the second callback for nodes that use last frame's
        // positions, provided they have one.
        if (m_SingleDraw != 0 && (node.rendererFlags & kRendererFlagLastFramePositions) != 0 && node.secondDrawCallback != nullptr)
            draw = node.secondDrawCallback;
        if (draw != nullptr)
            draw(*m_Queue, draws[0].nodeIndex, mask, static_cast<int32_t>(draws[0].subMeshIndex));
        return;
    }
    if (node.multiDrawCallback == nullptr)
        return;
    const bool multiPass = (m_PassFlags & kPassFlagMultiPass) != 0;
    // A multi-pass draw clears the first two flags: with merging on they are 1 and 1 for a single
    // pass, 0 and 0 for several.
    const uint8_t flags[kRenderNodeBatchFlagCount] = {static_cast<uint8_t>(m_MergeDraws != 0 && !multiPass ? 1 : 0),
                                                      static_cast<uint8_t>(multiPass ? 0 : 1),
                                                      static_cast<uint8_t>((m_StateBits & kStateLoopBit) != 0 ? 1 : 0),
                                                      static_cast<uint8_t>((m_StateBits & kStateSHWithoutOcclusion) != 0 ? 1 : 0)};
    RenderNodeBatch batch;
    batch.draws = draws;
    batch.drawCount = count;
    batch.flags = flags;
    if (instancing)
    {
        batch.instancing = m_InstancingState;
        batch.instanceValues = values;
        // The count is per instance and is taken from m_PendingValues, so the values passed in
        // must be that array's. Three draws with 24 queued vectors give 8 each.
        batch.instanceValueCount = count != 0 ? static_cast<uint32_t>(m_PendingValues.size()) / count : 0;
    }
    node.multiDrawCallback(*m_Queue, batch, mask);
}

// Draws one node outside the queue. In an instanced pass it clears and refills the shared value
// array, so pending draws must be flushed beforehand, as AddDraw does.
void RenderLoopBatcher::DrawAlone(uint32_t nodeIndex, uint32_t subMeshIndex)
{
    const RenderNodeBatchDraw draw = {nodeIndex, subMeshIndex};
    if (m_Instanced)
    {
        // One instance: its built-ins as the device holds them now.
        m_PendingValues.clear();
        AppendInstanceValues();
        DrawBatch(&draw, 1, m_PendingValues.data());
        m_PendingValues.clear();
        return;
    }
    DrawBatch(&draw, 1, nullptr);
}

// Replaces the batcher's applied pass as well as drawing, so ApplyPass has to run again before
// AddDraw continues with another pass. A node without the instance-alone flag is drawn with
// neither instancing keyword.
void RenderLoopBatcher::AddDrawWithPass(ShaderPassContext& keywordState, const SharedMaterialData& material, Shader* shader,
                                        Prismal::Pass& pass, int32_t passIndex, uint32_t nodeIndex, uint32_t subMeshIndex, bool perInstanceProbe)
{
    m_KeywordState = &keywordState;
    const RenderNode& node = m_Queue->GetNode(nodeIndex);
    ChooseInstancingMode(node.drawFlags, material, pass, true);
    Prismal::SubProgram* programs[kShaderProgramSlotCount] = {};
    m_ChannelMask = material.ApplyPass(keywordState, shader, pass, passIndex, nullptr, programs, nullptr);
    UpdateInstancingState(programs, shader, material, perInstanceProbe);
    if (m_ChannelMask != -1)
        DrawAlone(nodeIndex, subMeshIndex);
}

int32_t RenderLoopBatcher::CanExtendBatch(RenderLoopBatcher& batcher, const BatchPropertySheetEntry& entry, uint32_t nodeDrawFlags,
                                          uint32_t batchKey)
{
    const uint8_t state = batcher.m_StateBits;
    // The node's instancing flags matter just when the pass has a variant that could use them.
    if ((state & (kStateInstancingVariant | kStateProceduralVariant)) != 0 &&
        (nodeDrawFlags >> 1 & 3) != static_cast<uint32_t>((state & kStateDrawFlagsMask) >> kStateDrawFlagsShift))
        return kBatchBreakInstancingMode;
    if (batchKey != batcher.m_BatchKey)
        return kBatchBreakBatchKey;
    // The shift drops the list flag, so info words 10 and 11 both compare as hash 5. Equal hashes
    // join the batch without needing a layout.
    if (entry.info >> 1 == batcher.m_SheetHash)
        return kBatchCanExtend;
    if (!batcher.m_InstancingState->HasLayout())
        return kBatchBreakNoInstancingLayout;
    if (entry.value == batcher.m_SheetValue)
        return (state & kStateBlockCompatible) != 0 ? kBatchCanExtend : kBatchBreakPropertyBlock;
    // The new value and its compatibility are stored even when the answer is a break, so a
    // repeated query with the same value takes the shorter path above.
    batcher.m_SheetValue = entry.value;
    const bool compatible = entry.value == 0 || batcher.m_InstancingState->IsPropertyBlockCompatible(entry.sheet);
    const bool previous = (state & kStateBlockCompatible) != 0;
    batcher.m_StateBits = compatible ? static_cast<uint8_t>(state | kStateBlockCompatible) : static_cast<uint8_t>(state & ~kStateBlockCompatible);
    // Both blocks must be compatible: a batch that began with an incompatible block is tied to
    // that block's sheet and cannot take a different one.
    return previous && compatible ? kBatchCanExtend : kBatchBreakPropertyBlock;
}
