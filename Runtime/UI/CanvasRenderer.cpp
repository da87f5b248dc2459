/*
 * Records what a UI element wants drawn and tells the canvas above it what has changed. Setters
 * store a value, add dirty bits and queue the renderer with the canvas manager under its current
 * canvas; changes to the set of drawn entries flag an instruction list for regathering instead.
 * The link to the canvas is found on awake, renewed after re-parenting and confirmed by
 * AttachToCanvas, which also ties an instruction handle to the canvas's list. The manager's queue
 * is keyed by canvas, so a renderer has to leave it before its link changes and before it is
 * destroyed.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRegistration.h"
#include "Runtime/UI/CanvasServices.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(CanvasRenderer, 222, "UI")
VELTO_IMPLEMENT_OBJECT_TRANSFER(CanvasRenderer)

namespace
{
// Marks the canvas and its ancestors for re-gathering, up to and including
// the first that already holds instructions.
void CanvasRendererMarkRegatherUpward(Canvas* canvas)
{
    // Starting at C below B below A, with only A and B holding instructions, C and B are marked
    // and A is not. A null canvas ends the loop at once, so callers may pass a failed search
    // straight in.
    for (; canvas != nullptr; canvas = canvas->GetParentCanvas())
    {
        canvas->GetInstructions().flags |= kCanvasRegather;
        if (!canvas->GetInstructions().instructions.empty())
            break;
    }
}

Canvas* CanvasRendererFindCanvas(CanvasRenderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Canvas*>(GetComponentInParents(*gameObject, TypeOf<Canvas>())) : nullptr;
}

// Takes the transform's pending mark of one change system; true when it had
// one.
bool CanvasRendererConsumeMark(Transform& transform, TransformChangeSystemHandle system)
{
    // A negative handle means the system is not registered, and shifting by it would be undefined.
    if (system < 0 || !transform.HasHierarchy())
        return false;
    TransformAccess access = transform.GetTransformAccess();
    // The handle is a bit number: system 5 owns bit 0x20. The 64-bit one is needed for handles
    // past the width of an int.
    const uint64_t bit = uint64_t(1) << system;
    uint64_t& changed = access.hierarchy->systemChanged[access.index];
    if ((changed & bit) == 0)
        return false;
    // Clears this system's bit alone, so the marks of other systems on the transform survive.
    changed &= ~bit;
    return true;
}
} // namespace

CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

CanvasRenderer::~CanvasRenderer()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
}

void CanvasRenderer::SetDirty(uint16_t bits)
{
    // Bits add up until ClearDirtyFlags. Without a manager they are still recorded, but the
    // renderer is not queued. A renderer without a canvas is queued under the null key.
    m_DirtyFlags |= bits;
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(m_Canvas, *this);
}

// Setters.

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    // Resets the box first, so a null mesh does not keep the bounds of the one before.
    m_LocalBounds.Init();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        // The mesh is kept all the same; the warning only tells that the sub-meshes past the limit
        // are not drawn.
        if (mesh->GetSubMeshCount() > kMaxSubMeshes)
        {
            const core::string message =
                Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.", mesh->GetName(), kMaxSubMeshes);
            WarningString(message.c_str());
        }
        // The canvas merges pieces into batches of 16-bit indices: a larger
        // sub-mesh is left out of the draw (the rest of the canvas draws).
        const uint32_t subMeshes = std::min<uint32_t>(mesh->GetSubMeshCount(), kMaxSubMeshes);
        // Looks only at the sub-meshes within the limit and warns once per call, however many are
        // too large.
        for (uint32_t i = 0; i < subMeshes; ++i)
        {
            if (mesh->GetSubMesh(i).vertexCount > kCanvasMaxBatchVertices)
            {
                const core::string message = Format("Mesh '%s' has a submesh of more than %u vertices, which a canvas cannot draw.",
                                                    mesh->GetName(), kCanvasMaxBatchVertices);
                WarningString(message.c_str());
                break;
            }
        }
    }
    // No test for an equal mesh comes before this, so handing over the same mesh again picks up
    // its present data and bounds.
    SetDirty(kRendererDirtyBatches | kRendererDirtyMesh | kRendererDirtyLocalBounds | kRendererDirtyCanvasBounds);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if (count == GetMaterialCount())
        return;
    // Added slots start at 0, the ID for no material; a smaller count drops the last ones.
    m_Materials.resize_initialized(static_cast<size_t>(count), 0);
    SetDirty(kRendererDirtyBatches | kRendererDirtyMaterials);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if (count == GetPopMaterialCount())
        return;
    m_PopMaterials.resize_initialized(static_cast<size_t>(count), 0);
    SetDirty(kRendererDirtyBatches | kRendererDirtyMaterials);
}

void CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& materials, Material* material, int32_t index)
{
    // A slot must exist before it can be set, so the count has to be raised first. A bad index
    // logs an error and changes nothing.
    if (index < 0 || static_cast<size_t>(index) >= materials.size())
    {
        ErrorString("Failed setting material. Index is out of bounds.");
        return;
    }
    int32_t& slot = materials[static_cast<size_t>(index)];
    // Compares the materials and not the IDs: a slot whose ID resolves to nothing equals a null
    // material, so clearing it stores 0 without queuing a rebuild.
    const bool changed = PPtr<Material>::FromInstanceID(slot).Get() != material;
    slot = material != nullptr ? material->GetInstanceID() : 0;
    if (changed)
        SetDirty(kRendererDirtyBatches | kRendererDirtyMaterials);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    int32_t id = 0;
    bool alphaOnly = false;
    float texel[4] = {};
    if (texture != nullptr)
    {
        id = static_cast<int32_t>(texture->GetTextureID().m_ID);
        const Vector2f size = texture->GetTexelSize();
        texel[0] = size.x;
        texel[1] = size.y;
        texel[2] = static_cast<float>(texture->GetDataWidth());
        texel[3] = static_cast<float>(texture->GetDataHeight());
        // Only a 2D texture in the Alpha8 format sets the flag; other kinds of texture leave it
        // false.
        if (Texture2D* texture2D = dynamic_cast<Texture2D*>(texture))
            alphaOnly = texture2D->GetTextureFormat() == kTexFormatAlpha8;
    }
    // Must be worked out before the members below are overwritten, or it would compare the new
    // values with themselves.
    const bool changed = id != m_TextureID || alphaOnly != m_TextureAlphaOnly;
    m_TextureID = id;
    m_TextureAlphaOnly = alphaOnly;
    std::memcpy(m_TexelInfo, texel, sizeof(texel));
    if (changed)
        SetDirty(kRendererDirtyBatches | kRendererDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID().m_ID) : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    SetDirty(kRendererDirtyBatches | kRendererDirtyMaterials);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    // Not compared with the old colour, so each call queues the renderer.
    m_Color = color;
    SetDirty(kRendererDirtyBatches | kRendererDirtyColor);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    SetDirty(kRendererDirtyBatches | kRendererDirtyCull);
}

void CanvasRenderer::EnableRectClipping(const float rect[4])
{
    // The clipping flag is part of the test because DisableRectClipping leaves the old rectangle
    // stored: enabling the same one again must still take effect. The comparison is bytewise, so
    // 0.0 and -0.0 count as a change.
    if (m_RectClipping && std::memcmp(rect, m_ClipRect, sizeof(m_ClipRect)) == 0)
        return;
    std::memcpy(m_ClipRect, rect, sizeof(m_ClipRect));
    m_RectClipping = true;
    SetDirty(kRendererDirtyBatches | kRendererDirtyClipRect);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    SetDirty(kRendererDirtyBatches | kRendererDirtyClipRect);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    // The pop instruction has a handle of its own, so turning it on or off changes which entries
    // the canvas gathers. That calls for a regather and not for a dirty bit.
    m_HasPopInstruction = value;
    if (m_Canvas != nullptr)
        m_Canvas->GetInstructions().flags |= kCanvasRegather;
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1, 1, 1, 1);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // Batches, even-inactive, colour, mesh, materials and both bounds bits: 0x800 + 0x400 + 0x040
    // + 0x020 + 0x008 + 0x004 + 0x001. The colour was assigned directly, so its bit comes from
    // here. Clip rectangle, cull flag, pop materials and pop flag keep their values.
    SetDirty(0xC6D);
}

bool CanvasRenderer::GetHasMoved()
{
    // Pending transform changes are processed first so that they can show up in the flags. A new
    // mesh also counts as a move until the flags are cleared, since SetMesh sets both bounds bits.
    ProcessCanvasRendererTransformChanges();
    return (m_DirtyFlags & (kRendererDirtyCanvasBounds | kRendererDirtyTransform | kRendererDirtyLocalBounds | kRendererDirtyEvenInactive)) != 0;
}

// Canvas links.

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // Has to run while m_Canvas still names the old canvas, the key the renderer is queued under.
    // The dirty bits stay set, but the renderer enters the new canvas's queue only with the next
    // SetDirty.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, *this);
    // These counts belong to the old canvas and mean nothing to the next one.
    m_CountedIndices = 0;
    m_CountedVertices = 0;
    m_Canvas = canvas;
}

bool CanvasRenderer::RefindCanvas()
{
    CanvasInstructionList* oldList = m_Instruction.list;
    Canvas* canvas = CanvasRendererFindCanvas(*this);
    SetCanvas(canvas);
    if (canvas != nullptr)
    {
        // The old canvas must gather again to drop this renderer. When the list is the new
        // canvas's own, the upward marking below flags it anyway.
        if (oldList != nullptr && oldList != &canvas->GetInstructions())
            oldList->flags |= kCanvasRegather;
        CanvasRendererMarkRegatherUpward(canvas);
    }
    else if (oldList != nullptr)
    {
        oldList->flags |= kCanvasRegather;
    }
    return m_Canvas == nullptr && m_Instruction.list == nullptr;
}

void CanvasRenderer::AttachToCanvas(Canvas& canvas, bool pop)
{
    // Comes first so that SetDirty at the end queues the renderer under this canvas.
    SetCanvas(&canvas);
    AttachInstruction(canvas.GetInstructions(), pop ? m_PopInstruction : m_Instruction);
    // Repeated here because SetCanvas returns early, without resetting the counts, when the canvas
    // is the same.
    m_CountedIndices = 0;
    m_CountedVertices = 0;
    // Each bit of CanvasRendererDirty except even-inactive (0x400), so the next update applies the
    // full state.
    SetDirty(0xBFF);
}

void CanvasRenderer::MarkCanvasAncestorsRegather()
{
    if (m_Canvas != nullptr)
        CanvasRendererMarkRegatherUpward(m_Canvas->GetParentCanvas());
}

void CanvasRenderer::RegisterTransformInterest(bool interested)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    TransformAccess access = transform->GetTransformAccess();
    if (!access.IsValid())
        return;
    const CanvasChangeSystems& systems = GetCanvasChangeSystems();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (systems.rendererTransformGlobalTRS != -1)
        dispatch.SetSystemInterested(access, systems.rendererTransformGlobalTRS, interested);
    if (systems.rendererSiblingHierarchy != -1)
        dispatch.SetSystemInterested(access, systems.rendererSiblingHierarchy, interested);
    // The re-parenting callback only hears transforms that are interested.
    if (systems.rendererParentHierarchy != -1)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, systems.rendererParentHierarchy, interested);
}

// Lifecycle.

void CanvasRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    if (!IsActive())
        return;
    // Awake can run more than once; the flag keeps the registration to one, and Deactivate clears
    // it.
    if (!m_Registered)
    {
        RegisterTransformInterest(true);
        m_Registered = true;
        // Batches, even-inactive and transform: 0x800 + 0x400 + 0x002.
        SetDirty(0xC02);
    }
    // A renderer already in an instruction list keeps its canvas, and one loaded from disk does
    // not search for it here.
    if ((mode & kAwakeLoadedFromDisk) != 0 || m_Instruction.list != nullptr)
        return;
    Canvas* canvas = CanvasRendererFindCanvas(*this);
    SetCanvas(canvas);
    CanvasRendererMarkRegatherUpward(canvas);
}

void CanvasRenderer::Deactivate(DeactivateOperation operation)
{
    Component::Deactivate(operation);
    if (!m_Registered)
        return;
    m_Registered = false;
    Transform* transform = GetTransformPtr();
    // Marks not yet polled would be lost once interest is withdrawn below, so a normal
    // deactivation takes them now.
    if (operation == kNormalDeactivate && transform != nullptr)
    {
        const CanvasChangeSystems& systems = GetCanvasChangeSystems();
        if (CanvasRendererConsumeMark(*transform, systems.rendererSiblingHierarchy))
        {
            if (RefindCanvas())
                SetDirty(kRendererDirtyMoved);
        }
        // The moved value, 0x813, covers canvas bounds, transform, clip rectangle and batches.
        if (CanvasRendererConsumeMark(*transform, systems.rendererTransformGlobalTRS))
            SetDirty(kRendererDirtyMoved);
    }
    RegisterTransformInterest(false);
}

void CanvasRenderer::WillDestroy()
{
    Component::WillDestroy();
    // Takes the renderer out of the manager's queue and drops the link to the canvas.
    SetCanvas(nullptr);
}

void CanvasRenderer::PrepareForDestruction()
{
    // The batch jobs may still read the records (an empty fence waits for
    // nothing).
    if (m_Instruction.list != nullptr && m_Instruction.list->canvas != nullptr)
        SyncCanvasBatchFence(*m_Instruction.list->canvas);
    ReleaseInstruction(m_Instruction, m_Instruction.list);
    ReleaseInstruction(m_PopInstruction, m_PopInstruction.list);
    // Clear queues the renderer again through SetDirty, so the removal below must follow it, or
    // the manager would keep a pointer to a destroyed renderer.
    Clear();
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, *this);
    Component::PrepareForDestruction();
}

void CanvasRenderer::CheckConsistency()
{
    // Transfer writes m_CullTransparentMesh without a dirty bit, so a listed renderer has its list
    // gathered again instead.
    if (m_Instruction.list != nullptr)
        m_Instruction.list->flags |= kCanvasRegather;
}
