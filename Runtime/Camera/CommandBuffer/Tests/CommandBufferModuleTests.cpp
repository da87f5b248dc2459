/*
 * Checks that command buffers attached to cameras and to light records run through the services
 * the module installs. A test buffer sets one float in the pass context when it runs, so reading
 * that float back tells whether it ran. The camera test goes through FireCameraEvent, the light
 * test through the function installed for shadow rendering. Buffers are shared by reference
 * counts: the lists take their own reference and the test drops the one it created.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferModule.h"
#include "Runtime/Camera/CommandBuffer/Tests/RenderCommandWriter.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Cameras and light records with the module's services installed.
class CommandBufferModuleTest : public CameraTest
{
    // Scoped, so that the functions SetUp installs do not stay in place for the tests that follow.
    Seam<CameraCommandBufferServices>::ScopedOverride m_CameraCommandBufferServicesSeam;
    Seam<LightRenderDataModules>::ScopedOverride m_LightRenderDataModulesSeam;
    Seam<ShadowRenderServices>::ScopedOverride m_ShadowRenderServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ShaderRegistriesTest::ResetShaderRegistries();
        InstallCommandBufferServices();
        // Looked up after the registries are reset, because an id taken earlier would no longer
        // belong to this name.
        m_Name = ShaderPropertyIdFromName("_CommandBufferModuleTest");
    }

    // A buffer that sets the test's float to the value.
    RenderingCommandBuffer* MakeBuffer(float value, uint32_t flags = 0)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemCommandBuffer);
        RenderCommandWriter(*buffer).SetGlobalFloat(m_Name, value);
        buffer->flags = flags;
        return buffer;
    }
    float Value() const
    {
        FastPropertyName name;
        name.index = m_Name;
        const int32_t offset = m_Context.properties.FindFloatProperty(name);
        // -1 means the float was never set; the tests record 4 and 2, so the two cases cannot be
        // confused.
        return offset < 0 ? -1.0f : *m_Context.properties.GetValueAtOffset<float>(offset);
    }

    int32_t m_Name = -1;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

TEST_F(CommandBufferModuleTest, ACameraRunsTheBuffersOfTheEventItFires)
{
    Camera& camera = MakeCamera();
    EXPECT_FALSE(GetCameraCommandBufferServices().anyAttached(camera));
    EXPECT_FALSE(camera.AnyCommandBufferFlagged());

    // The flag value 1 is what makes AnyCommandBufferFlagged true below; a buffer with the default
    // 0 would only count as attached.
    RenderingCommandBuffer* buffer = MakeBuffer(4.0f, 1);
    GetOrCreateCameraCommandBufferLists(camera).Add(12, buffer, 0xFFFFFFFFu);
    buffer->Release();
    EXPECT_TRUE(GetCameraCommandBufferServices().anyAttached(camera));
    EXPECT_TRUE(camera.AnyCommandBufferFlagged());

    camera.FireCameraEvent(11, m_Context, m_Queue);
    EXPECT_EQ(-1.0f, Value());
    camera.FireCameraEvent(12, m_Context, m_Queue);
    EXPECT_EQ(4.0f, Value());
    // The camera's lists and the buffer go with the camera (the sanitizer
    // build reports what would stay).
}

TEST_F(CommandBufferModuleTest, ALightRecordCopyHoldsItsOwnBuffersAndRunsThemByPassMask)
{
    LightRenderData* record = LightRenderData::Create(kMemCommandBuffer);
    // Placement new builds the lists in memory from the engine's allocator, with the alignment the
    // type asks for. The record holds them afterwards; the test does not free them itself.
    record->commandBuffers = new (VELTO_MALLOC_ALIGNED(kMemCommandBuffer, sizeof(LightCommandBufferLists), alignof(LightCommandBufferLists)))
        LightCommandBufferLists(kMemCommandBuffer);
    RenderingCommandBuffer* buffer = MakeBuffer(2.0f);
    record->commandBuffers->Add(4, buffer, 0x4u);
    buffer->Release();

    LightRenderData* copy = LightRenderData::CreateCopy(*record);
    ASSERT_NE(nullptr, copy->commandBuffers);
    // The copy has a buffer object of its own at the same event, not a second reference to the
    // record's.
    EXPECT_NE(record->commandBuffers->GetEvent(4)[0], copy->commandBuffers->GetEvent(4)[0]);

    void (*invoke)(const LightRenderData&, int32_t, int32_t, ShaderPassContext&) = GetShadowRenderServices().invokeLightEvent;
    ASSERT_NE(nullptr, invoke);
    // The buffer was added with mask 0x4. 0x3 & 0x4 is 0, so it is skipped here, while the next
    // call shares the bit and runs it.
    invoke(*copy, 4, 0x3, m_Context);
    EXPECT_EQ(-1.0f, Value());
    invoke(*copy, 4, 0x4, m_Context);
    EXPECT_EQ(2.0f, Value());
    copy->Release();
    record->Release();
}
} // namespace
