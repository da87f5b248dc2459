/*
 * Expands live particles into mesh geometry: for each particle it forms a transform, picks a mesh
 * and writes either that mesh's transformed vertices and rebased indices or one instance record.
 * WriteMeshParticleGeometry turns the alignment and mesh count into template arguments, and
 * WriteMembers then walks the particles in draw order. Vertices come from one of two writer
 * families: a four-wide one for the built-in layout, and a one-vertex one that copies a
 * per-particle block of custom streams after the fixed fields. The blocks must be evaluated for
 * the whole job before a writer runs, because the writers patch velocity, centre and UV values
 * into them in place. The single-mesh functions at the end enter the same writers directly and
 * move the caller's output pointer past what was written.
 */
#include "Runtime/ParticleSystem/Renderer/MeshParticleGeometry.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleIndices.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleVertexMath.h"

// The size must agree with the field count WriteVertices works out for itself, or vertices would
// drift from the stride. Normal, colour and two UV sets give 12 + 12 + 4 + 16 + 8 = 52 bytes, the
// last 8 being the two floats after set 1.
size_t MeshParticleVertexLayout::VertexSize() const
{
    size_t size = 12;
    size += normal ? 12 : 0;
    size += tangent ? 16 : 0;
    size += color ? 4 : 0;
    // With custom streams the UV sets live inside the block, so adding uvSets here would count
    // them twice.
    if (customStreams)
        return size + blockBytes;
    size += static_cast<size_t>(uvSets) * 8;
    size += uvSets > 1 ? 8 : 0;
    return size;
}

// Reads the list up to the end marker or kParticleVertexStreamCount entries, whichever comes
// first. A listed normal, tangent or colour becomes a fixed field ahead of the block. The order of
// the list does not affect these flags.
MeshParticleVertexLayout MeshParticleLayoutFromStreams(const uint8_t* streams, uint32_t blockBytes)
{
    MeshParticleVertexLayout layout;
    layout.customStreams = true;
    layout.blockBytes = blockBytes;
    for (int i = 0; i < kParticleVertexStreamCount && streams[i] != kParticleStreamListEnd; ++i)
    {
        const uint8_t id = streams[i];
        layout.normal |= id == kParticleStreamNormal;
        layout.tangent |= id == kParticleStreamTangent;
        layout.color |= id == kParticleStreamColor;
        // This counts the listed UV streams and not the highest set: a list with just set 3 gives
        // 1. The stream writer therefore looks at the slots to find which sets to write.
        layout.uvSets += id >= kParticleStreamTexCoord0 && id <= kParticleStreamTexCoord3 ? 1 : 0;
    }
    return layout;
}

// Sums the block bytes of one particle. Instance records carry no UV streams, as those belong to
// the mesh's vertices, so the same list can give a smaller block when instanced. WriteMembers
// compares the job's block size with this sum before it allocates.
uint32_t MeshParticleStreamBlockBytes(const uint8_t* streams, bool instanced)
{
    uint32_t bytes = 0;
    for (int i = 0; i < kParticleVertexStreamCount && streams[i] != kParticleStreamListEnd; ++i)
    {
        const bool uv = streams[i] >= kParticleStreamTexCoord0 && streams[i] <= kParticleStreamTexCoord3;
        bytes += uv && instanced ? 0u : GetParticleStreamRecordBytes(streams[i]);
    }
    return bytes;
}

// Fills the blocks of the whole particle set in one pass. The slots then point into the block of
// particle 0, and the writers reach particle i by adding i * blockBytes. The memory stays the
// caller's and must outlive the use of out.
void EvaluateParticleVertexStreams(const uint8_t* streams, uint8_t* blockBase, uint32_t blockBytes, bool threeAngles, float frameCount,
                                   const ParticleSystemParticles& particles, const float* sheetPositions, MeshParticleStreamBlocks& out,
                                   bool instanced)
{
    out.base = blockBase;
    out.bytes = blockBytes;
    FillParticleStreamRecords(streams, blockBase, blockBytes, threeAngles, frameCount, sheetPositions, particles, out.slots, instanced);
}

