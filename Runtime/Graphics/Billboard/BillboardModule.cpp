/*
 * Connects the billboard calculations to camera and shadow rendering through function pointers.
 * RegisterBillboardModule hands InstallBillboardServices to the registration, and running that
 * fill points the camera and shadow services at the functions here. For shadows the caller
 * supplies raw memory: save builds a BillboardCameraScope in it, set may then run for each view,
 * and restore destroys the scope. The property names and the vertex format are set up separately,
 * during static initialisation.
 */
#include "Runtime/Graphics/Billboard/BillboardModule.h"

#include <new>

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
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
    // The keyword belongs to the pass context, not the device. It is cleared as well as set, since
    // an earlier camera may have left it on in the same context.
    const int32_t keyword = BillboardFaceCameraPosKeyword();
    if (faceCameraPosition)
        passContext.keywords.Enable(keyword);
    else
        passContext.keywords.Disable(keyword);
}

// Placement new on a void pointer checks neither size nor alignment, so a scope that outgrows the
// buffer has to stop the build here.
static_assert(sizeof(BillboardCameraScope) <= kShadowBillboardStateSize && alignof(BillboardCameraScope) <= 16,
              "the scope lives in the shadow rendering's state");

// The result tells whether the buffer now holds a live scope. After false it holds none, so set
// and restore must not be called on it.
bool SaveShadowBillboards(void* state, ShaderPassContext& passContext)
{
    if (!HasGfxDevice())
        return false;
    new (state) BillboardCameraScope(passContext.keywords, GetGfxDevice().GetBuiltinShaderValues());
    return true;
}

// Shadow views never face their position (their camera is a light).
void SetShadowBillboards(void* state, const Matrix4x4f& worldToView, const Vector3f& viewPosition)
{
    // Later views overwrite only the device's values. The saved copies date from the save, so one
    // restore undoes any number of views.
    static_cast<BillboardCameraScope*>(state)->Set(false, worldToView, viewPosition);
}

void RestoreShadowBillboards(void* state)
{
    // Ends the scope's life without freeing the caller's memory; the destructor does the putting
    // back. Run it once for each successful save.
    static_cast<BillboardCameraScope*>(state)->~BillboardCameraScope();
}

// Not const: start-up writes the ids of names interned before the registry
// existed.
BillboardPropertyNames s_BillboardPropertyNames = {
    FastPropertyName("velto_BillboardTangent"), FastPropertyName("velto_BillboardNormal"),
    FastPropertyName("velto_BillboardCameraParams"), FastPropertyName("velto_BillboardInfo"),
    FastPropertyName("velto_BillboardSize"), FastPropertyName("velto_BillboardImageTexCoords")};

// Three bits: 1 + 16 + 32 = 49.
constexpr uint32_t kBillboardChannelMask = (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0) | (1u << kVertexChannelTexCoord1);

const StaticVertexFormatHandle* const s_BillboardVertexFormat = DeclareStaticVertexFormatFromChannels(BuildBillboardVertexChannels());

void InstallBillboardServices()
{
    GetCameraBillboardServices().setBillboardCameraParams = &SetCameraBillboards;
    ShadowBillboardServices& shadows = GetShadowBillboardServices();
    shadows.save = &SaveShadowBillboards;
    shadows.set = &SetShadowBillboards;
    shadows.restore = &RestoreShadowBillboards;
    // The keyword is registered at start-up, before any camera asks for it.
    (void)BillboardFaceCameraPosKeyword();
}
} // namespace

const BillboardPropertyNames& GetBillboardPropertyNames()
{
    return s_BillboardPropertyNames;
}

VertexChannelsInfo BuildBillboardVertexChannels()
{
    VertexFormatAndDimension formats[kVertexChannelCount];
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        formats[channel] = kDefaultVertexChannelFormats[channel];
    // Must come before the channels are built, because the formats are read there.
    formats[kVertexChannelTexCoord1].dimension = 4;
    VertexChannelsInfo channels{};
    BuildVertexChannels(channels, formats, kBillboardChannelMask, 0);
    return channels;
}

const StaticVertexFormatHandle* GetBillboardVertexFormat()
{
    return s_BillboardVertexFormat;
}

void RegisterBillboardModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallBillboardServices);
}
