// Placement on the prepared geometry of meshes, skinned meshes and sprites:
// on vertices, along primitive edges or inside triangles, coloured by vertex
// or sub-mesh colours and the texture, pushed along the normal. The tables
// were checked when they were built (every index names a vertex); the
// channel reads here check their formats, so no read leaves the geometry.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"
#include "Runtime/ParticleSystem/Shape/ShapeTextureSampler.h"

namespace
{

// A channel with at least `components` values of the format, else none.
StridedVertexChannel ChannelOf(const VertexData& vertices, int channel, int format, int components)
{
    // An unusable channel comes back as null data with stride 1, so callers test `data` for null
    // before reading.
    if (channel < 0 || channel >= kVertexChannelCount || !vertices.HasChannel(channel))
        return {nullptr, 1};
    const ChannelInfo& info = vertices.GetChannel(channel);
    // The component count is taken from the low four bits of `dimension`. A channel with more
    // components than asked still qualifies, while the format must match exactly.
    if (info.format != format || (info.dimension & 0xF) < components)
        return {nullptr, 1};
    return VertexChannelStrided(vertices, channel, 0);
}

// Copies the value out with memcpy, so the element needs no particular alignment. The index is not
// checked here: callers must keep it below the vertex count and must have tested that the channel
// has data. Widening to size_t keeps the byte offset from wrapping at 32 bits.
template <class T> T ReadAt(const StridedVertexChannel& channel, uint32_t index)
{
    T value;
    std::memcpy(&value, channel.data + static_cast<size_t>(index) * channel.stride, sizeof(T));
    return value;
}

uint8_t AddSaturated(uint8_t a, uint8_t b)
{
    // Added in 32 bits and capped, so 200 + 100 gives 255, where a plain byte sum would wrap to
    // 44.
    return static_cast<uint8_t>(std::min<uint32_t>(static_cast<uint32_t>(a) + b, 255u));
}

// A vertex as placement reads it.
struct SampledVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u;
    float v;
};

// The channel views shared by the samplers of one placement pass. The ShapeModule methods take it
// as `const void*` and cast it back, so what is passed to them must be a pointer to this type.
// Null data in normal, color or uv means the channel is absent; position must be present.
struct MeshChannels
{
    StridedVertexChannel position;
    StridedVertexChannel normal;
    StridedVertexChannel color;
    StridedVertexChannel uv;
    // Says how color is to be read: ColorRGBAf when true, ColorRGBA32 otherwise. It has to agree
    // with the format the color channel was chosen by, since the two differ in size.
    bool floatColors;
    uint32_t vertexCount;
};

// The vertex's skin matrix from its bone data; false (unskinned) when the
// record cannot skin it.
bool SkinMatrixOf(const SkinPoseJob& skin, uint32_t vertex, Matrix4x4f& out)
{
    // The vertex is compared with the skin record's own count, not the mesh's, because the
    // influence array is sized by the record.
    if (skin.skinMatrices == nullptr || skin.boneInfluences == nullptr || skin.boneCount <= 0 || vertex >= skin.vertexCount)
        return false;
    // An index outside the bone range yields null, which lets the paths below skip it without
    // touching the matrix array.
    auto bone = [&](int32_t index) -> const Matrix4x4f* { return index >= 0 && index < skin.boneCount ? &skin.skinMatrices[index] : nullptr; };
    // With one bone per vertex the influence data is a bare int32 index without a weight, so the
    // bone's matrix is copied whole.
    if (skin.bonesPerVertex == 1)
    {
        int32_t index;
        std::memcpy(&index, static_cast<const uint8_t*>(skin.boneInfluences) + sizeof(int32_t) * vertex, sizeof(index));
        const Matrix4x4f* m = bone(index);
        if (m == nullptr)
            return false;
        out = *m;
        return true;
    }
    float weights[4] = {};
    int32_t indices[4] = {-1, -1, -1, -1};
    int count = 0;
    if (skin.bonesPerVertex == 2)
    {
        BoneWeights2 w;
        std::memcpy(&w, static_cast<const uint8_t*>(skin.boneInfluences) + sizeof(BoneWeights2) * vertex, sizeof(w));
        count = 2;
        std::copy(w.weight, w.weight + 2, weights);
        std::copy(w.boneIndex, w.boneIndex + 2, indices);
    }
    else if (skin.bonesPerVertex == 4)
    {
        BoneWeights4 w;
        std::memcpy(&w, static_cast<const uint8_t*>(skin.boneInfluences) + sizeof(BoneWeights4) * vertex, sizeof(w));
        count = 4;
        std::copy(w.weight, w.weight + 4, weights);
        std::copy(w.boneIndex, w.boneIndex + 4, indices);
    }
    else
        return false;
    // The blend below accumulates into `out`, so it must start from zero. Weights are applied as
    // stored, without normalising: 0.75 and 0.25 give three quarters of the first matrix plus one
    // quarter of the second.
    std::memset(out.m_Data, 0, sizeof(out.m_Data));
    for (int b = 0; b < count; ++b)
        if (const Matrix4x4f* m = bone(indices[b]))
            for (int e = 0; e < 16; ++e)
                out.m_Data[e] += m->m_Data[e] * weights[b];
    return true;
}

