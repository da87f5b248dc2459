#include <gtest/gtest.h>

#include <cstring>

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

// The in-place form writes what the copying form writes: frame by frame a
// renderer new to the scene, a second update in a frame, the next frame's
// first update and one after frames without any.
TEST(RendererTransformUpdatesTest, TheInPlaceUpdateKeepsAndStampsAsTheCopyingUpdateDoes)
{
    struct Step
    {
        uint32_t frame;
        float x;
    };
    const Step steps[] = {{5, 2}, {5, 3}, {6, 4}, {6, 5}, {9, 6}, {10, 7}};
    RendererTypeUpdateContext context;
    TransformInfo copied;
    std::memset(&copied, 0, sizeof(copied));
    copied.worldMatrix = Translation(1);
    TransformInfo inPlace = copied;
    int32_t copiedLast = -1;
    int32_t inPlaceLast = -1;
    for (const Step& step : steps)
    {
        context.value = step.frame;
        copiedLast = ApplyRendererWorldMatrix(context, copied, copiedLast, Translation(step.x));
        inPlaceLast = ApplyRendererWorldMatrixInPlace(context, inPlace, inPlaceLast,
                                                      [&step](Matrix4x4f& world) { world = Translation(step.x); });
        EXPECT_EQ(inPlaceLast, copiedLast) << "frame " << step.frame;
        EXPECT_EQ(std::memcmp(&inPlace.worldMatrix, &copied.worldMatrix, sizeof(Matrix4x4f)), 0) << "frame " << step.frame;
        EXPECT_EQ(std::memcmp(&inPlace.prevWorldMatrix, &copied.prevWorldMatrix, sizeof(Matrix4x4f)), 0)
            << "frame " << step.frame << ": previous x " << inPlace.prevWorldMatrix.GetPosition().x << " where "
            << copied.prevWorldMatrix.GetPosition().x << " is right";
        EXPECT_EQ(inPlace.frameStamp, copied.frameStamp) << "frame " << step.frame;
    }
}

// The box stored in parts is the box of the matrix, in the record and in
// the scene's place alike, and only the record's without a scene place.
TEST(RendererTransformUpdatesTest, TheBoundsStoredInPartsAreTheMatrixsBoundsInBothPlaces)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix(0, 0) = 0.0f;
    matrix(0, 1) = -2.0f;
    matrix(1, 0) = 1.0f;
    matrix(1, 1) = 0.0f;
    matrix(2, 2) = -0.5f;
    matrix.SetPosition(Vector3f(10, -3, 7));
    const AABB local(Vector3f(1, 0.25f, -2), Vector3f(1, 2, 3));
    const AABB expected = TransformRendererBounds(local, matrix);
    const AABB untouched(Vector3f(-9, -9, -9), Vector3f(9, 9, 9));
    AABB box = untouched;
    AABB sceneBox = untouched;
    StoreTransformedRendererBounds(local, matrix, box, &sceneBox);
    EXPECT_EQ(std::memcmp(&box, &expected, sizeof(AABB)), 0);
    EXPECT_EQ(std::memcmp(&sceneBox, &expected, sizeof(AABB)), 0);
    AABB alone = untouched;
    StoreTransformedRendererBounds(local, matrix, alone, nullptr);
    EXPECT_EQ(std::memcmp(&alone, &expected, sizeof(AABB)), 0);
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
