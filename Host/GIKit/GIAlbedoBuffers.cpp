/*
 * Turns the output size stored in an input workspace into texel buffers that carry that size in
 * their own header, then fills them from textures. The caller asks for a byte count, allocates it
 * and passes the memory to the matching create call; the fill and update calls afterwards read the
 * size from the buffer, not from the workspace. The first 16 bytes of the dynamic material
 * workspace hold a flag and a colour that can replace the emission texture. No memory is allocated
 * and no state is kept here, so a failed check shows up as 0, null or false.
 */
#include "Host/GIKit/GIAlbedoBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/GIKit/GeoHalf.h"

namespace Enlighten
{
namespace
{
// The output size at the start of the workspace's main block; false when the
// block is too short or the size is not positive, or the texel count does
// not fit a 32-bit byte count at 8 bytes per texel.
bool GetWorkspaceOutputSize(const InputWorkspace* workspace, int64_t& texels)
{
    if (workspace == nullptr || workspace->m_MainBlock.m_DataStart == nullptr || workspace->m_MainBlock.m_Length < 8)
        return false;
    int32_t size[2];
    std::memcpy(size, workspace->m_MainBlock.m_DataStart, sizeof(size));
    if (size[0] <= 0 || size[1] <= 0)
        return false;
    // The product is taken in 64 bits because two int32 sides can overflow 32. The limit is worked
    // out for the wider emissive texel, so a size accepted here fits both buffers: at most
    // (2147483647 - 16) / 8 = 268435453 texels.
    texels = static_cast<int64_t>(size[0]) * size[1];
    return texels <= (INT32_MAX - kTexelBufferHeaderBytes) / 8;
}

int32_t BufferSize(const InputWorkspace* workspace, int32_t bytesPerTexel)
{
    int64_t texels = 0;
    return GetWorkspaceOutputSize(workspace, texels) ? static_cast<int32_t>(kTexelBufferHeaderBytes + texels * bytesPerTexel) : 0;
}

void* LayOut(void* memory, int32_t size)
{
    // The size functions report bad input as 0, so refusing 0 here lets the create functions pass
    // their result straight on.
    if (memory == nullptr || size <= 0)
        return nullptr;
    std::memset(memory, 0, static_cast<size_t>(size));
    return memory;
}

void* LayOutTexels(const InputWorkspace* workspace, void* memory, int32_t size)
{
    void* laidOut = LayOut(memory, size);
    // The workspace can be read without another check: a non-null result means the size was
    // positive, and BufferSize gives that only for a main block of at least 8 bytes. The rest of
    // the header stays zero.
    if (laidOut != nullptr)
        std::memcpy(laidOut, workspace->m_MainBlock.m_DataStart, 8);
    return laidOut;
}

// A texture of (width x height) texels scaled to the buffer's size, nearest
// texel; false without a buffer, with a bad texture or without the header.
bool FillFromTexture(const void* texture, int32_t width, int32_t height, int32_t rowBytes, int32_t bytesPerTexel, void* buffer)
{
    int32_t bufferWidth = 0, bufferHeight = 0;
    // Rows may be longer than the texels they hold, as with padding, but shorter ones would make
    // the copy below read beyond a row.
    if (texture == nullptr || width <= 0 || height <= 0 || rowBytes < width * bytesPerTexel || !GetTexelBufferSize(buffer, bufferWidth, bufferHeight))
        return false;
    const uint8_t* source = static_cast<const uint8_t*>(texture);
    uint8_t* target = static_cast<uint8_t*>(buffer) + kTexelBufferHeaderBytes;
    for (int32_t y = 0; y < bufferHeight; ++y)
    {
        // Integer scaling keeps the source index below the source height: 4 rows into 2 take rows
        // 0 and 2, and 2 rows into 4 take 0, 0, 1 and 1. The columns below work the same way.
        const int64_t sy = static_cast<int64_t>(y) * height / bufferHeight;
        for (int32_t x = 0; x < bufferWidth; ++x)
        {
            const int64_t sx = static_cast<int64_t>(x) * width / bufferWidth;
            std::memcpy(target + (static_cast<size_t>(y) * static_cast<size_t>(bufferWidth) + static_cast<size_t>(x)) * static_cast<size_t>(bytesPerTexel),
                        source + sy * rowBytes + sx * bytesPerTexel, static_cast<size_t>(bytesPerTexel));
        }
    }
    return true;
}

// The start of the dynamic material workspace, copied in and out with memcpy because that memory
// is untyped. CreateDynamicMaterialWorkspace zeroes it, so a new workspace is not dynamic and its
// colour is black.
struct DynamicEmission
{
    uint32_t dynamic;
    float colour[3];
};
static_assert(sizeof(DynamicEmission) == 16);
} // namespace

// On failure width and height keep the values the caller gave them.
bool GetTexelBufferSize(const void* buffer, int32_t& width, int32_t& height)
{
    if (buffer == nullptr)
        return false;
    int32_t size[2];
    std::memcpy(size, buffer, sizeof(size));
    if (size[0] <= 0 || size[1] <= 0)
        return false;
    width = size[0];
    height = size[1];
    return true;
}

int32_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return BufferSize(workspace, 4);
}

