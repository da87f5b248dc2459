// The shape module's mesh, sprite and texture cache. Everything here runs on
// the main thread around the particle system's update; placement reads the
// cache from the update job between AcquireMeshData and ReleaseMeshData and
// never rebuilds it. The geometry itself is held through a counted reference
// to the source's shared data, so a mesh edited during the update job
// (copy-on-write) is never read half-written.
#include <algorithm>
#include <cmath>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/Graphics/Mesh/TriangleStrips.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// An upper limit on the lookup's size. With more primitives than this, one entry covers a run of
// them.
constexpr int kMaxLookupEntries = 50;


// The same five types that PlaceEmittedParticles sends to the mesh samplers. A type added in one
// place but not the other would be placed without its geometry being acquired.
bool IsMeshLikeType(int32_t type)
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer || type == kShapeSprite ||
           type == kShapeSpriteRenderer;
}

ColorRGBA32 ToColor32(const ColorRGBAf& color)
{
    // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128. The clamp comes first because a
    // value outside the byte's range must not reach the cast.
    auto channel = [](float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

// The indices of one sub-mesh widened to 32 bits (empty without indices).
void ReadSubMeshIndices(const SharedMeshData& data, const SubMesh& subMesh, dynamic_array<uint32_t>& out)
{
    // The caller must have passed the sub-mesh through SubMeshIndicesInBuffer, as nothing is
    // checked here. The copies use memcpy because firstByte need not be aligned to the index size.
    out.resize_uninitialized(subMesh.indexCount);
    const uint8_t* bytes = data.m_IndexBuffer.data() + subMesh.firstByte;
    if (data.m_IndexFormat == kIndexFormatUInt32)
    {
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            std::memcpy(&out[i], bytes + 4 * static_cast<size_t>(i), 4);
        return;
    }
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, bytes + 2 * static_cast<size_t>(i), 2);
        out[i] = index;
    }
}

// Whether the sub-mesh's index range lies inside the index buffer.
bool SubMeshIndicesInBuffer(const SharedMeshData& data, const SubMesh& subMesh)
{
    // Computed in 64 bits so that a large count cannot wrap: 0x40000000 indices of 4 bytes would
    // come out as 0 in 32 bits and pass the test.
    const uint64_t end = static_cast<uint64_t>(subMesh.firstByte) + static_cast<uint64_t>(subMesh.indexCount) * data.GetIndexSize();
    return end <= data.m_IndexBuffer.size();
}

// Segments of a line strip: the consecutive pairs whose indices differ.
void LineStripAsList(const dynamic_array<uint32_t>& strip, dynamic_array<uint32_t>& out)
{
    out.clear();
    for (size_t j = 0; j + 1 < strip.size(); ++j)
        if (strip[j] != strip[j + 1])
        {
            out.push_back(strip[j]);
            out.push_back(strip[j + 1]);
        }
}

// A line through all vertices in order, for a sub-mesh without indices.
void VertexRunAsList(uint32_t vertexCount, dynamic_array<uint32_t>& out)
{
    out.clear();
    for (uint32_t j = 0; j + 1 < vertexCount; ++j)
    {
        out.push_back(j);
        out.push_back(j + 1);
    }
}

// The result sizes the primitive array and places each sub-mesh's slice in it, so it has to equal
// what the second pass of BuildPrimitivesFrom writes. A change to how a topology is expanded must
// be made in both places.
uint32_t CountPrimitives(const SubMesh& subMesh, const dynamic_array<uint32_t>& indices, uint32_t vertexCount, bool& valid)
{
    valid = true;
    // Tested before the topology, so a sub-mesh without indices counts as a line run whatever
    // topology it names.
    if (subMesh.indexCount == 0)
        return vertexCount > 0 ? vertexCount - 1 : 0;
    switch (subMesh.topology)
    {
        case kPrimitiveTriangles: return subMesh.indexCount / 3;
        case kPrimitiveTriangleStrip: return static_cast<uint32_t>(CountStripTriangles32(indices.data(), static_cast<int>(indices.size())));
        case kPrimitiveLines: return subMesh.indexCount / 2;
        case kPrimitiveLineStrip:
        {
            uint32_t count = 0;
            for (size_t j = 0; j + 1 < indices.size(); ++j)
                count += indices[j] != indices[j + 1] ? 1u : 0u;
            return count;
        }
        default: valid = false; return 0;
    }
}

