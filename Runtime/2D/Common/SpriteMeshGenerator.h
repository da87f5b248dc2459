#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;
struct ColorRGBA32;

// Outlines as sprites keep them: one array of points per outline.
typedef dynamic_array<Vector2f> SpriteOutlinePath;
typedef dynamic_array<SpriteOutlinePath> SpriteOutlinePaths;

// One point of an outline being simplified. Coordinates are vertex-grid
// coordinates of the sprite's pixel rectangle: pixel (i, j) spans
// [i, i+1] x [j, j+1], y up.
struct SpriteOutlinePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    int side = 1;        // +1: removing the point cuts, -1: it slides its neighbours
    float error = 0.0f;  // accumulated cost of the removals next to it
    float cost = -1.0f;  // -1: not removable
    float slide = 0.0f;  // distance the neighbours move when it slides
};

enum SpriteOutlineKind : char
{
    kSpriteOutlineOuter = '+',
    kSpriteOutlineHole = '-',
};

struct SpriteOutline
{
    dynamic_array<SpriteOutlinePoint> points;
    int width = 0;
    int height = 0;
    char kind = kSpriteOutlineOuter;
    float area = 0.0f;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    dynamic_array<SpriteOutlinePoint> unsimplified;
    dynamic_array<int> recompute;
};

// A traced contour before preparation.
struct SpriteContour
{
    dynamic_array<Vector2f> points;
    char kind = kSpriteOutlineOuter;
    float area = 0.0f; // signed while tracing, absolute once oriented
};

// Traces the outlines of the opaque pixels of a W x H RGBA32 image, prepares
// and simplifies them. Grid A holds every vertex an opaque pixel touches;
// grid B starts as a copy and is emptied contour by contour.
class SpriteOutlineBuilder
{
public:
    // dilation in 1..32 (callers clamp); tolerance negative = automatic.
    void Build(const ColorRGBA32* pixels, int width, int height, int alphaThreshold, bool keepHoles, int dilation, int mode,
               float tolerance, float expansion);

    dynamic_array<SpriteOutline>& GetOutlines() { return m_Outlines; }

    // The steps Build runs, public for their tests.
    // Opaque pixels (alpha above the threshold), row-major, one byte each.
    static void BuildMask(const ColorRGBA32* pixels, int width, int height, int alphaThreshold, dynamic_array<uint8_t>& mask);
    static void DilateMask(dynamic_array<uint8_t>& mask, int width, int height, int dilation);
    void BuildGrids(const dynamic_array<uint8_t>& mask, int width, int height);
    // The next contour of grid B, removed from B; false when B is empty.
    bool TraceContour(SpriteContour& contour);
    bool IsSetInA(int x, int y) const { return GetBit(m_GridA, x, y); }
    bool IsSetInB(int x, int y) const { return GetBit(m_GridB, x, y); }

private:
    bool GetBit(const dynamic_array<uint32_t>& grid, int x, int y) const;
    void ToggleBit(dynamic_array<uint32_t>& grid, int x, int y);
    void ClearBit(dynamic_array<uint32_t>& grid, int x, int y);
    void RemoveContourFromB(const dynamic_array<Vector2f>& points);

    dynamic_array<SpriteOutline> m_Outlines;
    dynamic_array<uint32_t> m_GridA;
    dynamic_array<uint32_t> m_GridB;
    int m_GridWidth = 0;
    int m_GridHeight = 0;
};

// Outline preparation: break points, recursive splitting, normals, the move
// by the expansion along them, bounds and the unsimplified copy.
void PrepareSpriteOutline(SpriteOutline& outline, const dynamic_array<Vector2f>& contour, int width, int height, float expansion);
// Bounds of the outline's points, clamped to the grid.
void ComputeSpriteOutlineBounds(SpriteOutline& outline);
// Simplification mode 1: removal down to the tolerance's target, then the
// clip of outer outlines to their bounds.
void SimplifySpriteOutline(SpriteOutline& outline, float tolerance);

// The geometry of a sprite from its texture's alpha (or from given outlines).
// outlines: input when non-empty, else an optional output (points in pixels
// relative to the pivot). mesh, textureRect and uvTransform are optional.
void GenerateSpriteGeometry(InstanceID texture, const Rectf& rect, const Vector2f& pivotOffset, int alphaThreshold, bool keepHoles,
                            uint32_t extrude, int simplificationMode, bool polygon, float pixelsPerUnit, float detail,
                            SpriteOutlinePaths* outlines, SharedMeshData* mesh, Rectf* textureRect, Vector4f* uvTransform);

// Triangles covering the non-zero winding area of the outlines. With no
// outlines the outputs are left as they are. Returns false when the result
// cannot be drawn with 16-bit indices (logged; both outputs are then empty).
bool TessellateSpriteOutlines(const dynamic_array<SpriteOutline>& outlines, dynamic_array<Vector2f>& vertices,
                              dynamic_array<uint16_t>& indices, bool roundToPixels);

// One vertex per corner position (within 1e-5 on both axes the earliest
// vertex serves) into vertices, which starts empty, with each corner's index.
void WeldSpriteTriangleCorners(const Vector2f* corners, size_t count, dynamic_array<Vector2f>& vertices, dynamic_array<uint32_t>& indices);

// The first index of a vertex within 1e-5 of (x, y) on both axes among
// vertices[0, count), or -1: the linear scan the grid lookup of the
// tessellation must agree with.
int FindSpriteVertexLinear(const Vector2f* vertices, size_t count, float x, float y);

// Texture coordinates from positions (both strided).
void GenerateSpriteUVs(void* uvOut, size_t uvStride, const void* positionsIn, size_t positionStride, size_t vertexCount, int textureWidth,
                       int textureHeight, const Vector2f& pivot, const Rectf& spriteRect, const Vector4f& uvTransform,
                       const Rectf& textureRect, float downscaleMultiplier, const Vector2f& textureRectOffset, int packingRotation);

// The boundary of a triangle mesh as one chained outline (positions strided).
void OutlineFromMeshEdges(const uint16_t* indices, size_t indexCount, const void* positionsIn, size_t positionStride, size_t vertexCount,
                          SpriteOutlinePath& outline);

// The mesh keeps exactly Position and TexCoord0 and gets count vertices.
void ResizeSpriteMeshVertices(SharedMeshData& mesh, uint32_t count);
// The index buffer becomes count 16-bit indices.
void ResizeSpriteMeshIndices(SharedMeshData& mesh, uint32_t count);
