/*
 * Transforms arrays of vertices by a 4x4 matrix in plain scalar code and chooses which table of
 * routines callers receive. Each routine first gets its vertex count from the shared range check,
 * stops if that is zero, then copies the matrix and writes packed vertices front to back. Template
 * arguments fix the channels and the number of extra words, so the per-vertex loops carry no
 * branches on format. The two checking helpers are also called by the SSE routines, which makes
 * both forms accept and reject the same input. The tables are constant and the routines keep no
 * state between calls.
 */
#include "Runtime/Math/TransformVerticesKernels.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernelShared.h"
#include "Runtime/Utilities/StringFormat.h"

// The SIMD forms repeat every sum below lane by lane in the same order, and the
// kernel sources are compiled without contraction into fused multiply-adds, so
// both round identically: p' = ((m0 * x + m4 * y) + m8 * z) + m12.

size_t CountKernelVertices(const void* source, const void* sourceEnd, int stride, int readBytes)
{
    // Callers pass at least 12 for readBytes, so this also turns away zero and negative strides,
    // which would otherwise break the division and the cast to size_t below.
    if (stride < readBytes)
    {
        ErrorString(Format("Vertex kernel: source stride %d is shorter than the %d bytes a vertex reads", stride, readBytes).c_str());
        return 0;
    }
    const uintptr_t begin = reinterpret_cast<uintptr_t>(source);
    const uintptr_t end = reinterpret_cast<uintptr_t>(sourceEnd);
    // An empty or reversed range has to stop here, because the unsigned subtraction would wrap to
    // a huge count.
    if (end <= begin)
        return 0;
    // Only whole strides count: 76 bytes at stride 32 give 2 vertices, although the 12 bytes left
    // over could hold a third position.
    return (end - begin) / static_cast<size_t>(stride);
}

// A null pointer is accepted when no extra words are copied, since the routines then never read
// through it.
bool CheckKernelExtraData(const void* extra, int extraWords)
{
    if (extraWords > 0 && extra == nullptr)
    {
        ErrorString(Format("Vertex kernel: %d extra words per vertex requested without extra data", extraWords).c_str());
        return false;
    }
    return true;
}

// One float at a time, which the compiler turns into plain loads and stores
// that it can vectorise; vertex data need not be aligned.
static inline void LoadFloats(float* out, const uint8_t* p, int count)
{
    for (int i = 0; i < count; ++i)
        memcpy(out + i, p + 4 * i, sizeof(float));
}

static inline void StoreFloats(uint8_t* p, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        memcpy(p + 4 * i, values + i, sizeof(float));
}

// Packed positions in and out: a loop the compiler vectorises.
static void TransformPackedPositionsPortable(const float (&m)[16], const uint8_t* __restrict src, uint8_t* __restrict out, size_t count)
{
    // Offsets are computed from the index with a fixed 12-byte step, so iterations do not depend
    // on one another.
    for (size_t i = 0; i < count; ++i)
    {
        float in[3];
        float result[3];
        LoadFloats(in, src + 12 * i, 3);
        PortableTransformPoint(m, in, result);
        StoreFloats(out + 12 * i, result, 3);
    }
}

// The matrix is copied into locals and the pointers are restrict-qualified
// (the output never overlaps the source or the extra data), so that no store
// makes the compiler read the matrix or the source again.
template <bool kNormals, bool kTangents, int kExtraWords>
static void TransformVerticesPortable(const void* source, const void* sourceEnd, const void* extra, const Matrix4x4f& matrix, void* output,
                                      int sourceStride, uint32_t)
{
    // The tables request tangents only together with normals, so 40 is 12 + 12 + 16 bytes.
    constexpr int kReadBytes = kTangents ? 40 : (kNormals ? 24 : 12);
    const size_t count = CountKernelVertices(source, sourceEnd, sourceStride, kReadBytes);
    // The count is tested first, so an empty range returns without logging even if the extra
    // pointer is null.
    if (count == 0 || !CheckKernelExtraData(extra, kExtraWords))
        return;

    float m[16];
    memcpy(m, matrix.GetPtr(), sizeof(m));
    const uint8_t* __restrict src = static_cast<const uint8_t*>(source);
    const uint8_t* __restrict ext = static_cast<const uint8_t*>(extra);
    uint8_t* __restrict out = static_cast<uint8_t*>(output);
    // Only the position-only routine without extra words can have input and output that are both
    // tightly packed, so the other instantiations leave this test out.
    if constexpr (!kNormals && kExtraWords == 0)
    {
        if (sourceStride == 12)
        {
            TransformPackedPositionsPortable(m, src, out, count);
            return;
        }
    }
    for (size_t i = 0; i < count; ++i, src += sourceStride)
    {
        float in[3];
        float result[3];
        LoadFloats(in, src, 3);
        PortableTransformPoint(m, in, result);
        memcpy(out, result, 12);
        out += 12;
        if constexpr (kNormals)
        {
            LoadFloats(in, src + 12, 3);
            PortableTransformDirection(m, in, result);
            memcpy(out, result, 12);
            out += 12;
        }
        if constexpr (kTangents)
        {
            // Only x, y and z are transformed; w is copied as raw bytes from byte 36 (24 + 12), so
            // its bits survive unchanged.
            LoadFloats(in, src + 24, 3);
            PortableTransformDirection(m, in, result);
            memcpy(out, result, 12);
            memcpy(out + 12, src + 36, 4);
            out += 16;
        }
        if constexpr (kExtraWords > 0)
        {
            memcpy(out, ext, 4 * kExtraWords);
            out += 4 * kExtraWords;
            // The extra words are interleaved at the source stride, so the pointer advances by the
            // whole stride and not by the bytes just copied.
            ext += sourceStride;
        }
    }
}

