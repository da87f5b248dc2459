#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"

using namespace ForwardLoopTesting;

namespace
{
int CountSteps(const std::string& prefix)
{
    int count = 0;
    for (const std::string& step : s_Steps)
        count += step.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

TEST_F(ForwardLoopTest, EqualKeysDrawWithoutReapplyingThePass)
{
    SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
    AddNode(material, 2000, 5.0f);
    AddNode(material, 2000, 6.0f);
    m_Device.ClearLog();
    RunForward(true);
    EXPECT_EQ(2u, s_Draws.size());
    // One pass applied, both draws in its batch.
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpCountSetPassCall)) << m_Device.GetLogText().c_str();
}

TEST_F(ForwardLoopTest, EveryAdditiveEntryReappliesItsPassPerLight)
{
    s_TwoPointLights = true;
    SharedMaterialData* material = MakeMaterial(MakeShader("Lit", {"FORWARDBASE", "FORWARDADD"}));
    AddNode(material, 2000, 5.0f, 1);
    AddNode(material, 2000, 6.0f, 1);
    m_Device.ClearLog();
    RunForward(true);
    EXPECT_EQ(4, CountSteps("add light"));
    // The two base draws share a pass; the four light draws apply their own.
    EXPECT_EQ(5, m_Device.CountCalls(kGfxOpCountSetPassCall));
    EXPECT_EQ(6u, s_Draws.size());
}

TEST_F(ForwardLoopTest, ProjectorsRunAtTheirQueuePlace)
{
    struct Case
    {
        bool opaque;
        std::vector<int32_t> projectors;
        const char* steps;
    };
    const Case cases[] = {
        {true, {2000, 2100, 2500, 2501}, "projector 2000\ndraw 0\ndraw 1\nprojector 2100\nprojector 2500\n"},
        {false, {3000, 4999, 5000}, "projector 3000\ndraw 0\ndraw 1\nprojector 4999\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opaque);
        SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
        const int32_t queue = c.opaque ? 2000 : 3000;
        AddNode(material, queue, 5.0f);
        AddNode(material, queue, c.opaque ? 6.0f : 4.0f);
        for (int32_t projector : c.projectors)
            AddProjector(projector);
        s_Steps.clear();
        RunForward(c.opaque);
        EXPECT_EQ(c.steps, Join(s_Steps));
        ReleaseRenderLoopContext(loop);
        scene->nodeQueue.GetNodes().clear();
        scene->nodeQueue.extraCount = 0;
    }
}

TEST_F(ForwardLoopTest, PointLightAdditivePassIsScissoredAndTheScissorComesBack)
{
    GetForwardLightServices().setLightScissorRect = &TestScissorRect;
    SharedMaterialData* material = MakeMaterial(MakeShader("Lit", {"FORWARDBASE", "FORWARDADD"}));
    AddNode(material, 2000, 5.0f, 1);
    m_Device.SetAnswer(kGfxOpIsScissorEnabled, false);
    m_Device.ClearLog();
    RunForward(true);
    std::vector<std::string> scissor;
    const std::string log = m_Device.GetLogText().c_str();
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        if (line.find("Scissor") != std::string::npos)
            scissor.push_back(line);
        start = end + 1;
    }
    ASSERT_EQ(5u, scissor.size()) << Join(scissor);
    EXPECT_EQ(0u, scissor[0].find("IsScissorEnabled"));
    EXPECT_EQ(0u, scissor[1].find("GetScissorRect"));
    EXPECT_EQ(0u, scissor[2].find("SetScissorRect"));
    EXPECT_NE(std::string::npos, scissor[2].find("10"));
    EXPECT_EQ(0u, scissor[3].find("DisableScissor"));
    EXPECT_EQ(0u, scissor[4].find("DisableScissor"));
}
} // namespace
