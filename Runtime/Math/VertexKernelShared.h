#pragma once

#include <cstddef>

// Shared by the portable and SIMD vertex kernels and the batching transform
// that must round as they do.

// Whole vertices in [source, sourceEnd): 0 when the end is not past the source.
// A stride shorter than the bytes one vertex reads logs an error and gives 0.
size_t CountKernelVertices(const void* source, const void* sourceEnd, int stride, int readBytes);

// False, with an error logged, when a routine that copies extra words gets no extra data.
bool CheckKernelExtraData(const void* extra, int extraWords);

// Column-major m times (p, 1), summed in the order every SIMD form repeats lane
// by lane: ((m0 * x + m4 * y) + m8 * z) + m12.
inline void PortableTransformPoint(const float* m, const float* p, float* out)
{
    out[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    out[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    out[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
}

// The upper-left 3x3 of m times v, in the same order.
inline void PortableTransformDirection(const float* m, const float* v, float* out)
{
    out[0] = m[0] * v[0] + m[4] * v[1] + m[8] * v[2];
    out[1] = m[1] * v[0] + m[5] * v[1] + m[9] * v[2];
    out[2] = m[2] * v[0] + m[6] * v[1] + m[10] * v[2];
}