// One position of the geometry's position channel; the origin for an index
// past the vertices.
Vector3f PositionOf(const StridedVertexChannel& positions, uint32_t vertexCount, uint32_t index)
{
    // BuildPrimitivesFrom rejects indices past the vertices beforehand, so this keeps the read in
    // bounds independently of the caller.
    if (index >= vertexCount)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f p;
    std::memcpy(&p, positions.data + static_cast<size_t>(index) * positions.stride, sizeof(Vector3f));
    return p;
}
} // namespace

// The weight of a triangle is its area. One without area is still written, with weight 0, so the
// slice stays as long as counted. out must have room for triangleCount entries, and the total is
// added to, so the caller resets it once before the first sub-mesh.
void ShapeModule::AddTrianglePrimitives(ShapeMeshPrimitive* out, const uint32_t* indices, uint32_t triangleCount, const StridedVertexChannel& positions,
                                        uint32_t vertexCount, int32_t colorSlot)
{
    float total = 0.0f;
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = indices[3 * t];
        const uint32_t b = indices[3 * t + 1];
        const uint32_t c = indices[3 * t + 2];
        const float area = TriangleArea(PositionOf(positions, vertexCount, a), PositionOf(positions, vertexCount, b), PositionOf(positions, vertexCount, c));
        out[t] = ShapeMeshPrimitive{area, a, b, c, colorSlot};
        total += area;
    }
    m_TotalMeshWeight += total;
    m_VerticesPerPrimitive = 3;
}

void ShapeModule::AddLinePrimitives(ShapeMeshPrimitive* out, const uint32_t* indices, uint32_t lineCount, const StridedVertexChannel& positions,
                                    uint32_t vertexCount, int32_t colorSlot)
{
    float total = 0.0f;
    for (uint32_t l = 0; l < lineCount; ++l)
    {
        const uint32_t a = indices[2 * l];
        const uint32_t b = indices[2 * l + 1];
        const float length = Magnitude(PositionOf(positions, vertexCount, b) - PositionOf(positions, vertexCount, a));
        // A line's weight is its length. The second index is repeated to give the third corner a
        // valid vertex.
        out[l] = ShapeMeshPrimitive{length, a, b, b, colorSlot};
        total += length;
    }
    m_TotalMeshWeight += total;
    m_VerticesPerPrimitive = 2;
}

// The empty list is what PlaceEmittedParticles tests to place nothing. The cached mesh and sprite
// pointers are left alone.
void ShapeModule::ClearPrimitives()
{
    m_MeshPrimitives.clear();
    m_PrimitiveLookup.clear();
    m_MeshColors.clear();
    m_TotalMeshWeight = 0.0f;
}

void ShapeModule::FailMeshBuild()
{
    // The id is taken first, because the pointers it comes from are cleared below. With them gone,
    // TakeCachedGeometry finds nothing, so placement gets no geometry.
    const InstanceID named = m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : (m_CachedSprite != nullptr ? m_CachedSprite->GetInstanceID() : 0);
    EmitLog("Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag", kLogModeScriptingWarning, __FILE__, __LINE__,
            named);
    ClearPrimitives();
    m_CachedMesh = nullptr;
    m_CachedSprite = nullptr;
}

// Together with UsedSubMeshEnd this gives a half-open range. With three sub-meshes, a chosen index
// 2 gives 2 to 3, and an index of 5 gives the empty range 3 to 3. Without a chosen index the range
// covers the whole mesh.
uint32_t ShapeModule::UsedSubMeshBegin(uint32_t subMeshCount) const
{
    if (!m_UseMeshMaterialIndex)
        return 0;
    return std::min(static_cast<uint32_t>(m_MeshMaterialIndex), subMeshCount);
}

uint32_t ShapeModule::UsedSubMeshEnd(uint32_t subMeshCount) const
{
    if (!m_UseMeshMaterialIndex)
        return subMeshCount;
    return std::min(static_cast<uint32_t>(m_MeshMaterialIndex) + 1u, subMeshCount);
}

// Holds its own reference just for the build. The primitives copy the indices and weights they
// need, so nothing points into the data after the release. A mesh takes precedence over a sprite,
// and with neither the old primitives are cleared.
void ShapeModule::BuildMeshPrimitives()
{
    SharedMeshData* data = nullptr;
    if (m_CachedMesh != nullptr)
        data = m_CachedMesh->AcquireSharedMeshData();
    else if (m_CachedSprite != nullptr)
        data = m_CachedSprite->AcquireRenderData();
    if (data == nullptr)
    {
        ClearPrimitives();
        return;
    }
    BuildPrimitivesFrom(*data);
    data->Release();
}