// Reads one vertex in the mesh's stored pose, before blend shapes or bones. Absent channels get
// neutral values: a normal along +Z, white, and zero texture coordinates. The position has no
// fallback, so its channel must have data.
SampledVertex FetchVertex(const MeshChannels& channels, uint32_t index, bool readUV)
{
    // A table built from other geometry than the one held reads vertex 0
    // rather than past the vertices.
    if (index >= channels.vertexCount)
        index = 0;
    SampledVertex vertex;
    vertex.position = ReadAt<Vector3f>(channels.position, index);
    vertex.normal = channels.normal.data != nullptr ? ReadAt<Vector3f>(channels.normal, index) : Vector3f(0.0f, 0.0f, 1.0f);
    if (channels.color.data == nullptr)
        vertex.color = kShapeWhite;
    else if (channels.floatColors)
        vertex.color = ColorRGBA32::FromColorRGBAf(ReadAt<ColorRGBAf>(channels.color, index));
    else
        vertex.color = ReadAt<ColorRGBA32>(channels.color, index);
    vertex.u = 0.0f;
    vertex.v = 0.0f;
    // Texture coordinates matter to the texture tint alone, so callers pass false when there is no
    // texture and the read is skipped.
    if (readUV && channels.uv.data != nullptr)
    {
        float uv[2];
        std::memcpy(uv, channels.uv.data + static_cast<size_t>(index) * channels.uv.stride, sizeof(uv));
        vertex.u = uv[0];
        vertex.v = uv[1];
    }
    return vertex;
}

// The skin record's active blend shapes added to the positions and normals of
// four fetched vertices, before their bones move them.
void ApplySkinBlendShapes(const SkinPoseJob& skin, const uint32_t vertices[4], Vector3f positions[4], Vector3f normals[4])
{
    // Describes the skin record to the shared blend shape code. The source vertex layout (stride,
    // normals, tangents) and the weight range come straight from the record, so they have to
    // describe the same buffer.
    BlendShapeDeformation deformation;
    deformation.sourceVertices = skin.sourceVertices;
    deformation.vertexCount = skin.vertexCount;
    deformation.stride = skin.vertexStride;
    deformation.hasNormals = skin.hasNormals != 0;
    deformation.hasTangents = skin.hasTangents != 0;
    deformation.blendShapes = skin.blendShapes;
    deformation.weights = skin.blendWeights;
    deformation.weightCount = skin.blendShapeCount;
    deformation.minWeight = skin.minBlendWeight;
    deformation.maxWeight = skin.maxBlendWeight;
    deformation.meshName = skin.meshName != nullptr ? skin.meshName : "";
    deformation.meshInstanceID = skin.meshInstanceID;
    // The deformer works on four vertices at once with each component in its own array, and
    // changes those arrays in place. The vectors are therefore split up before the call and put
    // together again after it.
    float px[4], py[4], pz[4], nx[4], ny[4], nz[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        px[lane] = positions[lane].x;
        py[lane] = positions[lane].y;
        pz[lane] = positions[lane].z;
        nx[lane] = normals[lane].x;
        ny[lane] = normals[lane].y;
        nz[lane] = normals[lane].z;
    }
    ApplyBlendShapesToFourVertices(deformation, vertices, px, py, pz, nx, ny, nz);
    for (int lane = 0; lane < 4; ++lane)
    {
        positions[lane] = Vector3f(px[lane], py[lane], pz[lane]);
        normals[lane] = Vector3f(nx[lane], ny[lane], nz[lane]);
    }
}

