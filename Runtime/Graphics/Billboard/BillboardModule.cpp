#include "Runtime/Graphics/Billboard/BillboardModule.h"

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Billboard/BillboardRendering.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
void SetCameraBillboards(ShaderPassContext& passContext, bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& position)
{
    if (HasGfxDevice())
    {
        SetBillboardCameraParams(passContext.keywords, GetGfxDevice().GetBuiltinShaderValues(), faceCameraPosition, worldToCamera,
                                 position);
        return;
    }
    const int32_t keyword = BillboardFaceCameraPosKeyword();
    if (faceCameraPosition)
        passContext.keywords.Enable(keyword);
    else
        passContext.keywords.Disable(keyword);
}

void InstallBillboardServices()
{
    GetCameraBillboardServices().setBillboardCameraParams = &SetCameraBillboards;
}
} // namespace

void RegisterBillboardModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallBillboardServices);
}