// kChannels: 0 position, 1 with the constant normal, 2 with the constant normal and tangent.
template <int kChannels>
static void TransformSpriteVerticesPortable(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* output,
                                            uint32_t constant)
{
    const size_t count = CountKernelVertices(source, sourceEnd, kSpriteVertexStride, kSpriteVertexStride);
    if (count == 0)
        return;

    float m[16];
    memcpy(m, matrix.GetPtr(), sizeof(m));
    // Both vectors depend only on the matrix, so they are built once per call. An identity matrix
    // gives a normal pointing along -z and the tangent (1, 0, 0, -1). Unary minus also flips the
    // sign of a zero, as the sign-bit flip in the SSE form does.
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    const uint8_t* __restrict src = static_cast<const uint8_t*>(source);
    uint8_t* __restrict out = static_cast<uint8_t*>(output);
    for (size_t i = 0; i < count; ++i, src += kSpriteVertexStride)
    {
        float in[3];
        float result[3];
        LoadFloats(in, src, 3);
        PortableTransformPoint(m, in, result);
        memcpy(out, result, 12);
        out += 12;
        if constexpr (kChannels >= 1)
        {
            memcpy(out, normal, 12);
            out += 12;
        }
        if constexpr (kChannels >= 2)
        {
            memcpy(out, tangent, 16);
            out += 16;
        }
        // The constant goes before the two words from source byte 12, so an output vertex takes
        // 24, 36 or 52 bytes for 0, 1 or 2 channels.
        memcpy(out, &constant, 4);
        memcpy(out + 4, src + 12, 8);
        out += 12;
    }
}

// The rows follow the field order of the struct, and the position within a row must equal the
// extra word count, because callers index by it.
static const TransformVerticesKernels kPortableKernels = {
    {TransformVerticesPortable<false, false, 0>, TransformVerticesPortable<false, false, 1>, TransformVerticesPortable<false, false, 2>,
     TransformVerticesPortable<false, false, 3>, TransformVerticesPortable<false, false, 4>, TransformVerticesPortable<false, false, 5>},
    {TransformVerticesPortable<true, false, 0>, TransformVerticesPortable<true, false, 1>, TransformVerticesPortable<true, false, 2>,
     TransformVerticesPortable<true, false, 3>, TransformVerticesPortable<true, false, 4>, TransformVerticesPortable<true, false, 5>},
    {TransformVerticesPortable<true, true, 0>, TransformVerticesPortable<true, true, 1>, TransformVerticesPortable<true, true, 2>,
     TransformVerticesPortable<true, true, 3>, TransformVerticesPortable<true, true, 4>, TransformVerticesPortable<true, true, 5>},
    {TransformSpriteVerticesPortable<0>, TransformSpriteVerticesPortable<1>, TransformSpriteVerticesPortable<2>},
};

const TransformVerticesKernels& GetPortableTransformVerticesKernels()
{
    return kPortableKernels;
}

#if !defined(__SSE2__)
// The SSE source defines this function under the opposite condition, so a build gets exactly one
// definition.
const TransformVerticesKernels* GetSIMDTransformVerticesKernels()
{
    return nullptr;
}
#endif

const TransformVerticesKernels& GetTransformVerticesKernels()
{
    const TransformVerticesKernels* simd = GetSIMDTransformVerticesKernels();
    // Either table has static storage, so callers may keep the reference.
    return simd != nullptr ? *simd : kPortableKernels;
}
