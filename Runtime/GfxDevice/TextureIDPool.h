#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/SimpleLock.h"
#include "Runtime/Utilities/IndexAllocator.h"

// Texture ids for every device of the process: from 11 upward; a released id is
// handed out again, oldest first, only while more than 1,024 released ids wait.
// Thread-safe.
class TextureIDPool
{
public:
    static constexpr uint32_t kFirstTextureID = 11;
    static constexpr uint32_t kReuseDelay = 1024;

    TextureIDPool();

    TextureID Create();
    // Id 0 is ignored.
    void Free(TextureID id);

private:
    SimpleLock m_Lock;
    IndexAllocator m_Allocator;
};

TextureIDPool& GetTextureIDPool();
