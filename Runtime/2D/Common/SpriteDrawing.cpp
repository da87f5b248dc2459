/*
 * Helpers for drawing sprites: world-space bounds, position snapping, the choice of mask stencil
 * state and the tests for dynamic batching. The snap unit is the only shared state, and
 * SnapSpritePosition does not read it but takes its unit as an argument. For batching,
 * CanStartSpriteBatch judges a mesh alone, while CanJoinSpriteBatch compares a further mesh with
 * the batch's first one and the running totals.
 */
#include "Runtime/2D/Common/SpriteDrawing.h"

#include <cmath>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

namespace
{
float s_SpritePixelSnapUnit = 0.0f;

float RoundHalfToEven(float value)
{
    // Floor makes this work for negative values too: 2.5 gives 2, 3.5 gives 4, and -2.5 has the
    // odd floor -3, so it gives -2.
    const float below = std::floor(value);
    const float fraction = value - below;
    if (fraction > 0.5f)
        return below + 1.0f;
    if (fraction < 0.5f)
        return below;
    return std::fmod(below, 2.0f) == 0.0f ? below : below + 1.0f;
}

constexpr uint32_t kTexCoordChannels = 0xFFu << kVertexChannelTexCoord0;
} // namespace

AABB SpriteSimpleBounds(const Sprite& sprite, bool flipX, bool flipY, const Matrix4x4f& matrix)
{
    return TransformAABB(sprite.GetBounds(flipX, flipY), matrix);
}

AABB SpriteSortPointBounds(const AABB& localBox, const Vector2f& pivot, bool flipX, bool flipY, const Matrix4x4f& matrix)
{
    const float p[2] = {flipX ? 1.0f - pivot.x : pivot.x, flipY ? 1.0f - pivot.y : pivot.y};
    AABB box = localBox;
    for (int axis = 0; axis < 2; ++axis)
    {
        box.m_Center[axis] = localBox.m_Center[axis] + (2.0f * p[axis] - 1.0f) * localBox.m_Extent[axis];
        box.m_Extent[axis] = (std::fabs(p[axis] - 0.5f) + 0.5f) * localBox.m_Extent[axis];
    }
    return TransformAABB(box, matrix);
}

void SetSpritePixelSnapUnit(float unit)
{
    s_SpritePixelSnapUnit = unit;
}

float GetSpritePixelSnapUnit()
{
    return s_SpritePixelSnapUnit;
}

Vector3f SnapSpritePosition(const Vector3f& position, float unit)
{
    // Avoids a division by zero. With unit 0.25, a coordinate of 0.625 is 2.5 units, which rounds
    // to 2 and comes back as 0.5.
    if (unit == 0.0f)
        return position;
    Vector3f snapped;
    for (int axis = 0; axis < 3; ++axis)
        snapped[axis] = RoundHalfToEven(position[axis] / unit) * unit;
    return snapped;
}

const DeviceStencilState* GetSpriteMaskStencilState(const DeviceStencilState* const (&states)[kSpriteMaskInteractionCount],
                                                    int32_t maskInteraction)
{
    // The stored value indexes nothing outside the table.
    if (maskInteraction <= 0 || maskInteraction >= kSpriteMaskInteractionCount)
        return nullptr;
    return states[maskInteraction];
}

bool CanStartSpriteBatch(const SpriteBatchMesh& mesh, uint32_t channelCount)
{
    // The product is taken in 64 bits so that it cannot wrap. With 3 channels 300 vertices just
    // fit; with 4 the limit drops to 225.
    return mesh.vertexCount <= kSpriteBatchMaxStartVertices && mesh.indexCount != 0 && mesh.indexCount < kSpriteBatchIndexLimit &&
           static_cast<uint64_t>(mesh.vertexCount) * channelCount <= kSpriteBatchMaxVertexComponents;
}

bool CanJoinSpriteBatch(const SpriteBatchMesh& first, uint32_t batchVertices, uint32_t batchIndices, const SpriteBatchMesh& next,
                        uint32_t requestedChannels)
{
    if (next.maskInteraction != first.maskInteraction)
        return false;
    if (static_cast<uint64_t>(batchVertices) + next.vertexCount >= kSpriteBatchVertexLimit)
        return false;
    if (static_cast<uint64_t>(batchIndices) + next.indexCount > kSpriteBatchIndexLimit)
        return false;
    for (int i = 0; i < 8; ++i)
    {
        if ((requestedChannels & (1u << (kVertexChannelTexCoord0 + i))) == 0)
            continue;
        if (first.texCoords[i].format != next.texCoords[i].format ||
            GetChannelDimension(first.texCoords[i]) != GetChannelDimension(next.texCoords[i]))
            return false;
    }
    // A requested channel must be present in both meshes or absent from both; other channels may
    // differ.
    return (first.channelMask & requestedChannels) == (next.channelMask & requestedChannels);
}

uint32_t WidenSpriteTexCoordChannels(uint32_t requestedChannels)
{
    const uint32_t texCoords = requestedChannels & kTexCoordChannels;
    if (texCoords == 0)
        return requestedChannels;
    // Both bit counts are undefined for zero, hence the return above. Requesting coordinates 0 and
    // 3 adds 1 and 2.
    const int lowest = __builtin_ctz(texCoords);
    const int highest = 31 - __builtin_clz(texCoords);
    const uint32_t span = ((1u << (highest + 1)) - 1u) & ~((1u << lowest) - 1u);
    return requestedChannels | span;
}
