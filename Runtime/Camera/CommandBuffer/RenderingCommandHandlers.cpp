/*
 * Replays one recorded command at a time: the dispatcher at the end picks a handler by id, and the
 * handler decodes fields at fixed byte offsets into device, shader and texture calls. Objects come
 * from the lists resolved in the execution state, by instance id, by raw pointer, or by type and
 * name through GetAndCheckRT. Most draws share one path: select passes, set the matrix, apply each
 * pass, then draw. Commands affect later ones through the pass context, the temporaries and the
 * device, so stream order matters. Every argument byte must be present before the call, since
 * handlers check no lengths.
 */
#include "Runtime/Camera/CommandBuffer/RenderingCommandHandlers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderLoops/InstancingState.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/InstancedPropertyFillFromSheet.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Shaders/InstancedSheetDrawing.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Graphics/CopyTexture/CopyTexture.h"
#include "Runtime/Graphics/GraphicsHelper/ProceduralDraws.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Copies the bytes out instead of casting the pointer, because a field may sit at an offset that
// does not suit T's alignment, such as the matrix at offset 4 in SetGlobalMatrix. T must be
// trivially copyable and have exactly the size that was recorded.
template <class T> T Read(const uint8_t* arguments, size_t offset)
{
    T value;
    std::memcpy(&value, arguments + offset, sizeof(T));
    return value;
}

// Rebuilds a property name from its recorded id with no string involved. The id is the whole name,
// so the built-in tests in SetGlobalVector and SetGlobalMatrix work on the result.
FastPropertyName NameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// An index outside the list, negative ones included, gives null rather than an error. Callers hand
// the result to GetAndCheckRT as the starting value, which keeps it when the type is not a
// built-in one and the name is -1.
RenderTexture* ListedTarget(const CommandBufferState& state, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < state.targets.size() ? state.targets[index] : nullptr;
}

// The source list is separate from the target list, so an index recorded for one must not be
// looked up in the other. Its entries can be any kind of texture, not just render textures.
Texture* ListedSource(const CommandBufferState& state, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < state.sources.size() ? state.sources[index] : nullptr;
}

// Writes a texture into a sheet under the names derived from one id. A null texture is passed on
// as a null view and not skipped, because a view can only be built from an existing texture.
void SetSheetTexture(ShaderPropertySheet& sheet, int32_t nameID, const Texture* texture)
{
    const TexturePropertyNames names(NameOf(nameID));
    if (texture == nullptr)
    {
        sheet.SetTexture(names, nullptr);
        return;
    }
    const TextureSheetView view(*texture);
    sheet.SetTexture(names, &view);
}

// INSTANCING_ON's and PROCEDURAL_INSTANCING_ON's indices among the built-in
// keywords.
constexpr int32_t kInstancingKeyword = 25;
constexpr int32_t kProceduralInstancingKeyword = 26;

// The passes a draw command applies: every pass of the active subshader for
// pass index -1, else that one pass; false (with the command's message, once)
// for an index outside the subshader.
struct DrawPasses
{
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
    Prismal::SubShader* subShader = nullptr;
    // A half-open range. In a subshader of 3 passes, pass index -1 gives 0 to 3 and pass index 2
    // gives 2 to 3. The defaults make an empty range, so nothing is drawn from an unfilled struct.
    int32_t first = 0;
    int32_t end = 0;
};

// Goes from the material index to the shader, its parsed form and the active subshader, then to
// the pass range. Only a bad pass index is logged; a missing material or shader skips the draw
// silently. The output can be partly filled on failure, so use it only after true.
bool SelectDrawPasses(const CommandBufferState& state, int32_t materialIndex, int32_t passIndex, const char* command, DrawPasses& out)
{
    // This one check covers the shader list as well, so the shader and material data lists must
    // stay parallel and of equal length.
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= state.materialData.size())
        return false;
    out.shader = state.shaders[materialIndex];
    out.material = state.materialData[materialIndex];
    Prismal::IntShader* runtime = out.shader != nullptr ? out.shader->GetParsedShader() : nullptr;
    if (out.material == nullptr || runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return false;
    const int32_t active = runtime->GetActiveSubShaderIndex();
    if (active < 0 || active >= runtime->GetSubShaderCount())
        return false;
    out.subShader = &runtime->GetSubShader(active);
    const int32_t count = out.subShader->GetPassCount();
    if (passIndex == -1)
    {
        out.first = 0;
        out.end = count;
        return true;
    }
    if (passIndex < 0 || passIndex >= count)
    {
        // Large enough for the message with the longest command name passed in this code; snprintf
        // would cut a longer one instead of overrunning.
        char text[160];
        std::snprintf(text, sizeof(text), "RenderingCommandBuffer: invalid pass index %i in %s", passIndex, command);
        LogMessageOnce(text, kLogModeError, 0);
        return false;
    }
    out.first = passIndex;
    out.end = passIndex + 1;
    return true;
}

// Applies each selected pass with the material's keywords merged into the
// context's for the draw, and calls draw(pass result) for those that apply.
template <class Draw> void ForEachAppliedPass(ShaderPassContext& passContext, DrawPasses& passes, Draw&& draw)
{
    // Made once around the whole loop, so every pass and every draw callback runs under the same
    // merged keywords.
    const PassContextKeywordScope keywords(passContext, passes.material->keywords);
    for (int32_t pass = passes.first; pass < passes.end; ++pass)
    {
        // The result is -1 when the pass does not apply, else the vertex channels that the draw
        // has to supply. The three trailing null arguments are optional here; the instanced draw
        // uses the middle one to get the programs the pass chose.
        const int32_t result = passes.subShader->GetPass(pass).ApplyPass(static_cast<int32_t>(passes.material->stateHash),
                                                                          &passes.material->properties, passContext, passes.shader, pass,
                                                                          nullptr, nullptr, nullptr);
        // Tested while still signed: after the cast, -1 would look like a mask with all 32
        // channels set.
        if (result != -1)
            draw(static_cast<uint32_t>(result));
    }
}

// Maps a command's draw entry to the node that Prepare appended to the queue for it. An index out
// of range gives -1, and callers treat a stored -1 the same way, so both simply skip the draw.
int32_t NodeIndexOf(const CommandBufferState& state, int32_t entry)
{
    return entry >= 0 && static_cast<size_t>(entry) < state.nodeIndices.size() ? state.nodeIndices[entry] : -1;
}

// Sheets are read from the recorded buffer itself, not from a resolved list in the state, so the
// buffer must stay uncleared while it runs. Null means the draw goes ahead without a sheet, except
// in DrawMeshInstanced, which needs one.
ShaderPropertySheet* ListedSheet(const CommandBufferState& state, int32_t index)
{
    const RenderingCommandBuffer* buffer = state.buffer;
    return buffer != nullptr && index >= 0 && static_cast<size_t>(index) < buffer->propertySheets.size() ? buffer->propertySheets[index]
                                                                                                          : nullptr;
}