int32_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return BufferSize(workspace, 8);
}

void* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    return LayOutTexels(workspace, memory, CalcAlbedoBufferSize(workspace));
}

void* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return LayOutTexels(workspace, memory, CalcEmissiveBufferSize(workspace));
}

bool InitialiseAlbedoBufferFromTexture(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const void* texture,
                                       int32_t width, int32_t height, int32_t rowBytes, void* albedoBuffer)
{
    return materialWorkspace != nullptr && materialData != nullptr && FillFromTexture(texture, width, height, rowBytes, 4, albedoBuffer);
}

bool InitialiseEmissiveBufferFromTexture(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const void* texture,
                                         int32_t width, int32_t height, int32_t rowBytes, void* emissiveBuffer)
{
    // The texture is required even when a dynamic colour will overwrite it, since this fill also
    // checks the buffer.
    if (materialWorkspace == nullptr || materialData == nullptr || !FillFromTexture(texture, width, height, rowBytes, 8, emissiveBuffer))
        return false;
    DynamicEmission emission;
    std::memcpy(&emission, materialWorkspace, sizeof(emission));
    if (emission.dynamic == 0)
        return true;
    // A dynamic emissive colour stands for the emission of every texel.
    int32_t bufferWidth = 0, bufferHeight = 0;
    // The result needs no test, because FillFromTexture has just read a valid size from the same
    // header.
    GetTexelBufferSize(emissiveBuffer, bufferWidth, bufferHeight);
    const uint16_t texel[4] = {Geo::GeoFloatToHalf(emission.colour[0]), Geo::GeoFloatToHalf(emission.colour[1]), Geo::GeoFloatToHalf(emission.colour[2]), Geo::GeoFloatToHalf(1.0f)};
    uint8_t* target = static_cast<uint8_t*>(emissiveBuffer) + kTexelBufferHeaderBytes;
    for (size_t t = 0; t < static_cast<size_t>(bufferWidth) * static_cast<size_t>(bufferHeight); ++t)
        std::memcpy(target + t * 8, texel, 8);
    return true;
}

bool UpdateAlbedoBuffer(const void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, void* albedoBuffer)
{
    int32_t width = 0, height = 0;
    // Only the presence of a valid header matters; the size read is dropped.
    return materialWorkspace != nullptr && materialData != nullptr && GetTexelBufferSize(albedoBuffer, width, height);
}

bool UpdateEmissiveBuffer(const void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, void* emissiveBuffer)
{
    int32_t width = 0, height = 0;
    return materialWorkspace != nullptr && materialData != nullptr && GetTexelBufferSize(emissiveBuffer, width, height);
}

int32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    // The two emission calls test the lookup memory for null and store nothing in it; their state
    // is kept in the material workspace.
    return materialData != nullptr ? 16 : 0;
}

bool InitialiseMaterialEmissiveAsDynamic(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const MaterialInstanceKey&,
                                         void* lookupWorkspace)
{
    if (materialWorkspace == nullptr || materialData == nullptr || lookupWorkspace == nullptr)
        return false;
    DynamicEmission emission;
    std::memcpy(&emission, materialWorkspace, sizeof(emission));
    // Only the flag changes, so marking a workspace again keeps a colour set earlier.
    emission.dynamic = 1;
    std::memcpy(materialWorkspace, &emission, sizeof(emission));
    return true;
}