// Moves one position and normal by the vertex's blended bone matrix. When no matrix can be formed
// both are left as they came in, so such a vertex stays in its unskinned pose.
void SkinVertex(const SkinPoseJob& skin, uint32_t index, Vector3f& position, Vector3f& normal)
{
    Matrix4x4f m;
    if (!SkinMatrixOf(skin, index, m))
        return;
    const Vector3f p = position;
    const Vector3f n = normal;
    position = Vector3f(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                        m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
    // A normal is a direction, so the translation column is left out. The result is not rescaled
    // and keeps the length the matrix gives it.
    normal = Vector3f(m(0, 0) * n.x + m(0, 1) * n.y + m(0, 2) * n.z, m(1, 0) * n.x + m(1, 1) * n.y + m(1, 2) * n.z,
                      m(2, 0) * n.x + m(2, 1) * n.y + m(2, 2) * n.z);
}

float Fraction(float x)
{
    // Floor makes negative input wrap upward: -0.25 becomes 0.75, where truncation would leave
    // -0.25.
    return x - std::floor(x);
}
} // namespace

// Reads four vertices and, for a skinned mesh, poses them. Blend shapes come first because their
// offsets are added to the unposed vertex; the bones then move the sum. Swapping the two steps
// would add the offsets in the wrong space.
void ShapeModule::FetchMeshVertices(const void* channelsData, const uint32_t indices[4], SampledVertexGroup& out, bool readUV) const
{
    const MeshChannels& channels = *static_cast<const MeshChannels*>(channelsData);
    uint32_t fetched[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // The index is replaced here as well as in FetchVertex, so that blend shapes and bones
        // below are looked up for the very vertex whose position was read.
        fetched[lane] = indices[lane] < channels.vertexCount ? indices[lane] : 0u;
        const SampledVertex v = FetchVertex(channels, fetched[lane], readUV);
        out.position[lane] = v.position;
        out.normal[lane] = v.normal;
        out.color[lane] = v.color;
        out.u[lane] = v.u;
        out.v[lane] = v.v;
    }
    if (m_SkinningData == nullptr)
        return;
    if (m_SkinningData->blendShapeCount > 0 && m_SkinningData->blendShapes != nullptr && m_SkinningData->blendWeights != nullptr)
        ApplySkinBlendShapes(*m_SkinningData, fetched, out.position, out.normal);
    for (int lane = 0; lane < 4; ++lane)
        SkinVertex(*m_SkinningData, fetched[lane], out.position[lane], out.normal[lane]);
}

// Finds the primitive in which the running sum of weights reaches `target`, and sets `within` to
// how far into its weight the target lies. `fraction` is the target divided by the total and
// merely chooses the starting point. With weights 1, 2, 1 and target 2, the sums run 1, 3; the
// second primitive is returned with within = (2 - 1) / 2 = 0.5.
uint32_t ShapeModule::FindWeightedPrimitive(float target, float fraction, float& within) const
{
    const uint32_t count = static_cast<uint32_t>(m_MeshPrimitives.size());
    float weight = 0.0f;
    uint32_t start = 0;
    const uint32_t entries = static_cast<uint32_t>(m_PrimitiveLookup.size());
    if (entries > 0)
    {
        // Rounding can land one past the end: with 4 entries, 0.9 scales to 3.6, rounds to 4 and
        // is held at 3. It can also pick an entry beyond the target, which is why a backward
        // search exists.
        const float scaled = std::nearbyint(fraction * static_cast<float>(entries));
        const uint32_t e = scaled > 0.0f ? std::min(static_cast<uint32_t>(scaled), entries - 1) : 0u;
        // `weightBefore` has to be the sum of the weights of the primitives before
        // `primitiveIndex`; both searches continue that running sum from there.
        weight = m_PrimitiveLookup[e].weightBefore;
        start = std::min(m_PrimitiveLookup[e].primitiveIndex, count);
    }
    within = 0.0f;
    if (weight <= target)
    {
        for (uint32_t j = start; j < count; ++j)
        {
            weight += m_MeshPrimitives[j].weight;
            if (target <= weight)
            {
                const float w = m_MeshPrimitives[j].weight;
                // A primitive of zero weight can be hit when the target equals the running sum.
                // The test avoids dividing by zero and places the result at its start.
                within = w > 0.0f ? (target - (weight - w)) / w : 0.0f;
                return j;
            }
        }
        // The sum never reached the target, as rounding can cause near the total. The first
        // primitive is used, with `within` still 0.
        return 0;
    }
    // The start lies past the target, so weights are taken off going down. The condition tests
    // before it decrements, so the first primitive visited is start - 1, and a start of 0 ends the
    // loop without wrapping. With weights 1, 2, 1, start 2 and sum 3, target 2 stops at primitive
    // 1 with sum 1 and within 0.5, as the forward search would.
    for (uint32_t j = start; j-- > 0;)
    {
        weight -= m_MeshPrimitives[j].weight;
        if (target > weight)
        {
            const float w = m_MeshPrimitives[j].weight;
            within = w > 0.0f ? (target - weight) / w : 0.0f;
            return j;
        }
    }
    return 0;
}