// 0: the renderer's node, its sub-mesh clamped to the node's last, drawn by
// the node's own callback.
void DrawRendererCommand(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: material index at 0, 16-bit sub-mesh at 4, 16-bit pass at 6, draw entry at 8. The
    // 16-bit reads keep the sign, so a pass stored as 0xFFFF arrives as -1 and selects every pass.
    const int32_t nodeIndex = NodeIndexOf(context.state, Read<int32_t>(a, 8));
    if (nodeIndex == -1)
        return;
    DrawPasses passes;
    if (!SelectDrawPasses(context.state, Read<int32_t>(a, 0), Read<int16_t>(a, 6), "DrawRenderer", passes))
        return;
    const RenderNode& node = context.nodeQueue.GetNode(static_cast<uint32_t>(nodeIndex));
    // Unlike the mesh draws, the matrix and its type come from the node, so the renderer is drawn
    // where the queue has it and not at a recorded position.
    context.device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
    int32_t subMesh = Read<int16_t>(a, 4);
    const int32_t subMeshCount = node.staticBatchSubMeshCount;
    // The clamp comes before the node's first sub-mesh is added. With 3 sub-meshes starting at 10,
    // a recorded 5 becomes 2 and then 12. A count of 0 turns the clamp off, so the same 5 becomes
    // 15.
    if (subMeshCount != 0 && subMesh > subMeshCount - 1)
        subMesh = subMeshCount - 1;
    subMesh += node.staticBatchFirstSubMesh;
    const RenderNodeQueue& queue = context.nodeQueue;
    ForEachAppliedPass(context.passContext, passes, [&](uint32_t channels) {
        if (node.drawCallback != nullptr)
            node.drawCallback(queue, static_cast<uint32_t>(nodeIndex), channels, subMesh);
    });
}

// 1: the mesh entry's record drawn with the command's matrix and sheet.
void DrawMeshCommand(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: matrix at 0 to 63, material index at 64, 16-bit sub-mesh at 68, 16-bit pass at
    // 70, sheet index at 72, draw entry at 76.
    const int32_t nodeIndex = NodeIndexOf(context.state, Read<int32_t>(a, 76));
    if (nodeIndex == -1)
        return;
    DrawPasses passes;
    if (!SelectDrawPasses(context.state, Read<int32_t>(a, 64), Read<int16_t>(a, 70), "DrawMesh", passes))
        return;
    const Matrix4x4f matrix = Read<Matrix4x4f>(a, 0);
    GfxDevice& device = context.device;
    // No transform type is recorded with the matrix, so it is worked out here, with a small
    // tolerance for rounding in the matrix values.
    device.SetWorldMatrixAndType(matrix, ComputeTransformType(matrix, 1e-5f));
    // The node's data pointer is untyped. The cast holds only because this command's entry names a
    // mesh, so a renderer's entry index must never be recorded here.
    const MeshDrawData* record = static_cast<const MeshDrawData*>(context.nodeQueue.GetNode(static_cast<uint32_t>(nodeIndex)).typeData);
    const ShaderPropertySheet* sheet = ListedSheet(context.state, Read<int32_t>(a, 72));
    // A negative sub-mesh is drawn as sub-mesh 0; clamping first keeps -1 from turning into a huge
    // unsigned number.
    const uint32_t subMesh = static_cast<uint32_t>(std::max<int32_t>(0, Read<int16_t>(a, 68)));
    ForEachAppliedPass(context.passContext, passes, [&](uint32_t channels) {
        // The sheet is set after the pass is applied, and again for each pass, so its values come
        // on top of those the material supplied. Setting it once before the loop would let the
        // pass's own properties replace it.
        if (sheet != nullptr)
            device.SetShaderProperties(sheet);
        MeshVertexStreams streams;
        DrawBuffersRange range{};
        // The streams depend on the channels the applied pass returned, which is why they are
        // prepared per pass. A missing record or a sub-mesh that cannot be prepared skips the
        // draw, not the remaining passes.
        if (record == nullptr || !Mesh::PrepareSubMeshDraw(streams, range, device, *record, channels, subMesh, 0))
            return;
        device.DrawBuffersWithIndexBuffer(streams.indexBuffer, streams.streams, static_cast<int>(streams.streamCount), &range, 1,
                                          streams.vertexDecl);
    });
}

// 2 and 3: draws without vertex buffers, at the command's matrix.
void DrawProceduralCommand(RenderCommandContext& context, const uint8_t* a, bool indirect)
{
    // Arguments: matrix at 0, material index at 64, a full 32-bit pass at 68, topology at 72, two
    // draw values at 76 and 80, sheet index at 84. There is no draw entry, so no node is needed.
    DrawPasses passes;
    if (!SelectDrawPasses(context.state, Read<int32_t>(a, 64), Read<int32_t>(a, 68),
                          indirect ? "DrawProceduralIndirect" : "DrawProcedural", passes))
        return;
    GfxDevice& device = context.device;
    device.SetWorldMatrixAndType(Read<Matrix4x4f>(a, 0), 1);
    const ShaderPropertySheet* sheet = ListedSheet(context.state, Read<int32_t>(a, 84));
    const int32_t topology = Read<int32_t>(a, 72);
    ForEachAppliedPass(context.passContext, passes, [&](uint32_t) {
        if (sheet != nullptr)
            device.SetShaderProperties(sheet);
        // Both forms share one layout, and only the reading of the words at 76 and 80 differs:
        // unsigned for the indirect call, signed for the direct one. Recording and replay must
        // agree on which command id was used.
        if (indirect)
            DrawProceduralIndirect(topology, Read<uint32_t>(a, 76), Read<uint32_t>(a, 80));
        else
            DrawProcedural(topology, Read<int32_t>(a, 76), Read<int32_t>(a, 80));
    });
}

// The mesh of one pass of an instanced draw: prepared once the pass is
// applied, then drawn per chunk.
struct InstancedMeshDraw
{
    GfxDevice* device;
    const MeshDrawData* record;
    uint32_t channels;
    uint32_t subMesh;
    uint32_t indexStride;
    // Streams and range are empty until PrepareInstancedMesh has succeeded; DrawInstancedMeshChunk
    // relies on them being filled and does not prepare anything itself.
    MeshVertexStreams streams;
    DrawBuffersRange range;
};

// Called back from DrawMeshInstanced with the InstancedMeshDraw as user data. It stores the
// streams and range in that struct for the chunks that follow, and returns false when the sub-mesh
// cannot be drawn.
bool PrepareInstancedMesh(void* userData)
{
    InstancedMeshDraw& draw = *static_cast<InstancedMeshDraw*>(userData);
    return Mesh::PrepareSubMeshDraw(draw.streams, draw.range, *draw.device, *draw.record, draw.channels, draw.subMesh, 0);
}

void DrawInstancedMeshChunk(void* userData, uint32_t instanceCount)
{
    InstancedMeshDraw& draw = *static_cast<InstancedMeshDraw*>(userData);
    // Works on a copy so that one chunk's instance count does not stay in the prepared range.
    // Chunks of 500 and then 23 instances both start from the same base range.
    DrawBuffersRange range = draw.range;
    range.instanceCount = instanceCount;
    draw.device->DrawBuffers(draw.streams.indexBuffer, draw.indexStride, draw.streams.streams, static_cast<int>(draw.streams.streamCount),
                             &range, 1, draw.streams.vertexDecl);
}

