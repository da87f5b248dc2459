/*
 * Turns a rectangle of a texture into a sprite mesh, and computes UVs and outlines from mesh data.
 * GenerateSpriteGeometry crops the pixels, traces outlines or takes those it is given, tessellates
 * them and fills positions, indices and a single sub-mesh. It does not write texture coordinates:
 * GenerateSpriteUVs does that from the positions and a uvTransform of the kind the first function
 * produces, so the geometry has to come first. OutlineFromMeshEdges goes the other way, from
 * triangles to their border. Nothing is kept between calls.
 */
#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/2D/Common/SpriteRenderData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

namespace
{
constexpr uint32_t kSpriteMeshChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0);

struct SpriteGeometryRect
{
    int x0, y0, width, height;
};

// The integer pixel rectangle of rect inside a texture of the data size;
// false when it is invalid (or empty).
bool SpriteGeometryPixelRect(const Rectf& rect, int textureWidth, int textureHeight, SpriteGeometryRect& out)
{
    // Rounds outward so that partly covered pixels count: x 10.5 with width 20.2 spans 10 to 31,
    // which is 21 pixels.
    const double x0 = std::floor(static_cast<double>(rect.x));
    const double y0 = std::floor(static_cast<double>(rect.y));
    const double xe = std::ceil(static_cast<double>(rect.x) + rect.width);
    const double ye = std::ceil(static_cast<double>(rect.y) + rect.height);
    // The negated comparisons make a NaN fail too. An end up to one pixel past the texture is
    // accepted and cut back below: at texture width 64, an end of 64.5 rounds up to 65, passes and
    // is clamped to 64.
    if (!(x0 >= 0.0) || !(y0 >= 0.0) || !(xe <= textureWidth + 1.0) || !(ye <= textureHeight + 1.0))
        return false;
    const double x1 = std::min<double>(xe, textureWidth);
    const double y1 = std::min<double>(ye, textureHeight);
    if (!(x1 - x0 > 0.0) || !(y1 - y0 > 0.0))
        return false;
    out.x0 = static_cast<int>(x0);
    out.y0 = static_cast<int>(y0);
    out.width = static_cast<int>(x1 - x0);
    out.height = static_cast<int>(y1 - y0);
    return true;
}

} // namespace

void SetSpriteMeshSingleSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.firstByte = 0;
    subMesh.indexCount = indexCount;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.baseVertex = 0;
    subMesh.firstVertex = 0;
    subMesh.vertexCount = vertexCount;
    subMesh.localAABB = AABB::zero;
    mesh.m_SubMeshes.clear();
    mesh.m_SubMeshes.push_back(subMesh);
}
void ResizeSpriteMeshVertices(SharedMeshData& mesh, uint32_t count)
{
    VertexData& data = mesh.m_VertexData;
    VertexChannelOrder order{};
    for (int i = 0; i < kVertexChannelCount; ++i)
        order.entries[i] = static_cast<uint8_t>(i);
    // The masks passed to Resize are differences from the present layout: wanted channels that are
    // absent, and present channels that are not wanted. Both are zero when the layout already
    // matches.
    const uint32_t current = data.GetChannelMask();
    data.Resize(count, kSpriteMeshChannels & ~current, current & ~kSpriteMeshChannels, order, GetDefaultVertexChannelFormats());
}

void ResizeSpriteMeshIndices(SharedMeshData& mesh, uint32_t count)
{
    // The buffer is sized in bytes and an index takes two, so 6 indices need 12 bytes.
    mesh.m_IndexBuffer.resize_initialized(static_cast<size_t>(count) * 2, 0);
}

