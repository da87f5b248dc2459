/*
 * Manages the life of a light's shared settings record and computes the values derived from them.
 * Records are created with one reference, copied whole when a separate one is needed, and
 * destroyed by the Release that drops the last reference. Derived data builds up in steps:
 * UpdateTransform and UpdateFinalColor store matrices and colour, and UpdateShaderData then
 * combines them with the settings into what shaders read. Culling reaches a record through small
 * functions that InstallLightRenderDataServices puts into a service table.
 */
#include "Runtime/Camera/Light/LightRenderData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Light/LightFalloffTable.h"
#include "Runtime/Camera/Light/LightQueries.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Transform/Transform.h"

void RefreshGILightRecord(GILightRecord& record)
{
    VeltoInputLightFalloffTable* table = nullptr;
    if (GetLightRenderDataModules().getSharedFalloffTable != nullptr)
        table = GetLightRenderDataModules().getSharedFalloffTable();
    // The new reference is taken before the old one is dropped. If both are the same table and
    // this record were its last holder, releasing first would delete the table that is about to be
    // stored.
    if (table != nullptr)
        table->AddRef();
    if (record.falloffTable != nullptr)
        record.falloffTable->Release();
    record.falloffTable = table;
}

LightRenderData::LightRenderData(MemLabelId label) : m_Label(label) {}

// The reference count is not copied: the new record starts at 1 with its creator as the only
// holder. Command buffers and the optional block are duplicated, while the falloff table is
// shared. A new field has to be added to this list by hand, or copies will silently get its
// default.
LightRenderData::LightRenderData(const LightRenderData& source)
    : ownerInstanceID(source.ownerInstanceID), color(source.color), cullingMask(source.cullingMask), type(source.type),
      intensity(source.intensity), range(source.range), areaSize(source.areaSize), spotAngle(source.spotAngle),
      cookieSize(source.cookieSize), renderMode(source.renderMode), bakingOutput(source.bakingOutput),
      lightmapping(source.lightmapping), shadowCasterMode(source.shadowCasterMode), drawHalo(source.drawHalo),
      cookie(source.cookie), colorTemperature(source.colorTemperature), useColorTemperature(source.useColorTemperature),
      shadows(source.shadows), bounceIntensity(source.bounceIntensity), hasCookie(source.hasCookie),
      cookieBinding(source.cookieBinding), cotanHalfSpotAngle(source.cotanHalfSpotAngle),
      invCosHalfSpotAngle(source.invCosHalfSpotAngle), shaderData(source.shaderData), finalColor(source.finalColor),
      areaRange(source.areaRange), localToWorldNoScale(source.localToWorldNoScale),
      worldToLocalNoScale(source.worldToLocalNoScale), giRecord(source.giRecord), m_Label(source.m_Label)
{
    // The pointer came over with giRecord, so the copy needs its own reference to match the
    // Release in its destructor.
    if (giRecord.falloffTable != nullptr)
        giRecord.falloffTable->AddRef();
    const LightRenderDataModules& modules = GetLightRenderDataModules();
    if (source.commandBuffers != nullptr && modules.copyCommandBuffers != nullptr)
        commandBuffers = modules.copyCommandBuffers(*source.commandBuffers, m_Label);
    // Each record frees its own block, so the copy needs separate memory; sharing the pointer
    // would free it twice.
    if (source.m_OptionalBlock != nullptr)
    {
        m_OptionalBlock = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, kOptionalBlockSize));
        std::memcpy(m_OptionalBlock, source.m_OptionalBlock, kOptionalBlockSize);
    }
}

LightRenderData::~LightRenderData()
{
    // Needs m_Label and the module table, so it runs while the members are still intact.
    ClearCommandBuffers();
    if (giRecord.falloffTable != nullptr)
        giRecord.falloffTable->Release();
    giRecord = GILightRecord();
    FreeOptionalBlock();
}

LightRenderData* LightRenderData::Create(MemLabelId label)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(LightRenderData), alignof(LightRenderData));
    // The object is built in place inside labelled memory, so it must be destroyed through
    // Release, which pairs the destructor call with VELTO_FREE; a plain delete would not match the
    // allocation.
    return new (memory) LightRenderData(label);
}

LightRenderData* LightRenderData::CreateCopy(const LightRenderData& source)
{
    void* memory = VELTO_MALLOC_ALIGNED(source.m_Label, sizeof(LightRenderData), alignof(LightRenderData));
    return new (memory) LightRenderData(source);
}

void LightRenderData::Release() const
{
    // Full ordering: every write a holder made happens before the free.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    LightRenderData* self = const_cast<LightRenderData*>(this);
    // The label is copied out first, because m_Label may not be read once the destructor has run
    // and the free still needs it.
    const MemLabelId label = m_Label;
    self->~LightRenderData();
    VELTO_FREE(label, self);
}

