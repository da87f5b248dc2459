/*
 * Makes the textures that show or carry realtime GI data and fills them from loaded systems or
 * from the GI output textures. BuildRuntimeTexture runs the whole path: CreateRuntimeTexture finds
 * the system in the mapping, sizes the texture and stores it in the job, FillRuntimeTexture works
 * out the same size again and writes the pixels, and the upload comes last. Output kinds are read
 * from the job's source texture, emission is widened to floats, and the other kinds are copied
 * system by system through FetchSystemTextureData. A system is found in the mapping by its input
 * hash, but its loaded data by its radiosity hash. GITextureReference keeps the results alive and
 * notices when the engine has deleted one.
 */
#include "Runtime/GI/GIRuntimeTextures.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GeoMemory.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"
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
// Stands in for the table's irradiance row when the device can sample this format; the table's own
// row, with the RGBM usage mode, is the fallback.
const GITextureKindRow kIrradianceRGB9e5Row = {" Irradiance RGB9e5", kTexFormatRGB9E5Float, 0, 0, 0, false};
} // namespace

bool GetGITextureKindRow(int32_t kind, bool rgb9e5Supported, GITextureKindRow& row)
{
    // Kind 8 does have a row, yet it is reported as false like a kind out of range. `row` is
    // filled either way, so a caller may log and carry on.
    if (kind < 0 || kind >= kGITextureKindCount || kind == kGITextureUnhandled)
    {
        row = kKindRows[kGITextureUnhandled];
        return false;
    }
    // The kind is used directly as the index, so the order of the table's rows must follow the
    // values of GITextureKind.
    row = kind == kGITextureIrradiance && rgb9e5Supported ? kIrradianceRGB9e5Row : kKindRows[kind];
    return true;
}

Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind, std::optional<MemLabelId> label)
{
    GITextureKindRow row;
    // An unhandled kind is logged but does not stop the work: the texture is then made from the
    // values of row 8.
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
        // The object exists already although its storage was refused, so it has to be deleted
        // before null is returned.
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
        // The record InitTexture made serves as the pattern for size, format and byte count; it is
        // replaced by one allocated under the label.
        const SharedTextureData* created = texture->GetSharedTextureData();
        if (created != nullptr)
        {
            SharedTextureData* labelled =
                SharedTextureData::CreateWithLabel(*label, created->width, created->height, created->format, created->imageSize, 1,
                                                   texture->CountMipmaps(), SharedTextureData::kAllocateData);
            if (labelled != nullptr)
            {
                texture->SetSharedTextureData(labelled);
                // Gives up the reference held from creating the record; the texture goes on using
                // it through its own. Without this the record would outlive the texture.
                labelled->Release();
            }
        }
    }

    // The pixels are about to be overwritten, so the texture first gets a record it shares with
    // nobody. Clearing comes before the upload, so the GPU copy starts out as zeros too.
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
    // The extra row makes sure that each point has a texel, at the price of some spare ones. 10
    // points give width 3 and height 10 / 3 + 1 = 4, so 12 texels; 9 points also give 3 by 4, with
    // the last row unused.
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
        // The size could be had from the system's core alone, but without the texture data there
        // would be nothing to fill the texture with, so the kind counts as having no size.
        const void* textureData = kind == kGITextureAlbedo ? system->albedoTextureData : system->emissiveTextureData;
        if (textureData == nullptr)
            return false;
        // FillEmissionWidened and FetchSystemTextureData ask with the same arguments, which keeps
        // the texture and the texels copied into it the same size.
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
        // Neighbouring systems overlap by one texel, so each adds width - 1 and the last edge adds
        // one more. Two columns of 33 texels give 2 * 32 + 1 = 65, where side by side they would
        // take 66.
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
    // A refusal leaves width and height at the size of the single system, which is what callers
    // that ignore the result count on.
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
    // The object was built by placement new in kit memory, so the destructor is called by hand and
    // the memory goes back to the kit; a plain delete would hand it to the wrong allocator.
    // Nothing may touch the object after this call.
    this->~VeltoGPUTexture();
    GEO_ALIGNED_FREE(this, "VeltoGPUTexture");
}

