/*
 * Keeps a list of halo records and draws them as camera-facing fans. A Halo component registers
 * for a handle and pushes its transform, colour, size and layer through Refresh(); handle 0 means
 * not registered. To draw, RenderHalos() gathers the visible records into batches, copies them
 * into one memory block, schedules a geometry job per batch and issues a single draw that depends
 * on the jobs' fence. A hierarchy callback keeps the records' transform pointers current when
 * transforms are replaced. The manager and its material are file-level state, made and torn down
 * by CreateHaloManager() and DestroyHaloManager().
 */
#include "Runtime/Camera/Halo/Halo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Halo, Halo::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Halo)
VELTO_IMPLEMENT_OBJECT_JSON_READ(Halo)

namespace
{
// Declared during static initialisation, while the format itself is fetched at draw time.
const StaticVertexFormatHandle* const s_HaloVertexFormat = DeclareStaticVertexFormat(kHaloVertexChannels);

HaloManager* s_HaloManager = nullptr;
// The halo material, made from the graphics settings' light-halo shader and
// kept (with its id, to find it at clean-up) until the manager goes.
Material* s_HaloMaterial = nullptr;
InstanceID s_HaloMaterialID = kInstanceIDNone;

// Layer 8 gives 0x100. Masking with 31 keeps the shift count below the width of the type, where a
// larger shift would be undefined.
uint32_t LayerMaskOf(const GameObject& gameObject)
{
    return 1u << (static_cast<uint32_t>(gameObject.GetLayer()) & 31u);
}

// One geometry job per batch; the block (entries, then batches) is freed by
// the combine step.
struct HaloJobBlock
{
    DynamicVBOGeometryJobEntry* entries;
    HaloBatch* batches;
    int32_t batchCount;
    // Read when the jobs are scheduled and carried along, so a job need not ask for the colour
    // space itself.
    bool linear;
};

// The job callbacks receive the entries pointer and nothing else. The block's address is stored in
// the bytes just before the entries, so it can be recovered from there.
HaloJobBlock* BlockOfEntries(DynamicVBOGeometryJobEntry* entries)
{
    HaloJobBlock* block;
    std::memcpy(&block, reinterpret_cast<uint8_t*>(entries) - sizeof(HaloJobBlock*), sizeof(block));
    return block;
}

void RunHaloJob(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    const HaloJobBlock* block = BlockOfEntries(entries);
    // An entry without vertex memory is skipped. Entry and batch share the index, and a job writes
    // through its own entry's pointer.
    if (entries[index].vertexData != nullptr)
        BuildHaloGeometry(block->batches[index], block->linear, static_cast<uint8_t*>(entries[index].vertexData));
}

// Header, entries and batches are one allocation, so this single free releases them together.
void FreeHaloJobs(DynamicVBOGeometryJobEntry* entries)
{
    VELTO_FREE(kMemTempJobAlloc, BlockOfEntries(entries));
}

// The block: its own header, the pointer back to it, the entries, the
// batches.
HaloJobBlock* AllocateHaloJobBlock(int32_t batchCount, bool linear)
{
    // Rounded up to 16 so the entries start aligned, with room for the back pointer at the end.
    // With 8-byte pointers the block takes 24 bytes and the pointer 8, so the entries start at 32
    // and the pointer sits at 24.
    const size_t header = (sizeof(HaloJobBlock) + sizeof(HaloJobBlock*) + 15) & ~size_t(15);
    const size_t entriesBytes = (sizeof(DynamicVBOGeometryJobEntry) * static_cast<size_t>(batchCount) + 15) & ~size_t(15);
    uint8_t* memory = static_cast<uint8_t*>(
        VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, header + entriesBytes + sizeof(HaloBatch) * static_cast<size_t>(batchCount), 16));
    HaloJobBlock* block = reinterpret_cast<HaloJobBlock*>(memory);
    block->entries = reinterpret_cast<DynamicVBOGeometryJobEntry*>(memory + header);
    block->batches = reinterpret_cast<HaloBatch*>(memory + header + entriesBytes);
    block->batchCount = batchCount;
    block->linear = linear;
    // Has to be in the last bytes before the entries, which is where BlockOfEntries() looks.
    std::memcpy(memory + header - sizeof(HaloJobBlock*), &block, sizeof(block));
    return block;
}

