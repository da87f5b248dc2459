/*
 * Tests the billboard module through the service pointers it installs, as camera and shadow code
 * would call it. The first test has no device and sees only the keyword change; the second uses a
 * recording device to follow a camera's values through save, set and restore. The last checks the
 * vertex layout. Keywords, services and the device are global, so the tests that touch them set
 * them up and put them back.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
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
    // The override starts with empty services, which the next check confirms, so a pointer found
    // later must come from this registration.
    Seam<CameraBillboardServices>::ScopedOverride seam;
    ASSERT_EQ(nullptr, GetCameraBillboardServices().setBillboardCameraParams);
    ModuleRegistration registration("Billboard");
    RegisterBillboardModule(registration);
    // Registering only collects the functions; the test runs them itself.
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    auto set = GetCameraBillboardServices().setBillboardCameraParams;
    ASSERT_NE(nullptr, set);

    // The branch under test is the one without a device, so a device left behind by another test
    // has to fail here.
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
// Follows one camera's state through a shadow pass: set for the camera, saved, replaced by a
// light's view, then restored.
TEST(BillboardModuleTest, ShadowViewsSetTheValuesThroughTheSavedStateAndTheCamerasComeBack)
{
    CleanupKeywords();
    InitBuiltinKeywords();
    Seam<CameraBillboardServices>::ScopedOverride cameras;
    Seam<ShadowBillboardServices>::ScopedOverride shadows;
    ModuleRegistration registration("Billboard");
    RegisterBillboardModule(registration);
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    const ShadowBillboardServices& services = GetShadowBillboardServices();
    ASSERT_NE(nullptr, services.save);
    ASSERT_NE(nullptr, services.set);
    ASSERT_NE(nullptr, services.restore);

    ShaderPassContext passContext(kMemTempAlloc);
    // Sized and aligned as the module's static assertion demands, since save constructs an object
    // in it.
    alignas(16) unsigned char state[kShadowBillboardStateSize];
    ASSERT_FALSE(HasGfxDevice());
    // No scope was built, so no restore belongs to this call and the buffer can be used again
    // below.
    EXPECT_FALSE(services.save(state, passContext)) << "nothing to save without a device";

    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Matrix4x4f camera;
    camera.SetIdentity();
    // The state that must come back: keyword on, position (4, 5, 6) and, from the identity view,
    // tangent (-1, 0, 0).
    GetCameraBillboardServices().setBillboardCameraParams(passContext, true, camera, Vector3f(4, 5, 6));
    const BuiltinShaderValues& values = device.GetBuiltinShaderValues();
    ASSERT_TRUE(services.save(state, passContext));
    Matrix4x4f light;
    light.SetIdentity();
    // Turns the light a quarter about y: its x axis becomes (0, 0, 1) and its z axis (-1, 0, 0).
    // That gives the tangent (0, 0, -1), whose x differs from the camera's -1, so the tangent
    // check at the end can tell the two apart.
    light.Get(0, 0) = light.Get(2, 2) = 0.0f;
    light.Get(0, 2) = 1.0f;
    light.Get(2, 0) = -1.0f;
    services.set(state, light, Vector3f(1, 2, 3));
    EXPECT_FALSE(passContext.keywords.IsEnabled(BillboardFaceCameraPosKeyword())) << "shadow views never face their position";
    EXPECT_FLOAT_EQ(1.0f, values.vectors[kBuiltinBillboardCameraParams].x);
    // Comes before the device is taken away, because the scope refers to the device's values.
    services.restore(state);
    EXPECT_TRUE(passContext.keywords.IsEnabled(BillboardFaceCameraPosKeyword()));
    EXPECT_FLOAT_EQ(4.0f, values.vectors[kBuiltinBillboardCameraParams].x);
    EXPECT_FLOAT_EQ(-1.0f, values.vectors[kBuiltinBillboardTangent].x);
    // The device is a local variable, so the global pointer must not outlive it.
    SetGfxDevice(nullptr);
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
    // The offsets add up from the sizes: three components of 4 bytes end at 12, two more end at
    // 20.
    for (const Expected e : {Expected{kVertexChannelPosition, 0, 3}, Expected{kVertexChannelTexCoord0, 12, 2},
                             Expected{kVertexChannelTexCoord1, 20, 4}})
    {
        const ChannelInfo& info = channels.channels[e.channel];
        EXPECT_EQ(info.stream, 0) << e.channel;
        EXPECT_EQ(info.offset, e.offset) << e.channel;
        EXPECT_EQ(GetChannelDimension(info), e.dimension) << e.channel;
        EXPECT_EQ(info.format, kDefaultVertexChannelFormats[e.channel].format) << e.channel;
    }
    // Channels outside the mask report dimension 0, although the builder fills in a default format
    // for them too.
    for (int channel : {int(kVertexChannelNormal), int(kVertexChannelColor), int(kVertexChannelTexCoord2)})
        EXPECT_EQ(GetChannelDimension(channels.channels[channel]), 0) << channel;
    const StaticVertexFormatHandle* handle = GetBillboardVertexFormat();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->kind, StaticVertexFormatHandle::kByChannelTable);
}
} // namespace
