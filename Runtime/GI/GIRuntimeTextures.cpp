#include "Runtime/GI/GIRuntimeTextures.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GeoMemory.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr HideFlags kGITextureHideFlags = 61;
constexpr int32_t kGITextureWrapMode = 1;
constexpr int32_t kRGBMUsageMode = 9;
constexpr uint32_t kGIBakedInitFlags = kTexture2DUploadFlag8;

// Every kind but irradiance, which depends on the device; row 8 holds the
// values of the kinds without a row of their own.
const GITextureKindRow kKindRows[kGITextureKindCount] = {
    {" Charting", kTexFormatRGBA32, 0, 1, 0, true},
    {" Albedo", kTexFormatRGBA32, 0, 1, 0, true},
    {" Emissive fp16", kTexFormatRGBAHalf, 0, 0, 0, true},
    {" Irradiance RGBM", kTexFormatRGBA32, kRGBMUsageMode, 0, 0, false},
    {" Realtime Directionality", kTexFormatRGBA32, 0, 0, 0, false},
    {" Baked", kTexFormatRGBA32, 2, 1, kGIBakedInitFlags, false},
    {" Baked Dir", kTexFormatRGBA32, 0, 1, kGIBakedInitFlags, false},
    {" Input Workspace", kTexFormatRGBA32, 0, 1, 0, true},
    {"", kTexFormatRGBA32, 0, 1, 0, false},
    {" Baked Albedo", kTexFormatARGB32, 0, 1, 0, true},
    {" Baked Emissive fp16", kTexFormatRGBAHalf, 0, 0, 0, true},
    {" Baked Charting", kTexFormatRGBA32, 0, 1, 0, true},
    {" Baked Texel Validity", kTexFormatRGBA32, 0, 1, 0, true},
    {" Baked UV Overlap", kTexFormatRGBA32, 0, 1, 0, true},
    {" Baked Lightmap Culling", kTexFormatRGBA32, 0, 1, 0, true},
};
const GITextureKindRow kIrradianceRGB9e5Row = {" Irradiance RGB9e5", kTexFormatRGB9E5Float, 0, 0, 0, false};
} // namespace

bool GetGITextureKindRow(int32_t kind, bool rgb9e5Supported, GITextureKindRow& row)
{
    if (kind < 0 || kind >= kGITextureKindCount || kind == kGITextureUnhandled)
    {
        row = kKindRows[kGITextureUnhandled];
        return false;
    }
    row = kind == kGITextureIrradiance && rgb9e5Supported ? kIrradianceRGB9e5Row : kKindRows[kind];
    return true;
}

Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind, std::optional<MemLabelId> label)
{
    GITextureKindRow row;
    if (!GetGITextureKindRow(kind, GetGraphicsCaps().IsFormatSupported(kFormatRGB9E5_UFloat, kUsageSample), row))
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
    const core::string name = Format("Velto GI (%dx%d)", width, height) + row.nameSuffix;

    Texture2D* texture = CreateTexture2DFromCode(kAwakeCreatedFromCode, label.value_or(kMemBaseObject));
    texture->SetHideFlags(kGITextureHideFlags);
    // A labelled texture gets its pixel record below, so the one made here
    // stays unfilled.
    const uint32_t flags = row.initFlags | (label.has_value() ? static_cast<uint32_t>(kTexture2DDontFillData) : 0u);
    if (!texture->InitTexture(width, height, row.format, flags, 1, -1, nullptr, 0))
    {
        Object::DeleteInstance(texture);
        return nullptr;
    }
    texture->SetName(name.c_str());
    texture->SetLightmapFormat(row.usage);
    texture->SetWrapMode(kGITextureWrapMode);
    texture->SetColorSpace(row.colorSpace);
    if (row.pointFilter)
        texture->SetFilterMode(0);

    if (label.has_value())
    {
        const SharedTextureData* created = texture->GetSharedTextureData();
        if (created != nullptr)
        {
            SharedTextureData* labelled =
                SharedTextureData::CreateWithLabel(*label, created->width, created->height, created->format, created->imageSize, 1,
                                                   texture->CountMipmaps(), SharedTextureData::kAllocateData);
            if (labelled != nullptr)
            {
                texture->SetSharedTextureData(labelled);
                labelled->Release();
            }
        }
    }

    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetSharedTextureData(); data != nullptr && data->HasData())
        std::memset(data->GetData(), 0, data->data.size());
    texture->UpdateImageData();
    return texture;
}

bool GetGIInputWorkspaceTextureSize(int32_t pointCount, int32_t& width, int32_t& height)
{
    if (pointCount <= 0)
        return false;
    width = static_cast<int32_t>(std::sqrt(static_cast<double>(pointCount)));
    if (width < 1)
        width = 1;
    height = pointCount / width + 1;
    return true;
}

bool GetGITextureSize(const GISystemData* system, int32_t kind, int32_t& width, int32_t& height)
{
    if (system == nullptr)
        return false;
    switch (kind)
    {
    case kGITextureAlbedo:
    case kGITextureEmissive:
    {
        const void* textureData = kind == kGITextureAlbedo ? system->albedoTextureData : system->emissiveTextureData;
        if (textureData == nullptr)
            return false;
        return Enlighten::GetTextureSize(system->radSystemCore, 1, width, height);
    }
    case kGITextureCharting:
    case kGITextureIrradiance:
    case kGITextureDirectionality:
        if (system->radSystemCore == nullptr)
            return false;
        width = system->radSystemCore->m_OutputWidth;
        height = system->radSystemCore->m_OutputHeight;
        return true;
    case kGITextureInputWorkspace:
        return system->inputWorkspace != nullptr &&
               GetGIInputWorkspaceTextureSize(Enlighten::GetNumberOfPointsInInputWorkspace(system->inputWorkspace), width, height);
    default:
        return false;
    }
}

void GetGIAtlasTextureSize(int32_t kind, int32_t columns, int32_t rows, int32_t& width, int32_t& height)
{
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
    {
        width = columns * (width - 1) + 1;
        height = rows * (height - 1) + 1;
    }
    else
    {
        width *= columns;
        height *= rows;
    }
}

bool ApplyGIAtlasTextureSize(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, int32_t kind, int32_t& width,
                             int32_t& height)
{
    int32_t firstSystem = 0, columns = 0, rows = 0;
    if (!mapping.GetTerrainChunks(inputSystemHash, firstSystem, columns, rows) || columns < 1 || rows < 1)
        return false;
    GetGIAtlasTextureSize(kind, columns, rows, width, height);
    return true;
}

void VeltoGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    this->~VeltoGPUTexture();
    GEO_ALIGNED_FREE(this, "VeltoGPUTexture");
}

VeltoGPUTexture* CreateVeltoGPUTexture(Enlighten::IGpuTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = GEO_ALIGNED_MALLOC(sizeof(VeltoGPUTexture), 8, "VeltoGPUTexture");
    if (memory == nullptr)
        return nullptr;
    return new (memory) VeltoGPUTexture(updater);
}
