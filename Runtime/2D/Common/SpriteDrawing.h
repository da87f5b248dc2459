#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

class Sprite;
struct DeviceStencilState;

// The pieces of sprite renderer drawing that stand on their own: node bounds,
// pixel snapping, the mask stencil state of a stored mask interaction and the
// dynamic-batching limits.

// The sprite's local bounds for the flips, into world space by the matrix.
AABB SpriteSimpleBounds(const Sprite& sprite, bool flipX, bool flipY, const Matrix4x4f& matrix);
// For a renderer drawn at its own size: its local box (centre c, extent e)
// centred on the sprite's pivot p (1 - p on a flipped axis):
// centre = c + (2p - 1) e, extent = (|p - 0.5| + 0.5) e in x and y, then into
// world space by the matrix.
AABB SpriteSortPointBounds(const AABB& localBox, const Vector2f& pivot, bool flipX, bool flipY, const Matrix4x4f& matrix);

// The global snapping unit of sprite positions; 0 (the start value) snaps
// nothing.
void SetSpritePixelSnapUnit(float unit);
float GetSpritePixelSnapUnit();
// Each axis to the nearest multiple of the unit, ties to the even multiple.
Vector3f SnapSpritePosition(const Vector3f& position, float unit);

// Mask interactions: 0 none, 1 visible inside the mask, 2 outside.
constexpr int kSpriteMaskInteractionCount = 3;
// The stencil state to draw a stored mask interaction with: none for 0 and
// for a value outside 0-2 (drawn as 0 is).
const DeviceStencilState* GetSpriteMaskStencilState(const DeviceStencilState* const (&states)[kSpriteMaskInteractionCount],
                                                    int32_t maskInteraction);

// Dynamic batching of sprites.
constexpr uint32_t kSpriteBatchMaxStartVertices = 300;
constexpr uint32_t kSpriteBatchIndexLimit = 32000;
constexpr uint32_t kSpriteBatchMaxVertexComponents = 900;
constexpr uint32_t kSpriteBatchVertexLimit = 65536;

// What the batching step compares of a sprite's mesh.
struct SpriteBatchMesh
{
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t maskInteraction; // as stored
    uint32_t channelMask;    // the channels present
    ChannelInfo texCoords[8];
};

// A sprite starts a batch with at most 300 vertices, a non-zero index count
// below 32,000 and vertices x channels at most 900.
bool CanStartSpriteBatch(const SpriteBatchMesh& mesh, uint32_t channelCount);
// The next sprite joins while the stored mask interactions are equal (a value
// outside 0-2 batches only with itself), the vertices stay below 65,536 and
// the indices at most 32,000, every requested texture coordinate has the same
// format and dimension and the present channels agree on the requested ones.
bool CanJoinSpriteBatch(const SpriteBatchMesh& first, uint32_t batchVertices, uint32_t batchIndices, const SpriteBatchMesh& next,
                        uint32_t requestedChannels);
// The requested channels with every texture coordinate between the lowest and
// the highest requested one.
uint32_t WidenSpriteTexCoordChannels(uint32_t requestedChannels);