// When null comes back the updater has not been released, so it still belongs to the caller.
VeltoGPUTexture* CreateVeltoGPUTexture(Enlighten::IGpuTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = GEO_ALIGNED_MALLOC(sizeof(VeltoGPUTexture), 8, "VeltoGPUTexture");
    if (memory == nullptr)
        return nullptr;
    return new (memory) VeltoGPUTexture(updater);
}

// The instance ID is stored beside the pointer, because Get needs it to tell whether the texture
// still exists.
GITextureReference::GITextureReference(Texture2D* texture)
    : m_Texture(texture), m_InstanceID(texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone)
{
    if (m_Texture != nullptr)
        m_Texture->RetainShared();
}

Texture2D* GITextureReference::Get() const
{
    // The stored pointer may dangle once the engine has deleted the texture, so it is only
    // compared, not followed, until the registry confirms that the ID still leads to this very
    // object. This also covers a new object at the same address under another ID.
    return m_Texture != nullptr && InstanceIDToObjectIfLoaded(m_InstanceID) == m_Texture ? m_Texture : nullptr;
}

GITextureReference& GITextureReference::operator=(const GITextureReference& other)
{
    if (this != &other)
    {
        // The new reference is counted before the old one is dropped. Reset leaves this object
        // empty, so after the swaps `taken` holds nothing and its destructor lowers no count.
        GITextureReference taken(other);
        Reset();
        std::swap(m_Texture, taken.m_Texture);
        std::swap(m_InstanceID, taken.m_InstanceID);
    }
    return *this;
}

void GITextureReference::Reset()
{
    // Get reads both members, so it has to run before they are cleared. A texture the engine has
    // already deleted gives null here and its count is left alone; a second Reset likewise does
    // nothing.
    Texture2D* texture = Get();
    m_Texture = nullptr;
    m_InstanceID = kInstanceIDNone;
    if (texture != nullptr)
        texture->ReleaseShared();
}

