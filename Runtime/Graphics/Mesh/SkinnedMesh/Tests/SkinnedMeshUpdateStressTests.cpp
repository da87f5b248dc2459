#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMesh/Tests/SkinnedMeshTestSupport.h"

namespace
{
// Figures in hierarchies of their own, visible, posed anew every frame: the
// pass updates them in parallel jobs (one batch per group of hierarchies,
// and the change scan's jobs for the moved roots), each writing only its own
// renderers. Every renderer ends where its own slow path puts it.
TEST_F(SkinnedMeshTest, FiguresInSeparateHierarchiesUpdateInParallelJobs)
{
    std::vector<SkinnedFigure> figures;
    for (int i = 0; i < 40; ++i)
    {
        figures.push_back(MakeFigure({-1, 0, 1, 2, 1, 4, 0, 6}, 3, 4));
        figures.back().renderer->SetUpdateWhenOffscreen(i % 2 == 0);
        figures.back().renderer->BecameVisible();
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-1.0f, 1.0f);
    for (uint32_t frame = 1; frame <= 30; ++frame)
    {
        for (size_t i = 0; i < figures.size(); ++i)
        {
            SkinnedFigure& figure = figures[i];
            for (GameObject* bone : figure.bones)
                bone->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(angle(random), angle(random), angle(random)), 0));
            if ((i + frame) % 3 == 0)
                figure.root->GetTransform().SetLocalPosition(Vector3f(angle(random), 0, static_cast<float>(i)));
        }
        UpdateFrame(frame);
        for (SkinnedFigure& figure : figures)
            ASSERT_EQ(figure.renderer->GetLastTransformUpdateFrame(), static_cast<int32_t>(frame));
    }
    for (SkinnedFigure& figure : figures)
    {
        const TransformInfo fromJobs = figure.renderer->GetRendererData().transformInfo;
        Manager().InvalidateRenderer(*figure.renderer);
        figure.renderer->UpdateTransformInfo();
        const TransformInfo& slow = figure.renderer->GetRendererData().transformInfo;
        ExpectMatrixNear(fromJobs.worldMatrix, slow.worldMatrix);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(fromJobs.worldAABB.GetCenter()[k], slow.worldAABB.GetCenter()[k], 1e-4f);
            EXPECT_NEAR(fromJobs.worldAABB.GetExtent()[k], slow.worldAABB.GetExtent()[k], 1e-4f);
        }
        figure.renderer->BecameInvisible();
    }
}
} // namespace
