#include "Host/GIKit/GIAlbedoBuffers.h"

#include <cstring>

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
    texels = static_cast<int64_t>(size[0]) * size[1];
    return texels <= INT32_MAX / 8;
}

int32_t BufferSize(const InputWorkspace* workspace, int32_t bytesPerTexel)
{
    int64_t texels = 0;
    return GetWorkspaceOutputSize(workspace, texels) ? static_cast<int32_t>(texels * bytesPerTexel) : 0;
}

void* LayOut(void* memory, int32_t size)
{
    if (memory == nullptr || size <= 0)
        return nullptr;
    std::memset(memory, 0, static_cast<size_t>(size));
    return memory;
}
} // namespace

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
    return LayOut(memory, CalcAlbedoBufferSize(workspace));
}

void* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return LayOut(memory, CalcEmissiveBufferSize(workspace));
}

int32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (materialData == nullptr || materialData->m_MainBlock.m_Length < 0 || materialData->m_MainBlock.m_Length > INT32_MAX - 16)
        return 0;
    return 16 + materialData->m_MainBlock.m_Length;
}

void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory)
{
    const int32_t size = CalcDynamicMaterialWorkspaceSize(materialData);
    void* laidOut = LayOut(memory, size);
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
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    return true;
}
} // namespace Enlighten
