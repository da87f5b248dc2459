/*
 * Hands out process-wide texture ids under a lock by shifting a zero-based allocator index up by
 * 11, so index 0 becomes id 11, and shifts back on release.
 */
#include "Runtime/GfxDevice/TextureIDPool.h"

TextureIDPool::TextureIDPool() : m_Allocator(0, kReuseDelay, kMemGfxDevice)
{
}

TextureID TextureIDPool::Create()
{
    SimpleLock::AutoLock lock(m_Lock);
    return TextureID(m_Allocator.Allocate() + kFirstTextureID);
}

void TextureIDPool::Free(TextureID id)
{
    if (!id.IsValid())
        return;
    // Ids 1 to 10 have no index behind them to give back.
    if (id.m_ID < kFirstTextureID)
        return;
    SimpleLock::AutoLock lock(m_Lock);
    m_Allocator.Release(id.m_ID - kFirstTextureID);
}

TextureIDPool& GetTextureIDPool()
{
    static TextureIDPool s_Pool;
    return s_Pool;
}