// 4: the mesh entry drawn once per element of the sheet's world matrix array,
// its per-instance values from the sheet, with the instancing variant; the
// sheet's other values, textures and buffers apply to every instance.
void DrawMeshInstancedCommand(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: material index at 0, 16-bit sub-mesh at 4, 16-bit pass at 6, sheet index at 8,
    // draw entry at 12. No matrix is recorded, because the matrices are in the sheet.
    const int32_t nodeIndex = NodeIndexOf(context.state, Read<int32_t>(a, 12));
    if (nodeIndex == -1)
        return;
    DrawPasses passes;
    if (!SelectDrawPasses(context.state, Read<int32_t>(a, 0), Read<int16_t>(a, 6), "DrawMeshInstanced", passes))
        return;
    ShaderPropertySheet* sheet = ListedSheet(context.state, Read<int32_t>(a, 8));
    const MeshDrawData* record = static_cast<const MeshDrawData*>(context.nodeQueue.GetNode(static_cast<uint32_t>(nodeIndex)).typeData);
    // The sheet is required here, since it holds the world matrix of each instance. The shared
    // mesh data is required because the index size is read from it below.
    if (sheet == nullptr || record == nullptr || record->sharedData == nullptr)
        return;

    // The instancing variant for this draw only.
    ShaderPassContext& passContext = context.passContext;
    // The whole set is kept because the next two lines edit the context's keywords directly.
    // Nothing between here and the restore may return early, or the instancing keyword would stay
    // on for later commands.
    const ShaderKeywordSet saved = passContext.keywords;
    passContext.keywords.Enable(kInstancingKeyword);
    passContext.keywords.Disable(kProceduralInstancingKeyword);
    {
        // Lives in an inner block so that it ends before the saved set is put back. If it ended
        // after the restore, its own undo would run last and act on the restored keywords.
        const PassContextKeywordScope keywords(passContext, passes.material->keywords);
        GfxDevice& device = context.device;
        const uint32_t subMesh = static_cast<uint32_t>(std::max<int32_t>(0, Read<int16_t>(a, 4)));
        const InstancingCustomData data(sheet, nullptr, nullptr, nullptr, 0);
        PassInstancingState instancing;
        for (int32_t pass = passes.first; pass < passes.end; ++pass)
        {
            // Declared inside the loop so each pass starts with empty slots and no program of the
            // previous pass can reach the layout.
            Prismal::SubProgram* programs[kShaderProgramSlotCount] = {};
            const int32_t result = passes.subShader->GetPass(pass).ApplyPass(static_cast<int32_t>(passes.material->stateHash),
                                                                              &passes.material->properties, passContext, passes.shader, pass,
                                                                              nullptr, programs, nullptr);
            // Goes on to the next pass, because one pass that does not apply says nothing about
            // the others.
            if (result == -1)
                continue;
            // The instancing layout follows from the programs this pass selected, so it is rebuilt
            // for each pass. Without a layout there is no place for the per-instance values, and
            // the pass is not drawn.
            instancing.Rebuild(programs, passes.shader);
            const InstancingLayout* layout = instancing.GetLayout();
            if (layout == nullptr)
                continue;
            // The devices name the layout's buffers by their keys.
            const dynamic_array<uint64_t>& keys = layout->GetConstantBuffers();
            dynamic_array<ConstantBufferHandle> buffers(keys.size(), kMemTempAlloc);
            // Entry b belongs to the layout's buffer b, so the order of the keys must be kept; the
            // draw receives only the bare array.
            for (size_t b = 0; b < keys.size(); ++b)
                buffers[b] = reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(keys[b]));
            // Lives on the stack for this pass only. The callbacks get its address, so they may
            // use it only while DrawMeshInstanced is running.
            InstancedMeshDraw draw{&device, record, static_cast<uint32_t>(result), subMesh, record->sharedData->GetIndexSize(), {}, {}};
            InstancedMeshDrawCallbacks callbacks;
            callbacks.prepare = &PrepareInstancedMesh;
            callbacks.draw = &DrawInstancedMeshChunk;
            callbacks.userData = &draw;
            DrawMeshInstanced(device, *layout, data, passes.material->properties, buffers.data(), callbacks);
        }
    }
    passContext.keywords = saved;
}

// 5: the mesh entry's streams drawn with arguments from a GPU buffer.
void DrawMeshInstancedIndirectCommand(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: material index at 0, 16-bit sub-mesh at 4, 16-bit pass at 6, argument buffer id
    // at 8, offset into it at 12, sheet index at 16, draw entry at 20.
    const int32_t nodeIndex = NodeIndexOf(context.state, Read<int32_t>(a, 20));
    if (nodeIndex == -1)
        return;
    DrawPasses passes;
    if (!SelectDrawPasses(context.state, Read<int32_t>(a, 0), Read<int16_t>(a, 6), "DrawMeshInstancedIndirect", passes))
        return;
    // The procedural instancing variant for this draw only.
    ShaderKeywordSet proceduralInstancing;
    // Keywords are bits in 64-bit words. For index 26, 26 >> 6 is word 0 and 26 & 63 is bit 26, so
    // the word becomes 0x4000000.
    proceduralInstancing.words[kProceduralInstancingKeyword >> 6] = uint64_t{1} << (kProceduralInstancingKeyword & 63);
    // Surrounds the scope that ForEachAppliedPass opens for the material's keywords, so the two
    // merge for the draw and are undone in reverse order.
    const PassContextKeywordScope keywords(context.passContext, proceduralInstancing);
    GfxDevice& device = context.device;
    const MeshDrawData* record = static_cast<const MeshDrawData*>(context.nodeQueue.GetNode(static_cast<uint32_t>(nodeIndex)).typeData);
    const ShaderPropertySheet* sheet = ListedSheet(context.state, Read<int32_t>(a, 16));
    const uint32_t subMesh = static_cast<uint32_t>(std::max<int32_t>(0, Read<int16_t>(a, 4)));
    const ComputeBufferID arguments(Read<uint32_t>(a, 8));
    const uint32_t argumentsOffset = Read<uint32_t>(a, 12);
    ForEachAppliedPass(context.passContext, passes, [&](uint32_t channels) {
        MeshVertexStreams streams;
        DrawBuffersRange range{};
        if (record == nullptr || !Mesh::PrepareSubMeshDraw(streams, range, device, *record, channels, subMesh, 0))
            return;
        if (sheet != nullptr)
            device.SetShaderProperties(sheet);
        // Only the topology is taken from the prepared range; the counts come from the argument
        // buffer, so the range's own counts play no part.
        device.DrawBuffersIndirect(streams.indexBuffer, streams.streams, static_cast<int>(streams.streamCount), streams.vertexDecl,
                                   range.topology, arguments, argumentsOffset);
    });
}

// 11: one render target with its mip, face, slice and the load and store
// actions the command asks for.
void SetRenderTarget(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: target index at 0, type at 4, name at 8, then three words that select the part of
    // the texture at 12, 16 and 20, and one action byte each at 24 to 27.
    RenderTexture* texture = ListedTarget(context.state, Read<int32_t>(a, 0));
    if (!GetAndCheckRT(context.state, Read<int32_t>(a, 4), Read<int32_t>(a, 8), "SetRenderTarget", texture))
        return;
    // The texture may be null here although the lookup succeeded: that stands for the back buffer,
    // so null must not be taken for a failure.
    RenderTargetSetup setup =
        RenderTexture::MakeSetupForTexture(texture, Read<int32_t>(a, 12), Read<int32_t>(a, 16), Read<int32_t>(a, 20), 0);
    const uint8_t colorLoad = a[24];
    const uint8_t colorStore = a[25];
    const uint8_t depthLoad = a[26];
    const uint8_t depthStore = a[27];
    // Only a load value of 2 and a store value of 3 override the setup; any other recorded value
    // leaves the action that MakeSetupForTexture chose. A recorded 0 therefore does not force
    // action 0.
    if (colorLoad == 2)
        setup.colorLoadAction[0] = colorLoad;
    if (colorStore == 3)
        setup.colorStoreAction[0] = colorStore;
    if (depthLoad == 2)
        setup.depthLoadAction = depthLoad;
    if (depthStore == 3)
        setup.depthStoreAction = depthStore;
    RenderTexture::ApplyRenderTargetSetup(setup, texture, 0);
    // Set only once a setup has been applied. A failed lookup returns earlier and gives the
    // restore nothing to undo.
    context.state.targetsChanged = true;
}