namespace
{
GISystemData* FindMappedSystemData(const GIRuntimeTextureSources& sources, const EnlightenSystemInformation& system)
{
    // The function object may be empty, and calling it then would throw, so a missing source reads
    // as a system without data.
    return sources.findSystem ? sources.findSystem(system.radiositySystemHash) : nullptr;
}

const EnlightenSystemInformation* FindMappedSystem(const GIRuntimeTextureSources& sources, const Hash128& inputSystemHash)
{
    return sources.mapping != nullptr ? sources.mapping->FindSystemByInputHash(inputSystemHash) : nullptr;
}

// The kind's size for one system, then with the atlas rule.
bool GetJobTextureSize(const GIRuntimeTextureSources& sources, const EnlightenSystemInformation& system, int32_t kind,
                       int32_t& systemWidth, int32_t& systemHeight, int32_t& width, int32_t& height)
{
    // The caller gets two sizes: that of one system, needed to place tiles, and that of the whole
    // texture. They are equal for a system that starts no atlas. The mapping must not be null,
    // which holds because `system` was found in it.
    if (!GetGITextureSize(FindMappedSystemData(sources, system), kind, systemWidth, systemHeight))
        return false;
    width = systemWidth;
    height = systemHeight;
    ApplyGIAtlasTextureSize(*sources.mapping, system.inputSystemHash, kind, width, height);
    return true;
}

bool IsOutputKind(int32_t kind)
{
    // These kinds are read back from the GI output texture, not from the data loaded with a
    // system.
    return kind == kGITextureIrradiance || kind == kGITextureDirectionality;
}

// Every system of the atlas the job's system starts, each at its cell.
GIRuntimeTextureFillStatus FillAtlasFromSystems(const GIRuntimeTextureSources& sources, const EnlightenSystemInformation& first,
                                                int32_t kind, int32_t systemWidth, int32_t systemHeight, int32_t width, int32_t height,
                                                std::vector<ColorRGBA32>& pixels)
{
    int32_t firstSystem = 0, columns = 1, rows = 1;
    const bool inAtlas = sources.mapping->GetTerrainChunks(first.inputSystemHash, firstSystem, columns, rows) && columns > 0 && rows > 0;
    // A system that starts no atlas needs no placing, so its texels go straight into the result.
    if (!inAtlas)
        return FetchSystemTextureData(sources, first.radiositySystemHash, kind, pixels.data(), width * height) ? kGIFillDone
                                                                                                               : kGIFillNoData;
    const auto& systems = sources.mapping->GetSystems();
    // A tile's rows do not lie next to each other in the atlas, so each system is fetched whole
    // into this buffer first. Its size comes from the first system and is passed as the limit, so
    // a system with more texels is refused instead of overrunning it.
    std::vector<ColorRGBA32> scratch(static_cast<size_t>(systemWidth) * systemHeight);
    for (int32_t chunk = 0; chunk < columns * rows; ++chunk)
    {
        // Added in 64 bits, so a large first index cannot overflow before the range check. One
        // missing system fails the whole atlas.
        const int64_t index = static_cast<int64_t>(firstSystem) + chunk;
        if (index < 0 || index >= static_cast<int64_t>(systems.size()))
            return kGIFillNoData;
        if (!FetchSystemTextureData(sources, systems[static_cast<size_t>(index)].radiositySystemHash, kind, scratch.data(),
                                    static_cast<int32_t>(scratch.size())))
            return kGIFillNoData;
        // The chunk's scale-offset within the atlas places it.
        const float scaleX = 1.0f / static_cast<float>(columns), scaleY = 1.0f / static_cast<float>(rows);
        const float offsetX = static_cast<float>(chunk % columns) * scaleX, offsetY = static_cast<float>(chunk / columns) * scaleY;
        // Dividing by the scale can land just below a whole number; adding 0.5 before the floor
        // brings it back to the right cell. With 4 columns and 2 rows, chunk 5 has offsets 0.25
        // and 0.5, which give column 1 and row 1.
        const int32_t column = static_cast<int32_t>(std::floor(offsetX / scaleX + 0.5f));
        const int32_t row = static_cast<int32_t>(std::floor(offsetY / scaleY + 0.5f));
        if (column < 0 || row < 0 || column >= columns || row >= rows)
            return kGIFillNoData;
        // `width` is the stride of the whole atlas. With 16 by 16 systems in 4 columns it is 64,
        // so the first row of the tile at column 1, row 1 starts at texel 16 * 64 + 16 = 1040.
        for (int32_t y = 0; y < systemHeight; ++y)
            std::memcpy(&pixels[static_cast<size_t>(row * systemHeight + y) * width + static_cast<size_t>(column) * systemWidth],
                        &scratch[static_cast<size_t>(y) * systemWidth], static_cast<size_t>(systemWidth) * sizeof(ColorRGBA32));
    }
    (void)height;
    return kGIFillDone;
}

// Emission widened from its half floats, for one system's texels.
GIRuntimeTextureFillStatus FillEmissionWidened(const GIRuntimeTextureSources& sources, const EnlightenSystemInformation& system,
                                               Texture2D* result)
{
    GISystemData* data = FindMappedSystemData(sources, system);
    int32_t width = 0, height = 0;
    // The data is checked before the result, so a system without emission reports kGIFillNoData
    // even when the job has no texture either.
    if (data == nullptr || data->emissiveTextureData == nullptr || !Enlighten::GetTextureSize(data->radSystemCore, 1, width, height))
        return kGIFillNoData;
    if (result == nullptr)
        return kGIFillNoResult;
    const size_t texels = static_cast<size_t>(width) * height;
    // Four half floats make up one texel, so texel 2 is read from entries 8 to 11.
    const uint16_t* halves = static_cast<const uint16_t*>(data->emissiveTextureData);
    std::vector<ColorRGBAf> colors(texels);
    for (size_t i = 0; i < texels; ++i)
        colors[i] = ColorRGBAf(HalfToFloat(halves[i * 4]), HalfToFloat(halves[i * 4 + 1]), HalfToFloat(halves[i * 4 + 2]),
                               HalfToFloat(halves[i * 4 + 3]));
    result->SetPixels(0, 0, width, height, static_cast<int>(texels), colors.data(), 0, 0);
    return kGIFillDone;
}
} // namespace

