#include <gtest/gtest.h>

#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetPosition(Vector3f(x, 0, 0));
    return matrix;
}

TEST(RendererTransformUpdatesTest, TheFirstUpdateOfAFrameKeepsThePreviousMatrixAndANewRendererHasNone)
{
    RendererTypeUpdateContext context;
    context.value = 5;
    TransformInfo info;
    info.worldMatrix = Translation(1);
    // New to the scene: the matrix is its own previous one.
    EXPECT_EQ(ApplyRendererWorldMatrix(context, info, -1, Translation(2)), 5);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition().x, 2.0f);
    EXPECT_EQ(info.frameStamp, 5u);
    // A second update in the frame moves the matrix only.
    EXPECT_EQ(ApplyRendererWorldMatrix(context, info, 5, Translation(3)), 5);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition().x, 2.0f);
    EXPECT_EQ(info.worldMatrix.GetPosition().x, 3.0f);
    // The next frame's first update keeps the last matrix as the previous one.
    context.value = 6;
    EXPECT_EQ(ApplyRendererWorldMatrix(context, info, 5, Translation(4)), 6);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition().x, 3.0f);
    EXPECT_EQ(info.frameStamp, 6u);
}

TEST(RendererTransformUpdatesTest, BoundsSpreadTheirExtentsOverTheMatrix)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    // A quarter turn about z and a scale of 2 along the new x.
    matrix(0, 0) = 0.0f;
    matrix(0, 1) = -2.0f;
    matrix(1, 0) = 1.0f;
    matrix(1, 1) = 0.0f;
    matrix.SetPosition(Vector3f(10, 0, 0));
    const AABB world = TransformRendererBounds(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), matrix);
    EXPECT_FLOAT_EQ(world.GetCenter().x, 10.0f);
    EXPECT_FLOAT_EQ(world.GetCenter().y, 1.0f);
    EXPECT_FLOAT_EQ(world.GetExtent().x, 4.0f);
    EXPECT_FLOAT_EQ(world.GetExtent().y, 1.0f);
    EXPECT_FLOAT_EQ(world.GetExtent().z, 3.0f);
}
} // namespace