// 23: a pooled texture under the name, set as the name's global texture.
void GetTemporaryRT(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: name at 0, raw descriptor at 4 to 47, filter mode at 48, and a byte at 52 that
    // says whether the usage word is chosen now.
    const int32_t nameID = Read<int32_t>(a, 0);
    RenderTextureDesc desc;
    // The descriptor is copied as raw bytes, and 4 + 44 puts the filter mode at 48. A change in
    // its size would move the later fields, so recording and replay would have to change together.
    static_assert(sizeof(RenderTextureDesc) == 44);
    std::memcpy(&desc, a + 4, sizeof(desc));
    // The device's stereo mode is known only at replay, so the usage word is decided here and
    // replaces the recorded one: 2 with single-pass stereo on, else 0.
    if (a[52] != 0)
        desc.usageWord = context.device.GetSinglePassStereo() != 0 ? 2 : 0;
    RenderBufferManager* manager = GetRenderBufferManager();
    if (manager == nullptr)
        return;
    RenderTexture* texture = RenderTexture::GetCreatedOrNull(manager->GetTempBuffer(desc));
    if (texture == nullptr)
        return;
    // Set on each get, because a pooled texture can still carry the filter mode of its previous
    // use.
    texture->SetFilterMode(Read<int32_t>(a, 48));
    // Pairs are added without looking for the name first. Two gets under one name leave two pairs,
    // and each release then removes one of them. Pairs left in the list are returned when the list
    // is released.
    context.state.tempRTs->push_back(TempRTPair{nameID, texture});
    SetSheetTexture(context.passContext.properties, nameID, texture);
}

// 24: the first pair of the name goes back to the pool; the last pair takes
// its place.
void ReleaseTemporaryRT(RenderCommandContext& context, const uint8_t* a)
{
    TempRTPair* pair = FindTempRTPair(context.state, Read<int32_t>(a, 0));
    if (pair == nullptr)
        return;
    // The pair is removed from the list even when there is no manager to take the texture back.
    if (RenderBufferManager* manager = GetRenderBufferManager())
        manager->ReleaseTempBuffer(pair->texture);
    // Removal does not keep the order. Releasing A from A, B, C leaves C, B. When the pair is
    // itself the last one, the assignment copies it onto itself and the pop removes it. The pair
    // pointer must not be used afterwards.
    TempRTPairs& pairs = *context.state.tempRTs;
    *pair = pairs.back();
    pairs.pop_back();
}

void SetGlobalVector(RenderCommandContext& context, const uint8_t* a)
{
    const FastPropertyName name = NameOf(Read<int32_t>(a, 0));
    const Vector4f value = Read<Vector4f>(a, 4);
    // Built-in vectors live in the device's own table and not in the property sheet. Both tests
    // are needed: a built-in name of another kind has an index into a different table, so it goes
    // to the sheet like an ordinary name.
    if (name.IsBuiltin() && name.GetBuiltinTag() == FastPropertyName::kBuiltinVectorTag)
    {
        BuiltinShaderValues& builtins = context.device.GetBuiltinShaderValues();
        const int32_t index = name.GetBuiltinIndex();
        // A built-in index past the table is dropped, and the return below keeps it from ending up
        // in the sheet.
        if (index < kBuiltinShaderVectorCount)
        {
            builtins.vectors[index] = value;
            // Marks the table as changed; writing the value alone would not tell the device that
            // there is something new to use.
            builtins.isDirty = true;
        }
        return;
    }
    context.passContext.properties.SetVector(name, value, 0);
}

void SetGlobalMatrix(RenderCommandContext& context, const uint8_t* a)
{
    const FastPropertyName name = NameOf(Read<int32_t>(a, 0));
    const Matrix4x4f value = Read<Matrix4x4f>(a, 4);
    // The same split as for vectors, with the matrix tag and the matrix table. The value takes
    // bytes 4 to 67 of the arguments.
    if (name.IsBuiltin() && name.GetBuiltinTag() == FastPropertyName::kBuiltinMatrixTag)
    {
        BuiltinShaderValues& builtins = context.device.GetBuiltinShaderValues();
        const int32_t index = name.GetBuiltinIndex();
        if (index < kBuiltinShaderMatrixCount)
        {
            builtins.matrices[index] = value;
            builtins.isDirty = true;
        }
        return;
    }
    context.passContext.properties.SetMatrix(name, value, 0);
}

void SetGlobalTexture(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: property name at 0, source index at 4, type at 8, temporary name at 12. Type -1
    // means the listed texture is used with no lookup at all.
    const int32_t type = Read<int32_t>(a, 8);
    Texture* texture = ListedSource(context.state, Read<int32_t>(a, 4));
    if (type != -1)
    {
        // Kept apart from the listed texture, so that a lookup with an outside type and name -1,
        // which has nothing to find, does not replace the listed one. Type 2 takes the built-in
        // slot, and an outside type with a real name takes the temporary.
        RenderTexture* renderTexture = nullptr;
        if (!GetAndCheckRT(context.state, type, Read<int32_t>(a, 12), "SetGlobalTexture", renderTexture))
            return;
        // Outside the built-in types the listed texture is used as it is.
        if (type >= 1 && type <= 19)
            texture = renderTexture;
        else if (Read<int32_t>(a, 12) != -1)
            texture = renderTexture;
    }
    // The texture can be null here, for an index outside the list or an empty built-in slot, and
    // is then written as null.
    SetSheetTexture(context.passContext.properties, Read<int32_t>(a, 0), texture);
}

void SetGlobalArray(RenderCommandContext& context, const uint8_t* a, ShaderPropertyKind kind)
{
    // The count is at 4 and the elements start at 8. They are passed as a pointer straight into
    // the stream, so the kind must match the one they were recorded with, or the sheet would read
    // the wrong number of bytes.
    context.passContext.properties.SetArray(NameOf(Read<int32_t>(a, 0)), kind, a + 8, Read<int32_t>(a, 4));
}

void SetViewProjectionMatrices(RenderCommandContext& context, const uint8_t* a)
{
    GfxDevice& device = context.device;
    // Arguments: projection at 0 to 63, view at 64 to 127, and one presence byte for each at 128
    // and 129. A matrix whose byte is 0 is not sent, so the device keeps its current one.
    const bool hasProjection = a[128] != 0;
    const bool hasView = a[129] != 0;
    if (hasProjection)
        device.SetProjectionMatrix(Read<Matrix4x4f>(a, 0));
    if (hasView)
        device.SetViewMatrix(Read<Matrix4x4f>(a, 64));
    // Comes after both setters so the combined matrix is built from the final pair, also when only
    // one of the two was given.
    device.UpdateViewProjectionMatrix();
}