// The outlines argument is both input and output: paths already in it are used, while an empty
// array receives the traced ones. Each of the four result pointers may be null to skip that
// result. A texture that is not found or an invalid rectangle returns before anything is written.
void GenerateSpriteGeometry(InstanceID textureID, const Rectf& rect, const Vector2f& pivotOffset, int alphaThreshold, bool keepHoles,
                            uint32_t extrude, int simplificationMode, bool polygon, float pixelsPerUnit, float detail,
                            SpriteOutlinePaths* outlines, SharedMeshData* mesh, Rectf* textureRect, Vector4f* uvTransform)
{
    Texture2D* texture = PPtr<Texture2D>::FromInstanceID(textureID).Get();
    if (texture == nullptr)
        return;
    const int textureWidth = texture->GetDataWidth();
    const int textureHeight = texture->GetDataHeight();
    SpriteGeometryRect pixels;
    if (!SpriteGeometryPixelRect(rect, textureWidth, textureHeight, pixels))
        return;
    const int W = pixels.width;
    const int H = pixels.height;
    // The pivot in pixels from the crop's origin. pivotOffset counts from the middle, so a zero
    // offset on a 64-pixel width gives 32.
    const float px = static_cast<float>(W) / 2.0f + pivotOffset.x - (rect.x - static_cast<float>(pixels.x0));
    const float py = static_cast<float>(H) / 2.0f + pivotOffset.y - (rect.y - static_cast<float>(pixels.y0));

    // Scale and offset that take a mesh position back to texture pixels. For rect.x 32, width 64,
    // zero offset and 100 pixels per unit, x gets scale 100 and offset 64; the left edge lies at
    // -0.32 and maps to 32. This is filled even when the pixel read below fails.
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsPerUnit, px + rect.x, pixelsPerUnit, py + rect.y);

    dynamic_array<SpriteOutline> shapes(kMemTempAlloc);
    // Given outlines skip the pixel read, so this path does not need a readable texture.
    if (outlines != nullptr && !outlines->empty())
    {
        for (const SpriteOutlinePath& path : *outlines)
        {
            SpriteOutline& outline = shapes.emplace_back();
            outline.width = W;
            outline.height = H;
            for (const Vector2f& p : path)
            {
                SpriteOutlinePoint point;
                // Supplied points are relative to the centre; adding half the size moves them into
                // the crop's pixel space.
                point.x = p.x + static_cast<float>(W) / 2.0f;
                point.y = p.y + static_cast<float>(H) / 2.0f;
                outline.points.push_back(point);
            }
            ComputeSpriteOutlineBounds(outline);
        }
    }
    else
    {
        const size_t textureCount = static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight);
        dynamic_array<ColorRGBA32> all(kMemTempAlloc);
        all.resize_uninitialized(textureCount);
        // Level 0 is read whole and the crop is then copied out row by row. On failure the mesh,
        // outlines and textureRect stay as they were.
        if (!texture->GetPixels32(0, all.data(), static_cast<int>(std::min<size_t>(textureCount, 0x7FFFFFFF))))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?");
            return;
        }
        dynamic_array<ColorRGBA32> local(kMemTempAlloc);
        local.resize_uninitialized(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y)
            std::memcpy(local.data() + static_cast<size_t>(y) * W, all.data() + static_cast<size_t>(pixels.y0 + y) * textureWidth + pixels.x0,
                        static_cast<size_t>(W) * sizeof(ColorRGBA32));
        all.clear_dealloc();

        // The cap is applied while the value is unsigned, so a huge extrude cannot turn negative
        // in the cast. Zero becomes 1 and 100 becomes 32.
        const int dilation = std::clamp<int>(static_cast<int>(std::min<uint32_t>(extrude, 32)), 1, 32);
        // Tolerance runs opposite to detail: 0.25 gives 0.75, and 1 or more gives 0. A negative
        // detail passes through unchanged.
        const float tolerance = detail >= 0.0f ? 1.0f - std::min(detail, 1.0f) : detail;
        SpriteOutlineBuilder builder;
        builder.Build(local.data(), W, H, alphaThreshold, keepHoles, dilation, simplificationMode, tolerance, 1.0f);
        shapes = std::move(builder.GetOutlines());
        if (outlines != nullptr)
        {
            outlines->resize_initialized(shapes.size());
            for (size_t i = 0; i < shapes.size(); ++i)
            {
                SpriteOutlinePath& path = (*outlines)[i];
                path.clear();
                // Traced paths leave relative to the pivot and still in pixels, not divided by
                // pixelsPerUnit.
                for (const SpriteOutlinePoint& p : shapes[i].points)
                    path.push_back(Vector2f(p.x - px, p.y - py));
            }
        }
    }

    if (mesh != nullptr)
    {
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TessellateSpriteOutlines(shapes, vertices, indices, !polygon);
        if (!indices.empty())
        {
            const uint32_t vertexCount = static_cast<uint32_t>(vertices.size());
            const uint32_t indexCount = static_cast<uint32_t>(indices.size());
            ResizeSpriteMeshVertices(*mesh, vertexCount);
            ResizeSpriteMeshIndices(*mesh, indexCount);
            VertexData& data = mesh->m_VertexData;
            // Fetched only after the resize, which can move the data and change the stride.
            uint8_t* position = data.GetChannelData(kVertexChannelPosition);
            const uint32_t stride = data.GetStream(data.GetChannel(kVertexChannelPosition).stream).stride;
            for (uint32_t i = 0; i < vertexCount; ++i)
            {
                const float v[3] = {(vertices[i].x - px) / pixelsPerUnit, (vertices[i].y - py) / pixelsPerUnit, 0.0f};
                std::memcpy(position + static_cast<size_t>(i) * stride, v, sizeof(v));
            }
            uint8_t* out = mesh->m_IndexBuffer.data();
            // Copying back to front reverses each triangle's winding: 0, 1, 2 is stored as 2, 1,
            // 0.
            for (uint32_t i = 0; i < indexCount; ++i)
                std::memcpy(out + static_cast<size_t>(i) * 2, &indices[indexCount - 1 - i], 2);
            SetSpriteMeshSingleSubMesh(*mesh, indexCount, vertexCount);
        }
        else
            SetSpriteMeshSingleSubMesh(*mesh, 0, 0);
    }

    if (textureRect != nullptr)
    {
        // The result is in the crop's pixels, not the texture's. Without shapes it is the whole
        // crop.
        if (shapes.empty())
            *textureRect = Rectf(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H));
        else
        {
            float minX = shapes[0].minX, minY = shapes[0].minY, maxX = shapes[0].maxX, maxY = shapes[0].maxY;
            for (const SpriteOutline& outline : shapes)
            {
                minX = std::min(minX, outline.minX);
                minY = std::min(minY, outline.minY);
                maxX = std::max(maxX, outline.maxX);
                maxY = std::max(maxY, outline.maxY);
            }
            *textureRect = Rectf(minX, minY, maxX - minX, maxY - minY);
        }
    }
}