namespace
{
// A channel walked by pointer and stride; a missing one reads its default
// with stride 0.
struct ChannelReader
{
    const uint8_t* data;
    uint32_t stride;
};

// Four floats, because a missing tangent is read as four components; the other float channels need
// fewer.
const float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint32_t kWhite = 0xFFFFFFFFu;

// Channels 0 to 3 are position, normal, tangent and colour, and 4 + k is UV set k. With stride 0
// each vertex number leads to the same fallback value, so the loops need no test for a missing
// channel.
ChannelReader Channel(const MeshParticleSource& mesh, int channel, const void* fallback)
{
    const MeshParticleSource::Channel& c = mesh.channels[channel];
    if (c.data != nullptr)
        return ChannelReader{c.data, c.stride};
    return ChannelReader{static_cast<const uint8_t*>(fallback), 0};
}

// UV set k: the set itself, else the nearest present set below it, else (0, 0).
ChannelReader UVChannel(const MeshParticleSource& mesh, int set)
{
    for (int k = set; k >= 0; --k)
        if (mesh.channels[4 + k].data != nullptr)
            return ChannelReader{mesh.channels[4 + k].data, mesh.channels[4 + k].stride};
    return ChannelReader{reinterpret_cast<const uint8_t*>(kZeros), 0};
}

// Copying the bytes keeps the read valid for an unaligned address and for data that is not really
// a float, such as the packed colours that Gather passes through here.
float ReadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

Vector3f ReadVector3(const uint8_t* p)
{
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

// Writes the raw bytes and moves the caller's pointer on, so the order of the calls is the order
// of the fields in the vertex.
template <class T> void Put(uint8_t*& out, const T& value)
{
    std::memcpy(out, &value, sizeof(T));
    out += sizeof(T);
}

void PutVector3(uint8_t*& out, const Vector3f& v)
{
    const float f[3] = {v.x, v.y, v.z};
    Put(out, f);
}

struct SheetFrame
{
    const MeshParticleSheet* sheet;
    // The sheet position times the frame count, with its fraction kept: position 0.65625 of 8
    // frames gives 5.25.
    float frameValue;
};

// One UV set's remapping for one particle, formed once per call: the grid
// cell (uv / tiles + cell offset, rows from the top) or the sprite
// rectangle, or the mesh UV kept. The same arithmetic as
// RemapMeshParticleGridUV and RemapMeshParticleSpriteUV, step for step.
struct SetRemap
{
    enum Kind : uint8_t
    {
        kKeep,
        kGrid,
        kSprite,
    };
    Kind kind;
    float tilesX, tilesY;
    float columnOffset, oneOverTilesY, rowOffset;
    float minimum[2];
    float extent[2];

    // For a 4 x 2 grid and frame 5 the column offset is 0.25 and the row offset 0.5. The mesh UV
    // (0.5, 0.5) becomes u = 0.125 + 0.25 = 0.375 and v = 0.25 + 1 - 0.5 - 0.5 = 0.25, the middle
    // of the second cell in the lower row.
    Vector2f Apply(const Vector2f& uv) const
    {
        if (kind == kGrid)
            return Vector2f(uv.x / tilesX + columnOffset, uv.y / tilesY + 1.0f - oneOverTilesY - rowOffset);
        if (kind == kSprite)
            return Vector2f(minimum[0] + extent[0] * uv.x, minimum[1] + extent[1] * uv.y);
        return uv;
    }
};

// Starts from the identity remap and returns it unchanged when there is no frame, when the set's
// bit in uvMask is clear, or when the sheet has no usable sprites or tiles. The callers can thus
// apply the result without checking the sheet again.
SetRemap PrepareRemap(const SheetFrame* frame, int set)
{
    SetRemap remap{SetRemap::kKeep, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}};
    if (frame == nullptr || (frame->sheet->uvMask & (1u << set)) == 0)
        return remap;
    const MeshParticleSheet& sheet = *frame->sheet;
    const uint32_t i = MeshParticleSheetFrame(frame->frameValue, set);
    if (sheet.sprites)
    {
        const uint32_t count = MeshParticleSheetFrame(sheet.frameCount, 0);
        // A zero count has to leave here, since count - 1 below would wrap round to the largest
        // unsigned value and the clamp would no longer hold the index in the table.
        if (count == 0 || sheet.spriteTable == nullptr)
            return remap;
        // A frame at or past the end uses the last sprite: with 4 sprites, frame 7 reads entry 3.
        const SpriteFrameData& sprite = sheet.spriteTable[i < count - 1 ? i : count - 1];
        remap.kind = SetRemap::kSprite;
        for (int c = 0; c < 2; ++c)
        {
            remap.minimum[c] = sprite.uvMin[c];
            remap.extent[c] = sprite.uvMax[c] - sprite.uvMin[c];
        }
        return remap;
    }
    // The tile counts are divisors below, both as floats and in the integer remainder, so a sheet
    // with a zero count keeps the mesh UV.
    if (sheet.tilesX == 0 || sheet.tilesY == 0)
        return remap;
    remap.kind = SetRemap::kGrid;
    remap.tilesX = static_cast<float>(sheet.tilesX);
    remap.tilesY = static_cast<float>(sheet.tilesY);
    // Frames run along a row first: with 4 columns, frame 5 is column 5 % 4 = 1 and row 5 / 4 = 1.
    // Both are stored as fractions of the texture.
    remap.columnOffset = static_cast<float>(i % sheet.tilesX) / remap.tilesX;
    remap.oneOverTilesY = 1.0f / remap.tilesY;
    remap.rowOffset = static_cast<float>(i / sheet.tilesX) / remap.tilesY;
    return remap;
}

// The most fields a vertex of the built-in layout has: position, normal,
// tangent, colour and eight UV sets with the two floats after set 1.
constexpr int kMaxVertexFields = 3 + 3 + 4 + 1 + 2 * MeshParticleSource::kMaxUVSets + 2;

inline __m128 Splat(float v)
{
    return _mm_set1_ps(v);
}

// Four vertices' floats of one channel component (the lanes past the mesh's
// end repeat its last vertex).
inline __m128 Gather(const ChannelReader& c, const uint32_t at[4], int component)
{
    // Component is counted in 4-byte steps. The vertex number is widened before it is multiplied
    // by the stride, so a large mesh does not overflow 32 bits.
    const uint8_t* base = c.data + 4 * component;
    return _mm_setr_ps(ReadFloat(base + static_cast<size_t>(at[0]) * c.stride), ReadFloat(base + static_cast<size_t>(at[1]) * c.stride),
                       ReadFloat(base + static_cast<size_t>(at[2]) * c.stride), ReadFloat(base + static_cast<size_t>(at[3]) * c.stride));
}

// Components 0 and 1 of four vertices, read as pairs.
inline void GatherPair(const ChannelReader& c, const uint32_t at[4], __m128& first, __m128& second)
{
    // Loads 8 bytes for each vertex, into the low or high half of a register, without needing
    // 16-byte alignment. The source must have two readable floats at each vertex, which kZeros
    // also satisfies.
    const auto pair = [&c](__m128 into, uint32_t vertex, bool high)
    {
        const __m64* p = reinterpret_cast<const __m64*>(c.data + static_cast<size_t>(vertex) * c.stride);
        return high ? _mm_loadh_pi(into, p) : _mm_loadl_pi(into, p);
    };
    // a holds x0 y0 x1 y1 and b holds x2 y2 x3 y3; the two shuffles below pick the even lanes as
    // the x values and the odd lanes as the y values.
    const __m128 a = pair(pair(_mm_setzero_ps(), at[0], false), at[1], true);
    const __m128 b = pair(pair(_mm_setzero_ps(), at[2], false), at[3], true);
    first = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    second = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// N n normalised by two refined reciprocal roots, zero when its squared
// length is 1e-30 or less: TransformMeshParticleNormal four vertices at once.
inline void TransformNormals(const __m128 n[9], __m128 x, __m128 y, __m128 z, __m128 out[3])
{
    // n holds the matrix column by column: n[0] to n[2] are the x column, n[3] to n[5] the y
    // column and n[6] to n[8] the z column.
    const __m128 vx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], x), _mm_mul_ps(n[3], y)), _mm_mul_ps(n[6], z));
    const __m128 vy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[1], x), _mm_mul_ps(n[4], y)), _mm_mul_ps(n[7], z));
    const __m128 vz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[2], x), _mm_mul_ps(n[5], y)), _mm_mul_ps(n[8], z));
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
    // A zero vector gives an infinite root estimate, and multiplying that by zero yields NaN. The
    // mask clears those lanes at the end, so a missing normal channel comes out as zero.
    const __m128 keep = _mm_cmpgt_ps(q, _mm_set1_ps(1e-30f));
    const __m128 halfQ = _mm_mul_ps(_mm_set1_ps(0.5f), q);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    __m128 r = _mm_rsqrt_ps(q);
    // Each step computes r * (1.5 - 0.5 * q * r * r), which draws the coarse estimate towards 1 /
    // sqrt(q). For q = 4 and r = 0.49 it gives 0.49 * 1.0198 = 0.4997, close to 0.5.
    r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(halfQ, r), r)));
    r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(halfQ, r), r)));
    out[0] = _mm_and_ps(keep, _mm_mul_ps(vx, r));
    out[1] = _mm_and_ps(keep, _mm_mul_ps(vy, r));
    out[2] = _mm_and_ps(keep, _mm_mul_ps(vz, r));
}

