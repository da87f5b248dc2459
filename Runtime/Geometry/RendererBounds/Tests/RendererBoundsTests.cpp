/*
 * Checks the local and world bounds queries against renderers made by the shared fixture. The
 * tests write straight into the renderer's transform info, so the boxes and matrix are chosen by
 * hand, and then compare the answers with boxes worked out on paper.
 */
#include <gtest/gtest.h>

#include "Runtime/Geometry/RendererBounds/RendererBounds.h"
#include "Runtime/Graphics/Renderer/Tests/RendererTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class RendererBoundsTest : public RendererTest
{
};

TEST_F(RendererBoundsTest, LocalBoundsInTheRenderersTransformSpace)
{
    TestSceneRenderer& renderer = MakeRenderer();
    GameObject& gameObject = renderer.GetGameObject();
    TransformInfo& info = static_cast<BaseRenderer&>(renderer).GetTransformInfo();
    info.localAABB = AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    // Starts with a non-zero box so that the zero box expected below must have been written by the
    // call.
    AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(CalculateLocalRendererBounds(gameObject, bounds)) << "zero local extents";
    EXPECT_EQ(AABB::zero, bounds);

    // The transform sits at (1, 2, 3); the renderer's world matrix moves its
    // local box a further 10 in x, so in the transform's space the box sits at
    // (10, 0, 0) plus its own centre.
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    info.localAABB = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3));
    info.worldMatrix = Matrix4x4f::identity;
    info.worldMatrix.SetPosition(Vector3f(11, 2, 3));
    ASSERT_TRUE(CalculateLocalRendererBounds(gameObject, bounds));
    // (11, 2, 3) - (1, 2, 3) = (10, 0, 0), plus the centre (0, 1, 0). Neither matrix turns or
    // scales, so the extents stay.
    EXPECT_EQ(AABB(Vector3f(10, 1, 0), Vector3f(1, 2, 3)), bounds);

    info.worldAABB = AABB(Vector3f(4, 5, 6), Vector3f(1, 1, 1));
    EXPECT_EQ(info.worldAABB, GetRendererWorldBounds(&renderer));
    EXPECT_EQ(AABB::zero, GetRendererWorldBounds(nullptr));
}

TEST_F(RendererBoundsTest, AGameObjectWithoutARendererHasNoBounds)
{
    GameObject& gameObject = MakeGameObject("Empty");
    AABB bounds(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(CalculateLocalRendererBounds(gameObject, bounds));
    EXPECT_EQ(AABB::zero, bounds);
}
} // namespace