void GenerateSpriteUVs(void* uvOut, size_t uvStride, const void* positionsIn, size_t positionStride, size_t vertexCount, int textureWidth,
                       int textureHeight, const Vector2f& pivot, const Rectf& spriteRect, const Vector4f& uvTransform,
                       const Rectf& textureRect, float downscaleMultiplier, const Vector2f& textureRectOffset, int packingRotation)
{
    uint8_t* uvs = static_cast<uint8_t*>(uvOut);
    const uint8_t* positions = static_cast<const uint8_t*>(positionsIn);
    if (packingRotation > 3 || packingRotation < 0 || uvs == nullptr || positions == nullptr)
        return;
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    const float a = uvTransform.x, b = uvTransform.y, c = uvTransform.z, d = uvTransform.w;
    // The sum of u at the left and right edges. Subtracting a coordinate from it reflects that
    // coordinate about the middle: with edges 0.25 and 0.75 the sum is 1, and 0.3 becomes 0.7.
    const float mirrorU = (textureRectOffset.x + b - spriteRect.width * pivot.x) / tw +
                          (textureRectOffset.x + textureRect.width + b - spriteRect.width * pivot.x) / tw;
    const float mirrorV = (textureRectOffset.y + d - spriteRect.height * pivot.y) / th +
                          (textureRectOffset.y + textureRect.height + d - spriteRect.height * pivot.y) / th;
    for (size_t i = 0; i < vertexCount; ++i)
    {
        float position[2];
        std::memcpy(position, positions + i * positionStride, sizeof(position));
        float u = (position[0] * a + b) / tw;
        float v = (position[1] * c + d) / th;
        if (packingRotation == 1 || packingRotation == 3)
            u = mirrorU - u;
        if (packingRotation == 2 || packingRotation == 3)
            v = mirrorV - v;
        // Scaling comes after mirroring because the mirror sums are in unscaled coordinates.
        const float uv[2] = {u * downscaleMultiplier, v * downscaleMultiplier};
        std::memcpy(uvs + i * uvStride, uv, sizeof(uv));
    }
}

// Keeps the edges that occur in a single triangle. Sharing is judged by index, so separate
// vertices at one position do not join. For triangles 0, 1, 2 and 0, 2, 3 the edge between 0 and 2
// counts twice and drops out, leaving the outline 0, 1, 2, 3.
void OutlineFromMeshEdges(const uint16_t* indices, size_t indexCount, const void* positionsIn, size_t positionStride, size_t vertexCount,
                          SpriteOutlinePath& outline)
{
    struct Edge
    {
        uint16_t from, to;
        int count;
    };
    const uint8_t* positions = static_cast<const uint8_t*>(positionsIn);
    dynamic_array<Edge> edges(kMemTempAlloc);
    std::unordered_map<uint32_t, size_t> lookup;
    for (size_t t = 0; t + 2 < indexCount; t += 3)
    {
        const uint16_t tri[3] = {indices[t], indices[t + 1], indices[t + 2]};
        // Skipping triangles with an index out of range keeps the position reads below inside the
        // array.
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount)
            continue;
        for (int e = 0; e < 3; ++e)
        {
            const uint16_t a = tri[e];
            const uint16_t b = tri[(e + 1) % 3];
            // The smaller index goes in the high half, so both directions of an edge give one key.
            const uint32_t key = a < b ? (uint32_t(a) << 16 | b) : (uint32_t(b) << 16 | a);
            const auto found = lookup.find(key);
            if (found != lookup.end())
                ++edges[found->second].count;
            else
            {
                lookup.emplace(key, edges.size());
                edges.push_back({a, b, 1});
            }
        }
    }
    dynamic_array<Edge> boundary(kMemTempAlloc);
    for (const Edge& edge : edges)
        if (edge.count == 1)
            boundary.push_back(edge);
    // Reorders the edges so that each starts where the previous one ended. When none does, no swap
    // happens and the next edge in the list follows.
    for (size_t i = 1; i < boundary.size(); ++i)
        for (size_t j = i; j < boundary.size(); ++j)
            if (boundary[j].from == boundary[i - 1].to)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
    outline.clear();
    for (const Edge& edge : boundary)
    {
        // Only the start of each edge is added, so a closed outline does not repeat its first
        // point.
        float p[2];
        std::memcpy(p, positions + static_cast<size_t>(edge.from) * positionStride, sizeof(p));
        outline.push_back(Vector2f(p[0], p[1]));
    }
}
