#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Graphics/Mesh/UIVertex.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/UI/CanvasInstructions.h"
#include "Runtime/Utilities/dynamic_array.h"

// The component through which a UI element hands its mesh, materials,
// textures, colour, clip rectangle and cull flag to the canvas above it.
// Setters only record the value and a dirty bit and queue the renderer with
// the canvas manager; the canvas update applies them (SyncRenderer).
//
// Threads: main thread.

class Canvas;
class Material;
class Mesh;
class Texture;
struct SharedMeshData;

// What the canvas update does for each dirty bit.
enum CanvasRendererDirty : uint16_t
{
    kRendererDirtyCanvasBounds = 0x001,
    kRendererDirtyTransform = 0x002,
    kRendererDirtyLocalBounds = 0x004,
    kRendererDirtyMaterials = 0x008,
    kRendererDirtyClipRect = 0x010,
    kRendererDirtyMesh = 0x020,
    kRendererDirtyColor = 0x040,
    kRendererDirtyInheritedAlpha = 0x080,
    kRendererDirtyDepth = 0x100,
    kRendererDirtyCull = 0x200,
    kRendererDirtyEvenInactive = 0x400,
    kRendererDirtyBatches = 0x800,
    // A move: canvas bounds, transform and local bounds, batches.
    kRendererDirtyMoved = 0x813,
};

// One vertex of a UI mesh, as the toolkit's managed vertex lists hold it:
// the text module's record.
using UIVertex = TextRendering::UIVertex;

class CanvasRenderer : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(CanvasRenderer, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int kMaxSubMeshes = kCanvasMaxSubMeshes;

    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroy() override;
    void Deactivate(DeactivateOperation operation) override;

    // The native side of the scripting operations.
    void SetMesh(Mesh* mesh);
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
    void SetMaterialCount(int32_t count);
    int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterials.size()); }
    void SetPopMaterialCount(int32_t count);
    void SetMaterial(Material* material, int32_t index);
    void SetPopMaterial(Material* material, int32_t index);
    int32_t GetMaterialID(int32_t index) const { return m_Materials[static_cast<size_t>(index)]; }
    int32_t GetPopMaterialID(int32_t index) const { return m_PopMaterials[static_cast<size_t>(index)]; }
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    bool GetCull() const { return m_Cull; }
    void SetCull(bool cull);
    bool GetCullTransparentMesh() const { return m_CullTransparentMesh; }
    void SetCullTransparentMesh(bool value) { m_CullTransparentMesh = value; }
    void EnableRectClipping(const float rect[4]);
    void DisableRectClipping();
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void SetHasPopInstruction(bool value);
    void Clear();
    // The UI toolkit's vertex streams, written straight into its managed
    // lists (List<UIVertex>, List<Vector3>, List<Color32>, List<Vector2>,
    // List<Vector4>, List<int>). A written list gets a longer backing array
    // when its own is too short, its new size and its version increased by
    // one; a null list is left alone (and holds nothing when read).
    //
    // Each channel list receives that channel of every vertex, in order.
    static void SplitUIVertexStreams(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                     ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                     ScriptingObjectPtr normals, ScriptingObjectPtr tangents);
    // The index list becomes 0, 1, ... up to the vertex count minus one.
    static void SplitIndicesStreams(ScriptingObjectPtr vertices, ScriptingObjectPtr indices);
    // Output vertex i is assembled from element indices[i] of every channel
    // list. An index that does not address an element of each channel list
    // leaves the output unchanged and returns an ArgumentOutOfRangeException
    // naming it in `exception` (for the internal call to raise).
    static void CreateUIVertexStream(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                     ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                     ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices,
                                     ScriptingExceptionRef* exception);

    int32_t GetAbsoluteDepth() const { return m_Instruction.list != nullptr ? m_Instruction.absoluteDepth : -1; }
    bool GetHasMoved();

    // What the canvas Parts use.
    Canvas* GetCanvas() const { return m_Canvas; }
    void SetCanvas(Canvas* canvas);
    // Finds the canvas again; true when the renderer ended with neither a
    // canvas nor an instruction list.
    bool RefindCanvas();
    void AttachToCanvas(Canvas& canvas, bool pop);
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    void ClearDirtyFlags() { m_DirtyFlags = 0; }
    // Sets bits and queues the renderer with its canvas.
    void SetDirty(uint16_t bits);
    CanvasInstructionHandle& GetInstructionHandle() { return m_Instruction; }
    CanvasInstructionHandle& GetPopInstructionHandle() { return m_PopInstruction; }
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    const dynamic_array<int32_t>& GetMaterials() const { return m_Materials; }
    const dynamic_array<int32_t>& GetPopMaterials() const { return m_PopMaterials; }
    int32_t GetTextureID() const { return m_TextureID; }
    int32_t GetAlphaTextureID() const { return m_AlphaTextureID; }
    const float* GetTexelInfo() const { return m_TexelInfo; }
    bool IsTextureAlphaOnly() const { return m_TextureAlphaOnly; }
    bool GetRectClipping() const { return m_RectClipping; }
    const float* GetClipRect() const { return m_ClipRect; }
    int32_t& CountedIndices() { return m_CountedIndices; }
    int32_t& CountedVertices() { return m_CountedVertices; }
    // Marks the ancestors of the canvas, from its parent up to and including
    // the first that holds instructions, for re-gathering.
    void MarkCanvasAncestorsRegather();

private:
    void RegisterTransformInterest(bool interested);
    void SetMaterialIn(dynamic_array<int32_t>& materials, Material* material, int32_t index);

    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    SharedMeshData* m_MeshData = nullptr;
    MinMaxAABB m_LocalBounds;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_TextureID = 0;
    int32_t m_AlphaTextureID = 0;
    float m_TexelInfo[4] = {};
    bool m_TextureAlphaOnly = false;
    uint16_t m_DirtyFlags = 0;
    bool m_Cull = false;
    bool m_CullTransparentMesh = false;
    bool m_RectClipping = false;
    float m_ClipRect[4] = {};
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_CountedIndices = 0;
    int32_t m_CountedVertices = 0;
    bool m_Registered = false;
    CanvasInstructionHandle m_Instruction;
    CanvasInstructionHandle m_PopInstruction;
};

template <class TransferFunction> void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CullTransparentMesh, "m_CullTransparentMesh", 0x800000u);
}

void RegisterClass_CanvasRenderer(const char* moduleName);