// Byte by byte ((mesh + 1) x particle) >> 8 of four colours.
inline __m128i MultiplyColors(__m128i mesh, __m128i particle16)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    // Adding 1 to the mesh byte lets white leave the particle colour unchanged: (256 * p) >> 8 =
    // p. Two bytes of 128 give (129 * 128) >> 8 = 64. The largest product, 256 * 255 = 65280,
    // still fits 16 unsigned bits, so the shift has to be the logical one.
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(mesh, zero), one), particle16), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(mesh, zero), one), particle16), 8);
    return _mm_packus_epi16(lo, hi);
}

// Stores `count` (1 to 4) floats of v.
inline void StorePartial(float* out, __m128 v, int count)
{
    // Writing exactly count floats matters. The first fields of the next vertex are already in
    // place when a vertex's last group is stored, and a full four-float store would overwrite them
    // or run past the end of the buffer.
    if (count == 4)
        _mm_storeu_ps(out, v);
    else if (count == 1)
        _mm_store_ss(out, v);
    else
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
        if (count == 3)
            _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
    }
}

// The built-in layout four vertices at a time: each field of the vertex
// (one float of position, normal, tangent, colour or UV) as a register of
// four vertices, transposed four fields at a time into the vertices. The
// arithmetic is the one-vertex steps', operation for operation.
// kSets: the UV set count when it is 0, 1 or 2 (the vertex then known
// whole at compile time), else -1.
template <bool kNormal, bool kTangent, bool kColor, int kSets>
void WriteVertices(const MeshParticleSource& mesh, int uvSets, uint32_t particleColor, const MeshParticleTransform& transform,
                   const SheetFrame* frame, uint8_t*& output)
{
    // Columns 0 to 2 of full are the mesh axes and column 3 is the translation. Normals and
    // tangents go through a matrix of their own, derived from the three axes.
    const Vector4f* full = transform.full;
    const MeshParticleNormalMatrix normals = ComputeMeshParticleNormalMatrix(full[0], full[1], full[2]);

    const ChannelReader position = Channel(mesh, 0, kZeros);
    const ChannelReader normal = Channel(mesh, 1, kZeros);
    const ChannelReader tangent = Channel(mesh, 2, kZeros);
    const ChannelReader color = Channel(mesh, 3, &kWhite);
    // In the general form the count is clamped to 0 through kMaxUVSets, because it indexes the
    // fixed arrays below and sizes the vertex.
    const int sets =
        kSets >= 0 ? kSets : (uvSets < MeshParticleSource::kMaxUVSets ? (uvSets > 0 ? uvSets : 0) : MeshParticleSource::kMaxUVSets);
    ChannelReader uv[MeshParticleSource::kMaxUVSets];
    SetRemap remap[MeshParticleSource::kMaxUVSets];
    for (int k = 0; k < sets; ++k)
    {
        // The channel lookup and the remap are settled once per particle, so the vertex loop has
        // no null tests and works out no frame number.
        uv[k] = UVChannel(mesh, k);
        remap[k] = PrepareRemap(frame, k);
    }

    // The two floats after UV set 1: (fraction, frame) when set 1 is remapped.
    float setOneTail[2] = {0.0f, 0.0f};
    // Bit 1 of uvMask stands for UV set 1. A frame value of 5.25 stores (0.25, 5.25), from which a
    // shader can get both the frame and the blend towards the next. Without the bit both floats
    // stay 0 but are still written, so the vertex size does not change.
    if (frame != nullptr && (frame->sheet->uvMask & 2u) != 0)
    {
        setOneTail[0] = frame->frameValue - std::trunc(frame->frameValue);
        setOneTail[1] = frame->frameValue;
    }

    // m[c * 3 + a] is axis a of column c, repeated over four lanes; the translation therefore sits
    // in m[9] to m[11].
    __m128 m[12];
    for (int c = 0; c < 4; ++c)
    {
        m[c * 3 + 0] = Splat(full[c].x);
        m[c * 3 + 1] = Splat(full[c].y);
        m[c * 3 + 2] = Splat(full[c].z);
    }
    __m128 n[9];
    const Vector3f* columns[3] = {&normals.x, &normals.y, &normals.z};
    for (int c = 0; c < 3; ++c)
    {
        n[c * 3 + 0] = Splat(columns[c]->x);
        n[c * 3 + 1] = Splat(columns[c]->y);
        n[c * 3 + 2] = Splat(columns[c]->z);
    }
    // The four colour bytes become 16-bit values, held twice in the register, so one register
    // matches two mesh colours at a time in MultiplyColors.
    const __m128i particle16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(particleColor)), _mm_setzero_si128());

    constexpr int kFixedFields = 3 + (kNormal ? 3 : 0) + (kTangent ? 4 : 0) + (kColor ? 1 : 0);
    // Counted in 4-byte fields, with the packed colour as one. This has to match both the order in
    // which the loop fills the rows and the size from VertexSize.
    const int fieldCount = kFixedFields + sets * 2 + (sets > 1 ? 2 : 0);
    const size_t vertexBytes = static_cast<size_t>(fieldCount) * 4;
    alignas(16) float fields[kMaxVertexFields + 3][4];
    // The last group of fields may load rows beyond fieldCount for the transpose. With 10 fields
    // the group at 8 also loads rows 10 and 11. They are cleared so that no uninitialised value is
    // read, and their lanes are not stored.
    for (int f = fieldCount; f < fieldCount + 3; ++f)
        _mm_store_ps(fields[f], _mm_setzero_ps());

    uint8_t* out = output;
    const uint32_t count = mesh.vertexCount;
    for (uint32_t j = 0; j < count; j += 4)
    {
        // The last round covers what is left: a mesh of 6 vertices runs one round with 4 valid
        // lanes and one with 2.
        const uint32_t valid = count - j < 4 ? count - j : 4;
        // Lanes past the end repeat the last vertex, so the reads stay inside the mesh. Three
        // vertices left give j, j + 1, j + 2, j + 2; a single one gives j four times.
        const uint32_t at[4] = {j, j + (valid > 1 ? 1 : 0), j + (valid > 2 ? 2 : valid - 1), j + valid - 1};
        // The normals' refined roots first: the rest of the vertex fills
        // their latency.
        if constexpr (kNormal)
        {
            __m128 v[3];
            __m128 nx, ny;
            GatherPair(normal, at, nx, ny);
            TransformNormals(n, nx, ny, Gather(normal, at, 2), v);
            for (int a = 0; a < 3; ++a)
                _mm_store_ps(fields[3 + a], v[a]);
        }
        if constexpr (kTangent)
        {
            // The row where the tangent starts depends on whether a normal comes before it.
            constexpr int kAt = kNormal ? 6 : 3;
            __m128 v[3];
            __m128 tx, ty;
            GatherPair(tangent, at, tx, ty);
            TransformNormals(n, tx, ty, Gather(tangent, at, 2), v);
            for (int a = 0; a < 3; ++a)
                _mm_store_ps(fields[kAt + a], v[a]);
            // The fourth tangent component is copied untouched: it is a handedness sign and not
            // part of the direction.
            _mm_store_ps(fields[kAt + 3], Gather(tangent, at, 3));
        }
        {
            __m128 px, py;
            GatherPair(position, at, px, py);
            const __m128 pz = Gather(position, at, 2);
            for (int a = 0; a < 3; ++a)
                _mm_store_ps(fields[a], _mm_add_ps(_mm_add_ps(_mm_add_ps(m[9 + a], _mm_mul_ps(m[a], px)), _mm_mul_ps(m[3 + a], py)),
                                                   _mm_mul_ps(m[6 + a], pz)));
        }
        // The rows are refilled for each group of vertices, so the running row number starts again
        // behind the position, normal and tangent.
        int f = 3 + (kNormal ? 3 : 0) + (kTangent ? 4 : 0);
        // The colour is carried as raw bits in a float register. It may be moved and transposed
        // there but must not meet float arithmetic, which could change its bits.
        if constexpr (kColor)
            _mm_store_ps(fields[f++], _mm_castsi128_ps(MultiplyColors(_mm_castps_si128(Gather(color, at, 0)), particle16)));
        for (int k = 0; k < sets; ++k)
        {
            __m128 u, v;
            GatherPair(uv[k], at, u, v);
            const SetRemap& r = remap[k];
            if (r.kind == SetRemap::kGrid)
            {
                u = _mm_add_ps(_mm_div_ps(u, Splat(r.tilesX)), Splat(r.columnOffset));
                // The order of the additions and subtractions is that of SetRemap::Apply.
                // Regrouping them could round differently and make the two vertex layouts disagree
                // in the last bits.
                v = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_div_ps(v, Splat(r.tilesY)), Splat(1.0f)), Splat(r.oneOverTilesY)),
                               Splat(r.rowOffset));
            }
            else if (r.kind == SetRemap::kSprite)
            {
                u = _mm_add_ps(Splat(r.minimum[0]), _mm_mul_ps(Splat(r.extent[0]), u));
                v = _mm_add_ps(Splat(r.minimum[1]), _mm_mul_ps(Splat(r.extent[1]), v));
            }
            _mm_store_ps(fields[f++], u);
            _mm_store_ps(fields[f++], v);
            // The two extra floats lie between sets 1 and 2, not at the end of the vertex. They
            // appear once there are at least two sets, which is the same condition as in
            // fieldCount.
            if (k == 1)
            {
                _mm_store_ps(fields[f++], Splat(setOneTail[0]));
                _mm_store_ps(fields[f++], Splat(setOneTail[1]));
            }
        }
        // Each register holds one field of four vertices, while the output needs the fields of one
        // vertex side by side. Transposing four rows at a time gives each lane its part of a
        // vertex, stored at float offset g. With 13 fields the groups are 4, 4, 4 and 1 wide.
        for (int g = 0; g < fieldCount; g += 4)
        {
            const int width = fieldCount - g < 4 ? fieldCount - g : 4;
            if (width == 1)
            {
                // One field: each lane's value alone.
                const __m128 r = _mm_load_ps(fields[g]);
                const __m128 rows[4] = {r, _mm_shuffle_ps(r, r, 1), _mm_movehl_ps(r, r), _mm_shuffle_ps(r, r, 3)};
                for (uint32_t lane = 0; lane < valid; ++lane)
                    _mm_store_ss(reinterpret_cast<float*>(out + lane * vertexBytes) + g, rows[lane]);
                continue;
            }
            __m128 r0 = _mm_load_ps(fields[g]), r1 = _mm_load_ps(fields[g + 1]), r2 = _mm_load_ps(fields[g + 2]),
                   r3 = _mm_load_ps(fields[g + 3]);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            const __m128 rows[4] = {r0, r1, r2, r3};
            if (valid == 4)
                for (uint32_t lane = 0; lane < 4; ++lane)
                    StorePartial(reinterpret_cast<float*>(out + lane * vertexBytes) + g, rows[lane], width);
            else
                for (uint32_t lane = 0; lane < valid; ++lane)
                    StorePartial(reinterpret_cast<float*>(out + lane * vertexBytes) + g, rows[lane], width);
        }
        // Moves on by the valid vertices alone, so the repeated lanes leave no gap and the next
        // particle starts straight after this mesh.
        out += valid * vertexBytes;
    }
    output = out;
}

