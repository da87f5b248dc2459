/*
 * Builds vertex declarations from channel layouts and caches them by the layout's bytes. The path
 * is fixed at construction: a lock-free cache plus a list of what it made, or a plain ordered map.
 * Both create through the subclass's CreateVertexDecl, and Clear gives everything back through
 * DestroyVertexDecl.
 */
#include "Runtime/GfxDevice/VertexDeclaration.h"

#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
std::atomic<uint64_t> s_LastDeclarationSerial{0};
} // namespace

// fetch_add returns the old value, so adding 1 makes the first serial 1. Relaxed order is enough
// because the serials only have to be unique.
VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& channels)
    : m_Serial(s_LastDeclarationSerial.fetch_add(1, std::memory_order_relaxed) + 1), m_Channels(channels), m_StreamUsed{}, m_StreamRead{}
{
    static constexpr ChannelInfo kAbsent{};
    for (const ChannelInfo& channel : channels.channels)
    {
        // A channel naming stream 2 with dimension 0 marks that stream as used but not as read.
        // The range check keeps both flag writes inside their arrays.
        if (std::memcmp(&channel, &kAbsent, sizeof(ChannelInfo)) != 0 && channel.stream < kStreamCount)
            m_StreamUsed[channel.stream] = 1;
        if (channel.dimension != 0 && channel.stream < kStreamCount)
            m_StreamRead[channel.stream] = 1;
    }
}

bool VertexDeclarationCache::LayoutLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) < 0;
}

VertexDeclarationCache::VertexDeclarationCache() : VertexDeclarationCache(GetThreadingMode())
{
}

VertexDeclarationCache::VertexDeclarationCache(int threadingMode) : m_LockFree(threadingMode >= 2 && threadingMode <= 5)
{
}

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    if (m_LockFree)
    {
        return m_Cache.GetWith(channels, [this](const VertexChannelsInfo& key) {
            VertexDeclaration* declaration = CreateVertexDecl(key);
            if (declaration != nullptr)
            {
                // Threads creating different layouts may append at the same time, so the list has
                // its own mutex.
                Mutex::AutoUnlock lock(m_CreatedMutex);
                m_Created.push_back(declaration);
            }
            return declaration;
        });
    }
    // lower_bound gives either the matching entry or the place where the new one belongs, which
    // then serves as the insertion hint.
    auto found = m_Declarations.lower_bound(channels);
    if (found != m_Declarations.end() && std::memcmp(&found->first, &channels, sizeof(VertexChannelsInfo)) == 0)
        return found->second;
    VertexDeclaration* declaration = CreateVertexDecl(channels);
    // A failed creation is not stored here, so the next request for the layout tries again.
    if (declaration != nullptr)
        m_Declarations.emplace_hint(found, channels, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    if (m_LockFree)
    {
        // The cache drops its pointers before the declarations behind them are destroyed.
        m_Cache.Clear();
        Mutex::AutoUnlock lock(m_CreatedMutex);
        for (VertexDeclaration* declaration : m_Created)
            DestroyVertexDecl(declaration);
        m_Created.clear();
    }
    for (auto& entry : m_Declarations)
        DestroyVertexDecl(entry.second);
    m_Declarations.clear();
}

size_t VertexDeclarationCache::Count() const
{
    if (m_LockFree)
    {
        Mutex::AutoUnlock lock(m_CreatedMutex);
        return m_Created.size();
    }
    return m_Declarations.size();
}
