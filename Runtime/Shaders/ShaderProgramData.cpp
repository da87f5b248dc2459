/*
 * Picks the one block of a shader blob that the running device can use, unpacks it into program
 * data, and hands out single entries of that data. The calls run in that order: the block index
 * selects the lengths and offset to pass to the unpack step, and entries can be read only from
 * what it produced. Nothing is kept between calls; the caller owns both byte arrays. Stored
 * lengths and offsets are checked before they are used, and a block that fails leaves the program
 * data empty, so later entry reads answer false.
 */
#include "Runtime/Shaders/ShaderProgramData.h"

#include <cstring>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Indexed by renderer id, and two ids may share a platform: 2 and 18 both give 4.
constexpr int32_t kShaderPlatformByRenderer[24] = {
    21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 21, 11, 12, 21, 14, 15, 4, 21, 21, 18, 19, 20,
};

// Copies the word because an entry's bytes need not be aligned for a uint32 read. The value is
// taken in the machine's own byte order.
uint32_t ReadProgramDataWord(const uint8_t* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}
} // namespace

int32_t GetShaderCompilerPlatform(int32_t renderer)
{
    if (renderer < 0 || renderer >= 24)
        return 21;
    return kShaderPlatformByRenderer[renderer];
}

uint32_t GetShaderPlatformBlobIndex(const dynamic_array<uint32_t>& platforms)
{
    const GfxDevice* device = GetBackendGfxDevice();
    const int32_t renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    // Answered before the platform search, so running without a device logs no error.
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = static_cast<uint32_t>(GetShaderCompilerPlatform(renderer));
    for (size_t i = 0; i < platforms.size(); ++i)
    {
        if (platforms[i] == platform)
            return static_cast<uint32_t>(i);
    }
    ErrorString(Format("Desired shader compiler platform %u is not available in shader blob", platform).c_str());
    return 0;
}

void UnpackShaderPlatformBlob(IDecompressor& decompressor, const dynamic_array<uint8_t>& compressedBlob, dynamic_array<uint8_t>& programData,
                              uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset, const char* shaderName)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressedBlob.size())
        return;
    // Summed in 64 bits: offset 16 with length 0xFFFFFFF8 would wrap to 8 in 32 bits and pass.
    if (static_cast<uint64_t>(offset) + compressedLength > compressedBlob.size())
    {
        programData.clear_dealloc();
        ErrorString(Format("Shader '%s': its program block (%u bytes at offset %u) passes the end of the shader blob (%zu bytes); no programs "
                           "are loaded",
                           shaderName, compressedLength, offset, compressedBlob.size())
                        .c_str());
        return;
    }
    // No LZ4 block decodes to more than 255 bytes per input byte, so a larger
    // declared length is refused before anything is sized by it.
    if (decompressedLength > static_cast<uint64_t>(compressedLength) * 255u + 16u)
    {
        programData.clear_dealloc();
        ErrorString(Format("Shader '%s': its program block declares %u bytes, more than its %u compressed bytes can hold; no programs are loaded",
                           shaderName, decompressedLength, compressedLength)
                        .c_str());
        return;
    }
    // The new bytes stay uninitialized, so the decode has to fill all of them. The limit above
    // keeps the allocation in proportion to the input: 10 compressed bytes allow at most 2566.
    programData.resize_uninitialized(decompressedLength);
    size_t sourceLength = compressedLength;
    size_t producedLength = decompressedLength;
    const bool decoded = decompressor.Decompress(compressedBlob.data() + offset, &sourceLength, programData.data(), &producedLength);
    // A short decode is refused too, since its tail would be uninitialized memory.
    if (!decoded || producedLength != decompressedLength)
    {
        programData.clear_dealloc();
        ErrorString(
            Format("Shader '%s': its program block does not unpack to its declared %u bytes; no programs are loaded", shaderName, decompressedLength)
                .c_str());
    }
}

bool GetProgramDataEntry(const dynamic_array<uint8_t>& programData, uint32_t index, const uint8_t*& bytes, uint32_t& size)
{
    const uint64_t dataSize = programData.size();
    if (dataSize < 4)
        return false;
    const uint64_t count = ReadProgramDataWord(programData.data());
    // The whole table must fit, not just this entry. In 32 bits a count of 0x20000000 times 8
    // would wrap to 0 and pass.
    if (index >= count || 4 + 8 * count > dataSize)
        return false;
    const uint8_t* entry = programData.data() + 4 + 8 * static_cast<uint64_t>(index);
    const uint64_t offset = ReadProgramDataWord(entry);
    const uint64_t length = ReadProgramDataWord(entry + 4);
    if (offset + length > dataSize)
        return false;
    // Points into the program data, so it holds only until that array is resized or freed.
    bytes = programData.data() + offset;
    size = static_cast<uint32_t>(length);
    return true;
}
