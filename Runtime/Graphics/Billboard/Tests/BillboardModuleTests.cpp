#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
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
} // namespace