// Picks a primitive and then one of its corners, ignoring the weights. A vertex shared by several
// primitives is therefore picked more often than one used once. The primitive table must not be
// empty, as its size is a divisor.
void ShapeModule::SampleMeshVertexRandom(const void* channels, bool readUV, SampledVertexGroup& out)
{
    float unused[4];
    uint32_t primitiveDraw[4];
    uint32_t cornerDraw[4];
    // The integer outputs are what is needed here; the float outputs are discarded. Separate draws
    // keep the corner independent of the primitive. Both advance m_Random, so their number and
    // order affect every later draw from it.
    DrawUniform4(m_Random, unused, primitiveDraw);
    DrawUniform4(m_Random, unused, cornerDraw);
    const uint32_t count = static_cast<uint32_t>(m_MeshPrimitives.size());
    const uint32_t corners = static_cast<uint32_t>(std::max(m_VerticesPerPrimitive, 1));
    uint32_t vertices[4];
    int32_t slots[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        const ShapeMeshPrimitive& p = m_MeshPrimitives[primitiveDraw[lane] % count];
        const uint32_t corner = cornerDraw[lane] % corners;
        vertices[lane] = corner == 0 ? p.index0 : (corner == 1 ? p.index1 : p.index2);
        slots[lane] = p.colorSlot;
    }
    FetchMeshVertices(channels, vertices, out, readUV);
    // Without a vertex color channel the fetch returned white, so the color of the primitive's
    // slot replaces it. This has to follow the fetch, which writes `out.color`.
    if (!static_cast<const MeshChannels*>(channels)->color.data)
        for (int lane = 0; lane < 4; ++lane)
            out.color[lane] = SlotColor(slots[lane]);
}

// Steps through the vertices in storage order without using the primitive table or random numbers.
// The vertex count must not be zero; PlaceOnMesh returns early in that case.
void ShapeModule::SampleMeshVertexSequential(const void* channels, bool readUV, uint32_t k0, SampledVertexGroup& out) const
{
    const uint32_t v = static_cast<const MeshChannels*>(channels)->vertexCount;
    uint32_t vertices[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // The position in the sequence continues from the running spawn count, with k0 as the
        // group's offset within this batch, so successive groups carry on where the last one
        // stopped.
        const uint32_t j = m_MeshSpawnCount + k0 + static_cast<uint32_t>(lane);
        if (m_MeshSpawn.mode == kMultiModeLoop)
            vertices[lane] = j % v;
        else
        {
            // Back and forth over a period of twice the vertex count, with both end vertices
            // repeated: 3 vertices give 0, 1, 2, 2, 1, 0. At m = 3 the mirrored index is 6 - 1 - 3
            // = 2. The 64-bit arithmetic keeps the doubled count from overflowing.
            const uint64_t m = j % (2ull * v);
            vertices[lane] = static_cast<uint32_t>(m < v ? m : 2ull * v - 1 - m);
        }
    }
    FetchMeshVertices(channels, vertices, out, readUV);
}

// A slot that is negative or past the table gives white, which leaves a color unchanged when
// multiplied.
ColorRGBA32 ShapeModule::SlotColor(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_MeshColors.size() ? m_MeshColors[slot] : kShapeWhite;
}