// The custom layout one vertex at a time: position, normal, tangent and
// colour as listed, then the particle's block with the vertex's UV sets and
// number patched in.
template <bool kNormal, bool kTangent, bool kColor>
void WriteVerticesWithStreams(const MeshParticleSource& mesh, int uvSets, uint32_t particleColor, const MeshParticleTransform& transform,
                              const ParticleSystemParticles& particles, size_t index, const MeshParticleStreamBlocks& blocks,
                              const SheetFrame* frame, uint8_t*& output)
{
    const Vector4f& c0 = transform.full[0];
    const Vector4f& c1 = transform.full[1];
    const Vector4f& c2 = transform.full[2];
    const Vector4f& t = transform.full[3];
    const MeshParticleNormalMatrix normals = ComputeMeshParticleNormalMatrix(c0, c1, c2);
    // Blocks are indexed by the particle's own number, not by its place in the draw order. The
    // same offset works for the block and for each slot pointer.
    const size_t offset = index * blocks.bytes;
    uint8_t* block = blocks.base + offset;
    // Yields null for a stream that is not listed, which the callers below use as the test for
    // whether to compute the value.
    const auto slot = [&blocks, offset](int id) -> uint8_t* { return blocks.slots[id] != nullptr ? blocks.slots[id] + offset : nullptr; };

    // Once per particle: the rotated velocity, its length and the centre.
    Vector3f v(particles.velocity.x[index] + particles.animatedVelocity.x[index],
               particles.velocity.y[index] + particles.animatedVelocity.y[index],
               particles.velocity.z[index] + particles.animatedVelocity.z[index]);
    // The speed modifier is an optional channel, so its array may be read just when the flag is
    // set.
    if (particles.usesSpeedModifier)
        v = v * particles.speedModifier[index];
    // Uses the rotation on its own, not the full matrix, so the particle's size does not scale its
    // velocity.
    const Vector4f* r = transform.rotation;
    const Vector3f worldVelocity(r[0].x * v.x + r[1].x * v.y + r[2].x * v.z, r[0].y * v.x + r[1].y * v.y + r[2].y * v.z,
                                 r[0].z * v.x + r[1].z * v.y + r[2].z * v.z);
    if (uint8_t* at = slot(kParticleStreamVelocity))
        PutVector3(at, worldVelocity);
    if (uint8_t* at = slot(kParticleStreamSpeed))
        Put(at, std::sqrt(Dot(worldVelocity, worldVelocity)));
    if (uint8_t* at = slot(kParticleStreamCenter))
        PutVector3(at, Vector3f(t.x, t.y, t.z));

    ChannelReader position = Channel(mesh, 0, kZeros);
    ChannelReader normal = Channel(mesh, 1, kZeros);
    ChannelReader tangent = Channel(mesh, 2, kZeros);
    ChannelReader color = Channel(mesh, 3, &kWhite);
    // Every listed UV stream carries its own mesh UV set, whichever others
    // are listed.
    static_cast<void>(uvSets);
    constexpr int sets = 4;
    ChannelReader uv[4] = {};
    SetRemap remap[4] = {};
    uint8_t* uvSlots[4] = {};
    for (int k = 0; k < sets; ++k)
    {
        // A missing slot skips the set here and again in the vertex loop, so its reader and remap
        // stay empty and are not used.
        uvSlots[k] = slot(kParticleStreamTexCoord0 + k);
        if (uvSlots[k] == nullptr)
            continue;
        uv[k] = UVChannel(mesh, k);
        remap[k] = PrepareRemap(frame, k);
    }
    uint8_t* vertexIndex = slot(kParticleStreamCornerIndex);

    uint8_t* out = output;
    for (uint32_t j = 0; j < mesh.vertexCount; ++j)
    {
        const Vector3f p = ReadVector3(position.data + static_cast<size_t>(j) * position.stride);
        // The terms are added in the same order as in the four-wide writer: translation, then the
        // x, y and z columns.
        PutVector3(out, Vector3f(t.x + c0.x * p.x + c1.x * p.y + c2.x * p.z, t.y + c0.y * p.x + c1.y * p.y + c2.y * p.z,
                                 t.z + c0.z * p.x + c1.z * p.y + c2.z * p.z));
        if constexpr (kNormal)
            PutVector3(out, TransformMeshParticleNormal(normals, ReadVector3(normal.data + static_cast<size_t>(j) * normal.stride)));
        if constexpr (kTangent)
        {
            float tangentValue[4];
            std::memcpy(tangentValue, tangent.data + static_cast<size_t>(j) * tangent.stride, sizeof(tangentValue));
            PutVector3(out, TransformMeshParticleNormal(normals, Vector3f(tangentValue[0], tangentValue[1], tangentValue[2])));
            Put(out, tangentValue[3]);
        }
        if constexpr (kColor)
        {
            uint32_t meshColor;
            std::memcpy(&meshColor, color.data + static_cast<size_t>(j) * color.stride, sizeof(meshColor));
            Put(out, MultiplyMeshParticleColor(meshColor, particleColor));
        }
        // The UVs and the vertex number are patched into the particle's block before the block is
        // copied to the output. The per-particle values stay in it from vertex to vertex, and only
        // these fields are overwritten. Copying first would give a vertex the UVs of the one
        // before it.
        for (int k = 0; k < sets; ++k)
        {
            if (uvSlots[k] == nullptr)
                continue;
            float value[2];
            std::memcpy(value, uv[k].data + static_cast<size_t>(j) * uv[k].stride, sizeof(value));
            const Vector2f coordinate = remap[k].Apply(Vector2f(value[0], value[1]));
            const float pair[2] = {coordinate.x, coordinate.y};
            std::memcpy(uvSlots[k], pair, sizeof(pair));
        }
        if (vertexIndex != nullptr)
        {
            // The mesh's own vertex number, starting at 0 for each particle, stored as a float
            // like the other stream values.
            const float number = static_cast<float>(j);
            std::memcpy(vertexIndex, &number, sizeof(number));
        }
        std::memcpy(out, block, blocks.bytes);
        out += blocks.bytes;
    }
    output = out;
}