uint8_t ChannelToLinearByte(uint8_t byte)
{
    const float value = GammaToLinearSpace(byte / 255.0f);
    // Adding 0.5 rounds to the nearest byte, and the clamp keeps the result within 0 to 255.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Writes position (12 bytes), colour (4) and texture coordinate (8), then moves the caller's
// pointer on by one stride. This layout has to match kHaloVertexChannels and kHaloVertexStride.
void WriteVertex(uint8_t*& at, const Vector3f& position, ColorRGBA32 color, float u, float v)
{
    std::memcpy(at, &position, 12);
    std::memcpy(at + 12, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(at + 16, uv, 8);
    at += kHaloVertexStride;
}

Vector3f CrossProduct(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Vectors of length 1e-5 or less become exactly zero instead of being divided by a tiny number.
// BuildHaloGeometry() relies on that exact zero to detect a degenerate direction.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
}
} // namespace

// The halo component.

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The refresh is skipped when bit 0 of the mode is set, and also for a halo without a record.
    if ((static_cast<uint32_t>(mode) & 1u) == 0 && m_Handle != 0)
        Refresh();
}

// The value is stored even when the halo is not registered; AddToManager() pushes it later.
void Halo::SetColor(ColorRGBA32 color)
{
    m_Color = color;
    if (m_Handle != 0)
        Refresh();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    if (m_Handle != 0)
        Refresh();
}

// Safe to call twice, since a halo with a handle returns at once. AddHalo() creates a record with
// placeholder values and no transform; Refresh() then fills it. If Refresh() finds no transform,
// the record stays but is not drawn.
void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr || m_Handle != 0)
        return;
    m_Handle = manager->AddHalo(0);
    Refresh();
}

void Halo::RemoveFromManager()
{
    if (m_Handle == 0)
        return;
    if (HaloManager* manager = GetHaloManager())
        manager->RemoveHalo(m_Handle);
    // Cleared even when the manager is already gone, so that the halo can register again with a
    // later one.
    m_Handle = 0;
}

// Copies the component's state into its record. Without a manager, game object or transform it
// returns and leaves the record as it was.
void Halo::Refresh()
{
    HaloManager* manager = GetHaloManager();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (manager == nullptr || transform == nullptr)
        return;
    manager->UpdateHalo(m_Handle, *transform, m_Color, LayerMaskOf(*gameObject), m_Size);
}

// The manager.

HaloManager::HaloManager() : m_Records(kMemDefault)
{
    // Both systems share one callback. A record's systemIndex says which of them carries its
    // interest, so records with different indices on the same transform are tracked separately.
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    m_Systems[0] = dispatch.RegisterSystem("s_HierarchySystemHaloTransformReplacement0", kHierarchyChangeReplaced, &OnTransformReplaced);
    m_Systems[1] = dispatch.RegisterSystem("s_HierarchySystemHaloTransformReplacement1", kHierarchyChangeReplaced, &OnTransformReplaced);
}

HaloManager::~HaloManager()
{
    // Unregistering clears the systems' interest in every hierarchy; the
    // records' transforms may be gone by now.
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    dispatch.UnregisterSystem(&m_Systems[0]);
    dispatch.UnregisterSystem(&m_Systems[1]);
}

// Handles start at 1, and a new one is the last record's plus one. As records are appended and
// erased in order, the list stays ascending and its handles unique: after 1, 2, 3, removing 2
// makes the next 4. Removing the last record frees its number for reuse, so an owner must drop its
// handle on removal.
int HaloManager::AddHalo(int systemIndex)
{
    HaloRecord record{};
    record.transform = nullptr;
    record.color = ColorRGBA32(0, 0, 0, 255);
    record.size = 1.0f;
    record.handle = m_Records.empty() ? 1 : m_Records.back().handle + 1;
    record.layerMask = 1;
    record.systemIndex = systemIndex == 0 ? 0 : 1;
    m_Records.push_back(record);
    return record.handle;
}

// The pointer refers into the record array and is valid until a record is added or removed.
HaloRecord* HaloManager::FindRecord(int handle)
{
    for (HaloRecord& record : m_Records)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

// An unknown handle is ignored. The transform goes through SetRecordTransform() so that the
// hierarchy interest moves with it.
void HaloManager::UpdateHalo(int handle, Transform& transform, ColorRGBA32 color, uint32_t layerMask, float size)
{
    HaloRecord* record = FindRecord(handle);
    if (record == nullptr)
        return;
    SetRecordTransform(*record, &transform);
    record->color = color;
    record->size = size;
    record->layerMask = layerMask;
}

void HaloManager::RemoveHalo(int handle)
{
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].handle != handle)
            continue;
        // Interest is withdrawn first, while the record still knows its transform. The erase then
        // keeps the order that AddHalo() needs.
        SetRecordTransform(m_Records[i], nullptr);
        m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// Changes a record's transform and moves the replacement interest from the old one to the new. The