// Works in two passes. The first checks and counts each used sub-mesh, so the array can be sized
// once and bad geometry is found before anything is written. The second fills one slice per
// sub-mesh. Each failure goes through FailMeshBuild, which leaves the cache empty.
void ShapeModule::BuildPrimitivesFrom(const SharedMeshData& data)
{
    const uint32_t subMeshCount = static_cast<uint32_t>(data.m_SubMeshes.size());
    const uint32_t begin = UsedSubMeshBegin(subMeshCount);
    const uint32_t end = UsedSubMeshEnd(subMeshCount);
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();

    // First pass: the primitives of each used sub-mesh.
    dynamic_array<uint32_t> counts(kMemTempAlloc);
    counts.resize_initialized(end - begin, 0u);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    uint32_t total = 0;
    for (uint32_t s = begin; s < end; ++s)
    {
        const SubMesh& subMesh = data.m_SubMeshes[s];
        // Has to come before the indices are read, since ReadSubMeshIndices trusts the range.
        if (!SubMeshIndicesInBuffer(data, subMesh))
        {
            FailMeshBuild();
            return;
        }
        ReadSubMeshIndices(data, subMesh, indices);
        bool valid = true;
        counts[s - begin] = CountPrimitives(subMesh, indices, vertexCount, valid);
        // Placement reads the vertices the indices name: an index past them
        // makes the geometry unusable, as a topology without primitives does.
        for (uint32_t index : indices)
            valid = valid && index < vertexCount;
        if (!valid)
        {
            FailMeshBuild();
            return;
        }
        total += counts[s - begin];
    }

    const StridedVertexChannel positions = VertexChannelStrided(data.m_VertexData, kVertexChannelPosition, 0);
    if (positions.data == nullptr)
    {
        FailMeshBuild();
        return;
    }

    // Second pass: the weighted primitives, sub-mesh after sub-mesh.
    m_MeshPrimitives.resize_uninitialized(total);
    // Reset here because the Add functions only add to it.
    m_TotalMeshWeight = 0.0f;
    m_VerticesPerPrimitive = 0;
    dynamic_array<uint32_t> list(kMemTempAlloc);
    uint32_t written = 0;
    for (uint32_t s = begin; s < end; ++s)
    {
        const SubMesh& subMesh = data.m_SubMeshes[s];
        // Slots count from the first used sub-mesh: with material index 2, sub-mesh 2 gets slot 0.
        // UpdateMeshColors adds the start back to find the material.
        const int32_t slot = static_cast<int32_t>(s - begin);
        const uint32_t count = counts[s - begin];
        ShapeMeshPrimitive* out = m_MeshPrimitives.data() + written;
        ReadSubMeshIndices(data, subMesh, indices);
        if (subMesh.indexCount == 0)
        {
            VertexRunAsList(vertexCount, list);
            AddLinePrimitives(out, list.data(), count, positions, vertexCount, slot);
        }
        else if (subMesh.topology == kPrimitiveTriangles)
            AddTrianglePrimitives(out, indices.data(), count, positions, vertexCount, slot);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            list.clear();
            AppendStripAsTriangles32(indices.data(), static_cast<int>(indices.size()), list);
            AddTrianglePrimitives(out, list.data(), count, positions, vertexCount, slot);
        }
        else if (subMesh.topology == kPrimitiveLines)
            AddLinePrimitives(out, indices.data(), count, positions, vertexCount, slot);
        else
        {
            // Unsupported topologies were refused in the first pass, so a line strip is what
            // remains.
            LineStripAsList(indices, list);
            AddLinePrimitives(out, list.data(), count, positions, vertexCount, slot);
        }
        written += count;
    }

    m_MeshColors.resize_initialized(end - begin, kShapeWhite);
    // The fill also whitens entries left from an earlier build, which the resize alone need not
    // do.
    std::fill(m_MeshColors.begin(), m_MeshColors.end(), kShapeWhite);
    if (m_UseMeshColors && m_CachedMesh != nullptr)
        UpdateMeshColors();

    if (placementMode != 0)
        BuildPrimitiveLookup();
}