bool CreateRuntimeTexture(const GIRuntimeTextureSources& sources, CreateEnlightenRuntimeTextureJob& job)
{
    const EnlightenSystemInformation* system = FindMappedSystem(sources, job.systemHash);
    int32_t systemWidth = 0, systemHeight = 0, width = 0, height = 0;
    if (system == nullptr || !GetJobTextureSize(sources, *system, job.kind, systemWidth, systemHeight, width, height))
        return false;
    // The source texture is a plain pointer and is not counted, so it has to stay alive until the
    // fill has read it. Other kinds leave the field as the caller set it.
    if (IsOutputKind(job.kind) && sources.outputTexture)
        job.sourceTexture = sources.outputTexture(job.systemHash, job.kind == kGITextureIrradiance ? 0 : 1);
    // Replaces a texture the job may already hold and drops its count. If the build failed, the
    // reference is empty and the function returns false.
    job.result = GITextureReference(BuildSystemTexture(width, height, job.kind));
    return static_cast<bool>(job.result);
}

GIRuntimeTextureFillStatus FillRuntimeTexture(const GIRuntimeTextureSources& sources, CreateEnlightenRuntimeTextureJob& job,
                                              const Hash128& inputSystemHash, int32_t kind)
{
    const EnlightenSystemInformation* system = FindMappedSystem(sources, inputSystemHash);
    if (system == nullptr)
        return kGIFillNotMapped;
    int32_t systemWidth = 0, systemHeight = 0, width = 0, height = 0;
    if (!GetJobTextureSize(sources, *system, kind, systemWidth, systemHeight, width, height))
        return kGIFillNoSize;
    // May be null. Each path below tests it only after reading its source, so a missing source is
    // reported ahead of a missing result.
    Texture2D* result = job.result.Get();

    // Emission is half floats, which only the float path writes.
    if (kind == kGITextureEmissive)
        return FillEmissionWidened(sources, *system, result);
    // Irradiance made on the GPU travels as float colours, since 8-bit channels could not hold
    // values above 1. Directionality still takes the 32-bit path below.
    if (sources.outputOnGpu && kind == kGITextureIrradiance)
    {
        std::vector<ColorRGBAf> colors(static_cast<size_t>(width) * height);
        // The rectangle starts at the system's offset in the output texture and has the size with
        // the atlas rule applied, so one read covers all systems of an atlas.
        if (job.sourceTexture == nullptr ||
            !job.sourceTexture->GetPixels(system->atlasOffsetX, system->atlasOffsetY, width, height, 0, 0, colors.data()))
            return kGIFillNoSource;
        if (result == nullptr)
            return kGIFillNoResult;
        result->SetPixels(0, 0, width, height, static_cast<int>(colors.size()), colors.data(), 0, 0);
        return kGIFillDone;
    }

    std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
    if (IsOutputKind(kind))
    {
        if (job.sourceTexture == nullptr ||
            !job.sourceTexture->GetPixelBlock32(system->atlasOffsetX, system->atlasOffsetY, width, height, 0, 0, pixels.data()))
            return kGIFillNoSource;
    }
    else if (const GIRuntimeTextureFillStatus status =
                 FillAtlasFromSystems(sources, *system, kind, systemWidth, systemHeight, width, height, pixels);
             status != kGIFillDone)
        return status;
    if (result == nullptr)
        return kGIFillNoResult;
    // This changes the texture's pixels only; the upload is left to the caller, as
    // BuildRuntimeTexture does it.
    result->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    return kGIFillDone;
}