// 36: a depth texture's shadow sampling mode; the restore puts the last such
// texture back.
void SetShadowSamplingMode(RenderCommandContext& context, const uint8_t* a)
{
    RenderTexture* texture = ListedTarget(context.state, Read<int32_t>(a, 0));
    // A successful lookup can still yield null for the back buffer, which has no sampling mode to
    // set, so null is tested separately.
    if (!GetAndCheckRT(context.state, Read<int32_t>(a, 4), Read<int32_t>(a, 8), "Shadowmap", texture) || texture == nullptr)
        return;
    if (!texture->IsDepthTexture())
        return;
    const int32_t mode = Read<int32_t>(a, 12);
    texture->SetShadowSamplingMode(mode);
    context.state.shadowSamplingTexture = texture;
    // Read before the line below can change it, so the restore gets the mode the texture had when
    // this command began. Moving it after the change would save 0 for mode 1.
    context.state.shadowSamplingFilterMode = texture->GetFilterMode();
    if (mode == 1)
        texture->SetFilterMode(0);
}
// 12: up to 8 colour targets and a depth target; nothing changes unless
// every lookup succeeds.
void SetRenderTargetMultiple(RenderCommandContext& context, const uint8_t* a)
{
    const int32_t count = Read<int32_t>(a, 0);
    // The count indexes the 8-entry surface array and the recorded arrays, so anything outside 1
    // to 8 drops the command.
    if (count < 1 || count > 8)
        return;
    GfxDevice& device = context.device;
    RenderSurfaceBase* colors[8] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        // Each recorded array has room for 8 entries whatever the count is, so the offsets are
        // fixed: indices from 4, types from 36, names from 68. Target 2 reads 12, 44 and 76.
        RenderTexture* texture = ListedTarget(context.state, Read<int32_t>(a, 4 + 4 * i));
        if (!GetAndCheckRT(context.state, Read<int32_t>(a, 36 + 4 * i), Read<int32_t>(a, 68 + 4 * i), "SetRenderTarget color buffer", texture))
            return;
        texture = RenderTexture::GetCreatedOrNull(texture);
        // A null texture stands for the back buffer's surface. Colour and depth are resolved
        // independently, so a texture for one can be combined with the back buffer for the other.
        colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = ListedTarget(context.state, Read<int32_t>(a, 100));
    if (!GetAndCheckRT(context.state, Read<int32_t>(a, 104), Read<int32_t>(a, 108), "SetRenderTarget depth buffer", depthTexture))
        return;
    depthTexture = RenderTexture::GetCreatedOrNull(depthTexture);
    RenderSurfaceBase* depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTargetSetup setup = RenderTexture::MakeSetup(count, colors, depth, Read<int32_t>(a, 112), Read<int32_t>(a, 116), Read<int32_t>(a, 120), 0);
    for (int32_t i = 0; i < count; ++i)
    {
        // The load bytes start at 124 and the store bytes at 132, one per target. As with a single
        // target, only load 2 and store 3 override the setup's defaults.
        if (a[124 + i] == 2)
            setup.colorLoadAction[i] = 2;
        if (a[132 + i] == 3)
            setup.colorStoreAction[i] = 3;
    }
    if (a[140] == 2)
        setup.depthLoadAction = 2;
    if (a[141] == 3)
        setup.depthStoreAction = 3;
    RenderTexture::ApplyRenderTargetSetup(setup, nullptr, 0);
    context.state.targetsChanged = true;
}

// 13: a random-write texture slot.
void SetRandomWriteTarget(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: slot at 0, target index at 4, type at 8, temporary name at 12.
    RenderTexture* texture = ListedTarget(context.state, Read<int32_t>(a, 4));
    if (!GetAndCheckRT(context.state, Read<int32_t>(a, 8), Read<int32_t>(a, 12), "SetRWTexture target", texture))
        return;
    TextureID id;
    if (texture != nullptr && !texture->IsRandomWriteEnabled())
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled",
                      texture->GetName());
        LogMessageOnce(text, kLogModeError, texture->GetInstanceID());
    }
    else if (RenderTexture* created = RenderTexture::GetCreatedOrNull(texture))
        id = created->GetTextureID();
    // Reached in every case where the lookup succeeded. With no texture, one without random write,
    // or one that could not be created, the id is still the default one, so the slot is set to
    // that instead of keeping its earlier texture.
    context.device.SetRandomWriteTargetTexture(Read<int32_t>(a, 0), id);
}

// A texture reference of the source list: the listed texture, else the
// reference's lookup.
bool ResolveSource(RenderCommandContext& context, const uint8_t* reference, const char* what, Texture*& texture)
{
    // A reference is three words: source index, type and name. A listed texture wins, and the type
    // and name are then not looked at.
    texture = ListedSource(context.state, Read<int32_t>(reference, 0));
    if (texture != nullptr)
        return true;
    RenderTexture* renderTexture = nullptr;
    if (!GetAndCheckRT(context.state, Read<int32_t>(reference, 4), Read<int32_t>(reference, 8), what, renderTexture))
        return false;
    // True can come with a null texture, since the lookup accepts the back buffer; the result only
    // says that the command may go on.
    texture = renderTexture;
    return true;
}

// 19: whole, element, element and mip, or region copies; other modes nothing.
void CopyTextureCommand(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: source reference at 0 and its sub-resource fields from 12, destination reference
    // at 36 and its fields from 48, mode at 64. Every mode has the same layout and ignores the
    // fields it does not need: mode 2 reads only the words at 12 and 48.
    Texture* source = nullptr;
    if (!ResolveSource(context, a, "Copy source", source))
        return;
    Texture* destination = ListedSource(context.state, Read<int32_t>(a, 36));
    if (destination == nullptr)
    {
        RenderTexture* renderTexture = nullptr;
        if (!GetAndCheckRT(context.state, Read<int32_t>(a, 40), Read<int32_t>(a, 44), "Copy destination", renderTexture))
            return;
        // A looked-up destination has to exist on the device before it is copied into; a listed
        // one is passed on as it is.
        destination = RenderTexture::GetCreatedOrNull(renderTexture);
    }
    switch (Read<int32_t>(a, 64))
    {
    case 1:
        CopyTexture(source, destination);
        break;
    case 2:
        CopyTextureAllMips(source, Read<int32_t>(a, 12), destination, Read<int32_t>(a, 48));
        break;
    case 3:
        CopyTextureElement(source, Read<int32_t>(a, 12), Read<int32_t>(a, 16), destination, Read<int32_t>(a, 48), Read<int32_t>(a, 52));
        break;
    case 4:
        CopyTextureRegion(source, Read<int32_t>(a, 12), Read<int32_t>(a, 16), Read<int32_t>(a, 20), Read<int32_t>(a, 24), Read<int32_t>(a, 28),
                          Read<int32_t>(a, 32), destination, Read<int32_t>(a, 48), Read<int32_t>(a, 52), Read<int32_t>(a, 56), Read<int32_t>(a, 60));
        break;
    default:
        break;
    }
}

// True only for a 2D array with exactly two images; a null texture is false. BlitCommand asks it
// about both ends before it passes slice -1.
bool IsTwoSliceArray(const Texture* texture)
{
    if (texture == nullptr || texture->GetDimension() != kTexDim2DArray)
        return false;
    return texture->GetImageCount() == 2;
}

