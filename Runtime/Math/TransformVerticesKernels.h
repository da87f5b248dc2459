#pragma once

#include <cstdint>

class Matrix4x4f;

// Vertex transform routines for dynamic batching: they read vertices at a source
// stride, multiply them by a column-major 4x4 matrix and write packed output
// vertices one after another. Both the portable and the SIMD forms give the same
// bits for every finite input.
//
// Source vertex: position (3 floats) at byte 0, normal (3 floats) at byte 12,
// tangent (4 floats) at byte 24. Output vertex, packed: position (M x (p, 1));
// normal (3x3 part of M x n) for the normal tables; tangent (3x3 part of M x t.xyz,
// t.w copied) for the tangent table; then the extra 32-bit words copied verbatim
// from extra + i x sourceStride. Nothing is renormalised.
//
// Vertices are counted as floor((sourceEnd - source) / sourceStride). A stride
// shorter than the bytes a vertex reads (12, 24 or 40), or a null extra pointer
// for a routine that copies extra words, logs an error and writes nothing. The
// output must not overlap the source. The table already fixes the channels, so
// the routines read no flag bits; callers pass the flag word they chose them by.
typedef void (*TransformVerticesFunc)(const void* source, const void* sourceEnd, const void* extra, const Matrix4x4f& matrix, void* output,
                                      int sourceStride, uint32_t flags);

// Sprite routines: source stride 20 (position, then two extra words at byte 12).
// Output vertex: the transformed position; for the second and third routine the
// negated third matrix column as normal; for the third the first matrix column
// with w = -1 as tangent; then the constant and the two extra words.
typedef void (*TransformSpriteVerticesFunc)(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* output,
                                            uint32_t constant);

constexpr int kTransformVerticesExtraWordTableSize = 6; // 0 to 5 extra words
constexpr int kSpriteVertexStride = 20;

struct TransformVerticesKernels
{
    // Indexed by the number of extra 32-bit words per vertex.
    TransformVerticesFunc m_Positions[kTransformVerticesExtraWordTableSize];
    TransformVerticesFunc m_PositionsNormals[kTransformVerticesExtraWordTableSize];
    TransformVerticesFunc m_PositionsNormalsTangents[kTransformVerticesExtraWordTableSize];
    // Position; position and normal; position, normal and tangent.
    TransformSpriteVerticesFunc m_Sprite[3];
};

// The routines the engine uses: the SSE forms on x86-64, the portable ones elsewhere.
const TransformVerticesKernels& GetTransformVerticesKernels();
// The portable forms: the reference every SIMD form matches bit for bit.
const TransformVerticesKernels& GetPortableTransformVerticesKernels();
// The SIMD forms, or null when this build has none.
const TransformVerticesKernels* GetSIMDTransformVerticesKernels();