// Blends the three corners of one primitive per lane. Corners are posed before blending, so the
// point lies on the deformed surface. `weights` is indexed by corner, then lane, and is expected
// to sum to about 1 for each lane.
void ShapeModule::InterpolatePrimitives(const void* channelsData, bool readUV, const uint32_t primitives[4], const float weights[3][4],
                                        SampledVertexGroup& out) const
{
    const MeshChannels& channels = *static_cast<const MeshChannels*>(channelsData);
    SampledVertexGroup corner[3];
    for (int c = 0; c < 3; ++c)
    {
        uint32_t vertices[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const ShapeMeshPrimitive& p = m_MeshPrimitives[primitives[lane]];
            vertices[lane] = c == 0 ? p.index0 : (c == 1 ? p.index1 : p.index2);
        }
        // Each pass fetches the same corner for all four lanes. Corner 2 is fetched for line
        // primitives too; SampleMeshEdge gives it weight 0 there, so it adds nothing.
        FetchMeshVertices(channelsData, vertices, corner[c], readUV);
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        const float w0 = weights[0][lane], w1 = weights[1][lane], w2 = weights[2][lane];
        out.position[lane] = corner[0].position[lane] * w0 + corner[1].position[lane] * w1 + corner[2].position[lane] * w2;
        out.normal[lane] = corner[0].normal[lane] * w0 + corner[1].normal[lane] * w1 + corner[2].normal[lane] * w2;
        out.u[lane] = corner[0].u[lane] * w0 + corner[1].u[lane] * w1 + corner[2].u[lane] * w2;
        out.v[lane] = corner[0].v[lane] * w0 + corner[1].v[lane] * w1 + corner[2].v[lane] * w2;
        // A slot color is constant over its primitive, so there is nothing to blend.
        if (channels.color.data == nullptr)
        {
            out.color[lane] = SlotColor(m_MeshPrimitives[primitives[lane]].colorSlot);
            continue;
        }
        ColorRGBA32 sum(0, 0, 0, 0);
        for (int c = 0; c < 3; ++c)
        {
            const float w = weights[c][lane];
            // The clamp matters because a weight can fall slightly below 0 through rounding, and a
            // negative float cannot be converted to a byte. The conversion truncates: weights 0.5,
            // 0.25, 0.25 become 127, 63, 63.
            const uint8_t scale = static_cast<uint8_t>(std::clamp(w * 255.0f, 0.0f, 255.0f));
            const ColorRGBA32 part = MultiplyColors(corner[c].color[lane], ColorRGBA32(scale, scale, scale, scale));
            sum = ColorRGBA32(AddSaturated(sum.r, part.r), AddSaturated(sum.g, part.g), AddSaturated(sum.b, part.b), AddSaturated(sum.a, part.a));
        }
        out.color[lane] = sum;
    }
}