// Entry k names the first primitive whose running weight passes k equal shares of the total, with
// the weight lying before it. Weights 1, 3 and 4 give a share of 2.67 and the entries (0, 0), (1,
// 1) and (4, 2). A search by weight can start at an entry instead of at the first primitive.
void ShapeModule::BuildPrimitiveLookup()
{
    const uint32_t primitiveCount = static_cast<uint32_t>(m_MeshPrimitives.size());
    const uint32_t n = std::min<uint32_t>(primitiveCount, kMaxLookupEntries);
    m_PrimitiveLookup.resize_uninitialized(n);
    if (n == 0)
        return;
    const float step = m_TotalMeshWeight / static_cast<float>(n);
    uint32_t i = 0;
    float weightBefore = 0.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        const float target = step * static_cast<float>(k);
        // The targets only rise, so the walk goes on from the last entry and passes over the list
        // once. The strict comparison skips primitives without weight. If the total is zero, the
        // walk reaches the end and the entries hold the primitive count, one past the last index.
        while (i < primitiveCount && !(weightBefore + m_MeshPrimitives[i].weight > target))
        {
            weightBefore += m_MeshPrimitives[i].weight;
            ++i;
        }
        m_PrimitiveLookup[k] = ShapePrimitiveLookupEntry{weightBefore, i};
    }
}

// The other mesh-like types have no renderer to take materials from, so their slots stay white.
Renderer* ShapeModule::ColorSourceRenderer() const
{
    if (type == kShapeMeshRenderer)
        return m_MeshRenderer.Get();
    if (type == kShapeSkinnedMeshRenderer)
        return m_SkinnedMeshRenderer.Get();
    return nullptr;
}

// Runs after a build and again each time TakeCachedGeometry takes a mesh, so a changed material
// colour shows up without rebuilding the primitives.
void ShapeModule::UpdateMeshColors()
{
    if (!m_UseMeshColors || m_MeshColors.empty() || m_CachedMesh == nullptr)
        return;
    Renderer* renderer = ColorSourceRenderer();
    // Kept in statics: a name made on the call's stack before start-up would
    // leave start-up a record of it to write its id into once it is gone.
    static const FastPropertyName color("_Color");
    static const FastPropertyName tintColor("_TintColor");
    const uint32_t begin = UsedSubMeshBegin(m_CachedMesh->GetSubMeshCount());
    for (size_t slot = 0; slot < m_MeshColors.size(); ++slot)
    {
        m_MeshColors[slot] = kShapeWhite;
        if (renderer == nullptr)
            continue;
        const int32_t subMesh = static_cast<int32_t>(begin + slot);
        // A mesh may have more sub-meshes than the renderer has materials; the slots beyond them
        // keep white.
        const InstanceID id = subMesh < renderer->GetMaterialCount() ? renderer->GetMaterial(subMesh) : kInstanceIDNone;
        Material* material = PPtr<Material>::FromInstanceID(id).Get();
        if (material == nullptr)
            continue;
        // When a material has both properties, _Color wins over _TintColor.
        if (material->HasProperty(color))
            m_MeshColors[slot] = ToColor32(material->GetColor(color));
        else if (material->HasProperty(tintColor))
            m_MeshColors[slot] = ToColor32(material->GetColor(tintColor));
    }
}

void ShapeModule::CheckConsistency()
{
    if (m_CachedMesh == nullptr)
        return;
    const int32_t subMeshCount = static_cast<int32_t>(m_CachedMesh->GetSubMeshCount());
    // With three sub-meshes, 7 becomes 2 and -1 becomes 0. The clamp is skipped for a mesh without
    // sub-meshes, where the upper limit would lie below the lower one.
    m_MeshMaterialIndex = subMeshCount > 0 ? std::clamp(m_MeshMaterialIndex, 0, subMeshCount - 1) : 0;
}

