/*
 * Builds particle quad vertices, four particles at a time. For the custom layout, one record per
 * particle is laid out first, and a table of pointers tells the emission which streams are listed
 * and where they lie. The batch's corner attributes start as unit UVs with an identity corner
 * table; random mirroring permutes that table, and sheet UVs replace the unit ones. The emission
 * then writes the vertices, patching corner values into the record just before each copy. The
 * record sizes, the stride calculation and the emission have to agree byte for byte.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSinCos.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/StringFormat.h"

// The extern declaration in the header gives this array external linkage; without it, a const at
// namespace scope would be local to this source.
const char kUnexpectedParticleVertexStreamMessage[] = "Unexpected Particle System vertex stream (%d)";

namespace
{
using namespace particle_geometry;

// Separate offsets into one hash, so that a particle's random streams, U flip and V flip draw
// different values from the same seed. The sums are unsigned and may wrap.
constexpr uint32_t kSeedRandomOffset = 1068538453u;
constexpr uint32_t kFlipURandomOffset = 693089735u;
constexpr uint32_t kFlipVRandomOffset = 13945730u;


Vector3f Load3(const ParticleChannel3& channel, size_t i)
{
    return Vector3f(channel.x.data()[i], channel.y.data()[i], channel.z.data()[i]);
}




// Copies bytewise, so the output needs no alignment, and returns the position after the data so
// that calls can be chained.
uint8_t* Put(uint8_t* out, const void* data, size_t bytes)
{
    std::memcpy(out, data, bytes);
    return out + bytes;
}

uint8_t* Put3(uint8_t* out, const Vector3f& v)
{
    // Going through a float array fixes the output at 12 bytes, whatever the size of Vector3f.
    const float f[3] = {v.x, v.y, v.z};
    return Put(out, f, sizeof(f));
}

// Unlike Put, returns no new position: record fields are reached through the table and the stride,
// not in sequence.
void Write(uint8_t* at, const float* values, int count)
{
    std::memcpy(at, values, sizeof(float) * static_cast<size_t>(count));
}


// The size channel the quads read.
const ParticleChannel3& SizeChannel(const ParticleSystemParticles& particles)
{
    return particles.usesNoiseSize ? particles.noiseSize : particles.size;
}
} // namespace

// ---------------------------------------------------------------------------
// Vertex streams

uint32_t GetParticleStreamRecordBytes(int id)
{
    // Indexed by stream id. Numbered families grow by one float per id, for example 4, 8, 12 and
    // 16 bytes for ids 23 to 26. Ids 0 to 3 take nothing, because the emission writes them ahead
    // of the record.
    static const uint8_t kBytes[kParticleVertexStreamCount] = {
        0,  0,  0,  0,  8,  8,  8,  8, 4,  4,  12, 4,  4,  8,  12, 4, 12, 4,  12, 12, 4,  4, 4,
        4,  8,  12, 16, 4,  8,  12, 16, 4, 8,  12, 16, 4,  8,  12, 16, 4, 8,  12, 4,  8,  12,
    };
    return id >= 0 && id < kParticleVertexStreamCount ? kBytes[id] : 0u;
}

uint32_t SumParticleStreamRecordBytes(const uint8_t* streams)
{
    uint32_t sum = 0;
    // The index is tested first, so a list with all 45 entries in use and no end id is not read
    // past. Ids above the end id add 0, just as the fill gives them no room. The list 0, 3, 4, 10
    // sums to 0 + 0 + 8 + 12 = 20 bytes.
    for (int i = 0; i < kParticleVertexStreamCount && streams[i] != kParticleStreamListEnd; ++i)
        sum += GetParticleStreamRecordBytes(streams[i]);
    return sum;
}

float ParticleStreamRandom(uint32_t x)
{
    // One xorshift step with x as the oldest word and y, a linear congruential step of x, as the
    // newest. No state is kept, so the same x gives the same value every time. The mask keeps 23
    // bits, which a float holds exactly.
    const uint32_t y = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = ((y ^ (y >> 19)) ^ (t ^ (t >> 8))) & 0x7FFFFFu;
    // One unit above 2^-23, so the largest value reaches 1.
    return static_cast<float>(r) * 1.1920930e-7f;
}

void PrepareCustomVertexStreams(const uint8_t* streams, uint8_t* recordBase, uint32_t stride, bool threeAngles,
                                const ParticleSystemRenderData& renderData, const ParticleSystemParticles& particles,
                                const ParticleRenderArrays& arrays, uint8_t* table[kParticleVertexStreamCount], bool perVertexUV)
{
    FillParticleStreamRecords(streams, recordBase, stride, threeAngles, static_cast<float>(renderData.sheetFrameCount), arrays.frames,
                              particles, table, perVertexUV);
}

void FillParticleStreamRecords(const uint8_t* streams, uint8_t* recordBase, uint32_t stride, bool threeAngles, float frameCount,
                               const float* sheetPositions, const ParticleSystemParticles& particles,
                               uint8_t* table[kParticleVertexStreamCount], bool perVertexUV)
{
    // Clears the whole table, since the emission takes a non-null entry to mean that the stream is
    // listed.
    for (int i = 0; i < kParticleVertexStreamCount; ++i)
        table[i] = nullptr;
    const size_t count = particles.GetParticleCount();
    const ParticleChannel3& sizes = SizeChannel(particles);
    // Advances in list order, not id order, so the list decides where each stream lies in the
    // record.
    uint32_t offset = 0;
    for (int entry = 0; entry < kParticleVertexStreamCount; ++entry)
    {
        const int id = streams[entry];
        if (id == kParticleStreamListEnd)
            break;
        // Such an id would index past the table. It is logged and skipped without moving the
        // offset, so the streams after it close up.
        if (id > kParticleStreamListEnd)
        {
            ErrorString(Format(kUnexpectedParticleVertexStreamMessage, id).c_str());
            continue;
        }
        uint8_t* at = recordBase + offset;
        if (id <= kParticleStreamColor)
        {
            // A marker only: the pointer is tested against null, and the value itself goes
            // straight into the vertex.
            table[id] = recordBase;
            continue;
        }
        if (id <= kParticleStreamTexCoord3)
        {
            if (perVertexUV)
            {
                // Also a marker: no room is reserved and the pointer is the record's start, so UVs
                // written through it would overwrite the first stream.
                table[id] = recordBase;
                continue;
            }
            table[id] = at;
            // Sets 3 and 4 have room but no values of their own.
            if (id >= kParticleStreamTexCoord2)
                for (size_t i = 0; i < count; ++i)
                    std::memset(at + stride * i, 0, 8);
            offset += 8;
            continue;
        }
        table[id] = at;
        const uint32_t bytes = GetParticleStreamRecordBytes(id);
        offset += bytes;
        // These get room but no values here. For quads, EmitParticleQuadVertices fills them, from
        // the batch or from the corner being written.
        if (id == kParticleStreamCenter || id == kParticleStreamCornerIndex || id == kParticleStreamVelocity || id == kParticleStreamSpeed)
            continue;
        for (size_t i = 0; i < count; ++i)
        {
            // Starting from zeros means that a listed stream whose data the particles lack is
            // written as 0 instead of keeping old buffer contents.
            float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const uint32_t seed = particles.randomSeed.data()[i];
            const float age = particles.agePercent.data()[i];
            switch (id)
            {
            case kParticleStreamSheetBlend:
            case kParticleStreamSheetFrame:
                if (sheetPositions != nullptr)
                {
                    // A position of 0.375 on a sheet of 4 frames gives 1.5: the frame stream gets
                    // 1.5 and the blend stream its fraction, 0.5.
                    const float x = sheetPositions[i] * frameCount;
                    v[0] = id == kParticleStreamSheetFrame ? x : x - std::trunc(x);
                }
                break;
            case kParticleStreamSize1:
            case kParticleStreamSize2:
            case kParticleStreamSize3:
            {
                const float x = sizes.x.data()[i];
                v[0] = x;
                // Without 3D sizes, x stands in for y and z. All three are set for each size id,
                // and the final write keeps only as many as the stream holds.
                v[1] = particles.uses3DSize ? sizes.y.data()[i] : x;
                v[2] = particles.uses3DSize ? sizes.z.data()[i] : x;
                break;
            }
            case kParticleStreamRotation1:
                v[0] = particles.rotation.z.data()[i];
                break;
            case kParticleStreamRotation3:
                // The single angle is the one about z, so it goes in the third component; x and y
                // stay 0 unless both the caller and the particles use three angles.
                v[2] = particles.rotation.z.data()[i];
                if (threeAngles && particles.uses3DRotation)
                {
                    v[0] = particles.rotation.x.data()[i];
                    v[1] = particles.rotation.y.data()[i];
                }
                break;
            case kParticleStreamAngularVelocity1:
                if (particles.usesAngularVelocity)
                    v[0] = particles.angularVelocity.z.data()[i];
                break;
            case kParticleStreamAngularVelocity3:
                if (particles.usesAngularVelocity)
                {
                    v[2] = particles.angularVelocity.z.data()[i];
                    if (threeAngles)
                    {
                        v[0] = particles.angularVelocity.x.data()[i];
                        v[1] = particles.angularVelocity.y.data()[i];
                    }
                }
                break;
            case kParticleStreamNormalizedAge:
                v[0] = age * 0.01f;
                break;
            case kParticleStreamInverseStartLifetime:
                v[0] = particles.invStartLifetime.data()[i];
                break;
            default:
                if (id >= kParticleStreamSeedRandom1 && id <= kParticleStreamAgeRandom4)
                {
                    const bool byAge = id >= kParticleStreamAgeRandom1;
                    // The distance from the family's first id gives the width: id 25 is 25 - 23 +
                    // 1 = 3 components.
                    const int components = id - (byAge ? kParticleStreamAgeRandom1 : kParticleStreamSeedRandom1) + 1;
                    // An age of 25 percent adds 2500000 to the seed, so these values change as the
                    // particle ages, while the seed-only ones stay fixed. The cast goes through
                    // int64 because converting a float outside the uint32 range directly is
                    // undefined; the narrowing after it wraps.
                    const uint32_t base = seed + (byAge ? static_cast<uint32_t>(static_cast<int64_t>(age * 100000.0f)) : 0u) + kSeedRandomOffset;
                    for (int c = 0; c < components; ++c)
                        v[c] = ParticleStreamRandom(base + static_cast<uint32_t>(c));
                }
                else if (id >= kParticleStreamCustomA1 && id <= kParticleStreamCustomB4)
                {
                    const int stream = id >= kParticleStreamCustomB1 ? 1 : 0;
                    // Id 36 is the second set with 36 - 35 + 1 = 2 components.
                    const int components = id - (stream == 1 ? kParticleStreamCustomB1 : kParticleStreamCustomA1) + 1;
                    if (particles.usesCustomData[stream])
                        for (int c = 0; c < components; ++c)
                            v[c] = particles.customData[stream][c].data()[i];
                }
                else if (id >= kParticleStreamAccumulatedNoise1 && id <= kParticleStreamCurrentNoise3)
                {
                    const bool current = id >= kParticleStreamCurrentNoise1;
                    const int components = id - (current ? kParticleStreamCurrentNoise1 : kParticleStreamAccumulatedNoise1) + 1;
                    if (current ? particles.usesCurrentNoise : particles.usesAccumulatedNoise)
                    {
                        const Vector3f noise = Load3(current ? particles.currentNoise : particles.accumulatedNoise, i);
                        const float n[3] = {noise.x, noise.y, noise.z};
                        for (int c = 0; c < components; ++c)
                            v[c] = n[c];
                    }
                }
                break;
            }
            // Cuts v to the stream's width, so the cases above may set more components than the
            // stream holds.
            Write(at + stride * i, v, static_cast<int>(bytes / 4));
        }
    }
}

uint32_t GetParticleQuadVertexStride(const ParticleRendererSettings& settings)
{
    // Position 12, normal 12, colour 4 and one UV set 8, as the emission's default branch writes
    // them.
    if (settings.m_UseCustomVertexStreams == 0)
        return 36;
    // Flags instead of a running sum, so an id listed twice counts once, as the emission writes it
    // once.
    bool listed[4] = {false, false, false, false};
    for (int i = 0; i < kParticleVertexStreamCount && settings.m_VertexStreams[i] != kParticleStreamListEnd; ++i)
        if (settings.m_VertexStreams[i] <= kParticleStreamColor)
            listed[settings.m_VertexStreams[i]] = true;
    // Position is counted whether listed or not, because the emission always writes it. Normal and
    // colour with a 20-byte record give 12 + 12 + 4 + 20 = 48.
    return 12 + (listed[1] ? 12 : 0) + (listed[2] ? 16 : 0) + (listed[3] ? 4 : 0) + settings.customStreamStride;
}

// ---------------------------------------------------------------------------
// Corner attributes

void ResetQuadCornerAttributes(ParticleQuadBatch& batch)
{
    static const float kUnit[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (int corner = 0; corner < 4; ++corner)
        for (int lane = 0; lane < 4; ++lane)
        {
            batch.cornerIndex[corner][lane] = corner;
            for (int k = 0; k < 2; ++k)
            {
                batch.uv0[corner][lane][k] = kUnit[corner][k];
                batch.uv1[corner][lane][k] = kUnit[corner][k];
            }
        }
}

// Works on the corner table and leaves corners and UVs alone, so it can run before or after
// ComputeSheetUVs. It permutes what the table already holds, so the table must be the identity
// beforehand for a flip to start from the unmirrored quad.
void ApplyRandomFlip(float flipX, float flipY, const uint32_t seeds[4], ParticleQuadBatch& batch, Vector3f cornerA[4], Vector3f cornerB[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        // The comparison is strict and the random value is at least 0, so a flip setting of 0
        // never mirrors.
        const bool flipU = flipX > ParticleStreamRandom(seeds[lane] + kFlipURandomOffset);
        const bool flipV = flipY > ParticleStreamRandom(seeds[lane] + kFlipVRandomOffset);
        int32_t slots[4] = {batch.cornerIndex[0][lane], batch.cornerIndex[1][lane], batch.cornerIndex[2][lane], batch.cornerIndex[3][lane]};
        if (flipU)
        {
            // From the identity, a U flip gives 1, 0, 3, 2 and a V flip 3, 2, 1, 0. Both together
            // give 2, 3, 0, 1, so each slot reads the diagonally opposite corner.
            std::swap(slots[0], slots[1]);
            std::swap(slots[2], slots[3]);
            std::swap(cornerA[lane], cornerB[lane]);
        }
        if (flipV)
        {
            std::swap(slots[0], slots[3]);
            std::swap(slots[1], slots[2]);
        }
        for (int j = 0; j < 4; ++j)
            batch.cornerIndex[j][lane] = slots[j];
        // One mirroring reverses the handedness of the UVs and two restore it, so the sign is
        // positive only when exactly one axis is flipped.
        batch.tangentSign[lane] = flipU != flipV ? 1.0f : -1.0f;
    }
}

namespace
{
void SetCellUVs(float uv[4][4][2], int lane, float uLeft, float vBottom, float width, float height)
{
    // Corners run top left, top right, bottom right, bottom left, with v growing upwards, in the
    // same order as the unit UVs.
    const float u[4] = {uLeft, uLeft + width, uLeft + width, uLeft};
    const float v[4] = {vBottom + height, vBottom + height, vBottom, vBottom};
    for (int corner = 0; corner < 4; ++corner)
    {
        uv[corner][lane][0] = u[corner];
        uv[corner][lane][1] = v[corner];
    }
}

void SetSpriteUVs(float uv[4][4][2], int lane, const SpriteFrameData& frame)
{
    const float u[4] = {frame.uvMin[0], frame.uvMax[0], frame.uvMax[0], frame.uvMin[0]};
    const float v[4] = {frame.uvMax[1], frame.uvMax[1], frame.uvMin[1], frame.uvMin[1]};
    for (int corner = 0; corner < 4; ++corner)
    {
        uv[corner][lane][0] = u[corner];
        uv[corner][lane][1] = v[corner];
    }
}

// The sprite of frame n: a position of 1 or more (or below 0) reads the
// nearest frame of the list, never past it.
int ClampSpriteFrame(float n, int frameCount)
{
    // Written as a negated test so that NaN also lands on frame 0.
    if (!(n > 0.0f))
        return 0;
    // Compares as floats before converting, so a huge value never reaches the cast, where it would
    // be undefined. The count must be at least 1, which the caller checks. With 4 frames, 5 gives
    // 3.
    return n >= static_cast<float>(frameCount - 1) ? frameCount - 1 : static_cast<int>(n);
}
} // namespace

void ComputeSheetUVs(const ParticleSystemRenderData& renderData, const float frames[4], uint32_t uvChannelMask, bool spriteMode,
                     const SpriteFrameData* spriteFrames, size_t spriteFrameCount, bool defaultLayout, ParticleQuadBatch& batch)
{
    // Both tile counts are packed in the flags and must be at least 1 in grid mode, where their
    // inverses scale the UVs.
    const uint32_t tilesX = renderData.flags & kParticleRenderTilesXMask;
    const uint32_t tilesY = (renderData.flags >> kParticleRenderTilesYShift) & 0x1FFu;
    const float inverseX = 1.0f / static_cast<float>(tilesX);
    const float inverseY = 1.0f / static_cast<float>(tilesY);
    const float columns = static_cast<float>(tilesX);
    const bool sprites = spriteMode;
    const int spriteCount = static_cast<int>(std::min<size_t>(spriteFrameCount, sprites ? renderData.sheetFrameCount : 0u));
    // The default vertex has room for one UV set only, so the second is computed just for the
    // custom layout.
    const bool second = (uvChannelMask & 2u) != 0 && !defaultLayout;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float f = frames[lane];
        const float n = std::floor(f);
        if (sprites)
        {
            // With no sprites the lane keeps the UVs it already had.
            if (spriteCount <= 0)
                continue;
            const int index = ClampSpriteFrame(n, spriteCount);
            if ((uvChannelMask & 1u) != 0)
                SetSpriteUVs(batch.uv0, lane, spriteFrames[index]);
            // The successor of the last sprite is the first, unlike in the grid below; a single
            // sprite fills both sets alike.
            if (second)
                SetSpriteUVs(batch.uv1, lane, spriteFrames[index + 1 >= spriteCount ? 0 : index + 1]);
            continue;
        }
        if ((uvChannelMask & 1u) != 0)
        {
            // Frames count from the top row while v grows upwards, hence the subtraction from the
            // top cell's bottom edge. On a 4 by 2 sheet, frame value 5.5 gives row 1 and column 5
            // - 4 = 1, so the cell starts at u = 0.25, v = 0.5 - 0.5 = 0.
            const float row = std::floor(f * inverseX);
            const float column = n - columns * row;
            SetCellUVs(batch.uv0, lane, column * inverseX, (1.0f - inverseY) - row * inverseY, inverseX, inverseY);
        }
        if (second)
        {
            // The last frame's successor lies one row below the sheet.
            const float row = std::floor((f + 1.0f) * inverseX);
            const float column = n + 1.0f - columns * row;
            SetCellUVs(batch.uv1, lane, column * inverseX, (1.0f - inverseY) - row * inverseY, inverseX, inverseY);
        }
    }
}

// ---------------------------------------------------------------------------
// Emission

uint8_t* EmitParticleQuadVertices(uint8_t* destination, const ParticleQuadBatch& batch, bool defaultLayout,
                                  uint8_t* const table[kParticleVertexStreamCount], uint8_t* recordBase, uint32_t stride,
                                  const Matrix4x4f& simulationToWorld, float normalBendWeight, const ColorRGBA32* colors)
{
    const float t = normalBendWeight;
    uint8_t* out = destination;
    for (int lane = 0; lane < 4; ++lane)
    {
        // Lanes follow the batch's order, but colours and records are stored by particle, so both
        // are looked up with p.
        const uint32_t p = batch.particle[lane];
        const Vector3f a = Normalised(batch.offsetA[lane], Vector3f(1.0f, 0.0f, 0.0f));
        const Vector3f b = Normalised(batch.offsetB[lane], Vector3f(0.0f, 1.0f, 0.0f));
        const Vector3f n = Cross(a, b) * (1.0f - t);
        // At weight 0 all four normals are the face normal; at 1 they point along the offsets,
        // with C and D opposite to A and B. Weights between blend the two linearly.
        const Vector3f normals[4] = {a * t + n, b * t + n, n - a * t, n - b * t};
        const ColorRGBA32 color = colors[p];
        if (defaultLayout)
        {
            for (int j = 0; j < 4; ++j)
            {
                out = Put3(out, batch.corners[j][lane]);
                out = Put3(out, normals[j]);
                out = Put(out, &color, 4);
                // The corner table is applied only to the UV lookup, so mirroring changes the
                // texture and not the quad's shape.
                out = Put(out, batch.uv0[batch.cornerIndex[j][lane]][lane], 8);
            }
            continue;
        }
        uint8_t* record = recordBase + static_cast<size_t>(stride) * p;
        // Table entries point at the first particle's field, so the same byte offset reaches
        // particle p in each stream.
        const size_t at = static_cast<size_t>(stride) * p;
        if (table[kParticleStreamCenter] != nullptr)
        {
            const float c[3] = {batch.centre[lane].x, batch.centre[lane].y, batch.centre[lane].z};
            Write(table[kParticleStreamCenter] + at, c, 3);
        }
        if (table[kParticleStreamVelocity] != nullptr || table[kParticleStreamSpeed] != nullptr)
        {
            // Only the 3x3 part is applied, since a velocity must not pick up the matrix's
            // translation. Speed is measured after it, so it includes the transform's scale.
            const Vector3f v = Rotate3x3(simulationToWorld, batch.velocity[lane]);
            if (table[kParticleStreamVelocity] != nullptr)
            {
                const float w[3] = {v.x, v.y, v.z};
                Write(table[kParticleStreamVelocity] + at, w, 3);
            }
            if (table[kParticleStreamSpeed] != nullptr)
            {
                const float lengthSquared = Dot(v, v);
                const float speed = lengthSquared > 0.0f ? std::sqrt(lengthSquared) : 0.0f;
                Write(table[kParticleStreamSpeed] + at, &speed, 1);
            }
        }
        for (int j = 0; j < 4; ++j)
        {
            out = Put3(out, batch.corners[j][lane]);
            if (table[kParticleStreamNormal] != nullptr)
                out = Put3(out, normals[j]);
            if (table[kParticleStreamTangent] != nullptr)
            {
                const float tangent[4] = {batch.tangent[lane].x, batch.tangent[lane].y, batch.tangent[lane].z, batch.tangentSign[lane]};
                out = Put(out, tangent, sizeof(tangent));
            }
            if (table[kParticleStreamColor] != nullptr)
                out = Put(out, &color, 4);
            // Without a record there is nothing to patch or copy, and the vertex ends with the
            // colour.
            if (stride == 0)
                continue;
            const int corner = batch.cornerIndex[j][lane];
            if (table[kParticleStreamTexCoord0] != nullptr)
                Write(table[kParticleStreamTexCoord0] + at, batch.uv0[corner][lane], 2);
            if (table[kParticleStreamTexCoord1] != nullptr)
                Write(table[kParticleStreamTexCoord1] + at, batch.uv1[corner][lane], 2);
            if (table[kParticleStreamCornerIndex] != nullptr)
            {
                // Writes the slot itself, not the mirrored corner, so the index still names the
                // quad's geometric corner after a flip.
                const float index = static_cast<float>(j);
                Write(table[kParticleStreamCornerIndex] + at, &index, 1);
            }
            // Must follow the patches above: the four vertices share one record, and each copy
            // takes the corner values last written to it.
            out = Put(out, record, stride);
        }
    }
    return out;
}