// Turns each lane into a fraction of the total weight, random or taken from the spawn phase, then
// into a primitive and a point on its outline. All lanes are resolved before the single
// interpolation call.
void ShapeModule::SampleMeshEdge(const void* channels, bool readUV, const EmissionTiming& timing, uint32_t k0, SampledVertexGroup& out)
{
    const float s = m_MeshSpawn.spread;
    float f[4];
    if (m_MeshSpawn.mode == kMultiModeRandom)
    {
        DrawUniform4(m_Random, f);
        // A positive spread snaps the fraction down to a multiple of it: with 0.25, a value of 0.6
        // becomes 0.5. Zero leaves it continuous.
        if (s > 0.0f)
            for (float& value : f)
                value = s * std::floor(value / s);
    }
    else
        for (int lane = 0; lane < 4; ++lane)
        {
            const float t = timing.At(k0 + static_cast<uint32_t>(lane));
            // The particle's emission time blends between the phases: 0 gives the current one and
            // 1 the previous one. Particles of one batch are thus spread over the path covered
            // since then.
            float phi = m_MeshSpawnPhase + t * (m_MeshSpawnPhasePrevious - m_MeshSpawnPhase);
            if (s > 0.0f)
                phi = s * std::floor(phi / s);
            if (m_MeshSpawn.mode == kMultiModeLoop)
            {
                // Truncation keeps the sign, so a phase running backwards leaves a negative
                // remainder; adding 1 turns -0.25 into 0.75.
                f[lane] = phi - std::trunc(phi);
                if (f[lane] < 0.0f)
                    f[lane] += 1.0f;
            }
            else
            {
                // Folds the phase into a back-and-forth sweep of period 2: 0.75 stays 0.75, and
                // 1.25 comes back as about 0.75. The small subtraction keeps a phase of exactly 1
                // just below 1; otherwise the floor on the last step would throw it back to 0.
                float m = std::fabs(phi - 2.0f * std::trunc(phi / 2.0f));
                if (m >= 1.0f)
                    m = 2.0f - m - 0.000001f;
                f[lane] = m - std::floor(m);
            }
        }
    uint32_t primitives[4];
    float weights[3][4];
    const bool lines = m_VerticesPerPrimitive == 2;
    for (int lane = 0; lane < 4; ++lane)
    {
        float g = 0.0f;
        primitives[lane] = FindWeightedPrimitive(f[lane] * m_TotalMeshWeight, f[lane], g);
        // `e` measures the way round the outline, one unit per edge, so a triangle runs from 0 to
        // 3 and a line from 0 to 1. Edges get equal shares whatever their length. For a triangle,
        // g = 0.5 gives e = 1.5 and weights 0, 0.5, 0.5: the middle of the edge between corners 1
        // and 2.
        const float e = lines ? g : g * 3.0f;
        float w0, w1, w2;
        if (e <= 1.0f)
            w0 = 1.0f - e, w1 = e, w2 = 0.0f;
        else if (e <= 2.0f)
            w0 = 0.0f, w1 = 2.0f - e, w2 = e - 1.0f;
        else
            w0 = e - 2.0f, w1 = 0.0f, w2 = 3.0f - e;
        weights[0][lane] = w0;
        weights[1][lane] = w1;
        weights[2][lane] = w2;
    }
    InterpolatePrimitives(channels, readUV, primitives, weights, out);
}

// Uses `u` to choose the primitive in proportion to its weight, and two fresh draws for the point
// inside it. The position within the weight is not needed. m_TotalMeshWeight must match the sum of
// the primitive weights for the choice to be proportional.
void ShapeModule::SampleMeshTriangle(const void* channels, bool readUV, const float u[4], SampledVertexGroup& out)
{
    uint32_t primitives[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        float g;
        primitives[lane] = FindWeightedPrimitive(u[lane] * m_TotalMeshWeight, u[lane], g);
    }
    float a[4];
    float b[4];
    DrawUniform4(m_Random, a);
    DrawUniform4(m_Random, b);
    float weights[3][4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // Two independent draws cover a square, and half of it lies outside the triangle. Folding
        // that half back keeps the points evenly spread: 0.8 and 0.7 become 0.2 and 0.3, leaving
        // 0.5 for the third corner instead of -0.5.
        if (a[lane] + b[lane] > 1.0f)
        {
            a[lane] = 1.0f - a[lane];
            b[lane] = 1.0f - b[lane];
        }
        weights[0][lane] = a[lane];
        weights[1][lane] = b[lane];
        weights[2][lane] = 1.0f - a[lane] - b[lane];
    }
    InterpolatePrimitives(channels, readUV, primitives, weights, out);
}