// Finds the mesh or sprite behind the current shape type, checks that a mesh can be read, and
// rebuilds the primitives. AcquireMeshData calls it when the cache has nothing to offer, and
// AwakeFromLoad calls it unconditionally.
void ShapeModule::ResolveMeshSource()
{
    switch (type)
    {
        case kShapeMeshRenderer:
            if (MeshRenderer* renderer = m_MeshRenderer.Get())
            {
                m_CachedMesh = PPtr<Mesh>::FromInstanceID(renderer->GetMeshID()).Get();
                m_CachedMeshBounds = renderer->GetLocalAABB();
            }
            else
            {
                m_CachedMesh = nullptr;
                m_CachedMeshBounds = AABB::zero;
            }
            break;
        case kShapeSkinnedMeshRenderer:
            if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Get())
            {
                m_CachedMesh = renderer->GetMesh();
                m_CachedMeshBounds = renderer->GetLocalAABB();
            }
            else
            {
                m_CachedMesh = nullptr;
                m_CachedMeshBounds = AABB::zero;
            }
            break;
        case kShapeSprite:
            if (Sprite* sprite = m_Sprite.Get())
                m_CachedSprite = sprite;
            break;
        case kShapeSpriteRenderer:
            if (SpriteRenderer* renderer = m_SpriteRenderer.Get())
                if (Sprite* sprite = PPtr<Sprite>::FromInstanceID(renderer->GetSpriteID()).Get())
                    m_CachedSprite = sprite;
            break;
        case kShapeMesh:
            m_CachedMesh = m_Mesh.Get();
            // Only the first sub-mesh supplies the bounds here, while the renderer types use the
            // renderer's local box.
            m_CachedMeshBounds = m_CachedMesh != nullptr && m_CachedMesh->GetSubMeshCount() > 0 ? m_CachedMesh->GetSubMesh(0).localAABB : AABB::zero;
            break;
        default: break;
    }

    if (m_CachedMesh != nullptr)
    {
        if (m_CachedMesh->IsReadable() || m_CachedMesh->GetKeepVertices())
        {
            // Links the module into the mesh's user list; the node carries the owner set in
            // AwakeFromLoad. The index is clamped before the build below, which selects sub-meshes
            // by it.
            m_CachedMesh->GetObjectUsers().push_back(m_MeshUserNode);
            CheckConsistency();
        }
        else
        {
            WarningString(Format("Mesh %s requires Read/Write Enabled to be set in the importer to work on the particle system shape module",
                                 m_CachedMesh->GetName())
                              .c_str());
            // Drops the source reference itself and not just the cache, so later updates find no
            // mesh and do not repeat the warning.
            if (type == kShapeMesh)
                m_Mesh = PPtr<Mesh>();
            else if (type == kShapeMeshRenderer)
                m_MeshRenderer = PPtr<MeshRenderer>();
            else if (type == kShapeSkinnedMeshRenderer)
                m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>();
            m_CachedMesh = nullptr;
            m_CachedMeshBounds = AABB::zero;
        }
    }
    // Also runs when no source was found, which clears the primitives of the previous one.
    BuildMeshPrimitives();
}

// Compares the settings that shape the primitives, then the source. The renderer types look their
// mesh or sprite up again, so a swap on the renderer is noticed, and a renderer that is gone makes
// the cache stale.
bool ShapeModule::IsMeshCacheCurrent() const
{
    if (m_UseMeshMaterialIndex != m_CachedUseMeshMaterialIndex || m_MeshMaterialIndex != m_CachedMeshMaterialIndex ||
        m_UseMeshColors != m_CachedUseMeshColors)
        return false;
    switch (type)
    {
        case kShapeMeshRenderer:
        {
            MeshRenderer* renderer = m_MeshRenderer.Get();
            return renderer != nullptr && PPtr<Mesh>::FromInstanceID(renderer->GetMeshID()).Get() == m_CachedMesh;
        }
        case kShapeSkinnedMeshRenderer:
        {
            SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Get();
            return renderer != nullptr && renderer->GetMesh() == m_CachedMesh;
        }
        case kShapeMesh: return m_Mesh.Get() == m_CachedMesh;
        case kShapeSprite: return m_Sprite.Get() == m_CachedSprite;
        case kShapeSpriteRenderer:
        {
            SpriteRenderer* renderer = m_SpriteRenderer.Get();
            return renderer != nullptr && PPtr<Sprite>::FromInstanceID(renderer->GetSpriteID()).Get() == m_CachedSprite;
        }
        default: return true;
    }
}

// Takes the counted reference that placement reads through; ReleaseMeshData gives it back. Returns
// false when neither a mesh nor a sprite is cached, which tells AcquireMeshData to resolve the
// source.
bool ShapeModule::TakeCachedGeometry()
{
    if (m_CachedMesh != nullptr)
    {
        m_MeshData = m_CachedMesh->AcquireSharedMeshData();
        UpdateMeshColors();
        return true;
    }
    if (m_CachedSprite != nullptr)
    {
        m_CachedSprite->PrepareRenderData(false);
        m_MeshData = m_CachedSprite->AcquireRenderData();
        return true;
    }
    return false;
}