// old transform is dereferenced here, so it must still exist when this is called.
void HaloManager::SetRecordTransform(HaloRecord& record, Transform* transform)
{
    if (record.transform == transform)
        return;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    const TransformHierarchyChangeSystemHandle system = m_Systems[record.systemIndex];
    // A handle of -1 means no system to notify; the pointer is still changed.
    if (system != -1)
    {
        if (record.transform != nullptr)
            dispatch.SetSystemInterested(record.transform->GetTransformAccessNoSync(), system, false);
        if (transform != nullptr)
            dispatch.SetSystemInterested(transform->GetTransformAccessNoSync(), system, true);
    }
    record.transform = transform;
}

// Called with the places in the hierarchies whose transforms were replaced. From each it goes to
// the new transform, its game object and that object's Halo and Light, and points their records at
// the new transform.
void HaloManager::OnTransformReplaced(const TransformAccess* transforms, size_t count)
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        // Skips entries from which no transform pointer can be read.
        if (transforms[i].hierarchy == nullptr || transforms[i].hierarchy->mainThreadOnlyTransformPointers == nullptr)
            continue;
        Transform* transform = transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        if (Halo* halo = gameObject->QueryComponent<Halo>(); halo != nullptr && halo->GetHandle() != 0)
            if (HaloRecord* record = manager->FindRecord(halo->GetHandle()))
                record->transform = transform;
        // Checked independently of the Halo above, since one game object can have both, each with
        // its own handle.
        if (Light* light = gameObject->QueryComponent<Light>(); light != nullptr && light->GetHaloHandle() != 0)
            if (HaloRecord* record = manager->FindRecord(light->GetHaloHandle()))
                record->transform = transform;
    }
}

// Halos are left out when the cull results name a replacement shader; null results count as having
// none.
bool HaloManager::HasHalosFor(const CullResults* results) const
{
    return !m_Records.empty() && (results == nullptr || results->replacementShader == kInstanceIDNone);
}

// Refreshes the positions of the records that have a transform, drops the ones out of range or off
// the camera's layers, and packs the rest into batches of up to kHalosPerBatch. Returns the number
// of halos, not batches.
int32_t HaloManager::CollectBatches(const Matrix4x4f& worldToView, uint32_t cullingMask, const Vector3f& cameraPosition, bool stereo,
                                    dynamic_array<HaloBatch>& batches)
{
    batches.clear();
    int32_t drawn = 0;
    for (HaloRecord& record : m_Records)
    {
        if (record.transform == nullptr)
            continue;
        record.worldPosition = record.transform->GetPosition();
        record.viewPosition = worldToView.MultiplyPoint3(record.worldPosition);
        // The view looks along negative z, so a halo must lie at least its own size in front of
        // the camera: with size 5, z = -5 passes and z = -4 does not. The negated comparison also
        // rejects NaN. BuildHaloGeometry() depends on this limit for its fade.
        if (!(record.viewPosition.z <= -record.size) || (record.layerMask & cullingMask) == 0)
            continue;
        if (batches.empty() || batches.back().count == kHalosPerBatch)
        {
            HaloBatch& batch = batches.emplace_back();
            batch.count = 0;
            batch.cameraPosition = cameraPosition;
            batch.stereo = stereo ? 1 : 0;
        }
        HaloBatch& batch = batches.back();
        // The record is copied, positions included, so later changes to the manager's list do not
        // reach the geometry jobs.
        batch.halos[batch.count++] = record;
        ++drawn;
    }
    return drawn;
}