// Places the particles from `first` to the end in groups of four: sample the surface, tint by the
// texture, offset along the normal, finish the group, then apply colors. The template argument
// fixes which color format is looked for. Without a usable position channel nothing is placed.
template <bool FloatColors>
void ShapeModule::PlaceOnMesh(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter, const Matrix4x4f& shape,
                              size_t first, uint32_t flags)
{
    const VertexData& vertices = m_MeshData->m_VertexData;
    MeshChannels channels;
    channels.position = ChannelOf(vertices, kVertexChannelPosition, kVertexFormatFloat, 3);
    if (channels.position.data == nullptr)
        return;
    channels.normal = ChannelOf(vertices, kVertexChannelNormal, kVertexFormatFloat, 3);
    // Four-byte colours are stored as colour words or as normalised bytes.
    channels.color = StridedVertexChannel{nullptr, 1};
    // When mesh colors are off the channel stays null, which sends the samplers down their slot
    // color or white paths.
    if (m_UseMeshColors)
    {
        channels.color = ChannelOf(vertices, kVertexChannelColor, FloatColors ? kVertexFormatFloat : kVertexFormatColor, 4);
        if (!FloatColors && channels.color.data == nullptr)
            channels.color = ChannelOf(vertices, kVertexChannelColor, kVertexFormatUNorm8, 4);
    }
    channels.floatColors = FloatColors;
    channels.uv = ChannelOf(vertices, kVertexChannelTexCoord0 + m_TextureUVChannel, kVertexFormatFloat, 2);
    channels.vertexCount = vertices.GetVertexCount();
    // The tables name only vertices below this count; the skinned copy may
    // have fewer.
    if (channels.vertexCount == 0)
        return;

    ShapeTextureSampler texture;
    texture.Init(*this);
    const bool tint = texture.HasPixels();
    const ShapeRandomization amounts{randomDirectionAmount, sphericalDirectionAmount, randomPositionAmount};
    const size_t count = particles.GetParticleCount();
    // Whole groups are written even when fewer particles remain, so the particle arrays need room
    // up to the next full group: first 0 and count 6 also write elements 6 and 7.
    for (size_t group = first; group < count; group += 4)
    {
        const uint32_t k0 = static_cast<uint32_t>(group - first);
        SampledVertexGroup sampled;
        if (placementMode == 0)
        {
            if (m_MeshSpawn.mode == kMultiModeRandom)
                SampleMeshVertexRandom(&channels, tint, sampled);
            else
                SampleMeshVertexSequential(&channels, tint, k0, sampled);
        }
        else if (placementMode == 1)
            SampleMeshEdge(&channels, tint, timing, k0, sampled);
        else
        {
            // This draw selects the triangles, and SampleMeshTriangle then makes two more for the
            // points, so a group in this mode takes three draws before it is finished.
            float u[4];
            DrawUniform4(m_Random, u);
            SampleMeshTriangle(&channels, tint, u, sampled);
        }

        if (tint)
        {
            float us[4];
            float vs[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                // Scaling by just under 1 keeps a coordinate of exactly 1 at the far edge of the
                // texture, at 0.9999, where the fraction alone would wrap it to 0.
                us[lane] = Fraction(0.9999f * sampled.u[lane]);
                vs[lane] = Fraction(0.9999f * sampled.v[lane]);
            }
            ColorRGBA32 texels[4];
            texture.Sample4(us, vs, texels);
            for (int lane = 0; lane < 4; ++lane)
                sampled.color[lane] = MultiplyColors(sampled.color[lane], texels[lane]);
        }

        ParticleGroup positions;
        ParticleGroup directions;
        for (int lane = 0; lane < 4; ++lane)
        {
            // The offset follows the sampled normal as it is, after posing and blending, so the
            // distance scales with that normal's length. The same normal is passed on as the
            // starting direction.
            const Vector3f p = sampled.position[lane] + sampled.normal[lane] * m_MeshNormalOffset;
            positions.x[lane] = p.x;
            positions.y[lane] = p.y;
            positions.z[lane] = p.z;
            directions.x[lane] = sampled.normal[lane].x;
            directions.y[lane] = sampled.normal[lane].y;
            directions.z[lane] = sampled.normal[lane].z;
        }
        FinishParticleGroup(emitter, shape, particles, group, positions, directions, m_Random, amounts, flags);

        ColorRGBA32* colors = particles.color.data();
        float* age = particles.agePercent.data();
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + static_cast<size_t>(lane);
            // Multiplies into the color the particle already has, so its start color is kept as a
            // tint.
            colors[i] = MultiplyColors(colors[i], sampled.color[lane]);
            // A particle left with zero alpha, for instance on a transparent texel, is marked dead
            // at once by its age.
            if (colors[i].a == 0)
                age[i] = kParticleDeadAgePercent;
        }
    }
}

// Entry point for meshes with four-byte colors; it accepts either of the two byte formats.
void ShapeModule::PlaceOnMeshByteColors(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter,
                                        const Matrix4x4f& shape, size_t first, uint32_t flags)
{
    PlaceOnMesh<false>(particles, timing, emitter, shape, first, flags);
}

// Entry point for meshes whose colors are stored as four floats, which are converted to bytes as
// each vertex is fetched.
void ShapeModule::PlaceOnMeshFloatColors(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix4x4f& emitter,
                                         const Matrix4x4f& shape, size_t first, uint32_t flags)
{
    PlaceOnMesh<true>(particles, timing, emitter, shape, first, flags);
}