void LightRenderData::ClearCommandBuffers()
{
    if (commandBuffers == nullptr)
        return;
    if (GetLightRenderDataModules().destroyCommandBuffers != nullptr)
        GetLightRenderDataModules().destroyCommandBuffers(commandBuffers, m_Label);
    commandBuffers = nullptr;
}

uint8_t* LightRenderData::GetOrCreateOptionalBlock()
{
    if (m_OptionalBlock == nullptr)
    {
        // Fresh memory has undefined contents, so it is zeroed before the first caller sees it;
        // later calls return the same block with whatever was written to it.
        m_OptionalBlock = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, kOptionalBlockSize));
        std::memset(m_OptionalBlock, 0, kOptionalBlockSize);
    }
    return m_OptionalBlock;
}

void LightRenderData::FreeOptionalBlock()
{
    if (m_OptionalBlock == nullptr)
        return;
    VELTO_FREE(m_Label, m_OptionalBlock);
    m_OptionalBlock = nullptr;
}

// Leaves the owner, matrices, shaderData, command buffers and falloff table as they are, so shader
// values stay stale until UpdateShaderData runs again.
void LightRenderData::Reset()
{
    color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    cullingMask = 0xFFFFFFFFu;
    type = kLightPoint;
    intensity = 1.0f;
    range = 10.0f;
    areaSize = Vector2f(1.0f, 1.0f);
    spotAngle = 30.0f;
    cookieSize = 10.0f;
    // This and the next value belong to the 30 degree spot angle above: cot(15°) = 3.7320508 and 1
    // / cos(15°) = 1.0352762. Changing the default angle means changing both.
    cotanHalfSpotAngle = 3.7320508f;
    invCosHalfSpotAngle = 1.0352762f;
    renderMode = 0;
    lightmapping = 4;
    shadowCasterMode = 0;
    drawHalo = false;
    cookie = PPtr<Texture>();
    hasCookie = false;
    cookieBinding = ShaderTextureBinding();
    colorTemperature = 6570.0f;
    useColorTemperature = false;
    shadows.Reset();
    bounceIntensity = 1.0f;
    finalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    areaRange = 7.053368f;
    FreeOptionalBlock();
}

// Corrects values in place instead of rejecting them. It does not rebuild the cookie binding, so a
// cookie dropped here stays bound until UpdateCookieBinding runs.
void LightRenderData::CheckConsistency()
{
    if (Texture* texture = cookie.Get())
    {
        const bool cube = texture->GetDimension() == kTexDimCube;
        // Point lights accept only cube textures and the other types only non-cube ones; a spot's
        // cookie must also be square. The size mismatch is the only case that logs an error.
        if (type == kLightPoint)
        {
            if (!cube)
                cookie = PPtr<Texture>();
        }
        else if (cube)
            cookie = PPtr<Texture>();
        else if (type == kLightSpot && texture->GetDataWidth() != texture->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", ownerInstanceID);
            cookie = PPtr<Texture>();
        }
    }

    // The type is clamped before lightmapping is settled, since the area-light rule below depends
    // on the final type: a value above kLightDisc becomes a disc and then gets lightmapping 2.
    type = std::clamp<int32_t>(type, kLightSpot, kLightDisc);
    if (lightmapping != 1 && lightmapping != 2 && lightmapping != 4)
        lightmapping = 4;
    if (type == kLightRectangle || type == kLightDisc)
        lightmapping = 2;

    range = std::max(range, 0.0f);
    intensity = std::max(intensity, 0.0f);
    areaSize.x = std::max(areaSize.x, 0.0f);
    areaSize.y = std::max(areaSize.y, 0.0f);
    cookieSize = std::max(cookieSize, 0.0f);
    spotAngle = std::max(std::min(spotAngle, 179.0f), 1.0f);

    shadows.strength = std::clamp(shadows.strength, 0.0f, 1.0f);
    shadows.bias = std::clamp(shadows.bias, 0.0f, 10.0f);
    shadows.normalBias = std::clamp(shadows.normalBias, 0.0f, 3.0f);
    // The near plane's lower limit is 1% of the range, but at most 0.1; the upper limit is 10.
    // With range 5 the limit is 0.05, so a stored 0.02 is raised to 0.05; with range 50 it is 0.1.
    // The range must already be clamped, or a negative one would give a negative limit.
    const float low = std::min(range * 0.01f, 0.1f);
    shadows.nearPlane = low > shadows.nearPlane ? low : std::min(shadows.nearPlane, 10.0f);

    bounceIntensity = std::max(bounceIntensity, 0.0f);
}

void LightRenderData::UpdateTransform(Transform& transform)
{
    localToWorldNoScale = transform.GetLocalToWorldMatrixNoScale();
    worldToLocalNoScale = transform.GetWorldToLocalMatrixNoScale();
}