// Leaves early for whatever makes drawing impossible or pointless, so the block is not allocated
// until at least one halo is known to be visible.
void HaloManager::RenderHalos(const CullResults* results, const Matrix4x4f& worldToView)
{
    if (!HasHalosFor(results) || !HasGfxDevice())
        return;
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo);
    // The check creates the material on first use or gives the current one the shader, through the
    // reference to s_HaloMaterial; one pass is enough.
    if (setting.mode == BuiltinShaderSettings::kModeDisabled || CheckCustomRenderPathShader(setting.shader, s_HaloMaterial, 1) == nullptr)
        return;
    // Noted after the check because that call may just have created the material.
    s_HaloMaterialID = s_HaloMaterial->GetInstanceID();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const bool stereo = camera->GetStereoEnabled();
    dynamic_array<HaloBatch> batches(kMemTempAlloc);
    const int32_t drawn = CollectBatches(worldToView, camera->GetCullingMask(), camera->GetPosition(), stereo, batches);
    if (drawn == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    const int32_t batchCount = static_cast<int32_t>(batches.size());
    HaloJobBlock* block = AllocateHaloJobBlock(batchCount, GetActiveColorSpace() == kLinearColorSpace);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        // The temporary array belongs to this function, while the jobs read from the block, which
        // lives until FreeHaloJobs() runs.
        block->batches[i] = batches[static_cast<size_t>(i)];
        block->entries[i] = DynamicVBOGeometryJobEntry{nullptr, nullptr, kHaloVertexCount * block->batches[i].count, 0, kHaloVertexStride, 2};
    }
    // Equals the sum of the entries' vertex counts, since the batches together hold the drawn
    // halos: 3 halos need 63 vertices, at the 21 that BuildHaloGeometry() writes for one.
    const uint64_t vertexCount = static_cast<uint64_t>(drawn) * kHaloVertexCount;
    GeometryBufferReference vertexChunk = AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, vertexCount, kHaloVertexStride);
    if (vertexChunk.buffer == nullptr)
    {
        // No job has been scheduled yet, so the block is still this function's to free.
        VELTO_FREE(kMemTempJobAlloc, block);
        return;
    }
    const int fence = AcquireGeometryJobFence(GetGeometryJobTable());
    // On success the block belongs to the jobs and FreeHaloJobs() releases it, so it must not be
    // touched below. On failure it is freed here.
    if (!device.ScheduleDynamicVBOGeometryJobs(fence, &RunHaloJob, &FreeHaloJobs, nullptr, block->entries, batchCount, &vertexChunk, nullptr))
    {
        VELTO_FREE(kMemTempJobAlloc, block);
        return;
    }

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // Without stereo the vertices are already in view space, so the view matrix must not apply
    // again. With stereo they are in world space and the device's view is kept. The world matrix
    // is identity in both cases.
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (s_HaloMaterial->SetPass(0, GetSharedShaderPassContext()) != 0xFFFFFFFFu)
    {
        MeshVertexFormat* format = s_HaloVertexFormat != nullptr ? s_HaloVertexFormat->GetFormat() : nullptr;
        VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, kHaloVertexChannels) : nullptr;
        DrawBuffersRange range{};
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = static_cast<int32_t>(vertexCount);
        range.instanceCount = 1;
        const GeometryBufferReference noIndices{};
        device.DrawBuffersFromGeometryJob(vertexChunk, kHaloVertexStride, noIndices, 0, fence, &range, 1,
                                          MakeGeometryJobDrawInfo(declaration, false));
    }
    else
    {
        // Nothing will be drawn, but the jobs are already scheduled and have to be waited for.
        int waited = fence;
        device.WaitGeometryJob(waited);
    }
    if (!stereo)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Writes 21 vertices per halo, one after another, and touches nothing but the batch and the output