// Prepares everything placement reads. A repeated call while geometry is held skips the mesh part,
// so a second reference is not taken on top of the first. Each acquire needs a later
// ReleaseMeshData.
void ShapeModule::AcquireMeshData(Object* owner, const Matrix4x4f& baseMatrix)
{
    if (IsMeshLikeType(type) && m_MeshData == nullptr)
    {
        if (!IsMeshCacheCurrent())
        {
            // Clearing both pointers makes TakeCachedGeometry fail below, and that is what
            // triggers the rebuild. The settings are copied now so that the next call compares
            // against those of this build.
            m_CachedMesh = nullptr;
            m_CachedSprite = nullptr;
            m_CachedMeshBounds = AABB::zero;
            m_CachedUseMeshMaterialIndex = m_UseMeshMaterialIndex;
            m_CachedMeshMaterialIndex = m_MeshMaterialIndex;
            m_CachedUseMeshColors = m_UseMeshColors;
        }
        if (!TakeCachedGeometry())
        {
            ResolveMeshSource();
            // May fail again. m_MeshData then stays null, and PlaceEmittedParticles returns
            // without placing anything.
            TakeCachedGeometry();
        }
        if (type == kShapeSkinnedMeshRenderer)
            if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer.Get())
                m_SkinningData = renderer->PrepareSkinJobWithBaseMatrix(baseMatrix);
        // Also reached when no geometry was found, as ClearPrimitives leaves the total at zero.
        if (m_TotalMeshWeight == 0.0f && placementMode != 0)
            EmitLog("Particle System is trying to spawn on a mesh with zero surface area", kLogModeScriptingWarning, __FILE__, __LINE__,
                    owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone);
    }
    // Outside the mesh test, because the texture is refreshed for any shape type.
    RefreshTexturePixels();
}

void ShapeModule::RefreshTexturePixels()
{
    Texture2D* texture = m_Texture.Get();
    // Only the texture object is compared, so new pixels in the same texture are not picked up
    // here.
    if (texture == m_CachedTexture)
        return;
    // Remembered before the read, so a texture that cannot be read is reported once and not tried
    // again until another one is set.
    m_CachedTexture = texture;
    if (texture == nullptr)
    {
        m_TexturePixels.clear();
        return;
    }
    if (!texture->IsReadable())
        ErrorStringObject("Ensure Read/Write is enabled on the Particle System's Texture.", texture->GetInstanceID());
    // A negative size would turn into a huge one when cast to size_t.
    const int width = std::max(texture->GetDataWidth(), 0);
    const int height = std::max(texture->GetDataHeight(), 0);
    m_TexturePixels.resize_uninitialized(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A failed read empties the array, so the uninitialised pixels are not used.
    if (m_TexturePixels.empty() || !texture->GetPixels32(0, m_TexturePixels.data(), static_cast<int>(m_TexturePixels.size())))
        m_TexturePixels.clear();
}

// Must run after the update job has finished placing, as it gives up the geometry the job reads.
// Both pointers are nulled, so a second call does nothing and the next AcquireMeshData can take
// fresh data.
void ShapeModule::ReleaseMeshData()
{
    if (m_MeshData != nullptr)
    {
        m_MeshData->Release();
        m_MeshData = nullptr;
    }
    if (m_SkinningData != nullptr)
    {
        SkinPoseJob::Release(m_SkinningData);
        m_SkinningData = nullptr;
    }
}

// Drops just the pointer. The primitives stay until the next rebuild, but TakeCachedGeometry can
// no longer hand out this mesh.
void ShapeModule::ForgetMesh()
{
    m_CachedMesh = nullptr;
}

void ShapeModule::RemoveFromMeshUsers()
{
    m_MeshUserNode.RemoveFromList();
}

void ShapeModule::AwakeFromLoad(Object* owner, uint32_t randomSeed)
{
    // The node leaves its old list and receives the owner before ResolveMeshSource links it to a
    // mesh, so the mesh's user list never holds it without its owner.
    m_MeshUserNode.RemoveFromList();
    m_MeshUserNode.SetData(owner);
    ResolveMeshSource();
    ResetSeed(randomSeed);
}

void ShapeModule::ResetSeed(uint32_t randomSeed)
{
    // The phases restart together with the generator, so the same seed begins the random draws and
    // the walks from the same point.
    m_Random.SetSeed(randomSeed);
    ResetPhases();
}