void LightRenderData::UpdateCookieBinding()
{
    if (Texture* texture = cookie.Get())
        FillTextureBindingFromTexture(cookieBinding, texture, false);
    else
        cookieBinding = ShaderTextureBinding();
}

// The two modes differ in when intensity is applied. With linearIntensity each channel is made
// linear first and then scaled, so channel 1 at intensity 2 gives 2 before tinting. Otherwise the
// product is converted, giving GammaToLinearSpace(2), and colour temperature is ignored. Alpha is
// scaled but never converted.
void LightRenderData::UpdateFinalColor(bool linearIntensity)
{
    if (linearIntensity)
    {
        const ColorRGBAf tint = useColorTemperature ? ColorTemperatureToRGB(colorTemperature) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        finalColor = ColorRGBAf(tint.r * GammaToLinearSpace(color.r) * intensity, tint.g * GammaToLinearSpace(color.g) * intensity,
                                tint.b * GammaToLinearSpace(color.b) * intensity, tint.a * color.a * intensity);
        return;
    }
    finalColor = ColorRGBAf(GammaToLinearSpace(intensity * color.r), GammaToLinearSpace(intensity * color.g),
                            GammaToLinearSpace(intensity * color.b), intensity * color.a);
}

// ---------------------------------------------------------------------------
// What culling reads of a record.

namespace
{
// These free functions exist because the service table holds plain function pointers, which member
// functions cannot fill.
void LightRecordRetain(LightRenderData* light)
{
    light->AddRef();
}
void LightRecordRelease(LightRenderData* light)
{
    light->Release();
}
bool LightRecordHasShadows(const LightRenderData* light)
{
    return light->shadows.type != 0;
}
float LightRecordAreaRange(const LightRenderData* light)
{
    return light->areaRange;
}
void LightRecordSpotProjection(const LightRenderData* light, Matrix4x4f& worldToLocal, float& cotangentHalfAngle)
{
    worldToLocal = light->worldToLocalNoScale;
    cotangentHalfAngle = light->cotanHalfSpotAngle;
}
// Goes through GetLightRenderModeBias so that an out-of-range stored mode gives bias 0.
float LightRecordRenderModeBias(const LightRenderData* light)
{
    return GetLightRenderModeBias(light->renderMode);
}
} // namespace

// Must run before culling uses the table, since the entries are assigned only here in this module.
void InstallLightRenderDataServices()
{
    LightRenderDataServices& services = GetLightRenderDataServices();
    services.retain = &LightRecordRetain;
    services.release = &LightRecordRelease;
    services.hasShadows = &LightRecordHasShadows;
    services.areaRange = &LightRecordAreaRange;
    services.renderModeBias = &LightRecordRenderModeBias;
    services.spotProjection = &LightRecordSpotProjection;
}

// Reads localToWorldNoScale, finalColor and, for area lights, areaRange, so those must be up to
// date before the call.
bool LightRenderData::UpdateShaderData()
{
    LightRenderData& data = *this;
    LightShaderData& shader = data.shaderData;
    shader.type = data.type;
    if (data.type < kLightSpot || data.type > kLightDisc)
        return false;
    const bool area = data.type == kLightRectangle || data.type == kLightDisc;
    const float reach = area ? data.areaRange : data.range;
    const Matrix4x4f& matrix = data.localToWorldNoScale;
    const Vector3f position = matrix.GetPosition();
    const Vector3f forward = matrix.GetAxisZ();
    switch (data.type)
    {
    case kLightSpot:
        shader.position = Vector4f(position.x, position.y, position.z, 1.0f);
        shader.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        shader.spotAngle = data.spotAngle;
        // Scaled so that attenuation times squared distance equals 25 at the edge of the range; a
        // range of 10 gives 0.25.
        shader.attenuation = 25.0f / (reach * reach);
        break;
    case kLightDirectional:
        shader.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        shader.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        shader.attenuation = 0.0f;
        shader.spotAngle = -1.0f;
        break;
    case kLightPoint:
        shader.position = Vector4f(position.x, position.y, position.z, 1.0f);
        shader.spotAngle = -1.0f;
        shader.attenuation = 25.0f / (reach * reach);
        shader.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        break;
    // Area lights set no position, direction, attenuation or angle here, so those fields keep
    // their previous values; colour, reach and type are still updated.
    default:
        break;
    }
    // Works on a copy, so finalColor itself stays linear and repeated calls do not convert it
    // twice. Alpha is passed on unchanged.
    ColorRGBAf color = data.finalColor;
    if (GetActiveColorSpace() == kGammaColorSpace)
    {
        color.r = LinearToGammaSpace(color.r);
        color.g = LinearToGammaSpace(color.g);
        color.b = LinearToGammaSpace(color.b);
    }
    shader.color = color;
    shader.reach = reach;
    return true;
}