using VertexWriter = void (*)(const MeshParticleSource&, int, uint32_t, const MeshParticleTransform&, const SheetFrame*, uint8_t*&);

// The table is indexed by 4 for a normal, 2 for a tangent and 1 for a colour, so the order of its
// entries must not change. Normal and colour without tangent give 5, the entry <true, false,
// true>.
template <int kSets> struct VertexWriters
{
    static constexpr VertexWriter kTable[8] = {
        WriteVertices<false, false, false, kSets>, WriteVertices<false, false, true, kSets>, WriteVertices<false, true, false, kSets>,
        WriteVertices<false, true, true, kSets>,   WriteVertices<true, false, false, kSets>, WriteVertices<true, false, true, kSets>,
        WriteVertices<true, true, false, kSets>,   WriteVertices<true, true, true, kSets>,
    };
};

// Picks a writer compiled for the exact layout, so the inner loop does not test for absent fields.
// Three or more UV sets share the general form, which takes the count from its argument at run
// time.
VertexWriter ChooseVertexWriter(const MeshParticleVertexLayout& layout)
{
    const int form = (layout.normal ? 4 : 0) | (layout.tangent ? 2 : 0) | (layout.color ? 1 : 0);
    switch (layout.uvSets)
    {
    case 0:
        return VertexWriters<0>::kTable[form];
    case 1:
        return VertexWriters<1>::kTable[form];
    case 2:
        return VertexWriters<2>::kTable[form];
    default:
        return VertexWriters<-1>::kTable[form];
    }
}

