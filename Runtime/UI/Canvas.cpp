/*
 * Keeps each canvas linked to its nearest active ancestor canvas and answers inherited settings by
 * walking those links to the canvas that holds them. A linked canvas sits in one of two places:
 * the manager's list when it is a root or overrides sorting, otherwise its parent's nested list;
 * FindParentCanvas, RelinkAfterOverrideSortingChange, LeaveLists and CheckConsistency must all
 * keep to that rule. Changes leave flags in m_Instructions for a later update rather than
 * rebuilding at once. Copies of some serialized fields (m_Applied...) let AwakeAfterLoad notice
 * values written past the setters. The two default UI materials are also made here on demand.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRegistration.h"
#include "Runtime/UI/CanvasServices.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Canvas, 223, "UI")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Canvas)
VELTO_IMPLEMENT_OBJECT_JSON_READ(Canvas)

namespace
{
// Without a transform there is no hierarchy to send to, so the message is dropped.
void CanvasSendToHierarchy(Canvas& canvas, const MessageIdentifier& message)
{
    Transform* transform = canvas.GetTransformPtr();
    if (transform == nullptr)
        return;
    MessageData none;
    SendMessageToHierarchy(*transform, message, none);
}

// Removes every occurrence and keeps the order of the others; a canvas that is not in the list
// leaves it unchanged.
void CanvasEraseNested(std::vector<Canvas*>& list, Canvas* canvas)
{
    list.erase(std::remove(list.begin(), list.end(), canvas), list.end());
}

// Checked before each push into a nested list, so that relinking twice does not enter a canvas
// twice.
bool CanvasListHolds(const std::vector<Canvas*>& list, const Canvas* canvas)
{
    return std::find(list.begin(), list.end(), canvas) != list.end();
}
} // namespace

Canvas::Canvas(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The instruction list points back at its canvas, so it is tied to this object's address.
    m_Instructions.canvas = this;
}

// ReleaseCanvasBatches waits for the batch jobs first, since they write into m_BatchData, and
// nulls or empties what it frees, so running it again on released data finds nothing to free.
Canvas::~Canvas()
{
    // Normally released before destruction already; a canvas that never got
    // there must not leave its sheets and buffers behind.
    ReleaseCanvasBatches(m_BatchData);
}

// Links and inherited settings.

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

// Stops at the first canvas that overrides sorting, or at the root. With a root of order 5 and a
// nested canvas that stores 9 without overriding, GetSortingOrder on the nested one gives 5; once
// it overrides, 9.
Canvas& Canvas::GetSortingCanvas()
{
    Canvas* canvas = this;
    while (!canvas->m_OverrideSorting && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

// The same walk as GetSortingCanvas but with its own override flag, so one canvas can take its
// sorting and its pixel snapping from different ancestors.
Canvas& Canvas::GetPixelPerfectCanvas()
{
    Canvas* canvas = this;
    while (!canvas->m_OverridePixelPerfect && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

int32_t Canvas::GetRenderMode()
{
    Canvas& root = GetRootCanvas();
    // A camera canvas whose camera does not resolve counts as an overlay: a stored mode of 1 is
    // reported as 0. The setters below test this effective mode, not the stored one.
    if (root.m_RenderMode == kScreenSpaceCamera && root.m_Camera.Get() == nullptr)
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

Camera* Canvas::GetCamera()
{
    return GetRootCanvas().m_Camera.Get();
}

float Canvas::GetScaleFactor()
{
    return GetRootCanvas().m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit()
{
    return GetRootCanvas().m_ReferencePixelsPerUnit;
}

int32_t Canvas::GetTargetDisplay()
{
    return GetRootCanvas().m_TargetDisplay;
}

int32_t Canvas::GetSortingLayerID()
{
    return GetSortingCanvas().m_SortingLayerID;
}

int16_t Canvas::GetSortingOrder()
{
    return GetSortingCanvas().m_SortingOrder;
}

int16_t Canvas::GetSortingLayerValue()
{
    return GetSortingCanvas().m_SortingLayerValue;
}

bool Canvas::GetPixelPerfect()
{
    return GetPixelPerfectCanvas().m_PixelPerfect;
}

// Identity when the root has no transform, which leaves positions in world space.
Matrix4x4f Canvas::GetRootWorldToLocal()
{
    Transform* transform = GetRootCanvas().GetTransformPtr();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootLocalToWorld()
{
    Transform* transform = GetRootCanvas().GetTransformPtr();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

// Setters.

void Canvas::SetScaleFactor(float value)
{
    // NaN has to be turned away before the clamp: std::max(NaN, kMinimumScale) returns NaN, and
    // since NaN equals nothing, the unchanged test below would never hold.
    if (std::isnan(value))
        return;
    // Clamped before the comparison, so that repeated calls with 0 settle at 0.0001 and send no
    // further messages.
    value = std::max(value, kMinimumScale);
    // The scale belongs to the root: setting it on a nested canvas changes the whole tree, in line
    // with what GetScaleFactor reads.
    Canvas& root = GetRootCanvas();
    if (root.m_ScaleFactor == value)
        return;
    root.m_ScaleFactor = value;
    // The rect transform is updated before the message goes out, so that receivers do not react to
    // the old one.
    UpdateCanvasRectTransform(root, true);
    root.SendDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    value = std::max(value, kMinimumScale);
    Canvas& root = GetRootCanvas();
    if (root.m_ReferencePixelsPerUnit == value)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.SendDimensionsChanged();
}

int32_t Canvas::GetRenderOrder()
{
    CanvasManager* manager = GetCanvasManager();
    return manager != nullptr ? manager->GetRenderOrder(*this) : 0;
}

void Canvas::SetOverrideSorting(bool value)
{
    // A root ignores the flag: it is in the manager's list either way, so there is nothing to
    // move.
    if (m_ParentCanvas == nullptr || m_OverrideSorting == value)
        return;
    m_OverrideSorting = value;
    RelinkAfterOverrideSortingChange();
}

void Canvas::SetSortingOrder(int32_t value)
{
    // A nested canvas that does not override takes its order from above, so the call is ignored
    // rather than stored for later.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // Only the low 16 bits are kept: 40000 is stored as -25536.
    m_SortingOrder = static_cast<int16_t>(value);
    if (GetRenderMode() == kScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortCanvases();
}

void Canvas::SetSortingLayerID(int32_t value)
{
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManager();
    // An unknown layer falls back to ID 0 before the comparison, so a bad ID on a canvas already
    // at 0 changes nothing.
    if (tags == nullptr || !tags->IsSortingLayerIDValid(static_cast<uint32_t>(value)))
        value = 0;
    if (value == m_SortingLayerID)
        return;
    m_SortingLayerID = value;
    RefreshSortingLayerValue();
}

// Caches the layer's value for the current ID, so it must run after each change of
// m_SortingLayerID; it is 0 without a tag manager.
void Canvas::RefreshSortingLayerValue()
{
    TagManager* tags = GetTagManager();
    m_SortingLayerValue = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerValueFromID(static_cast<uint32_t>(m_SortingLayerID)) : 0);
}

void Canvas::SetRenderMode(int32_t mode)
{
    m_RenderMode = mode;
    MarkDirty();
}

void Canvas::SetCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
    MarkDirty();
}

void Canvas::SetPlaneDistance(float distance)
{
    m_PlaneDistance = distance;
}

void Canvas::SetPixelPerfect(bool value)
{
    m_PixelPerfect = value;
}

// The hierarchy.

void Canvas::SendHierarchyChanged()
{
    CanvasSendToHierarchy(*this, kOnCanvasHierarchyChanged);
}

void Canvas::SendDimensionsChanged()
{
    CanvasSendToHierarchy(*this, kOnRectTransformDimensionsChange);
}

void Canvas::MarkBoundsDirtyWithAncestors()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = 1;
}

// An inactive or disabled canvas is only marked dirty and keeps its present link. Otherwise the
// search climbs from the transform's parent, so a canvas cannot find itself, and the canvas moves
// between lists only when the result differs from m_ParentCanvas.
void Canvas::FindParentCanvas()
{
    MarkDirty();
    if (!IsActiveAndEnabled())
        return;
    Canvas* found = nullptr;
    Transform* transform = GetTransformPtr();
    Transform* search = transform != nullptr ? transform->GetParent() : nullptr;
    while (search != nullptr)
    {
        Canvas* candidate = static_cast<Canvas*>(GetComponentInParents(search->GetGameObject(), TypeOf<Canvas>()));
        if (candidate == nullptr)
            break;
        // A disabled or dying canvas does not end the search, which goes on above it: with A over
        // a disabled B over C, C links to A.
        if (candidate->IsActiveAndEnabled() && candidate->m_BeingDestroyed == 0)
        {
            found = candidate;
            break;
        }
        Transform* candidateTransform = candidate->GetTransformPtr();
        search = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    // Covers a root that stays a root too: both are null, and AddToManager has already listed it.
    if (found == m_ParentCanvas)
        return;

    // Both the chain being left and the chain being joined have bounds that depend on this canvas,
    // so each is marked up to its root.
    m_BoundsDirty = 1;
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkBoundsDirtyWithAncestors();
    if (found != nullptr)
        found->MarkBoundsDirtyWithAncestors();

    CanvasManager* manager = GetCanvasManager();
    // This test must read the old link, before it is replaced below. A plain nested canvas that
    // moves from one parent to another skips the manager both times; one that overrides sorting is
    // taken out and added again.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
    }
    if (m_ParentCanvas != nullptr)
        CanvasEraseNested(m_ParentCanvas->m_NestedCanvases, this);
    m_ParentCanvas = found;
    if (found == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddCanvas(*this);
    }
    else if (!CanvasListHolds(found->m_NestedCanvases, this))
    {
        found->m_NestedCanvases.push_back(this);
        found->m_Instructions.flags |= kCanvasRegather;
    }
    // The cached matrix is the root's world-to-local, and the root may have changed, so this has
    // to follow the new link.
    RefreshCachedMatrix();
    MarkDirty();
}

// Expects m_OverrideSorting to hold the new value already, and so leaves the list that the
// opposite value called for.
void Canvas::RelinkAfterOverrideSortingChange()
{
    // Recorded before the early return and on every path, so that a later animation write does not
    // see the same change again and relink twice.
    m_AppliedOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManager();
    if (m_OverrideSorting)
    {
        CanvasEraseNested(m_ParentCanvas->m_NestedCanvases, this);
        m_ParentCanvas->m_Instructions.flags |= kCanvasRegather;
        if (manager != nullptr)
            manager->AddCanvas(*this);
    }
    else
    {
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
        if (!CanvasListHolds(m_ParentCanvas->m_NestedCanvases, this))
            m_ParentCanvas->m_NestedCanvases.push_back(this);
        m_ParentCanvas->m_Instructions.flags |= kCanvasRegather;
    }
    SendHierarchyChanged();
    RefreshCachedMatrix();
    MarkDirty();
}

// Reads m_ParentCanvas to tell which lists hold the canvas, so it must run before the link is
// cleared.
void Canvas::LeaveLists()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveCanvas(*this);
    }
    if (m_ParentCanvas != nullptr)
    {
        CanvasEraseNested(m_ParentCanvas->m_NestedCanvases, this);
        m_ParentCanvas->m_Instructions.flags |= kCanvasRegather;
    }
}

// Systems with an ID of -1 are skipped. The parent hierarchy has a dispatch of its own, apart from
// the one for matrices and sibling order.
void Canvas::RegisterTransformInterest(bool interested)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const CanvasChangeSystems& systems = GetCanvasChangeSystems();
    TransformAccess access = transform->GetTransformAccess();
    if (!access.IsValid())
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (systems.transformGlobalTRS != -1)
        dispatch.SetSystemInterested(access, systems.transformGlobalTRS, interested);
    if (systems.siblingHierarchy != -1)
        dispatch.SetSystemInterested(access, systems.siblingHierarchy, interested);
    if (systems.parentHierarchy != -1)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, systems.parentHierarchy, interested);
}

// Lifecycle.

void Canvas::AddToManager()
{
    RegisterTransformInterest(true);
    // The canvas enters as a root, its link being null until FindParentCanvas finds an ancestor
    // and moves it.
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(*this);
    // Cleared before the message, since FindParentCanvas passes over canvases with this flag set.
    m_BeingDestroyed = 0;
    SendHierarchyChanged();
    UpdateCanvasRectTransform(*this, true);
    RefreshCachedMatrix();
    MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

void Canvas::RemoveFromManager()
{
    LeaveLists();
    SendHierarchyChanged();
    // Cleared only after LeaveLists and the message, so both still see the old link.
    m_ParentCanvas = nullptr;
    FreeInstructions(*this, m_Instructions);
    RegisterTransformInterest(false);
}

void Canvas::WillDestroy()
{
    // Set first, so that a nested canvas that searches for its parent in answer to the message
    // passes over this one even while it is still enabled.
    m_BeingDestroyed = 1;
    SendHierarchyChanged();
}

void Canvas::PrepareForDestruction()
{
    ClearInstructions(*this, m_Instructions);
    ReleaseCanvasBatches(*this);
    while (!m_Listeners.empty())
    {
        ListNode<CanvasListener>& node = m_Listeners.front();
        // Unlinked before the callback: the loop ends only as the list empties, and the node is
        // not left in it whatever the listener then does.
        node.RemoveFromList();
        node.GetData()->CanvasDestroyed();
    }
    Behaviour::PrepareForDestruction();
    if (CanvasManager* manager = GetCanvasManager())
    {
        manager->RemoveCanvas(*this);
        manager->ForgetCanvas(*this);
    }
}

void Canvas::ClearBatchData()
{
    ReleaseCanvasBatches(*this);
    MarkDirty();
}

void Canvas::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if (mode == kAwakeCreated)
        return;
    MarkDirty();
    if ((mode & (kAwakeLoadedFromDisk | kAwakeCreatedFromCode)) != 0 && IsActiveAndEnabled())
    {
        UpdateCanvasRectTransform(*this, true);
        SendDimensionsChanged();
    }
    // The layer value is not serialized, so it is worked out again from the loaded ID.
    if ((mode & (kAwakeLoadedFromDisk | kAwakeCreatedFromCode | kAwakeActivationChanged)) != 0)
        RefreshSortingLayerValue();
    // Loaded values become the baseline that later animation writes are compared with.
    if ((mode & (kAwakeLoadedFromDisk | kAwakeLoadedThreaded)) != 0)
    {
        m_AppliedOverrideSorting = m_OverrideSorting;
        m_AppliedPixelPerfect = m_PixelPerfect;
        m_AppliedPlaneDistance = m_PlaneDistance;
        m_AppliedBucketSize = m_SortingBucketNormalizedSize;
    }
    // Animation writes the fields directly, without the setters, so each one is compared with its
    // applied copy and only a real change pays for its consequences.
    if ((mode & kAwakeAnimationWrite) != 0)
    {
        if (m_PlaneDistance != m_AppliedPlaneDistance)
        {
            m_AppliedPlaneDistance = m_PlaneDistance;
            if (m_ParentCanvas == nullptr)
            {
                if (CanvasManager* manager = GetCanvasManager())
                    manager->SortCanvases();
                MarkDirty();
            }
        }
        if (m_PixelPerfect != m_AppliedPixelPerfect)
        {
            m_AppliedPixelPerfect = m_PixelPerfect;
            SendDimensionsChanged();
        }
        if (m_OverrideSorting != m_AppliedOverrideSorting)
            RelinkAfterOverrideSortingChange();
        if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
        {
            // Clamped and then compared again: 1.7 written over an applied 1 becomes 1 and does
            // not dirty the canvas, while 1.7 over 0.5 becomes 1 and does.
            m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
            if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
            {
                m_AppliedBucketSize = m_SortingBucketNormalizedSize;
                MarkDirty();
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        // Goes by the actual membership of the parent's list rather than the applied copy, and
        // moves the canvas only when that disagrees with the override flag.
        const bool listed = CanvasListHolds(m_ParentCanvas->m_NestedCanvases, this);
        bool moved = false;
        if (listed && m_OverrideSorting)
        {
            CanvasEraseNested(m_ParentCanvas->m_NestedCanvases, this);
            if (manager != nullptr)
                manager->AddCanvas(*this);
            moved = true;
        }
        else if (!listed && !m_OverrideSorting)
        {
            if (manager != nullptr)
                manager->RemoveCanvas(*this);
            m_ParentCanvas->m_NestedCanvases.push_back(this);
            moved = true;
        }
        if (moved)
        {
            m_ParentCanvas->m_Instructions.flags |= kCanvasRegather;
            SendHierarchyChanged();
            RefreshCachedMatrix();
            MarkDirty();
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay && manager != nullptr)
        manager->SortCanvases();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->QueryComponent<RectTransform>() == nullptr)
        AddComponentByName(*gameObject, "RectTransform", nullptr);
    MarkDirty();
}

// Default materials.

namespace
{
InstanceID s_CanvasDefaultMaterial = kInstanceIDNone;
InstanceID s_CanvasETC1Material = kInstanceIDNone;

// Keeps an instance ID rather than a pointer, so a material destroyed in the meantime resolves to
// null and is made again. If creation fails, the ID is left alone and the next call tries once
// more.
Material* CanvasKeptMaterial(InstanceID& kept, const char* shaderName, const char* materialName)
{
    if (Material* existing = PPtr<Material>::FromInstanceID(kept).Get())
        return existing;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    // Without the named shader the material is made with the error shader, and is then kept like
    // any other.
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kHideFlagsHiddenObject);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    kept = material->GetInstanceID();
    return material;
}
} // namespace

namespace UI
{
Material* GetDefaultUIMaterial()
{
    return CanvasKeptMaterial(s_CanvasDefaultMaterial, "UI/Default", "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    return CanvasKeptMaterial(s_CanvasETC1Material, "UI/DefaultETC1", "ETC1 Supported UI Material");
}

void ForgetDefaultUIMaterials()
{
    s_CanvasDefaultMaterial = kInstanceIDNone;
    s_CanvasETC1Material = kInstanceIDNone;
}
} // namespace UI
