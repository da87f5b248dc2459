#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class LineParameters;

// Turns a polyline into a ribbon of vertex pairs drawn as one triangle strip:
// widths from the width curve, colours from the gradient, mitred joins or
// round corners, round end caps, four texture modes and, with lighting data,
// normals and tangents.

struct LineVec2
{
    float x, y;
};

// The per-point working data of one line: c = n + 2 entries for a loop of
// n points (the build points, a loop's first point repeated at the end),
// else c = n.
struct LinePointScratch
{
    dynamic_array<Vector4f> P{kMemTempAlloc}; // points in build space
    dynamic_array<float> L{kMemTempAlloc};    // length of the segment ending at the point (0 where not counted)
    dynamic_array<float> R{kMemTempAlloc};    // xy length of that segment / (2 x width multiplier)
    dynamic_array<LineVec2> N{kMemTempAlloc}; // unit side vector of the point's segment
    dynamic_array<LineVec2> M{kMemTempAlloc}; // join offsets of the interior points (entry k for point k + 1)
    int32_t cornerCount = 0;
    int32_t capCount = 0;
    int64_t pointCount = 0; // c
    int32_t alignment = 0;
    bool loop = false;

    void Resize(int64_t c);
};

// Fills P, L, R, N and M of a scratch whose header is set and returns the
// line's total length (at least 1e-6). A side vector of zero length takes the
// previous point's side, else (1, 0).
float PrepareLinePoints(LinePointScratch& scratch, const Matrix4x4f& buildMatrix, const Vector3f* positions, float widthMultiplier);

// One vertex through the output matrix: 24 bytes (position, colour, u, v)
// or, lit, 52 (position, normal = the matrix's third column, tangent from the
// 2D tangent input with w = 1, colour, u, v). Both return the next vertex.
uint8_t* WriteLineVertex(uint8_t* out, const Matrix4x4f& outputMatrix, const Vector3f& position, ColorRGBA32 colour, float u, float v);
uint8_t* WriteLineVertexLit(uint8_t* out, const Matrix4x4f& outputMatrix, const Vector3f& position, ColorRGBA32 colour, float u,
                            LineVec2 tangentInput, float v);

// The gradient at t by its mode, each channel clamped and rounded to a byte.
ColorRGBA32 EvaluateGradientColor32(const Gradient& gradient, float t);

// Writes the ribbon of `pointCount` build points (a loop's count includes the
// repeated first point; at least 2) and returns the vertices written, which
// ComputeLineVertexCount gives for the same line.
uint64_t BuildLineGeometry(void* out, const LineParameters& parameters, const Matrix4x4f& buildMatrix, const Matrix4x4f& outputMatrix,
                           const Vector3f* positions, uint32_t pointCount, bool loop, float depthBias);
