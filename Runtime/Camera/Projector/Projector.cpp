/*
 * Draws a projector's material over the render nodes its frustum touches. AddToManager puts a
 * projector into the render manager's ordered set; AddProjectorRenderNode picks it by position and
 * has it write one node, which stores the matrices, the indices of the affected nodes and a
 * reference to the shared material data. At draw time RenderNodeCallback goes through those
 * indices and draws the nodes again, through their own callbacks, with the projector's passes.
 * CleanupNodeCallback then gives the material reference back.
 */
#include "Runtime/Camera/Projector/Projector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Projector, Projector::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Projector)

namespace
{
// The built-in matrices "velto_Projector", "velto_ProjectorDistance" and
// "velto_ProjectorClip".
constexpr int kBuiltinProjectorMatrix = 11;
constexpr int kBuiltinProjectorDistanceMatrix = 12;
constexpr int kBuiltinProjectorClipMatrix = 13;
constexpr int32_t kDefaultProjectorKey = 2000;

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity with its first row picking z: x' = z.
Matrix4x4f DepthToX()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 1) = 0.0f;
    m.Get(0, 2) = 1.0f;
    m.Get(0, 3) = 0.0f;
    return m;
}

// The material's queue: its own when set, else its shader's.
int32_t MaterialRenderQueue(Material* material)
{
    if (material == nullptr)
        return kDefaultProjectorKey;
    // A negative custom queue means the material has none of its own.
    if (material->GetCustomRenderQueue() >= 0)
        return material->GetCustomRenderQueue();
    Shader* shader = material->GetShader();
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->GetRenderQueue() : kDefaultProjectorKey;
}

Prismal::SubShader* ActiveSubShader(Shader* shader)
{
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return nullptr;
    // The index may lie outside the list: with two subshaders 5 becomes 1 and -1 becomes 0. An
    // empty list has to be ruled out first, as std::clamp needs an upper bound that is not below
    // the lower one.
    const int32_t index = std::clamp(parsed->GetActiveSubShaderIndex(), 0, parsed->GetSubShaderCount() - 1);
    return &parsed->GetSubShader(index);
}

bool IgnoresProjectors(const RenderNodeMaterial& slot)
{
    const SharedMaterialData* data = slot.sharedMaterialData;
    if (data == nullptr || data->shader == nullptr)
        return false;
    const Prismal::IntShader* parsed = data->shader->GetParsedShader();
    return parsed != nullptr && parsed->GetIgnoreProjector();
}

// The node's sheet for a material slot: its one sheet, or the slot's entry.
const ShaderPropertySheet* NodeSheet(const RenderNode& node, int32_t slot)
{
    // propertySheets is untyped. This bit says whether it points to one sheet or to an array with
    // an entry per material slot, so it must be tested before the cast.
    if ((node.propertySheetInfo & kRenderNodePropertySheetList) == 0)
        return static_cast<const ShaderPropertySheet*>(node.propertySheets);
    if (node.propertySheets == nullptr || slot < 0 || slot >= node.materialCount)
        return nullptr;
    return static_cast<const RenderNodePropertySheet*>(node.propertySheets)[slot].sheet;
}

void DrawAffectedNode(const RenderNodeQueue& queue, const ProjectorDrawData& data, Prismal::SubShader& subShader, uint32_t affected,
                      GfxDevice& device, ShaderPassContext& context)
{
    const RenderNode& node = queue.GetNode(affected);
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    // The stored matrices start from world space; multiplying by the node's world matrix makes
    // them take object-space vertices. They are written straight into the built-in values, so
    // isDirty has to be set as well.
    builtins.matrices[kBuiltinProjectorMatrix] = data.projectorMatrix * node.worldMatrix;
    builtins.matrices[kBuiltinProjectorDistanceMatrix] = data.distanceMatrix * node.worldMatrix;
    builtins.matrices[kBuiltinProjectorClipMatrix] = data.clipMatrix * node.worldMatrix;
    builtins.isDirty = true;
    device.SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));

    Shader* shader = data.sharedMaterialData->shader;
    // passCount was recorded when the node was added, while the subshader is looked up again at
    // draw time; the smaller count keeps GetPass in range if they differ.
    const int32_t passes = std::min<int32_t>(static_cast<int32_t>(data.passCount), subShader.GetPassCount());
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const int32_t channels =
            data.sharedMaterialData->ApplyPassWithKeywords(context, shader, subShader.GetPass(pass), pass, nullptr, nullptr, nullptr);
        // With -1 the pass is skipped; another value goes on to the node's draw callback as the
        // channel mask.
        if (channels == -1)
            continue;
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            if (node.materials != nullptr && IgnoresProjectors(node.materials[slot]))
                continue;
            if (const ShaderPropertySheet* sheet = NodeSheet(node, slot))
                device.SetShaderProperties(sheet);
            int32_t subMesh = slot;
            // Slots past the batch's last submesh reuse that one: with first 5 and count 2, slot 3
            // draws 5 + 1 = 6.
            if (node.staticBatchSubMeshCount != 0)
                subMesh = node.staticBatchFirstSubMesh + std::min<int32_t>(slot, node.staticBatchSubMeshCount - 1);
            if (node.drawCallback != nullptr)
                node.drawCallback(queue, affected, static_cast<uint32_t>(channels), subMesh);
        }
    }
}
} // namespace

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // A frustum needs a near plane in front and a far plane beyond it.
    m_NearClipPlane = std::isfinite(m_NearClipPlane) ? std::max(m_NearClipPlane, 0.0001f) : 0.1f;
    // The negated test also catches a NaN far plane. The near plane is settled first because the
    // far plane is measured against it: near 5 and far 2 gives far 5.01. ComputeMatrices divides
    // by the distance between them.
    if (!(m_FarClipPlane > m_NearClipPlane) || !std::isfinite(m_FarClipPlane))
        m_FarClipPlane = m_NearClipPlane + 0.01f;
}