// 21: a plain or material blit; a material blit draws with scale (1, 1) and
// offset (0, 0) whatever was recorded.
void BlitCommand(RenderCommandContext& context, const uint8_t* a)
{
    static const FastPropertyName mainTex("_MainTex");
    // Arguments: source index, type and name at 0, 4 and 8; destination at 12, 16 and 20; material
    // index at 24, 16-bit pass at 28, scale at 32, offset at 40.
    const int32_t sourceType = Read<int32_t>(a, 4);
    const int32_t destinationType = Read<int32_t>(a, 16);
    Texture* source = ListedSource(context.state, Read<int32_t>(a, 0));
    if (source == nullptr)
    {
        RenderTexture* renderTexture = nullptr;
        // A failed lookup ends the blit for every type but 1. For the active target the result is
        // ignored, and the blit goes on with whatever texture was found, null included.
        if (sourceType != 1)
        {
            if (!GetAndCheckRT(context.state, sourceType, Read<int32_t>(a, 8), "Blit source", renderTexture))
                return;
        }
        else
            GetAndCheckRT(context.state, 1, -1, "Blit source", renderTexture);
        source = renderTexture;
    }
    const int32_t materialIndex = Read<int32_t>(a, 24);
    // A negative index, one past the list and an entry that did not resolve all count as having no
    // material, and the plain blit is used.
    const bool hasMaterial = materialIndex >= 0 && static_cast<size_t>(materialIndex) < context.state.materials.size() &&
                             context.state.materials[materialIndex] != nullptr;
    Material* material = hasMaterial ? context.state.materials[materialIndex] : nullptr;
    // Type 1 is the target that is already active, so the blit is not asked to set it again.
    int32_t flags = destinationType != 1 ? kBlitSetRenderTarget : 0;
    if (source != nullptr && material != nullptr && material->HasProperty(mainTex))
        flags |= kBlitSetMainTexture;
    RenderTexture* destination = ListedTarget(context.state, Read<int32_t>(a, 12));
    if (!GetAndCheckRT(context.state, destinationType, Read<int32_t>(a, 20), "Blit destination", destination))
        return;
    int slice = 0;
    // Three cases: the active target keeps the slice the device has selected, two two-slice arrays
    // use -1, and everything else uses slice 0. An array of 2 slices blitted to a plain texture
    // therefore uses 0.
    if (destinationType == 1)
        slice = context.device.GetActiveRenderTargetSelection(2);
    else if (IsTwoSliceArray(source) && IsTwoSliceArray(destination))
        slice = -1;
    // The material was found by index, so the same index is used in the parallel data and shader
    // lists. A material whose shared data is null draws nothing.
    if (material == nullptr)
        BlitTexture(context.passContext, source, destination, slice, Read<Vector2f>(a, 32), Read<Vector2f>(a, 40), flags);
    else if (const SharedMaterialData* data = context.state.materialData[materialIndex])
        BlitWithMaterialPass(context.passContext, source, destination, slice, *data, "(Unknown material)", context.state.shaders[materialIndex],
                             Read<int16_t>(a, 28), flags, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    // Set on every path that reaches this point, even for the active target or when nothing was
    // drawn; the restore then sets the targets again.
    context.state.targetsChanged = true;
}

// Compute commands: the shader by instance id; a command for an id that
// names no compute shader does nothing.
ComputeShader* ComputeShaderOf(const uint8_t* a)
{
    // The id is resolved at replay and not when the command was recorded, so a shader destroyed in
    // between is found missing here instead of leaving a stale pointer in the stream.
    return PPtr<ComputeShader>::FromInstanceID(Read<int32_t>(a, 0)).Get();
}

// 6: a value of n bytes.
void SetComputeValueParam(const uint8_t* a)
{
    if (ComputeShader* shader = ComputeShaderOf(a))
        shader->SetValueParam(Read<int32_t>(a, 4), Read<int32_t>(a, 8), a + 12, false);
}

// 7: the listed texture, else a render texture by type and name, else the
// built-in black texture.
void SetComputeTextureParam(RenderCommandContext& context, const uint8_t* a)
{
    ComputeShader* shader = ComputeShaderOf(a);
    if (shader == nullptr)
        return;
    // The word at 12 is an instance id, not an index into the state's source list as in the
    // texture commands above.
    Texture* texture = PPtr<Texture>::FromInstanceID(Read<int32_t>(a, 12)).Get();
    if (texture == nullptr)
    {
        RenderTexture* renderTexture = nullptr;
        if (GetAndCheckRT(context.state, Read<int32_t>(a, 16), Read<int32_t>(a, 20), "SetComputeTextureParam", renderTexture) &&
            renderTexture != nullptr)
            texture = RenderTexture::GetCreatedOrNull(renderTexture);
    }
    if (texture == nullptr)
        texture = GetBuiltinBlackTexture();
    if (texture == nullptr)
        return;
    int32_t mip = Read<int32_t>(a, 24);
    // A bad mip is reported and replaced by 0, and the texture is still bound. With 5 levels, 0 to
    // 4 are accepted and 5 becomes 0. The check also makes the later narrowing to 8 bits start
    // from a level that exists.
    if (mip < 0 || mip >= texture->CountMipmaps())
    {
        char text[256];
        std::snprintf(text, sizeof(text), "Attempting to bind MIP %d of Texture ID %d as an UAV, but the texture only has %d MIP levels!", mip,
                      static_cast<int>(texture->GetTextureID().m_ID), texture->CountMipmaps());
        ErrorString(text);
        mip = 0;
    }
    shader->SetTextureParam(static_cast<uint32_t>(Read<int32_t>(a, 4)), Read<int32_t>(a, 8), texture->GetTextureID(),
                            static_cast<int32_t>(texture->GetDimension()), static_cast<uint8_t>(mip & 0xFF), false, !texture->IsRandomWriteEnabled());
}

// 8: a buffer by id.
void SetComputeBufferParam(const uint8_t* a)
{
    if (ComputeShader* shader = ComputeShaderOf(a))
        shader->SetBufferParam(static_cast<uint32_t>(Read<int32_t>(a, 4)), Read<int32_t>(a, 8), ComputeBufferID(Read<uint32_t>(a, 12)), false);
}

// 9: direct, or from the argument buffer when one is given.
void DispatchCompute(RenderCommandContext& context, const uint8_t* a)
{
    ComputeShader* shader = ComputeShaderOf(a);
    if (shader == nullptr)
        return;
    const uint32_t kernel = static_cast<uint32_t>(Read<int32_t>(a, 4));
    // The buffer id decides the form. Without a valid one the group counts at 8, 12 and 16 are
    // used; with one they are ignored and the word at 24 is the offset into that buffer.
    const ComputeBufferID arguments(Read<uint32_t>(a, 20));
    if (!arguments.IsValid())
        shader->DispatchComputeShader(kernel, Read<int32_t>(a, 8), Read<int32_t>(a, 12), Read<int32_t>(a, 16), &context.passContext);
    else
        shader->DispatchComputeShaderIndirect(kernel, arguments, Read<uint32_t>(a, 24), &context.passContext);
}

// 14: a random-write buffer slot, its counter reset unless kept.
void SetRandomWriteTargetBuffer(GfxDevice& device, const uint8_t* a)
{
    // The pointer is at 8 because it needs 8-byte alignment; the slot is at 0 and the byte that
    // keeps the counter is at 4.
    ComputeBuffer* buffer = Read<ComputeBuffer*>(a, 8);
    if (buffer != nullptr && a[4] == 0)
        buffer->SetCounterValue(0);
    // A null buffer still reaches the device, with a default id, so the slot does not keep its
    // earlier buffer.
    device.SetRandomWriteTargetBuffer(Read<int32_t>(a, 0), buffer != nullptr ? buffer->GetBufferID() : ComputeBufferID());
}

// 46: the record a plug-in's texture update receives: the form, then the two
// values laid out by form.
void IssuePluginCustomTextureUpdate(GfxDevice& device, const uint8_t* a)
{
    // Zeroed first, because neither form fills all 48 bytes and the plug-in would otherwise read
    // leftover stack contents.
    uint8_t record[48] = {};
    // The form is one byte in the stream but is widened to 64 bits, so it fills the first 8 bytes
    // of the record.
    const uint64_t form = a[16];
    const uint32_t valueA = Read<uint32_t>(a, 8);
    const uint32_t valueB = Read<uint32_t>(a, 12);
    std::memcpy(record, &form, sizeof(form));
    // With value A 7 and value B 9, form 0 puts 9 at offset 16 and 7 at 20. Any other form puts 7
    // at 16 and 9 at 24.
    if (form == 0)
    {
        std::memcpy(record + 16, &valueB, 4);
        std::memcpy(record + 20, &valueA, 4);
    }
    else
    {
        std::memcpy(record + 16, &valueA, 4);
        std::memcpy(record + 24, &valueB, 4);
    }
    device.IssuePluginCustomTextureUpdate(Read<GfxPluginEventAndDataFunction>(a, 0), record);
}

// 45: a plug-in's custom blit. The callback gets, through the device's
// plug-in data event (event 6 with a 32-byte record whose second field is a
// surface), the source's texture id and the destination's colour surface
// (0 and null where a reference finds no texture) with the command and its two
// values.
struct PluginCustomBlitRecord
{
    uint32_t sourceTexture;
    // Written out so the gap before the 8-byte-aligned pointer is visible and is zeroed with the
    // rest.
    uint32_t padding;
    RenderSurfaceBase* destinationSurface;
    uint32_t command;
    uint32_t userValue1;
    uint32_t userValue2;
};
// The plug-in reads this layout, so it must not shift. The fields take 28 bytes, and the pointer's
// alignment rounds the size up to 32.
static_assert(sizeof(PluginCustomBlitRecord) == 32);

void IssuePluginCustomBlit(RenderCommandContext& context, const uint8_t* a)
{
    // Arguments: callback at 0, command at 8, source reference at 12 to 23, destination reference
    // at 24 to 35, and the two user values at 36 and 40. The references are copied out because
    // ResolvePluginTexture takes real arrays of three.
    int32_t sourceReference[3];
    int32_t destinationReference[3];
    std::memcpy(sourceReference, a + 12, sizeof(sourceReference));
    std::memcpy(destinationReference, a + 24, sizeof(destinationReference));
    const Texture* source = CommandBufferState::ResolvePluginTexture(context.state, sourceReference, "Plugin Custom Blit Source");
    Texture* destination = CommandBufferState::ResolvePluginTexture(context.state, destinationReference, "Plugin Custom Blit Destination");
    PluginCustomBlitRecord record{};
    record.sourceTexture = source != nullptr ? source->GetTextureID().m_ID : 0u;
    // The type check is what makes the static_cast below valid. A destination that is some other
    // kind of texture leaves the surface null, and the event is still sent.
    if (destination != nullptr && destination->IsDerivedFrom<RenderTexture>())
    {
        if (RenderTexture* created = RenderTexture::GetCreatedOrNull(static_cast<RenderTexture*>(destination)))
            record.destinationSurface = created->GetColorSurface();
    }
    record.command = Read<uint32_t>(a, 8);
    record.userValue1 = Read<uint32_t>(a, 36);
    record.userValue2 = Read<uint32_t>(a, 40);
    context.device.IssuePluginDataEvent(Read<GfxPluginEventAndDataFunction>(a, 0), &record);
}

// 43: into the target's colour surface, else in place.
void ResolveAntiAliasedSurface(const uint8_t* a)
{
    RenderTexture* source = PPtr<RenderTexture>::FromInstanceID(Read<int32_t>(a, 0)).Get();
    if (source == nullptr)
        return;
    // The word at 4 decides the form: an id that finds a render texture resolves into it, provided
    // both colour surfaces exist. An id that finds none resolves the source in place, and only if
    // it has a resolved surface.
    if (RenderTexture* target = PPtr<RenderTexture>::FromInstanceID(Read<int32_t>(a, 4)).Get())
    {
        if (source->GetColorSurface() != nullptr && target->GetColorSurface() != nullptr)
            source->ResolveAntiAliasedSurface(*target);
    }
    else if (source->GetResolvedColorSurface() != nullptr)
        source->ResolveIfNeeded();
}
// Readback commands: the request goes to the engine's request list; the
// callback object rides on a valid request and is called at once with an
// invalid one (no list: invalid too).
void AttachReadbackCallback(const AsyncGPUReadbackRequest& request, ScriptingObjectPtr callback)
{
    AsyncReadbackRequests* requests = AsyncReadbackRequests::Get();
    // Exactly one of the two branches takes the callback. The second runs it right here, in the
    // middle of the replay, so a script can be called before the following commands have run.
    if (requests != nullptr && request.IsValid())
        requests->SetCallback(request.node, callback);
    else
        InvokeReadbackCallback(request, callback);
}

void RequestAsyncReadbackBuffer(const uint8_t* a)
{
    AsyncReadbackRequests* requests = AsyncReadbackRequests::Get();
    // The source pointer is at 0, the two request values at 8 and 12, and the callback at 16.
    const AsyncReadbackBufferSource* buffer = Read<const AsyncReadbackBufferSource*>(a, 0);
    const AsyncGPUReadbackRequest request =
        requests != nullptr ? requests->RequestBuffer(buffer, Read<uint32_t>(a, 8), Read<uint32_t>(a, 12)) : AsyncGPUReadbackRequest();
    // The stream holds the callback as a bare pointer that keeps nothing alive. The handle in the
    // buffer's callback list has to do that until this command has run.
    AttachReadbackCallback(request, Read<ScriptingObjectPtr>(a, 16));
}

void RequestAsyncReadbackTexture(const uint8_t* a)
{
    AsyncReadbackRequests* requests = AsyncReadbackRequests::Get();
    const Texture* texture = Read<const Texture*>(a, 0);
    const GraphicsFormat format = static_cast<GraphicsFormat>(Read<int32_t>(a, 36));
    AsyncGPUReadbackRequest request;
    // The unsigned comparison rejects negative formats too, since -1 becomes 4294967295. A
    // rejected format leaves the request invalid, and the callback is still called. The words are
    // passed out of recorded order, so that 12 goes with 24, 16 with 28 and 20 with 32.
    if (requests != nullptr && static_cast<uint32_t>(format) < static_cast<uint32_t>(kGraphicsFormatCount))
        request = requests->RequestTexture(texture, Read<uint32_t>(a, 8), Read<uint32_t>(a, 12), Read<uint32_t>(a, 24), Read<uint32_t>(a, 16),
                                           Read<uint32_t>(a, 28), Read<uint32_t>(a, 20), Read<uint32_t>(a, 32),
                                           GetTextureFormatOfGraphicsFormat(format));
    AttachReadbackCallback(request, Read<ScriptingObjectPtr>(a, 40));
}
} // namespace

