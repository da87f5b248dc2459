#include <gtest/gtest.h>

#include <thread>

#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// A pool over a recording device that answers whether a fence passed as the
// test says.
class GPUFencePoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        GPUFencePool::Create();
        m_Pool = GPUFencePool::Get();
        ASSERT_NE(nullptr, m_Pool);
    }
    void TearDown() override
    {
        GPUFencePool::Destroy();
        SetGfxDevice(nullptr);
    }
    void AnswerPassed(bool passed) { m_Device.SetAnswer(kGfxOpHasGPUFencePassed, passed); }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    GPUFencePool* m_Pool = nullptr;
};

TEST_F(GPUFencePoolTest, AnUnusedPoolMakesAndFreesItsThirtyTwoNodes)
{
    EXPECT_EQ(GPUFencePool::kInitialNodeCount, m_Pool->GetAllocatedCount());
    EXPECT_EQ(GPUFencePool::kInitialNodeCount, m_Pool->CountFreeNodes());
    // The sanitizer build reports any node the destruction leaves.
}

TEST_F(GPUFencePoolTest, PassedFencesGoBackWithTheirPassCountKept)
{
    AnswerPassed(false);
    GPUFence* fence = m_Pool->Acquire();
    fence->AddRef(); // a command buffer stores it
    EXPECT_EQ(2, fence->refCount.load());
    EXPECT_EQ(1, fence->passCount.load());
    m_Pool->Update();
    EXPECT_EQ(1, fence->passCount.load());
    EXPECT_EQ(2, fence->refCount.load());

    AnswerPassed(true);
    m_Pool->Update();
    EXPECT_EQ(2, fence->passCount.load());
    EXPECT_EQ(1, fence->refCount.load());
    const int32_t freeBefore = m_Pool->CountFreeNodes();
    fence->Release();
    EXPECT_EQ(freeBefore + 1, m_Pool->CountFreeNodes());

    // Handed out again (the most recently freed first), the count still 2.
    GPUFence* again = m_Pool->Acquire();
    EXPECT_EQ(fence, again);
    EXPECT_EQ(2, again->passCount.load());
    m_Pool->Update();
    EXPECT_EQ(3, again->passCount.load());
}

TEST_F(GPUFencePoolTest, EveryPendingFencePassesAtTheNextUpdateWhenTheDeviceSaysSo)
{
    AnswerPassed(true);
    GPUFence* fences[40];
    for (GPUFence*& fence : fences)
        fence = m_Pool->Acquire();
    EXPECT_EQ(40, m_Pool->GetAllocatedCount());
    EXPECT_EQ(0, m_Pool->CountFreeNodes());
    m_Pool->Update();
    EXPECT_EQ(40, m_Pool->CountFreeNodes());
    for (GPUFence* fence : fences)
        EXPECT_EQ(2, fence->passCount.load());
}

TEST_F(GPUFencePoolTest, AJobWaitOffTheMainThreadLeavesThePendingFencesToTheMainThread)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride setupServices;
    InstallGPUFencePoolServices();
    AnswerPassed(true);
    GPUFence* fence = m_Pool->Acquire();
    fence->AddRef();
    // A back end waiting for jobs on the render thread.
    std::thread([this] { m_Device.WaitForPendingJobs(); }).join();
    EXPECT_EQ(1, fence->passCount.load());
    EXPECT_EQ(2, fence->refCount.load());
    m_Device.WaitForPendingJobs();
    EXPECT_EQ(2, fence->passCount.load());
    EXPECT_EQ(1, fence->refCount.load());
    fence->Release();
}

TEST_F(GPUFencePoolTest, PendingFencesHeldElsewhereOutliveThePool)
{
    AnswerPassed(false);
    m_Pool->Acquire();
    GPUFence* held = m_Pool->Acquire();
    held->AddRef();
    GPUFencePool::Destroy();
    EXPECT_EQ(1, held->refCount.load());
    // Its last holder frees it (the sanitizer build would report a leak or
    // a use after free).
    held->Release();
    GPUFencePool::Create();
}
} // namespace