Material* Projector::GetMaterial() const
{
    return m_Material.Get();
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // m_OrthographicSize is half the height: size 10 with aspect 1.5 covers 30 by 20.
        const float width = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-width, width, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
    {
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    }
    return projection;
}

void Projector::ComputeMatrices(Material& material, ProjectorDrawData& data)
{
    const Matrix4x4f projection = GetProjectionMatrix();
    Transform* transform = GetGameObject().GetTransformPtr();
    // The object's scale is left out, so it does not stretch the projection; without a transform
    // the projector sits at the world origin.
    const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    // The projector looks along its local +z, which is turned to -z ahead of the projection.
    const Matrix4x4f flip = Scale(1.0f, 1.0f, -1.0f);
    const float range = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // Reads from right to left. Halving x and y gives -0.5 to 0.5 after the divide by w, and the
    // translation adds 0.5 * w, so the frustum's cross-section maps to 0 to 1.
    data.projectorMatrix = Translate(0.5f, 0.5f, 0.0f) * projection * flip * Scale(0.5f, 0.5f, 1.0f) * worldToLocal;
    // x becomes z / far: with far 100 a depth of 25 gives 0.25.
    data.distanceMatrix = DepthToX() * Scale(1.0f / m_FarClipPlane, 1.0f / m_FarClipPlane, 1.0f / m_FarClipPlane) * worldToLocal;
    // x becomes (z - near) / (far - near): with near 2 and far 10 a depth of 4 gives 0.25. The
    // translation has to act before the scale.
    data.clipMatrix =
        DepthToX() * Scale(range, range, range) * Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * worldToLocal;
    // Leaves out the mapping to 0 to 1, as AddRenderNode takes its culling planes from this
    // matrix.
    data.worldToClipMatrix = projection * flip * worldToLocal;
    data.material = &material;
    data.reserved = 0;
    Prismal::SubShader* subShader = ActiveSubShader(material.GetShader());
    data.passCount = subShader != nullptr ? static_cast<uint32_t>(subShader->GetPassCount()) : 0;
}