using StreamVertexWriter = void (*)(const MeshParticleSource&, int, uint32_t, const MeshParticleTransform&, const ParticleSystemParticles&,
                                    size_t, const MeshParticleStreamBlocks&, const SheetFrame*, uint8_t*&);

// Needs no table per UV count, since this writer finds the sets through the block's slots. The
// index has the same bits as in ChooseVertexWriter.
StreamVertexWriter ChooseStreamVertexWriter(const MeshParticleVertexLayout& layout)
{
    static const StreamVertexWriter kWriters[8] = {
        WriteVerticesWithStreams<false, false, false>, WriteVerticesWithStreams<false, false, true>,
        WriteVerticesWithStreams<false, true, false>,  WriteVerticesWithStreams<false, true, true>,
        WriteVerticesWithStreams<true, false, false>,  WriteVerticesWithStreams<true, false, true>,
        WriteVerticesWithStreams<true, true, false>,   WriteVerticesWithStreams<true, true, true>,
    };
    return kWriters[(layout.normal ? 4 : 0) | (layout.tangent ? 2 : 0) | (layout.color ? 1 : 0)];
}

// The job's stream blocks: on the stack while they are small, else
// "TempAlloc"; 16-byte aligned, zeroed.
class StreamBlockBuffer
{
public:
    // A size of 0 leaves the pointer null and allocates nothing. Otherwise the whole block is
    // cleared, so a field that is not filled in reads as 0.
    explicit StreamBlockBuffer(size_t bytes)
    {
        if (bytes == 0)
            return;
        // Rounding the address up to 16 can use up to 15 bytes, which the test sets aside: the
        // stack serves at most 1999 - 15 = 1984 bytes.
        if (bytes + 15 <= sizeof(m_Stack))
            m_Data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_Stack) + 15) & ~uintptr_t(15));
        else
            m_Data = m_Heap = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        std::memset(m_Data, 0, bytes);
    }
    ~StreamBlockBuffer()
    {
        // m_Heap stays null when the stack is used, so memory that was not allocated is not freed.
        if (m_Heap != nullptr)
            VELTO_FREE(kMemTempAlloc, m_Heap);
    }
    // A copy would hold a pointer into the other object's stack array, or free the same heap block
    // twice.
    StreamBlockBuffer(const StreamBlockBuffer&) = delete;
    StreamBlockBuffer& operator=(const StreamBlockBuffer&) = delete;
    uint8_t* Get() const { return m_Data; }

private:
    uint8_t m_Stack[1999];
    uint8_t* m_Data = nullptr;
    uint8_t* m_Heap = nullptr;
};

// Chooses the transform at compile time: 3 faces the camera, 4 follows the velocity, and the
// others share the basis prepared once by WriteMembers. The result replaces the previous
// particle's transform in out.
template <int kAlignment>
void Transform(MeshParticleTransform& out, const MeshParticleGeometryJob& job, const Vector3f basis[3], size_t index,
               const ParticleSystemParticles& particles)
{
    if constexpr (kAlignment == 3)
        CalculateMeshParticleTransformFacing(out, job.values, index, particles, particles.size, job.camera);
    else if constexpr (kAlignment == 4)
        CalculateMeshParticleTransformVelocity(out, job.values, index, particles, particles.size);
    else
        CalculateMeshParticleTransform(out, job.values, index, particles, particles.size, basis);
}

// Format 1 means 32-bit indices and other values mean 16-bit, for source and destination
// separately, which gives four copies. The result is where the next mesh's indices go; with no
// indices it is the destination unchanged.
uint8_t* CopyIndices(uint8_t* destination, int32_t destinationFormat, const MeshParticleSource& mesh, uint32_t baseVertex)
{
    const size_t count = mesh.indexCount > 0 ? static_cast<size_t>(mesh.indexCount) : 0;
    if (count == 0 || mesh.indexData == nullptr)
        return destination;
    if (mesh.indexFormat == 1)
    {
        const uint32_t* source = static_cast<const uint32_t*>(mesh.indexData);
        return destinationFormat == 1
                   ? reinterpret_cast<uint8_t*>(CopyMeshIndices32To32(reinterpret_cast<uint32_t*>(destination), source, count, baseVertex))
                   : reinterpret_cast<uint8_t*>(CopyMeshIndices32To16(reinterpret_cast<uint16_t*>(destination), source, count, baseVertex));
    }
    const uint16_t* source = static_cast<const uint16_t*>(mesh.indexData);
    return destinationFormat == 1
               ? reinterpret_cast<uint8_t*>(CopyMeshIndices16To32(reinterpret_cast<uint32_t*>(destination), source, count, baseVertex))
               : reinterpret_cast<uint8_t*>(CopyMeshIndices16To16(reinterpret_cast<uint16_t*>(destination), source, count, baseVertex));
}

