#pragma once

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"

#include <cstdint>
#include <vector>

// The texture classes with Texture3D registered, for tests of this module and
// of the modules above it.
inline void EnsureTexture3DClassForTests()
{
    EnsureTextureClassesForTests();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture3D, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// What the stored records of the one-block textures share: the texture base's
// fields before the description, and the block and stream data after it.
struct StoredPixelBlockRecord
{
    core::string name = "Stored";
    int32_t forcedFallback = 4;
    bool downscale = false;
    std::vector<uint8_t> data = std::vector<uint8_t>(32, 0x5A);
    StreamingInfo stream;

    template <class TransferFunction> void TransferHead(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(forcedFallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        transfer.Align();
    }
    template <class TransferFunction> void TransferBlock(TransferFunction& transfer)
    {
        uint32_t size = static_cast<uint32_t>(data.size());
        transfer.TransferTypeless(&size, "image data");
        transfer.TransferTypelessData(size, data.data());
        transfer.TransferStreamingInfo("m_StreamData", stream);
    }
};