// Runs one command whose arguments start at the given pointer, already moved to the 4- or 8-byte
// boundary that the command's layout asks for. Nothing is returned: an id without a case has no
// effect, so the caller has to recognise unknown ids itself to end the run.
void RunRenderCommand(RenderCommandContext& context, int32_t id, const uint8_t* a)
{
    GfxDevice& device = context.device;
    ShaderPropertySheet& sheet = context.passContext.properties;
    switch (id)
    {
    case kRenderCommandDrawRenderer:
        DrawRendererCommand(context, a);
        break;
    case kRenderCommandDrawMesh:
        DrawMeshCommand(context, a);
        break;
    case kRenderCommandDrawProcedural:
        DrawProceduralCommand(context, a, false);
        break;
    case kRenderCommandDrawProceduralIndirect:
        DrawProceduralCommand(context, a, true);
        break;
    case kRenderCommandDrawMeshInstanced:
        DrawMeshInstancedCommand(context, a);
        break;
    case kRenderCommandDrawMeshInstancedIndirect:
        DrawMeshInstancedIndirectCommand(context, a);
        break;
    case kRenderCommandSetRenderTarget:
        SetRenderTarget(context, a);
        break;
    case kRenderCommandSetRenderTargetMultiple:
        SetRenderTargetMultiple(context, a);
        break;
    case kRenderCommandSetRandomWriteTarget:
        SetRandomWriteTarget(context, a);
        break;
    case kRenderCommandCopyTexture:
        CopyTextureCommand(context, a);
        break;
    case kRenderCommandConvertTexture:
        // Both textures come from the source list, the destination as well, so its index must be
        // recorded against that list.
        ConvertTexture(ListedSource(context.state, Read<int32_t>(a, 0)), Read<int32_t>(a, 4), ListedSource(context.state, Read<int32_t>(a, 8)),
                       Read<int32_t>(a, 12));
        break;
    case kRenderCommandBlit:
        BlitCommand(context, a);
        break;
    case kRenderCommandGenerateMips:
        if (RenderTexture* texture = PPtr<RenderTexture>::FromInstanceID(Read<int32_t>(a, 0)).Get())
            texture->GenerateMips();
        break;
    case kRenderCommandResolveAntiAliasedSurface:
        ResolveAntiAliasedSurface(a);
        break;
    case kRenderCommandClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kRenderCommandSetViewport:
        device.SetViewport(Read<RectInt>(a, 0));
        break;
    case kRenderCommandEnableScissorRect:
        device.SetScissorRect(Read<RectInt>(a, 0));
        // Set when the scissor is enabled and also when it is disabled, because either one changes
        // the state that the restore has to bring back.
        context.state.scissorTouched = true;
        break;
    case kRenderCommandDisableScissorRect:
        device.DisableScissor();
        context.state.scissorTouched = true;
        break;
    case kRenderCommandClearRenderTarget:
        // The fields are recorded in another order than they are passed: the colour takes bytes 0
        // to 15, and the words at 16, 20 and 24 follow it.
        ClearRenderTarget(Read<uint32_t>(a, 16), Read<ColorRGBAf>(a, 0), Read<float>(a, 20), Read<uint32_t>(a, 24), &context.passContext);
        break;
    case kRenderCommandGetTemporaryRT:
        GetTemporaryRT(context, a);
        break;
    case kRenderCommandReleaseTemporaryRT:
        ReleaseTemporaryRT(context, a);
        break;
    case kRenderCommandSetGlobalFloat:
        sheet.SetFloat(NameOf(Read<int32_t>(a, 0)), 0, Read<float>(a, 4));
        break;
    case kRenderCommandSetGlobalInt:
        // Integers are stored as floats, so they are exact only up to 16777216; 16777217 arrives
        // as 16777216.
        sheet.SetFloat(NameOf(Read<int32_t>(a, 0)), 0, static_cast<float>(Read<int32_t>(a, 4)));
        break;
    case kRenderCommandSetGlobalVector:
        SetGlobalVector(context, a);
        break;
    case kRenderCommandSetGlobalMatrix:
        SetGlobalMatrix(context, a);
        break;
    case kRenderCommandSetGlobalTexture:
        SetGlobalTexture(context, a);
        break;
    case kRenderCommandSetGlobalFloatArray:
        SetGlobalArray(context, a, kShaderPropFloat);
        break;
    case kRenderCommandSetGlobalVectorArray:
        SetGlobalArray(context, a, kShaderPropVector);
        break;
    case kRenderCommandSetGlobalMatrixArray:
        SetGlobalArray(context, a, kShaderPropMatrix);
        break;
    case kRenderCommandSetShaderKeyword:
    {
        // Lasts past the buffer: keywords are not restored.
        const uint32_t index = Read<uint32_t>(a, 0);
        // Index 70 is bit 6 of word 1, since 70 & 63 is 6 and 70 >> 6 is 1. The mask with 3 keeps
        // the word inside the four that exist, so index 256 wraps to word 0.
        const uint64_t bit = uint64_t{1} << (index & 63);
        uint64_t& word = context.passContext.keywords.words[(index >> 6) & 3];
        if (a[4] != 0)
            word |= bit;
        else
            word &= ~bit;
        break;
    }
    case kRenderCommandSetViewProjectionMatrices:
        SetViewProjectionMatrices(context, a);
        break;
    case kRenderCommandSetGlobalDepthBias:
        device.SetDepthBias(Read<float>(a, 0), Read<float>(a, 4));
        break;
    case kRenderCommandSetShadowSamplingMode:
        SetShadowSamplingMode(context, a);
        break;
    case kRenderCommandIssuePluginEvent:
        device.IssuePluginEvent(Read<GfxPluginEventFunction>(a, 0), Read<int32_t>(a, 8));
        break;
    case kRenderCommandIssuePluginEventAndData:
        // The callback is at 0, the event id at 8 and the data pointer at 16, with 4 unused bytes
        // before it for alignment. The data is passed as a pointer and must still exist at replay.
        device.IssuePluginEventAndData(Read<GfxPluginEventAndDataFunction>(a, 0), Read<int32_t>(a, 8), Read<void*>(a, 16), 0);
        break;
    case kRenderCommandCreateGpuFence:
        // The pointer is only borrowed from the stream; the buffer's fence list holds the fence,
        // so the buffer must not be cleared before this runs.
        device.InsertGPUFence(Read<GPUFence*>(a, 0), Read<int32_t>(a, 8));
        break;
    case kRenderCommandWaitOnGpuFence:
        device.WaitOnGPUFence(Read<GPUFence*>(a, 0), Read<int32_t>(a, 8));
        break;
    case kRenderCommandIssuePluginCustomBlit:
        IssuePluginCustomBlit(context, a);
        break;
    case kRenderCommandIssuePluginCustomTextureUpdate:
        IssuePluginCustomTextureUpdate(device, a);
        break;
    case kRenderCommandSetInvertCulling:
        device.SetProjectionFlipped(a[0] != 0);
        break;
    case kRenderCommandRequestAsyncReadbackBuffer:
        RequestAsyncReadbackBuffer(a);
        break;
    case kRenderCommandRequestAsyncReadbackTexture:
        RequestAsyncReadbackTexture(a);
        break;
    case kRenderCommandSetComputeValueParam:
        SetComputeValueParam(a);
        break;
    case kRenderCommandSetComputeTextureParam:
        SetComputeTextureParam(context, a);
        break;
    case kRenderCommandSetComputeBufferParam:
        SetComputeBufferParam(a);
        break;
    case kRenderCommandDispatchCompute:
        DispatchCompute(context, a);
        break;
    case kRenderCommandCopyCounterValue:
        ComputeBuffer::CopyCount(Read<ComputeBuffer*>(a, 0), Read<ComputeBuffer*>(a, 8), Read<uint32_t>(a, 16));
        break;
    case kRenderCommandSetRandomWriteTargetBuffer:
        SetRandomWriteTargetBuffer(device, a);
        break;
    // The reserved ids do nothing, the same as an unknown id.
    case kRenderCommandReserved38:
    case kRenderCommandReserved39:
    default:
        break;
    }
}