// An instance record's block: the velocity rotated (without the speed
// multiplier), its length by two refined reciprocal roots, the translation.
void WriteInstanceStreams(const MeshParticleTransform& transform, const ParticleSystemParticles& particles, size_t index,
                          const MeshParticleStreamBlocks& blocks)
{
    // Patches the same three streams as the vertex path, but just once per particle, as an
    // instance has one record. The caller must copy the block into the record after this call.
    const size_t offset = index * blocks.bytes;
    const Vector3f v(particles.velocity.x[index] + particles.animatedVelocity.x[index],
                     particles.velocity.y[index] + particles.animatedVelocity.y[index],
                     particles.velocity.z[index] + particles.animatedVelocity.z[index]);
    const Vector4f* r = transform.rotation;
    const Vector3f w(r[0].x * v.x + r[1].x * v.y + r[2].x * v.z, r[0].y * v.x + r[1].y * v.y + r[2].y * v.z,
                     r[0].z * v.x + r[1].z * v.y + r[2].z * v.z);
    if (uint8_t* at = blocks.slots[kParticleStreamVelocity])
    {
        at += offset;
        PutVector3(at, w);
    }
    if (uint8_t* at = blocks.slots[kParticleStreamSpeed])
    {
        const float q = Dot(w, w);
        float speed = 0.0f;
        // The root estimate of 0 is infinite and would turn the product into NaN, so a particle at
        // rest keeps speed 0. Otherwise q * (1 / sqrt(q)) is the length: velocity (3, 4, 0) gives
        // q = 25, k close to 0.2 and a speed close to 5.
        if (q > 0.0f)
        {
            float k = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(q)));
            k = k * (1.5f - 0.5f * q * k * k);
            k = k * (1.5f - 0.5f * q * k * k);
            speed = q * k;
        }
        at += offset;
        Put(at, speed);
    }
    if (uint8_t* at = blocks.slots[kParticleStreamCenter])
    {
        at += offset;
        PutVector3(at, Vector3f(transform.full[3].x, transform.full[3].y, transform.full[3].z));
    }
}

// Returns how many particles of the draw order were handled, which is fewer than the live count
// when a limit stops it. Alignment and the choice among several meshes are template arguments, so
// neither is decided again for each particle.
template <int kAlignment, bool kSeveral>
size_t WriteMembers(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch,
                    uint8_t* vertexOutput, uint8_t* indexOutput)
{
    // The axes are the same for the whole job: taken from the camera for 0, the world axes for 1
    // and the job's local axes otherwise. Alignments 3 and 4 work out their own orientation and do
    // not read them.
    Vector3f basis[3];
    if constexpr (kAlignment == 0)
        MeshParticleViewBasis(job.camera, basis);
    else if constexpr (kAlignment == 1)
    {
        basis[0] = Vector3f(1, 0, 0);
        basis[1] = Vector3f(0, 1, 0);
        basis[2] = Vector3f(0, 0, 1);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            basis[i] = job.localBasis[i];
    }

    const size_t count = particles.GetParticleCount();
    const float frameCount = job.sheet != nullptr ? job.sheet->frameCount : 0.0f;
    MeshParticleTransform transform;

    // Custom streams: every particle's block, evaluated once for the job. A
    // block size smaller than the list fills (a layout built for the other
    // instancing choice) would run the last blocks past the buffer: nothing
    // is written.
    const bool custom = job.customStreams != nullptr;
    const uint32_t blockBytes = custom ? job.customBlockBytes : 0u;
    if (custom && blockBytes < MeshParticleStreamBlockBytes(job.customStreams, job.instanced))
        return 0;
    // Rounded up to whole groups of four, 5 particles to 8 blocks, because the particle channels
    // are processed four wide and the last group may be touched whole.
    const size_t rounded = (count + 3) & ~size_t(3);
    // With a list that needs no block bytes, one byte per particle is still requested, so the
    // block pointer handed on is not null.
    StreamBlockBuffer blockBuffer(custom && count > 0 ? static_cast<size_t>(blockBytes > 0 ? blockBytes : 1u) * rounded : 0u);
    MeshParticleStreamBlocks blocks;
    if (custom && count > 0)
        EvaluateParticleVertexStreams(job.customStreams, blockBuffer.Get(), blockBytes, particles.uses3DRotation, frameCount, particles,
                                      scratch.sheetPositions, blocks, job.instanced);
    // The colour is written from the scratch colours in front of the block, so the instance path
    // has to know whether the list asks for it.
    bool colorListed = false;
    if (custom)
        for (int i = 0; i < kParticleVertexStreamCount && job.customStreams[i] != kParticleStreamListEnd; ++i)
            colorListed |= job.customStreams[i] == kParticleStreamColor;

    if (job.instanced)
    {
        // A record must hold the transform and what follows it; a stride too
        // small for them (a custom list without Position) writes nothing
        // rather than running past the records.
        const uint32_t recordBytes = 48u + (custom ? (colorListed ? 4u : 0u) + blockBytes : 8u);
        // A transform takes 48 bytes. The built-in tail of colour and frame makes 56; a custom
        // list with colour and a 16-byte block makes 48 + 4 + 16 = 68. A larger stride is
        // accepted, and the bytes between records are left untouched.
        if (job.instanceStride < recordBytes)
            return 0;
        // Records are grouped by mesh, and next holds the first free slot of each mesh's run.
        // Instance counts of 5, 3 and 2 start the runs at 0, 5 and 8. The counts must agree with
        // what ChooseParticleMesh picks below, or one run would spill into the next.
        uint32_t next[4] = {0, 0, 0, 0};
        for (int m = 1; m < job.meshCount && m < 4; ++m)
            next[m] = next[m - 1] + static_cast<uint32_t>(job.meshes[m - 1] != nullptr && job.meshes[m - 1]->instanceCount > 0
                                                              ? job.meshes[m - 1]->instanceCount
                                                              : 0);
        for (size_t i = 0; i < count; ++i)
        {
            // i is the place in the draw order and p the particle there. The per-particle arrays
            // are indexed by p; using i would mix the data of different particles once they are
            // sorted.
            const size_t p = scratch.order != nullptr ? scratch.order[i].index : i;
            Transform<kAlignment>(transform, job, basis, p, particles);
            const int mesh = kSeveral ? ChooseParticleMesh(job.meshCount, particles, p) : 0;
            // Taking the slots in draw order keeps the sorted order within each mesh's run.
            const uint32_t slot = next[mesh]++;
            uint8_t* record = vertexOutput + static_cast<size_t>(slot) * job.instanceStride;
            float words[12];
            // The record stores the matrix column by column, three floats each, with the
            // translation in the last 12 of the 48 bytes.
            for (int c = 0; c < 4; ++c)
            {
                words[c * 3 + 0] = transform.full[c].x;
                words[c * 3 + 1] = transform.full[c].y;
                words[c * 3 + 2] = transform.full[c].z;
            }
            std::memcpy(record, words, sizeof(words));
            const uint32_t color = scratch.colors != nullptr ? scratch.colors[p] : kWhite;
            if (!custom)
            {
                std::memcpy(record + 48, &color, 4);
                // Without sheet positions the frame is 0; without a sheet frameCount is 0, which
                // gives the same result.
                const float frame = scratch.sheetPositions != nullptr ? scratch.sheetPositions[p] * frameCount : 0.0f;
                std::memcpy(record + 52, &frame, 4);
                continue;
            }
            uint8_t* tail = record + 48;
            if (colorListed)
            {
                std::memcpy(tail, &color, 4);
                tail += 4;
            }
            if (blockBytes == 0)
                continue;
            // The velocity, speed and centre must be in the block before the copy on the next line
            // takes it.
            WriteInstanceStreams(transform, particles, p, blocks);
            std::memcpy(tail, blocks.base + p * blockBytes, blockBytes);
        }
        return count;
    }

    // The vertex total must stay below the limit. With 16-bit indices and a mesh of 4 vertices,
    // 16383 particles reach 65532 and fit; one more would reach 65536, so the loop stops before
    // it.
    const uint64_t limit = job.device32BitIndices ? 4294967295ull : 65535ull;
    uint64_t base = 0;
    uint64_t indicesWritten = 0;
    uint8_t* vertices = vertexOutput;
    uint8_t* indices = indexOutput;
    const VertexWriter writer = ChooseVertexWriter(job.layout);
    const StreamVertexWriter streamWriter = ChooseStreamVertexWriter(job.layout);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t p = scratch.order != nullptr ? scratch.order[i].index : i;
        const uint32_t color = scratch.colors != nullptr ? scratch.colors[p] : kWhite;
        Transform<kAlignment>(transform, job, basis, p, particles);
        const int meshIndex = kSeveral ? ChooseParticleMesh(job.meshCount, particles, p) : 0;
        const MeshParticleSource* mesh = job.meshes[meshIndex];
        // A particle whose mesh is missing writes nothing but still counts as handled in the
        // returned number.
        if (mesh == nullptr)
            continue;
        const uint64_t meshIndices = mesh->indexCount > 0 ? static_cast<uint64_t>(mesh->indexCount) : 0;
        // Tested before anything of this particle is written, so the output ends on a whole mesh.
        // Filling a budget exactly is allowed, while reaching the index limit is not. The sums are
        // 64-bit and cannot wrap at 32 bits.
        if (base + mesh->vertexCount >= limit || base + mesh->vertexCount > job.vertexBudget ||
            indicesWritten + meshIndices > job.indexBudget)
            return i;
        SheetFrame frame{job.sheet, 0.0f};
        if (job.sheet != nullptr)
            frame.frameValue = job.sheet->frameCount * (scratch.sheetPositions != nullptr ? scratch.sheetPositions[p] : 0.0f);
        // A null frame tells the writers to keep the mesh's UVs, so the address is passed on just
        // when there is a sheet.
        const SheetFrame* animated = job.sheet != nullptr ? &frame : nullptr;
        if (custom)
            streamWriter(*mesh, job.layout.uvSets, color, transform, particles, p, blocks, animated, vertices);
        else
            writer(*mesh, job.layout.uvSets, color, transform, animated, vertices);
        // The mesh's indices count from its own first vertex. They are shifted by the vertices
        // written before this particle plus the mesh's baseVertex, so base may grow only after
        // this call.
        indices = CopyIndices(indices, job.indexFormat, *mesh, static_cast<uint32_t>(base) + mesh->baseVertex);
        base += mesh->vertexCount;
        indicesWritten += meshIndices;
    }
    return count;
}