bool Projector::AddRenderNode(int32_t key, int32_t nodeIndex, RenderNodeQueue& queue, PagedBuffer& buffer)
{
    Material* material = GetMaterial();
    if (material == nullptr || nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= queue.GetNodeCount())
        return false;
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
        {
            // Game objects all sit in the one culling scene the cameras see,
            // so only the layer and the replacement shader can rule a camera
            // out.
            if ((camera->GetCullingMask() & (1u << (GetGameObject().GetLayer() & 31))) == 0)
                return false;
            if (camera->GetReplacementShader() != kInstanceIDNone)
                return false;
        }

    ProjectorDrawData data;
    ComputeMatrices(*material, data);
    FrustumPlane frustum[kFrustumPlaneCount];
    ExtractProjectionPlanes(data.worldToClipMatrix, frustum);
    Plane planes[kFrustumPlaneCount];
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        planes[i] = Plane{frustum[i].normal, frustum[i].distance};

    // Limited to prepared nodes ahead of the projector's own slot, so a projector cannot list
    // itself or a node that comes after it.
    const int32_t candidates = std::min<int32_t>(queue.preparedCount, nodeIndex);
    dynamic_array<int32_t> affected(kMemTempAlloc);
    for (int32_t i = 0; i < candidates; ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<uint32_t>(i));
        // A set bit excludes the layer, unlike the camera's culling mask above, where a set bit
        // includes it.
        if ((m_IgnoreLayers.m_Bits >> (node.layer & 31) & 1u) != 0)
            continue;
        if (IntersectAABBPlanes(node.worldBounds, planes, kFrustumPlaneCount))
            affected.push_back(i);
    }
    if (affected.empty())
        return false;

    // Rounded up to a multiple of 8, as the record allocated next holds pointers: three indices
    // need 12 bytes and get 16.
    const size_t indexBytes = (affected.size() * sizeof(int32_t) + 7) & ~size_t(7);
    int32_t* indices = static_cast<int32_t*>(buffer.Allocate(indexBytes));
    ProjectorDrawData* stored = static_cast<ProjectorDrawData*>(buffer.Allocate(sizeof(ProjectorDrawData)));
    if (indices == nullptr || stored == nullptr)
        return false;
    // The reference is taken after the other steps that can fail, so no early return has one to
    // give back. CleanupNodeCallback releases it.
    SharedMaterialData* shared = material->AcquireSharedMaterialDataBuilt();
    if (shared == nullptr)
        return false;
    // The list is in temporary memory that goes when this method returns, while the draw callback
    // needs the indices later; the copy lives in the buffer, which must outlast the node.
    std::memcpy(indices, affected.data(), affected.size() * sizeof(int32_t));
    data.sharedMaterialData = shared;
    data.affectedNodes = indices;
    data.affectedNodeCount = static_cast<int32_t>(affected.size());
    *stored = data;

    RenderNode& node = queue.GetNode(static_cast<uint32_t>(nodeIndex));
    // Clears what the slot held before, so fields not set below, such as materials and property
    // sheets, read as empty.
    std::memset(&node, 0, sizeof(RenderNode));
    // The layer field carries the queue key here, not the game object's layer.
    node.layer = key;
    node.nodeKind = kRenderNodeProjector;
    node.drawCallback = &Projector::RenderNodeCallback;
    node.cleanupCallback = &Projector::CleanupNodeCallback;
    node.typeData = stored;
    return true;
}

void Projector::RenderNodeCallback(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t /*channelMask*/, int32_t /*subMeshIndex*/)
{
    const ProjectorDrawData* data = static_cast<const ProjectorDrawData*>(queue.GetNode(nodeIndex).typeData);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (data == nullptr || data->sharedMaterialData == nullptr || context == nullptr || !HasGfxDevice())
        return;
    Prismal::SubShader* subShader = ActiveSubShader(data->sharedMaterialData->shader);
    if (subShader == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GfxDeviceCachedState saved;
    // Drawing the affected nodes changes the world matrix and shader properties, so the state is
    // saved here and put back after the loop.
    device.SaveCachedState(saved);
    for (int32_t i = 0; i < data->affectedNodeCount; ++i)
    {
        const int32_t affected = data->affectedNodes[i];
        if (affected >= 0 && static_cast<size_t>(affected) < queue.GetNodeCount())
            DrawAffectedNode(queue, *data, *subShader, static_cast<uint32_t>(affected), device, *context);
    }
    device.RestoreCachedState(saved);
}

void Projector::CleanupNodeCallback(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    ProjectorDrawData* data = static_cast<ProjectorDrawData*>(queue.GetNode(nodeIndex).typeData);
    if (data == nullptr || data->sharedMaterialData == nullptr)
        return;
    // Clearing the pointer after the release makes a second call do nothing, so the reference is
    // given back once. The record's memory belongs to the buffer.
    data->sharedMaterialData->Release();
    data->sharedMaterialData = nullptr;
}

void Projector::AddToManager()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || m_ManagerKey != -1)
        return;
    // The key is kept because the material's queue may change while the projector is in the set,
    // and removal needs the pair that was inserted. -1 stands for not being in the set.
    m_ManagerKey = MaterialRenderQueue(GetMaterial());
    manager->GetOrderedSet().insert({m_ManagerKey, GetInstanceID()});
}

void Projector::RemoveFromManager()
{
    if (m_ManagerKey == -1)
        return;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->GetOrderedSet().erase({m_ManagerKey, GetInstanceID()});
    // Cleared even without a manager, so a later AddToManager is not turned away.
    m_ManagerKey = -1;
}

int32_t GetProjectorCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? static_cast<int32_t>(manager->GetOrderedSet().size()) : 0;
}

int32_t AddProjectorRenderNode(int32_t position, RenderNodeQueue& queue, int32_t nodeIndex, PagedBuffer& buffer)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || position < 0 || static_cast<size_t>(position) >= manager->GetOrderedSet().size())
        return 0;
    auto entry = manager->GetOrderedSet().begin();
    // The set has no access by index, so reaching a position takes that many steps; valid
    // positions run from 0 to GetProjectorCount() - 1.
    std::advance(entry, position);
    Projector* projector = PPtr<Projector>::FromInstanceID(entry->second).GetIfLoaded();
    if (projector == nullptr)
        return 0;
    // The key passed on is the one from the set, which may differ from the material's present
    // queue.
    return projector->AddRenderNode(entry->first, nodeIndex, queue, buffer) ? 1 : 0;
}