bool SetMaterialEmissiveColour(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const MaterialInstanceKey&,
                               const float colour[4], void* lookupWorkspace)
{
    if (materialWorkspace == nullptr || materialData == nullptr || lookupWorkspace == nullptr || colour == nullptr)
        return false;
    DynamicEmission emission;
    std::memcpy(&emission, materialWorkspace, sizeof(emission));
    if (emission.dynamic == 0)
        return false;
    // Negative and non-finite channels become 0, and the fourth component is not read. An emissive
    // buffer filled earlier keeps its texels until InitialiseEmissiveBufferFromTexture runs again.
    for (int i = 0; i < 3; ++i)
        emission.colour[i] = std::isfinite(colour[i]) ? std::max(0.0f, colour[i]) : 0.0f;
    std::memcpy(materialWorkspace, &emission, sizeof(emission));
    return true;
}

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    int64_t texels = 0;
    return GetWorkspaceOutputSize(workspace, texels) ? static_cast<int32_t>(texels) : 0;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index)
{
    int64_t texels = 0;
    if (point == nullptr || !GetWorkspaceOutputSize(workspace, texels) || index < 0 || index >= texels)
        return false;
    int32_t width = 0;
    std::memcpy(&width, workspace->m_MainBlock.m_DataStart, 4);
    *point = InputWorkspaceDebugPoint{};
    // Points run row by row: with a width of 4, index 6 is column 2 of row 1, so x is 2.5 and z is
    // 1.5.
    point->m_Position[0] = static_cast<float>(index % width) + 0.5f;
    point->m_Position[2] = static_cast<float>(index / width) + 0.5f;
    point->m_Normal[1] = 1.0f;
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index, const void* albedoBuffer)
{
    InputWorkspaceDebugPoint plain;
    if (point == nullptr || !GetInputWorkspaceDebugPoint(workspace, &plain, index))
        return false;
    *point = InputWorkspaceLitDebugPoint{};
    std::memcpy(point->m_Position, plain.m_Position, sizeof(point->m_Position));
    int32_t width = 0, height = 0;
    // A missing or smaller albedo buffer is no failure: the point is still returned, in black with
    // a fourth component of 1.
    if (GetTexelBufferSize(albedoBuffer, width, height) && static_cast<int64_t>(width) * height > index)
    {
        const uint8_t* texel = static_cast<const uint8_t*>(albedoBuffer) + kTexelBufferHeaderBytes + static_cast<size_t>(index) * 4;
        for (int i = 0; i < 3; ++i)
            point->m_Colour[i] = static_cast<float>(texel[i]) / 255.0f;
    }
    point->m_Colour[3] = 1.0f;
    return true;
}

int32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    // The upper limit keeps 16 plus the block length within an int32.
    if (materialData == nullptr || materialData->m_MainBlock.m_Length < 0 || materialData->m_MainBlock.m_Length > INT32_MAX - 16)
        return 0;
    return 16 + materialData->m_MainBlock.m_Length;
}

void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory)
{
    const int32_t size = CalcDynamicMaterialWorkspaceSize(materialData);
    void* laidOut = LayOut(memory, size);
    // Null material data gives a size of 0 and so a null result, which is why materialData can be
    // read here. A block without data leaves its part of the workspace zero.
    if (laidOut != nullptr && materialData->m_MainBlock.m_DataStart != nullptr)
        std::memcpy(static_cast<uint8_t*>(laidOut) + 16, materialData->m_MainBlock.m_DataStart,
                    static_cast<size_t>(materialData->m_MainBlock.m_Length));
    return laidOut;
}

bool GetTextureSize(const RadSystemCore* core, int32_t shift, int32_t& width, int32_t& height)
{
    if (core == nullptr || shift < 0 || shift > 30)
    {
        width = -1;
        height = -1;
        return false;
    }
    width = core->m_OutputWidth >> shift;
    height = core->m_OutputHeight >> shift;
    // Large shifts can bring a side to 0, as 64 >> 7 does, and the size reported is then 1.
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    return true;
}
} // namespace Enlighten