// Turns the run-time alignment into a template argument. Values outside 1 to 4 take the camera
// basis of alignment 0.
template <bool kSeveral>
size_t WriteByAlignment(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles,
                        const ParticleGeometryScratch& scratch, uint8_t* vertexOutput, uint8_t* indexOutput)
{
    switch (job.alignment)
    {
    case 1:
        return WriteMembers<1, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    case 2:
        return WriteMembers<2, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    case 3:
        return WriteMembers<3, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    case 4:
        return WriteMembers<4, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    default:
        return WriteMembers<0, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    }
}
} // namespace

// Writes with no sheet frame, so the UVs are the mesh's own and the two floats after set 1 are 0.
// The output needs room for vertexCount times the layout's vertex size.
void WriteMeshParticleVertices(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                               const MeshParticleTransform& transform, uint8_t*& output)
{
    ChooseVertexWriter(layout)(mesh, layout.uvSets, particleColor, transform, nullptr, output);
}

void WriteMeshParticleVerticesAnimatedUV(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                                         const MeshParticleTransform& transform, float sheetPosition, const MeshParticleSheet& sheet,
                                         uint8_t*& output)
{
    // A sheet position of 0.625 with 8 frames gives the frame value 5.
    const SheetFrame frame{&sheet, sheet.frameCount * sheetPosition};
    ChooseVertexWriter(layout)(mesh, layout.uvSets, particleColor, transform, &frame, output);
}

// The blocks must already have been filled by EvaluateParticleVertexStreams for a range that
// includes index. This call changes that particle's block, so two threads must not write the same
// particle from one set of blocks.
void WriteMeshParticleVerticesWithStreams(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                                          const MeshParticleTransform& transform, const ParticleSystemParticles& particles, size_t index,
                                          const MeshParticleStreamBlocks& blocks, float sheetPosition, const MeshParticleSheet* sheet,
                                          uint8_t*& output)
{
    const SheetFrame frame{sheet, sheet != nullptr ? sheet->frameCount * sheetPosition : 0.0f};
    ChooseStreamVertexWriter(layout)(mesh, layout.uvSets, particleColor, transform, particles, index, blocks,
                                     sheet != nullptr ? &frame : nullptr, output);
}

size_t WriteMeshParticleGeometry(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles,
                                 const ParticleGeometryScratch& scratch, uint8_t* vertexOutput, uint8_t* indexOutput)
{
    // Four is also the size of the table of run starts in the instance path. The first mesh must
    // exist, as the single-mesh form uses it for each particle; a later one may be null.
    if (job.meshCount <= 0 || job.meshCount > 4 || job.meshes[0] == nullptr)
        return 0;
    return job.meshCount > 1 ? WriteByAlignment<true>(job, particles, scratch, vertexOutput, indexOutput)
                             : WriteByAlignment<false>(job, particles, scratch, vertexOutput, indexOutput);
}