GITextureReference BuildRuntimeTexture(const GIRuntimeTextureSources& sources, CreateEnlightenRuntimeTextureJob& job)
{
    // The result can be ignored because the fill repeats the same lookup and sizing and fails for
    // the same reasons, and a texture that could not be made shows up as kGIFillNoResult.
    CreateRuntimeTexture(sources, job);
    if (FillRuntimeTexture(sources, job, job.systemHash, job.kind) != kGIFillDone || !job.result)
        return GITextureReference();
    job.result.Get()->UpdateImageData();
    // The caller gets a count of its own beside the job's, so the texture lives until both are
    // dropped.
    return job.result;
}

namespace
{
// One texel per point of the system's input workspace, the point's lit
// colour from the kit's copy of the system's input lighting (black where
// the kit had none).
bool FetchInputLighting(const GIRuntimeTextureSources& sources, const Hash128& radiositySystemHash, ColorRGBA32* destination,
                        int32_t texelCount)
{
    GISystemData* data = sources.findSystem ? sources.findSystem(radiositySystemHash) : nullptr;
    const Enlighten::InputWorkspace* workspace = data != nullptr ? data->inputWorkspace : nullptr;
    const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(workspace);
    const int32_t bytes = Enlighten::CalcAlbedoBufferSize(workspace);
    // Having more points than the destination has texels is refused outright; nothing is cut
    // short.
    if (destination == nullptr || points <= 0 || points > texelCount || bytes <= 0)
        return false;
    // Points for which the kit yields no lit point below keep these zeros, alpha included, while
    // lit ones get alpha 1.
    std::memset(destination, 0, static_cast<size_t>(points) * sizeof(ColorRGBA32));
    void* memory = GEO_ALIGNED_MALLOC(static_cast<size_t>(bytes), 16, "inputBuffer");
    void* buffer = memory != nullptr ? Enlighten::CreateAlbedoBuffer(workspace, memory) : nullptr;
    if (buffer == nullptr)
    {
        GEO_ALIGNED_FREE(memory, "inputBuffer");
        return false;
    }
    // The answer is not looked at: if nothing was copied, the points are read from the buffer as
    // CreateAlbedoBuffer left it.
    if (sources.copyInputLighting)
        sources.copyInputLighting(radiositySystemHash, buffer, bytes);
    for (int32_t i = 0; i < points; ++i)
    {
        Enlighten::InputWorkspaceLitDebugPoint point;
        if (Enlighten::GetInputWorkspaceLitDebugPoint(workspace, &point, i, buffer))
            destination[i] = ColorRGBA32::FromColorRGBAf(ColorRGBAf{point.m_Colour[0], point.m_Colour[1], point.m_Colour[2], 1.0f});
    }
    GEO_ALIGNED_FREE(memory, "inputBuffer");
    return true;
}
} // namespace

bool FetchSystemTextureData(const GIRuntimeTextureSources& sources, const Hash128& radiositySystemHash, int32_t kind, void* destination,
                            int32_t texelCount)
{
    if (kind == kGITextureInputWorkspace)
        return FetchInputLighting(sources, radiositySystemHash, static_cast<ColorRGBA32*>(destination), texelCount);
    if (kind != kGITextureAlbedo && kind != kGITextureEmissive)
        return false;
    GISystemData* data = sources.findSystem ? sources.findSystem(radiositySystemHash) : nullptr;
    int32_t width = 0, height = 0;
    if (data == nullptr || destination == nullptr || !Enlighten::GetTextureSize(data->radSystemCore, 1, width, height))
        return false;
    const void* textureData = kind == kGITextureAlbedo ? data->albedoTextureData : data->emissiveTextureData;
    // Multiplied in 64 bits, so that a large size cannot wrap round and slip under the limit.
    if (textureData == nullptr || static_cast<int64_t>(width) * height > texelCount)
        return false;
    std::memcpy(destination, textureData, static_cast<size_t>(width) * height * 4);
    return true;
}
