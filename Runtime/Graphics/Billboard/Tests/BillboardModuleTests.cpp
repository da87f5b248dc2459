#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Billboard/BillboardModule.h"
#include "Runtime/Graphics/Billboard/BillboardRendering.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
TEST(BillboardModuleTest, FillsTheCamerasBillboardServices)
{
    CleanupKeywords();
    InitBuiltinKeywords();
    Seam<CameraBillboardServices>::ScopedOverride seam;
    ASSERT_EQ(nullptr, GetCameraBillboardServices().setBillboardCameraParams);
    ModuleRegistration registration("Billboard");
    RegisterBillboardModule(registration);
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    auto set = GetCameraBillboardServices().setBillboardCameraParams;
    ASSERT_NE(nullptr, set);

    ASSERT_FALSE(HasGfxDevice());
    ShaderPassContext passContext(kMemTempAlloc);
    Matrix4x4f view;
    view.SetIdentity();
    set(passContext, true, view, Vector3f(0, 0, 0));
    EXPECT_TRUE(passContext.keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
    set(passContext, false, view, Vector3f(0, 0, 0));
    EXPECT_FALSE(passContext.keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
    CleanupKeywords();
}
TEST(BillboardModuleTest, TheVertexLayoutIsPositionAndTwoTextureCoordinatesTheSecondOfFourComponents)
{
    const VertexChannelsInfo channels = BuildBillboardVertexChannels();
    struct Expected
    {
        int channel;
        uint8_t offset;
        int dimension;
    };
    for (const Expected e : {Expected{kVertexChannelPosition, 0, 3}, Expected{kVertexChannelTexCoord0, 12, 2},
                             Expected{kVertexChannelTexCoord1, 20, 4}})
    {
        const ChannelInfo& info = channels.channels[e.channel];
        EXPECT_EQ(info.stream, 0) << e.channel;
        EXPECT_EQ(info.offset, e.offset) << e.channel;
        EXPECT_EQ(GetChannelDimension(info), e.dimension) << e.channel;
        EXPECT_EQ(info.format, kDefaultVertexChannelFormats[e.channel].format) << e.channel;
    }
    for (int channel : {int(kVertexChannelNormal), int(kVertexChannelColor), int(kVertexChannelTexCoord2)})
        EXPECT_EQ(GetChannelDimension(channels.channels[channel]), 0) << channel;
    const StaticVertexFormatHandle* handle = GetBillboardVertexFormat();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->kind, StaticVertexFormatHandle::kByChannelTable);
}
} // namespace