// memory, so batches can be built side by side.
void BuildHaloGeometry(const HaloBatch& batch, bool linearColorSpace, uint8_t* vertices)
{
    uint8_t* at = vertices;
    for (int32_t h = 0; h < batch.count; ++h)
    {
        const HaloRecord& halo = batch.halos[h];
        const float d = halo.viewPosition.z;
        const float a = halo.size;
        ColorRGBA32 color = halo.color;
        // Fades a halo out as the camera comes closer than twice its size, so that it does not
        // vanish abruptly at the culling limit.
        if (d > -2.0f * a)
        {
            // 1 at d = -size, 256 at d = -2 size.
            const int32_t f = static_cast<int32_t>(std::floor(d * -255.0f / a - 255.0f + 0.5f)) + 1;
            color.r = static_cast<uint8_t>((color.r * f) >> 8);
            color.g = static_cast<uint8_t>((color.g * f) >> 8);
            color.b = static_cast<uint8_t>((color.b * f) >> 8);
            color.a = static_cast<uint8_t>((color.a * f) >> 8);
        }
        // Converted after the fade, and without alpha, which is not a colour value.
        if (linearColorSpace)
        {
            color.r = ChannelToLinearByte(color.r);
            color.g = ChannelToLinearByte(color.g);
            color.b = ChannelToLinearByte(color.b);
        }

        Vector3f centre, left, bottomLeft, bottom, bottomRight, right, topRight, top, topLeft;
        // In view space the camera's axes are x and y, so the corners are plain offsets by the
        // size.
        if (batch.stereo == 0)
        {
            const Vector3f& p = halo.viewPosition;
            centre = Vector3f(p.x, p.y, p.z + 0.333f * a);
            left = Vector3f(p.x - a, p.y, p.z);
            bottomLeft = Vector3f(p.x - a, p.y - a, p.z);
            bottom = Vector3f(p.x, p.y - a, p.z);
            bottomRight = Vector3f(p.x + a, p.y - a, p.z);
            right = Vector3f(p.x + a, p.y, p.z);
            topRight = Vector3f(p.x + a, p.y + a, p.z);
            top = Vector3f(p.x, p.y + a, p.z);
            topLeft = Vector3f(p.x - a, p.y + a, p.z);
        }
        else
        {
            const Vector3f& p = halo.worldPosition;
            // Points from the halo to the camera, so the fan built on it turns towards the
            // camera's position and suits both eyes.
            const Vector3f forward = NormalizedOrZero(batch.cameraPosition - p);
            // The world's up axis crossed with forward gives the side direction: forward (0, 0, 1)
            // yields (1, 0, 0), and up then comes out as (0, 1, 0).
            Vector3f sideways = NormalizedOrZero(CrossProduct(Vector3f(0, 1, 0), forward));
            // With the camera straight above or below, that product is zero, and the x axis is
            // used instead.
            if (sideways.x == 0 && sideways.y == 0 && sideways.z == 0)
                sideways = NormalizedOrZero(CrossProduct(Vector3f(1, 0, 0), forward));
            Vector3f up = CrossProduct(forward, sideways);
            // Still zero only if forward is zero, which means the camera sits on the halo; fixed
            // axes then keep the corners apart.
            if (sideways.x == 0 && sideways.y == 0 && sideways.z == 0)
            {
                sideways = Vector3f(1, 0, 0);
                up = Vector3f(0, 1, 0);
            }
            const Vector3f r = sideways * a;
            const Vector3f u = up * a;
            centre = p - forward * (0.333f * a);
            left = p - r;
            bottomLeft = p - r - u;
            bottom = p - u;
            bottomRight = p + r - u;
            right = p + r;
            topRight = p + r + u;
            top = p + u;
            topLeft = p - r + u;
        }
        // The draw is one triangle strip over all halos. Alternating the centre with the rim
        // yields eight visible triangles, with zero-area ones between them; the left point comes
        // twice to close the circle. The doubled centre at the start and the end makes the
        // triangles that link one halo to the next zero-area as well, across batches too.
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, left, color, 0.0f, 0.5f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, bottomLeft, color, 0.0f, 0.0f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, bottom, color, 0.5f, 0.0f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, bottomRight, color, 1.0f, 0.0f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, right, color, 1.0f, 0.5f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, topRight, color, 1.0f, 1.0f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, top, color, 0.5f, 1.0f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, topLeft, color, 0.0f, 1.0f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, left, color, 0.0f, 0.5f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
        WriteVertex(at, centre, color, 0.5f, 0.5f);
    }
}

// Does nothing if the manager exists. The memory comes from the engine's allocator, so
// DestroyHaloManager() has to run the destructor and free it by hand.
void CreateHaloManager()
{
    if (s_HaloManager == nullptr)
        s_HaloManager = new (VELTO_MALLOC(kMemDefault, sizeof(HaloManager))) HaloManager();
}

void DestroyHaloManager()
{
    if (s_HaloManager == nullptr)
        return;
    s_HaloManager->~HaloManager();
    VELTO_FREE(kMemDefault, s_HaloManager);
    s_HaloManager = nullptr;
    // The material may have been destroyed elsewhere, leaving the pointer stale. It is therefore
    // looked up by id, and deleted only if that still finds a loaded object.
    if (Object* alive = s_HaloMaterial != nullptr ? InstanceIDToObjectIfLoaded(s_HaloMaterialID) : nullptr)
        Object::DeleteInstance(alive);
    s_HaloMaterial = nullptr;
    s_HaloMaterialID = kInstanceIDNone;
}

// Null before creation and after destruction, so callers have to check the result.
HaloManager* GetHaloManager()
{
    return s_HaloManager;
}
