/*
 * Holds a particle renderer's settings and keeps two things derived from them: a table of usable
 * meshes and a vertex layout. UpdateCachedMeshes packs the accepted meshes to the front of the
 * table and links the renderer into their user lists, and mesh messages come back to
 * OnMeshModified and OnMeshDeleted. Setters that affect the layout zero its hash, and
 * UpdateVertexStreamLayout rebuilds it on its next call. That rebuild reads the first cached mesh,
 * so the table has to be filled before it. Class setup registers the callbacks through which the
 * render loop prepares nodes and schedules geometry jobs.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/TriangleStrips.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleJob.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererModule.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererNodes.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, ParticleSystemRenderer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)
VELTO_IMPLEMENT_OBJECT_JSON_READ(ParticleSystemRenderer)

namespace
{
// Cast shadows (bits 6-7), receive shadows (8), reflection probes (13-14)
// and light probes (15-17) are off for particles.
constexpr uint32_t kParticleRendererClearedFlags = (3u << 6) | (1u << 8) | (3u << 13) | (7u << 15);

const char kNoMeshDataMessage[] = "No mesh data available for mesh %s on particle system %s. Make sure Read/Write Enabled is set in the "
                                  "importer to work on the particle system renderer";
const char kOneSubMeshMessage[] = "Particle system meshes will only work with exactly one (1) sub mesh";
const char kTriangleTopologyMessage[] =
    "Particle system meshes will only work with triangles or triangle strips (mesh %s on particle system %s has lines, points or quads)";

// What each bit of the old stream mask stood for, from bit 0 upwards.
struct MaskBitStreams
{
    // A count of 3 goes beyond the two ids: the third stream is the sheet frame, which
    // ConvertVertexStreamMask adds itself.
    uint8_t count;
    uint8_t ids[2];
};
constexpr MaskBitStreams kVertexStreamMaskBits[] = {
    {1, {kParticleStreamPosition, 0}},
    {1, {kParticleStreamNormal, 0}},
    {1, {kParticleStreamTangent, 0}},
    {1, {kParticleStreamColor, 0}},
    {2, {kParticleStreamTexCoord0, kParticleStreamTexCoord1}},
    {3, {kParticleStreamTexCoord1, kParticleStreamSheetBlend}}, // and the sheet frame, below
    {2, {kParticleStreamCenter, kParticleStreamCornerIndex}},
    {2, {kParticleStreamSize3, kParticleStreamSize1}},
    {2, {kParticleStreamRotation3, kParticleStreamRotation1}},
    {2, {kParticleStreamVelocity, kParticleStreamCustomA1}},
    {2, {kParticleStreamNormalizedAge, kParticleStreamInverseStartLifetime}},
    {1, {kParticleStreamCustomA4, 0}},
    {1, {kParticleStreamCustomB4, 0}},
    {2, {kParticleStreamSeedRandom1 + 2, kParticleStreamAgeRandom1}},
};

void ParticleRendererOnMeshModified(void*, Object& receiver, int32_t, MessageData& data)
{
    // The cast of the receiver holds because InitializeClass registers this callback for the
    // ParticleSystemRenderer type. A message without a mesh is ignored.
    if (Mesh* mesh = data.GetPointer<Mesh>())
        static_cast<ParticleSystemRenderer&>(receiver).OnMeshModified(*mesh);
}

void ParticleRendererOnMeshDeleted(void*, Object& receiver, int32_t, MessageData& data)
{
    if (Mesh* mesh = data.GetPointer<Mesh>())
        static_cast<ParticleSystemRenderer&>(receiver).OnMeshDeleted(*mesh);
}

// The highest of texture coordinates 0 to 3 the mesh has, plus one.
int CountMeshUVSets(const VertexData& vertices)
{
    // Searching from the top counts gaps as well: a mesh with sets 0 and 2 but no set 1 gives 3.
    for (int set = 3; set >= 0; --set)
        if (vertices.HasChannel(kVertexChannelTexCoord0 + set))
            return set + 1;
    return 0;
}
} // namespace

// Each list node is created with this renderer as its owner, so that an entry in a mesh's user
// list leads back here. There is one node and one index buffer for each entry of the mesh table.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), m_MeshUserNodes{ListNode<Object>(this), ListNode<Object>(this),
                                                                      ListNode<Object>(this), ListNode<Object>(this)},
      m_StripIndices{dynamic_array<uint32_t>(kMemDynamicArray), dynamic_array<uint32_t>(kMemDynamicArray),
                     dynamic_array<uint32_t>(kMemDynamicArray), dynamic_array<uint32_t>(kMemDynamicArray)}
{
    EmptyMeshBounds();
    ResetDefaults();
    m_RendererData.flags &= ~kParticleRendererClearedFlags;
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // PrepareForDestruction releases the buffer too, so the release has to tolerate being called
    // twice.
    ReleaseInstanceBuffer();
}

void ParticleSystemRenderer::EmptyMeshBounds()
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The box is inverted on purpose: any Min or Max against it yields the other operand, so the
    // first mesh sets the bounds by itself. Until a mesh is accepted the minimum stays above the
    // maximum.
    m_MeshBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_MeshBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

// Writes the fields directly and not through the setters, so whatever the setters do besides has
// to be done here, such as clearing the layout hash.
void ParticleSystemRenderer::ResetDefaults()
{
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = 0;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_ShadowBias = 0.0f;
    m_RenderAlignment = kParticleAlignView;
    m_Pivot = Vector3f::zero;
    m_Flip = Vector3f::zero;
    m_UseCustomVertexStreams = false;
    m_EnableGPUInstancing = true;
    m_ApplyActiveColorSpace = true;
    m_AllowRoll = true;
    std::memset(m_VertexStreams, 0, sizeof(m_VertexStreams));
    std::memset(m_Layout.activeStreams, 0, sizeof(m_Layout.activeStreams));
    const uint8_t defaults[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0};
    std::memcpy(m_VertexStreams, defaults, sizeof(defaults));
    // The marker sits at index 4, right after the four default ids, and ends the list for its
    // readers.
    m_VertexStreams[sizeof(defaults)] = kParticleStreamListEnd;
    m_Layout.stride = 0;
    m_Layout.extraStreamBytes = 0;
    m_Layout.noiseSum = false;
    m_Layout.noiseImpulse = false;
    // Zero marks the layout as out of date; UpdateVertexStreamLayout tests for it.
    m_Layout.hash = 0;
    m_TrailBatchingWord = 0;
    EmptyMeshBounds();
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_MaskInteraction = kMaskInteractionNone;
}

void ParticleSystemRenderer::PrepareForDestruction()
{
    // The nodes sit in lists that belong to the meshes. Leaving them linked would let a mesh reach
    // a renderer that no longer exists.
    for (ListNode<Object>& node : m_MeshUserNodes)
        node.RemoveFromList();
    ReleaseInstanceBuffer();
    Super::PrepareForDestruction();
}

void ParticleSystemRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    // The mesh table and the shader property are derived from loaded fields, so they can be
    // rebuilt only once the base class has finished loading.
    UpdateCachedMeshes();
    UpdateMaskInteractionProperty();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that a NaN fails every comparison and takes the bound.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    // Uses the minimum already corrected above: a minimum of 0.8 with a maximum of 0.5 gives 0.8
    // for both.
    m_MaxParticleSize = m_MinParticleSize < m_MaxParticleSize ? m_MaxParticleSize : m_MinParticleSize;
    // Limits a value to 0 to 1: -0.5 becomes 0 and 1.7 becomes 1. The comparison sorts out NaN
    // before std::min sees it.
    const auto unit = [](float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; };
    m_NormalDirection = unit(m_NormalDirection);
    m_Flip = Vector3f(unit(m_Flip.x), unit(m_Flip.y), unit(m_Flip.z));
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    ResetDefaults();
}

void ParticleSystemRenderer::ResetMaterials()
{
    Super::ResetMaterials();
    ResetDefaults();
}

// Looks the component up anew on each call, so no pointer can go stale when the system is removed.
// The result is null without a game object or without a system on it, and callers have to check.
ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->ResumeAfterCulling();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->CheckCulling();
}

void ParticleSystemRenderer::SetVisibleFlag(bool visible)
{
    // GetGameObject is reached only when a system was found, which already proves that there is a
    // game object. An inactive object drops the interest even while it is visible.
    if (ParticleSystem* system = GetParticleSystem())
        system->SetTransformInterest(visible && GetGameObject().IsActive());
    if (visible)
        RequestBoundsUpdate();
    Super::SetVisibleFlag(visible);
}

void ParticleSystemRenderer::SetMaterial(InstanceID material, int32_t index)
{
    Super::SetMaterial(material, index);
    // Material 0 is the one whose shader CanUseProceduralInstancing examines, so a change to
    // another slot cannot alter the layout.
    if (index == 0)
        m_Layout.hash = 0;
}

void ParticleSystemRenderer::InvokeRendererTypeCallbacks()
{
    Super::InvokeRendererTypeCallbacks();
    RenderManager* manager = GetRenderManagerPtr();
    // With no render manager or no current camera, geometry built earlier is counted as empty.
    if (manager == nullptr || manager->GetCurrentCamera() == nullptr)
        m_Geometry.particleCount = 0;
}

void ParticleSystemRenderer::RequestBoundsUpdate()
{
    // A renderer outside the scene is not marked dirty, so the request is dropped and not kept for
    // later.
    if (IsInScene())
        GetRendererTypeUpdates().MarkRendererDirty(*this);
}

void ParticleSystemRenderer::SetRenderMode(uint16_t mode)
{
    // Mesh mode decides whether mesh channels and instancing enter the layout. Comparing first
    // avoids a rebuild when the same mode is set again.
    if (mode != m_RenderMode)
        m_Layout.hash = 0;
    m_RenderMode = mode;
}

void ParticleSystemRenderer::SetUseCustomVertexStreams(bool custom)
{
    m_UseCustomVertexStreams = custom;
    // Cleared without comparing, so even setting the same value again causes a rebuild.
    m_Layout.hash = 0;
}

void ParticleSystemRenderer::SetEnableGPUInstancing(bool enable)
{
    // Compared with the old value before the assignment below; the other way round a change would
    // go unnoticed.
    if (enable != m_EnableGPUInstancing)
        m_Layout.hash = 0;
    m_EnableGPUInstancing = enable;
}

void ParticleSystemRenderer::SetMaskInteraction(int32_t mode)
{
    m_MaskInteraction = mode;
    // Shaders see the mode only through the property sheet, so the property has to be written
    // again after each change.
    UpdateMaskInteractionProperty();
}

void ParticleSystemRenderer::SetVertexStreams(const uint8_t* ids, int count)
{
    // Longer lists than the buffer holds are cut after 45 ids.
    const int kept = std::clamp(count, 0, kParticleVertexStreamCount);
    std::memset(m_VertexStreams, 0, sizeof(m_VertexStreams));
    // A negative count was clamped to 0 and gives an empty list; `ids` is then not read and may be
    // null.
    if (kept > 0)
        std::memcpy(m_VertexStreams, ids, static_cast<size_t>(kept));
    // A full list puts the marker at index 45, so the buffer needs one byte more than the longest
    // list.
    m_VertexStreams[kept] = kParticleStreamListEnd;
    m_Layout.hash = 0;
}

void ParticleSystemRenderer::SetMesh(int slot, InstanceID mesh)
{
    // An index outside the table is ignored and leaves the meshes as they were.
    if (slot < 0 || slot >= kMaxMeshes)
        return;
    m_Meshes[slot] = PPtr<Mesh>::FromInstanceID(mesh);
    // The whole table is rebuilt, not just this slot, because usable meshes are packed: filling or
    // emptying one slot can move those after it.
    UpdateCachedMeshes();
}

// Turns an old bit mask into a list of stream ids, in the order of the bits. Mask 17 has bits 0
// and 4 set and gives position, texture coordinate 0 and texture coordinate 1. Bits past the end
// of the table are ignored.
void ParticleSystemRenderer::ConvertVertexStreamMask(int32_t mask)
{
    uint8_t ids[kParticleActiveStreamBytes];
    int count = 0;
    const auto add = [&ids, &count](uint8_t id)
    {
        // Ids past the longest list SetVertexStreams keeps are dropped here, which also bounds the
        // writes to the local array.
        if (count < kParticleVertexStreamCount)
            ids[count++] = id;
    };
    for (size_t bit = 0; bit < std::size(kVertexStreamMaskBits); ++bit)
    {
        if ((static_cast<uint32_t>(mask) >> bit & 1u) == 0)
            continue;
        const MaskBitStreams& streams = kVertexStreamMaskBits[bit];
        add(streams.ids[0]);
        if (streams.count >= 2)
            add(streams.ids[1]);
        if (streams.count == 3)
            add(kParticleStreamSheetFrame);
    }
    SetVertexStreams(ids, count);
}

void ParticleSystemRenderer::ResetCachedMesh(int slot)
{
    m_MeshUserNodes[slot].RemoveFromList();
    m_StripIndices[slot].clear();
}

// Checks each mesh slot and packs the usable meshes to the front: slots holding nothing, A,
// nothing, B give entry 0 = A and entry 1 = B. `accepted` is at most `slot` at the top of each
// round, so clearing or resetting `slot` does not touch an entry filled earlier in the loop. Strip
// indices and mesh bounds are gathered on the way.
void ParticleSystemRenderer::UpdateCachedMeshes()
{
    EmptyMeshBounds();
    int accepted = 0;
    for (int slot = 0; slot < kMaxMeshes; ++slot)
    {
        m_CachedMeshes[slot] = nullptr;
        Mesh* mesh = m_Meshes[slot].Get();
        if (mesh == nullptr)
        {
            ResetCachedMesh(slot);
            continue;
        }
        if (!mesh->IsReadable() && !mesh->GetKeepVertices())
        {
            WarningString(Format(kNoMeshDataMessage, mesh->GetName(), GetName()).c_str());
            // The reference itself is dropped, so later rebuilds do not repeat the warning. The
            // rejections further down keep theirs, and GetMeshCount goes on counting those meshes.
            m_Meshes[slot] = PPtr<Mesh>();
            ResetCachedMesh(slot);
            continue;
        }
        if (mesh->GetSubMeshCount() != 1)
        {
            ErrorStringObject(kOneSubMeshMessage, GetInstanceID());
            ResetCachedMesh(slot);
            continue;
        }

        const MeshParticleSubMeshIndices indices = GetMeshParticleSubMeshIndices(mesh->GetSharedMeshData());
        if (!IsMeshParticleTopology(indices.topology))
        {
            ErrorStringObject(Format(kTriangleTopologyMessage, mesh->GetName(), GetName()).c_str(), GetInstanceID());
            ResetCachedMesh(slot);
            continue;
        }

        m_CachedMeshes[accepted] = mesh;
        dynamic_array<uint32_t>& strip = m_StripIndices[accepted];
        strip.clear();
        // Triangle lists leave the buffer empty, so only strips cost a copy. A strip of 5 indices
        // yields at most 3 triangles, which is 9 list indices.
        if (indices.topology == kPrimitiveTriangleStrip && indices.data != nullptr)
        {
            const int count = static_cast<int>(indices.count);
            if (indices.indices32)
                AppendStripAsTriangles32(static_cast<const uint32_t*>(indices.data), count, strip);
            else
                AppendStripAsTriangles16(static_cast<const uint16_t*>(indices.data), count, strip);
            // The copies' indices count from the mesh's first vertex.
            if (indices.baseVertex != 0)
                for (uint32_t& index : strip)
                    index += indices.baseVertex;
        }
        bool listed = false;
        // Compares node addresses to see whether one of this renderer's nodes is already in the
        // mesh's list. A mesh used in two slots is therefore linked once.
        for (const ListNode<Object>& user : mesh->GetObjectUsers())
            for (const ListNode<Object>& own : m_MeshUserNodes)
                listed |= &user == &own;
        if (!listed)
        {
            m_MeshUserNodes[slot].RemoveFromList();
            // A node can be in one list at a time. It may still be linked to the mesh this entry
            // held before, so it is taken out before it joins the new list.
            m_MeshUserNodes[accepted].RemoveFromList();
            mesh->GetObjectUsers().push_back(m_MeshUserNodes[accepted]);
        }
        const AABB& box = mesh->GetLocalAABB();
        // Grows the bounds to the union of the accepted meshes' boxes, each turned from centre and
        // extent into corners: centre 1 with extent 2 covers -1 to 3.
        m_MeshBoundsMin = Min(m_MeshBoundsMin, box.GetCenter() - box.GetExtent());
        m_MeshBoundsMax = Max(m_MeshBoundsMax, box.GetCenter() + box.GetExtent());
        ++accepted;
    }
}

// Goes through all entries, because one mesh can fill several. The table is not packed again, so
// an empty entry can come before a filled one and readers have to check each pointer.
void ParticleSystemRenderer::OnMeshDeleted(Mesh& mesh)
{
    for (int entry = 0; entry < kMaxMeshes; ++entry)
    {
        if (m_CachedMeshes[entry] != &mesh)
            continue;
        m_CachedMeshes[entry] = nullptr;
        m_MeshUserNodes[entry].RemoveFromList();
    }
}

void ParticleSystemRenderer::OnMeshModified(Mesh& mesh)
{
    // A cached mesh's strip copy, sub-mesh and readability are those it had
    // when the table was built: a change rebuilds the table.
    for (const Mesh* cached : m_CachedMeshes)
    {
        if (cached == &mesh)
        {
            // The rebuild handles every slot and rewrites the array this loop walks over, so the
            // loop has to end here.
            UpdateCachedMeshes();
            return;
        }
    }
}

// Counts the meshes that are assigned and still exist, not those accepted into the table: a mesh
// with two sub-meshes is counted here although UpdateCachedMeshes turns it away.
int32_t ParticleSystemRenderer::GetMeshCount() const
{
    int32_t count = 0;
    for (const PPtr<Mesh>& mesh : m_Meshes)
        count += mesh.Get() != nullptr ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::UpdateMaskInteractionProperty()
{
    static const FastPropertyName kMaskInteractionEnabled("_MaskInteractionEnabled");
    ShaderPropertySheet* sheet = GetWritablePropertySheet();
    if (sheet == nullptr)
        return;
    sheet->ReserveProperties(1);
    sheet->SetFloat(kMaskInteractionEnabled, 0, m_MaskInteraction != kMaskInteractionNone ? 1.0f : 0.0f);
    // The hash has to be computed after the value is set, or it would still stand for the old
    // contents.
    sheet->ComputeHash();
}

// True when at least one pass of the active sub-shader of material 0 has a procedural instancing
// variant. The cheap setting and device tests come first, and a missing material, shader or parsed
// shader counts as no support.
bool ParticleSystemRenderer::CanUseProceduralInstancing() const
{
    if (!m_EnableGPUInstancing || !IsGPUInstancingAvailable())
        return false;
    // The instance records live in a compute buffer, which has no device
    // storage to draw from unless the device runs compute shaders.
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsComputeShaders) == 0)
        return false;
    const Material* material = PPtr<Material>::FromInstanceID(GetMaterial(0)).Get();
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return false;
    const int32_t active = parsed->GetActiveSubShaderIndex();
    // The active index can lie outside the list, for instance when it is negative, and must not be
    // used to fetch a sub-shader then.
    if (active < 0 || active >= parsed->GetSubShaderCount())
        return false;
    const Prismal::SubShader& subShader = parsed->GetSubShader(active);
    for (int32_t pass = 0; pass < subShader.GetPassCount(); ++pass)
        if (subShader.GetPass(pass).HasProceduralInstancingVariant())
            return true;
    return false;
}

// Rebuilds the layout when its hash is zero or `force` is set, and otherwise keeps the one it has.
// `formats` may be null; if not, it must have room for the whole format array.
void ParticleSystemRenderer::UpdateVertexStreamLayout(bool force, uint16_t* formats)
{
    if (m_Layout.hash == 0 || force)
    {
        const bool meshMode = m_RenderMode == kParticleRenderMesh;
        const bool instancing = meshMode && CanUseProceduralInstancing();
        ParticleLayoutMeshChannels channels;
        // The first cached mesh alone decides which channels exist, whatever the others contain.
        // Without one, `channels` keeps its default values.
        if (meshMode && m_CachedMeshes[0] != nullptr)
        {
            const VertexData& vertices = m_CachedMeshes[0]->GetVertexData();
            channels.present = true;
            channels.normals = vertices.HasChannel(kVertexChannelNormal);
            channels.tangents = vertices.HasChannel(kVertexChannelTangent);
            channels.uvSets = CountMeshUVSets(vertices);
        }
        // The order matters: this call picks the streams and returns the base stride, which the
        // next one needs to lay out the channels. A null list stands for custom streams being off.
        const uint16_t baseStride =
            BuildParticleActiveStreams(m_UseCustomVertexStreams ? m_VertexStreams : nullptr, meshMode, instancing, channels, m_Layout);
        ComputeParticleVertexChannels(m_UseCustomVertexStreams, instancing, baseStride, m_Layout);

        VertexFormatAndDimension channelFormats[kVertexChannelCount] = {};
        // Each format word holds the format in its low byte and the dimension in its high byte:
        // 0x0302 is format 2 with 3 components. Both limits are tested so that neither array is
        // overrun, and channels not reached stay zero.
        for (int channel = 0; channel < kParticleVertexChannelCount && channel < kVertexChannelCount; ++channel)
            channelFormats[channel] = VertexFormatAndDimension{static_cast<uint8_t>(m_Layout.formats[channel] & 0xFF),
                                                               static_cast<uint8_t>(m_Layout.formats[channel] >> 8)};
        VertexChannelsInfo info{};
        BuildVertexChannels(info, channelFormats, m_Layout.channelMask, 0);
        m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    }
    // Runs for a layout that was still current as well, so the caller gets the formats either way.
    if (formats != nullptr)
        std::memcpy(formats, m_Layout.formats, sizeof(m_Layout.formats));
}

void ParticleSystemRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<ParticleSystemRenderer>(), kOnDidModifyMeshDelete, &ParticleRendererOnMeshDeleted,
                                    TypeOf<Mesh>());
    handler.RegisterMessageCallback(TypeOf<ParticleSystemRenderer>(), kOnDidModifyMesh, &ParticleRendererOnMeshModified);
    RegisterHooks();
}

void ParticleSystemRenderer::RegisterHooks()
{
    RegisterRendererPrepareCallbacks(kRendererParticleSystem, &PrepareParticleRenderNodesMainThread, &PrepareParticleRenderNodesJob);
    RegisterParticleRendererTypeUpdates();
    auto& callbacks = GetGlobalCallbacks().visibleRenderersType7;
    // The check keeps a repeated call from registering the function twice, which would schedule
    // the geometry jobs twice.
    if (!callbacks.IsRegistered(&ParticleSystemRenderer::ScheduleGeometryJobs))
        callbacks.Register(&ParticleSystemRenderer::ScheduleGeometryJobs);
}

// Undoes RegisterHooks in reverse order; null callbacks take the place of the two prepare
// functions.
void ParticleSystemRenderer::CleanupClass()
{
    GetGlobalCallbacks().visibleRenderersType7.Unregister(&ParticleSystemRenderer::ScheduleGeometryJobs);
    UnregisterParticleRendererTypeUpdates();
    RegisterRendererPrepareCallbacks(kRendererParticleSystem, nullptr, nullptr);
}
